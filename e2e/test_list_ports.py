"""peltra list-ports on this machine and on a small machine of its own (a fake /dev and /sys),
the way a port that cannot be used points to it, and that listing never opens a port."""

import os
import re
import subprocess
import unittest

from common import NO_PORT, PELTRA, E2ETest
from tmux_pane import Pane

FIELDS = ("PORT", "COM", "DEVICE", "DRIVER", "USB", "MANUFACTURER", "PRODUCT", "SERIAL", "STATE")


def sysfs_ports():
    """The serial devices with hardware behind them, as the kernel lists them."""
    found = []
    for name in sorted(os.listdir("/sys/class/tty")):
        if not re.fullmatch(r"(ttyUSB|ttyACM|ttyAMA|rfcomm|ttyS)\d+", name):
            continue
        if name.startswith("ttyS"):
            with open(f"/sys/class/tty/{name}/type") as f:
                if int(f.read()) == 0:
                    continue
        found.append("/dev/" + name)
    return found


class ListPortsE2E(E2ETest):
    def list_ports(self, env=None, prefix=()):
        done = subprocess.run([*prefix, PELTRA, "list-ports"], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, env={**os.environ, **(env or {})},
                              timeout=30)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertNotIn("\x1b", done.stdout)
        return [line.split("\t") for line in done.stdout.splitlines()]

    def test_this_machine_without_opening_a_port(self):
        sim = self.corvane()
        held = self.pty_port()  # this test holds it open: another program for PELTRA
        trace = os.path.join(self.folder, "trace")
        rows = self.list_ports(env={"PELTRA_COM1": sim.link, "PELTRA_COM2": held.path},
                               prefix=["strace", "-f", "-qq", "-e", "trace=open,openat",
                                       "-o", trace])
        for row in rows:
            self.assertEqual(len(row), len(FIELDS), row)
        by_path = {row[0]: row for row in rows}
        # A link is listed by its name, with the device it leads to.
        self.assertEqual(by_path[sim.link][1:3], ["COM1", os.path.realpath(sim.link)])
        self.assertEqual(by_path[sim.link][8], "free")
        self.assertEqual(by_path[held.path][1], "COM2")
        self.assertEqual(by_path[held.path][8], f"in use by another program (pid {os.getpid()})")
        for device in sysfs_ports():
            self.assertIn(device, by_path)
        with open(trace) as f:
            opened = f.read()
        for path in [sim.link, sim.path, held.path, *sysfs_ports()]:
            self.assertNotIn(f'"{path}"', opened, "a port was opened")

    def test_aligned_columns_in_a_terminal(self):
        sim = self.corvane()
        pane = Pane("list-ports", f"sh -c '{PELTRA} list-ports; sleep 60'", cwd=self.folder,
                    width=200, env={"PELTRA_COM1": sim.link, "PELTRA_COM2": NO_PORT})
        self.addCleanup(pane.close)
        pane.wait_row(0, "PORT")
        heading = pane.row(0)
        self.assertEqual(heading.split()[:3], ["PORT", "COM", "DEVICE"])
        self.assertEqual(heading.split()[-1], "STATE")
        state = heading.index("STATE")
        rows = {line.split()[0]: line for line in pane.text()[1:] if line.strip()}
        self.assertEqual(rows[sim.link][state:].rstrip(), "free")
        self.assertEqual(rows[NO_PORT][state:].rstrip(), "missing")
        self.assertEqual(rows[NO_PORT][heading.index("COM"):].split()[0], "COM2")


class FakeMachine:
    """A /dev and /sys of one USB adapter (a link to a pseudo-terminal) in a folder."""

    def __init__(self, test):
        self.test = test
        self.root = test.folder
        self.port = test.pty_port()
        os.makedirs(self.dev("serial/by-id"))
        os.symlink(self.port.path, self.dev("ttyUSB0"))
        self.add_link("usb-FTDI_FT232R_A1-if00-port0")
        os.makedirs(self.sys("class/tty/ttyUSB0"))
        os.close(self.port.slave)  # nobody holds it but a device would
        self.port.slave = -1
        self.env = {"PELTRA_DEV_ROOT": self.dev(""), "PELTRA_SYS_ROOT": self.sys("")}

    def dev(self, name):
        return os.path.join(self.root, "dev", name).rstrip("/")

    def sys(self, name):
        return os.path.join(self.root, "sys", name).rstrip("/")

    def add_link(self, name):
        """Another name under serial/by-id for the adapter; its path."""
        os.symlink("../../ttyUSB0", self.dev("serial/by-id/" + name))
        return self.dev("serial/by-id/" + name)

    def add_console_uart(self):
        """ttyS0, a UART that carries the kernel's console; its path."""
        console = self.test.pty_port()
        os.symlink(console.path, self.dev("ttyS0"))
        os.makedirs(self.sys("class/tty/ttyS0"))
        os.makedirs(self.sys("class/tty/console"))
        for name, text in (("class/tty/ttyS0/type", "4\n"), ("class/tty/console/active",
                                                             "tty0 ttyS0\n")):
            with open(self.sys(name), "w") as f:
                f.write(text)
        return self.dev("ttyS0")


