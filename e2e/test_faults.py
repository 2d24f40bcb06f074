"""Faults around the program: every way out, ports that are taken, and a device that goes
away. Each asserts that the user's terminal and the port are left in order and that the
program goes on (or ends) as a user would expect."""

import os
import re
import signal
import stat
import unittest

from common import NO_PORT, E2ETest, cpu_over, port_locked

# The title bar's right half while the device is away, and how soon it must say so.
AWAY_NOTICE = "COM1 unplugged: "
NOTICE_COLUMN = 40
NOTICE_SECONDS = 2.0
# Waiting for a device to come back costs no more than an idle program: under 0.5% of a core.
AWAY_CPU_SHARE = 0.005


class WaysOutE2E(E2ETest):
    def test_option_0(self):
        sim = self.corvane()
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("0")
        self.assert_terminal_restored(peltra, status=0)
        self.assertEqual(peltra.text()[0].strip(), "", "option 0 leaves a cleared screen")
        self.assert_port_free(sim.path)

    def test_no_port_exit(self):
        # A failure a script or a service manager can tell from the exit status.
        peltra = self.peltra(NO_PORT, NO_PORT)
        peltra.wait_text("No COM Port Found")
        peltra.keys("F10")
        self.assert_terminal_restored(peltra, status=1)

    def test_signals_at_the_menu_and_in_the_terminal(self):
        # Terminating signals end the program in order; fatal ones through the emergency
        # path. Either way the terminal comes back and the lock goes.
        cases = [(sig, where) for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT,
                                          signal.SIGQUIT, signal.SIGSEGV, signal.SIGABRT)
                 for where in ("menu", "terminal")]
        sim = self.corvane()
        for sig, where in cases:
            with self.subTest(signal=sig.name, where=where):
                peltra = self.peltra_at_menu(sim.link)
                if where == "terminal":
                    peltra.enter_terminal()
                self.assertTrue(port_locked(sim.path))
                self.assert_ended_by(peltra, sig)
                self.assert_port_free(sim.path)
                peltra.close()


    def test_stray_signals_and_the_file_size_signal(self):
        # Signals nobody sends on purpose still end PELTRA with the terminal put back; the
        # file-size signal is ignored, and PELTRA goes on.
        sim = self.corvane()
        peltra = self.peltra_at_menu(sim.link)
        peltra.signal(signal.SIGXFSZ)
        peltra.enter_terminal()
        peltra.leave_terminal()
        self.exit_from_menu(peltra)
        peltra.close()
        for sig in (signal.SIGUSR1, signal.SIGXCPU, signal.SIGPWR, signal.SIGRTMIN + 3,
                    signal.SIGSYS):
            with self.subTest(signal=int(sig)):
                peltra = self.peltra_in_terminal(sim.link)
                self.assert_ended_by(peltra, sig)
                self.assert_port_free(sim.path)
                peltra.close()

    def test_the_line_is_hung_up_on_every_way_out(self):
        # A pseudo-terminal has no modem lines to look at, so the system calls are: the
        # descriptor the port was opened on must get its DTR and RTS dropped.
        sim = self.corvane()
        for way in ("option 0", signal.SIGTERM, signal.SIGSEGV):
            name = way if isinstance(way, str) else way.name
            with self.subTest(way=name):
                trace = os.path.join(self.folder, f"trace-{name.replace(' ', '')}")
                peltra = self.peltra_at_menu(sim.link, prefix=["strace", "-f", "-o", trace,
                                                               "-e", "trace=openat,ioctl"])
                if isinstance(way, str):
                    peltra.keys("0")
                else:
                    peltra.signal(way)
                self.assert_terminal_restored(peltra)
                with open(trace) as f:
                    calls = f.read()
                opened = re.search(re.escape(f'"{sim.link}"') + r".* = (\d+)\n", calls)
                self.assertIsNotNone(opened, "the port was opened")
                hang_up = f"ioctl({opened.group(1)}, TIOCMBIC, [TIOCM_DTR|TIOCM_RTS])"
                self.assertTrue(hang_up in calls[opened.end():], f"no {hang_up} in {trace}")
                # Low latency is asked of the driver at open; a pty's refuses, and then
                # nothing is set or put back.
                latency = f"ioctl({opened.group(1)}, TIOCGSERIAL"
                self.assertTrue(latency in calls[opened.end():], f"no {latency} in {trace}")
                self.assertNotIn("TIOCSSERIAL", calls)
                peltra.close()


class TakenPortsE2E(E2ETest):
    def test_second_peltra_on_the_same_port(self):
        com1, com2 = self.corvane("com1"), self.corvane("com2")
        first = self.peltra_at_menu(com1.link)
        # Alone on a taken COM1: as when no port opens.
        second = self.peltra(com1.link)
        second.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        second.keys("x")
        self.assert_terminal_restored(second)
        # With COM2 free: it runs on COM2, with no switch offered.
        third = self.peltra(com1.link, com2.link)
        third.wait_row(17, "Response : (1,2,3,4,5 or 0) : ", column=25)
        self.assertEqual(third.row(0)[24:34], "Port: COM2")
        self.assertEqual(third.colour_at(0, 0), (0, 2))
        self.assertNotIn("6)", "".join(third.text()))
        self.assertTrue(port_locked(com2.path))
        # The first one is undisturbed.
        first.enter_terminal()
        first.keys("still here", "Enter")
        first.wait_row(2, "still here", column=1)
        self.exit_from_menu(third)
        self.exit_from_terminal(first)
        self.assert_port_free(com1.path)
        self.assert_port_free(com2.path)

    def test_port_locked_by_another_program(self):
        com1, com2 = self.corvane("com1"), self.corvane("com2")
        self.hold_lock(com1.path)
        peltra = self.peltra(com1.link, com2.link)
        peltra.wait_row(17, "Response : (1,2,3,4,5 or 0) : ", column=25)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM2")
        self.exit_from_menu(peltra)
        self.assertTrue(port_locked(com1.path), "the other program keeps its lock")

    def test_switch_to_a_port_taken_since_start_up(self):
        com1, com2 = self.corvane("com1"), self.corvane("com2")
        peltra = self.peltra(com1.link, com2.link)
        peltra.wait_row(12, "6)  Change I/O Port From COM1 to COM2", column=17)
        self.hold_lock(com2.path)
        peltra.keys("6")
        # Refused: a beep, the menu redrawn on COM1, which still works.
        peltra.wait_menu()
        self.assertEqual(peltra.row(0)[24:34], "Port: COM1")
        self.assertEqual(peltra.row(12)[17:54], "6)  Change I/O Port From COM1 to COM2")
        self.assertTrue(port_locked(com1.path))
        peltra.enter_terminal()
        peltra.keys("on com1", "Enter")
        peltra.wait_row(2, "on com1", column=1)
        self.exit_from_terminal(peltra)


class ReasonsE2E(E2ETest):
    """Under "No COM Port Found", one line per port with its path and why it was refused."""

    def reason_rows(self, com1, com2=NO_PORT, prefix=()):
        peltra = self.peltra(com1, com2, prefix=prefix)
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        rows = [peltra.row(8).rstrip(), peltra.row(9).rstrip()]
        peltra.keys("x")
        self.assert_terminal_restored(peltra, status=1)
        return rows

    def test_missing_regular_file_and_held_by_another_program(self):
        sim = self.corvane()
        self.hold_lock(sim.path)
        self.write_file("notes.txt", b"not a port\n")
        # Names relative to the folder PELTRA runs in keep the rows short enough to read whole.
        self.assertEqual(self.reason_rows("notes.txt", "com1"), [
            " " * 20 + "COM1  notes.txt: not a terminal device",
            " " * 20 + "COM2  com1: in use by another program",
        ])
        self.assertEqual(self.reason_rows(NO_PORT, NO_PORT), [
            " " * 20 + f"COM1  {NO_PORT}: missing",
            " " * 20 + f"COM2  {NO_PORT}: missing",
        ])

    def test_the_terminal_peltra_runs_in(self):
        # Taken as a port, the program's own terminal would swallow every key typed.
        peltra = self.peltra("/dev/tty")
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        self.assertEqual(peltra.row(8).rstrip(),
                         " " * 20 + "COM1  /dev/tty: the terminal PELTRA runs in")
        own = peltra._tmux("display", "-p", "#{pane_tty}").stdout.strip()
        peltra.keys("x")
        self.assert_terminal_restored(peltra, status=1)
        self.assertEqual(self.reason_rows(NO_PORT, own)[1],
                         " " * 20 + f"COM2  {own}: the terminal PELTRA runs in")

    @unittest.skipUnless(os.path.exists("/dev/ttyS0")
                         and stat.S_ISCHR(os.stat("/dev/ttyS0").st_mode),
                         "needs a /dev/ttyS0 to stand for the console")
    def test_a_default_port_that_is_the_console(self):
        consoles = self.write_file("console-list", b"tty0 ttyS0\n")
        rows = self.reason_rows("", NO_PORT, prefix=["env", f"PELTRA_CONSOLE_LIST={consoles}"])
        self.assertEqual(rows[0], " " * 20 + "COM1  /dev/ttyS0: the system console")