class HintsE2E(E2ETest):
    def test_a_command_points_the_way(self):
        machine = FakeMachine(self)
        environment = {**os.environ, **machine.env, "PELTRA_COM1": NO_PORT,
                       "PELTRA_COM2": NO_PORT}
        missing = machine.dev("ttyUSB1")
        for port, message in (
                (missing, f"missing; ports found: {machine.dev('ttyUSB0')}"),
                ("/dev/tty", "the terminal PELTRA runs in; see peltra list-ports")):
            done = subprocess.run([PELTRA, "upload-eeprom", "E.CVE", "--port", port],
                                  capture_output=True, text=True, cwd=self.folder,
                                  stdin=subprocess.DEVNULL, env=environment, timeout=30)
            self.assertEqual((done.returncode, done.stderr),
                             (1, f"peltra: {port}: {message}\n"))
        rows = [row.split("\t") for row in subprocess.run(
            [PELTRA, "list-ports"], capture_output=True, text=True, env=environment,
            timeout=30).stdout.splitlines()]
        self.assertEqual([row[0] for row in rows],
                         [NO_PORT, machine.dev("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"),
                          machine.dev("ttyUSB0")])
        self.assertEqual(rows[0][1], "COM1 COM2")
        self.assertEqual(rows[1][2], machine.dev("ttyUSB0"))
        self.assertEqual(rows[1][8], "free")

    def test_no_com_port_found_points_the_way_and_fails(self):
        machine = FakeMachine(self)
        peltra = self.peltra(machine.dev("ttyUSB1"), NO_PORT, env=machine.env)
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        peltra.wait_row(11, f"Ports found: {machine.dev('ttyUSB0')}", column=20)
        peltra.keys("x")
        self.assert_terminal_restored(peltra, status=1)


class HostileMachineE2E(E2ETest):
    """Names and sysfs as a careless or hostile world leaves them."""

    def run_list_ports(self, machine, env=None, prefix=()):
        return subprocess.run([*prefix, PELTRA, "list-ports"], capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=20,
                              env={**os.environ, **machine.env, **(env or {})})

    # No name acts on the terminal, and none adds a line or a field to the form scripts cut.
    def test_names_never_act_on_the_terminal_nor_split_the_rows(self):
        machine = FakeMachine(self)
        for name in ("usb-\x1b]0;owned\x07-if00", "usb-tab\there-if00", "usb-line\nend-if00",
                     "usb-c1\u009b8m-if00"):
            machine.add_link(name)
        os.symlink("../../ttyUSB0", os.fsencode(machine.dev("serial/by-id")) + b"/usb-\xff-if00")
        com1, com2 = machine.dev("com1\x1b[8m\tx"), "/dev/com2\nttyS9"
        done = self.run_list_ports(machine, {"PELTRA_COM1": com1, "PELTRA_COM2": com2})
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertNotRegex(done.stdout, rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")
        rows = [line.split("\t") for line in done.stdout.decode().splitlines()]
        self.assertEqual(len(rows), 2 + 6 + 1)
        for row in rows:
            self.assertEqual(len(row), len(FIELDS), row)
        folder = machine.dev("serial/by-id")
        self.assertEqual([row[0] for row in rows], [
            machine.dev("com1\\x1B[8m\\x09x"), "/dev/com2\\x0AttyS9",
            folder + "/usb-\\x1B]0;owned\\x07-if00", folder + "/usb-FTDI_FT232R_A1-if00-port0",
            folder + "/usb-c1\\xC2\\x9B8m-if00", folder + "/usb-line\\x0Aend-if00",
            folder + "/usb-tab\\x09here-if00", folder + "/usb-\\xFF-if00",
            machine.dev("ttyUSB0")])
        self.assertEqual([row[1] for row in rows[:2]], ["COM1", "COM2"])

    # Where sysfs attributes should be, FIFOs and a link to a terminal: the listing ends at
    # once, opens none of them, and leaves those attributes unknown.
    def test_attributes_that_are_no_files_neither_hold_nor_are_opened(self):
        machine = FakeMachine(self)
        terminal = self.pty_port()
        usb = machine.sys("devices/usb1/1-2")
        os.makedirs(usb + "/1-2:1.0")
        os.symlink(usb + "/1-2:1.0", machine.sys("class/tty/ttyUSB0/device"))
        for name, text in (("idVendor", "0403\n"), ("product", "FT232R USB UART\n")):
            with open(os.path.join(usb, name), "w") as f:
                f.write(text)
        os.mkfifo(usb + "/idProduct")
        os.mkfifo(usb + "/serial")
        os.symlink(terminal.path, usb + "/manufacturer")
        os.makedirs(machine.sys("class/tty/console"))
        os.mkfifo(machine.sys("class/tty/console/active"))
        special = [usb + "/idProduct", usb + "/serial", usb + "/manufacturer",
                   machine.sys("class/tty/console/active"), terminal.path]
        done = self.run_list_ports(machine)  # a listing that waits ends here on the time-out
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        row = [line.split("\t") for line in done.stdout.decode().splitlines()][-1]
        self.assertEqual(row[:8], [machine.dev("ttyUSB0"), "", machine.dev("ttyUSB0"), "",
                                   "0403:", "", "FT232R USB UART", ""])
        trace = os.path.join(self.folder, "trace")
        self.run_list_ports(machine, prefix=["strace", "-f", "-qq", "-e", "trace=open,openat",
                                             "-o", trace])
        with open(trace) as f:
            opened = f.read()
        for path in special:
            self.assertNotIn(f'"{path}"', opened, "opened")

if __name__ == "__main__":
    unittest.main()