class UnpluggedE2E(E2ETest):
    def test_simulator_killed_in_the_terminal(self):
        sim = self.corvane()
        peltra = self.peltra_in_terminal(sim.link)
        peltra.keys("before", "Enter")
        peltra.wait_row(2, "before", column=1)
        sim.stop(signal.SIGKILL)
        self.assert_idle(peltra)
        # Typing into a line that has gone is lost quietly; the terminal still runs.
        peltra.keys("after", "Enter", "F10")
        peltra.wait_menu()
        self.assert_still_usable(peltra)

    def test_pty_master_closed_at_the_menu(self):
        port = self.pty_port()
        peltra = self.peltra_at_menu(port.path)
        port.close_master()
        self.assert_idle(peltra)
        self.assert_still_usable(peltra)

    # The port is named relative to the folder PELTRA runs in, so the notice shows it whole.
    def test_replugged_in_the_terminal(self):
        sim = self.corvane()
        peltra = self.peltra_in_terminal("com1")
        maker = peltra.row(0)[NOTICE_COLUMN:79]
        peltra.keys("before", "Enter")
        peltra.wait_row(2, "before", column=1)
        sim.stop()
        self.assert_away_notice(peltra, "com1")
        self.assert_idle_while_away(peltra)
        fresh = self.corvane()
        peltra.wait_row(0, maker, column=NOTICE_COLUMN, timeout=NOTICE_SECONDS)
        peltra.keys("after", "Enter")
        peltra.wait_row(3, "after", column=1, timeout=NOTICE_SECONDS)
        self.assertEqual(peltra.row(2)[1:7], "before", "the window kept what came before")
        self.assertTrue(port_locked(fresh.path), "the lock is taken again")
        self.exit_from_terminal(peltra)
        self.assert_port_free(fresh.path)

    def test_replugged_at_the_menu(self):
        sim = self.corvane()
        peltra = self.peltra_at_menu("com1")
        maker = peltra.row(0)[NOTICE_COLUMN:79]
        sim.stop()
        self.assert_away_notice(peltra, "com1")
        self.assertEqual(peltra.row(17)[25:46], "Response : (1,2,3,4,5", "the menu stays")
        self.corvane()
        peltra.wait_row(0, maker, column=NOTICE_COLUMN, timeout=NOTICE_SECONDS)
        peltra.enter_terminal()
        peltra.keys("back", "Enter")
        peltra.wait_text("back")
        self.exit_from_terminal(peltra)

    def assert_away_notice(self, peltra, path):
        """The title bar names the port and its path within NOTICE_SECONDS; the rest of
        the bar is untouched."""
        peltra.wait_row(0, AWAY_NOTICE + path, column=NOTICE_COLUMN, timeout=NOTICE_SECONDS)
        self.assertEqual(peltra.row(0)[1:34], "   PELTRA   V1.02      Port: COM1")
        self.assertEqual(peltra.colour_at(0, 78), (15, 1))

    def assert_idle_while_away(self, peltra):
        used, seconds = cpu_over(peltra.pid, 5)
        self.assertLess(used, AWAY_CPU_SHARE * seconds,
                        f"{used:.3f} s of CPU in {seconds:.1f} s while the device is away")

    def assert_still_usable(self, peltra):
        """The menu works, a transfer finds no device and says so, and option 0 ends."""
        self.assertTrue(peltra.alive())
        peltra.enter_terminal()
        peltra.leave_terminal()
        peltra.keys("2")
        peltra.wait_row(10, "No Response Received from Corvane on COM1", column=18)
        peltra.wait_row(12, "Press any Key to Return to the OPTIONS Menu", column=18)
        self.assert_idle(peltra)
        peltra.keys("x")
        peltra.wait_menu()
        self.exit_from_menu(peltra)


if __name__ == "__main__":
    unittest.main()
