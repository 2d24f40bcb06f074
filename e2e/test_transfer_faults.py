"""Faults in the middle of a transfer or a capture: the device going away, a signal, the
terminal resized. Files keep what they had; the program goes on or ends in order."""

import re
import signal
import unittest

from common import E2ETest, back_to_menu, type_file_name

# At 4800 baud a dump of 1025 records takes minutes: time enough to cut it anywhere.
SLOW_LINE = ("--baud", "4800")


def loaded_count(peltra):
    match = re.match(r"\s*(\d+) / 32768", peltra.row(24))
    return int(match.group(1)) if match else 0


def records_shown(peltra):
    return sum(1 for row in peltra.text()[2:22] if re.match(r"\u2502:20[0-9A-F]{4}", row))


class TransferFaultsE2E(E2ETest):
    def start_eeprom_download(self, sim):
        self.copy_sample("DEMO.CVE")
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("3")
        type_file_name(peltra, "DEMO")
        peltra.wait_for(lambda: loaded_count(peltra) >= 96, timeout=60,
                        what="a few records loaded")
        return peltra

    def start_eeprom_upload(self, sim, name, records):
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("5")
        type_file_name(peltra, name)
        peltra.wait_for(lambda: records_shown(peltra) >= records, timeout=60,
                        what=f"{records} records received")
        return peltra

    def full_dump(self):
        """The device's whole EEPROM as the upload writes it, from a device at full speed."""
        sim = self.corvane("full")
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("5")
        type_file_name(peltra, "FULL")
        back_to_menu(peltra, "UpLoad Complete  -  32768  Bytes Written", timeout=60)
        self.exit_from_menu(peltra)
        sim.stop()
        return self.read_file("FULL.CVE")

    def test_device_unplugged_during_a_download(self):
        sim = self.corvane()
        peltra = self.start_eeprom_download(sim)
        sim.stop(signal.SIGKILL)
        peltra.wait_row(23, "Response Timeout - Operation Cancelled", timeout=10)
        peltra.wait_row(24, "Press Any Key to Return to the OPTIONS Menu", column=18)
        self.assert_idle(peltra)
        peltra.keys("x")
        peltra.wait_menu()
        peltra.enter_terminal()
        peltra.leave_terminal()
        # Plugged in again under the same name: the next download works, no restart.
        fresh = self.corvane()
        peltra.wait_row(0, "Corvane serial utility for Linux", column=40, timeout=2)
        peltra.keys("3")
        type_file_name(peltra, "DEMO")
        back_to_menu(peltra, "DownLoad Complete  -  32768  Bytes Loaded", timeout=180)
        self.exit_from_menu(peltra)
        self.assert_port_free(fresh.path)

    def test_device_unplugged_during_an_upload_keeps_what_came(self):
        full = self.full_dump()
        sim = self.corvane("com1", *SLOW_LINE)
        peltra = self.start_eeprom_upload(sim, "PART", records=3)
        sim.stop(signal.SIGKILL)
        peltra.wait_row(23, "Response Timeout - Operation Cancelled", timeout=10)
        self.assert_idle(peltra)
        part = self.read_file("PART.CVE")
        # The third record was shown from its start; the two before it came whole.
        self.assertGreaterEqual(part.count(b"\r\n"), 2)
        self.assertEqual(part, full[:len(part)], "the file holds what came, in order")
        peltra.keys("x")
        peltra.wait_menu()
        self.exit_from_menu(peltra)

    def test_signal_during_an_upload_writes_out_the_file(self):
        full = self.full_dump()
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGABRT):
            with self.subTest(signal=sig.name):
                sim = self.corvane(f"com-{sig.name}", *SLOW_LINE)
                name = f"SIG{sig.value}"
                peltra = self.start_eeprom_upload(sim, name, records=3)
                self.assertEqual(self.read_file(name + ".CVE"), b"", "still in the buffer")
                shown = records_shown(peltra)
                self.assert_ended_by(peltra, sig)
                self.assert_port_free(sim.path)
                part = self.read_file(name + ".CVE")
                self.assertGreaterEqual(part.count(b"\r\n"), shown - 1)
                self.assertEqual(part, full[:len(part)])
                sim.stop()

    def test_overwrite_cut_short_keeps_the_old_file(self):
        # A backup that does not finish must not cost the last good one: after a time-out,
        # an orderly end on a signal or a crash, the old file is whole and what came is kept
        # beside it.
        full = self.full_dump()
        for number, way in enumerate(("time-out", signal.SIGTERM, signal.SIGSEGV)):
            label = way if isinstance(way, str) else way.name
            with self.subTest(way=label):
                name = f"KEEP{number}"
                self.write_file(name + ".CVE", b"the last good backup")
                sim = self.corvane(f"com-{number}", *SLOW_LINE)
                peltra = self.peltra_at_menu(sim.link)
                peltra.keys("5")
                type_file_name(peltra, name)
                peltra.wait_row(23, "Append, Overwrite, or Reselect (A,O,R) ? : ", column=10)
                peltra.keys("o")
                peltra.wait_for(lambda: records_shown(peltra) >= 3, timeout=60,
                                what="3 records received")
                if way == "time-out":
                    sim.stop(signal.SIGKILL)
                    peltra.wait_row(23, "Response Timeout - Operation Cancelled  -  Part Kept"
                                    f' in "{name}.CVE.part"', timeout=10)
                    peltra.keys("x")
                    peltra.wait_menu()
                    self.exit_from_menu(peltra)
                else:
                    self.assert_ended_by(peltra, way)
                self.assertEqual(self.read_file(name + ".CVE"), b"the last good backup")
                part = self.read_file(name + ".CVE.part")
                self.assertGreaterEqual(part.count(b"\r\n"), 2)
                self.assertEqual(part, full[:len(part)])
                sim.stop()

    def test_a_garbled_dump_is_kept_and_not_called_complete(self):
        sim = self.corvane("com1", "--fault", "garbled-dump")
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("5")
        type_file_name(peltra, "NOISY")
        back_to_menu(peltra, "UpLoad Finished  -  32736  Good Bytes  -  1  Bad Record Kept As "
                             "Received", timeout=60)
        self.exit_from_menu(peltra)
        lines = self.read_file("NOISY.CVE").split(b"\r\n")
        self.assertEqual(len(lines), 1026)  # 1024 records, the end record, the Ctrl-Z
        self.assertEqual(lines[2][:9], b":20004000")

    def test_resizes_during_a_download_then_abort(self):
        sim = self.corvane()
        peltra = self.start_eeprom_download(sim)
        for width, height in ((60, 20), (80, 24), (79, 25), (120, 40)):
            peltra.resize(width, height)
            if width < 80 or height < 24:
                peltra.wait_text("PELTRA needs at least 80 x 24")
            elif height == 24:
                peltra.wait_row(23, "/ 32768  Bytes Loaded", column=9)
        peltra.resize(80, 25)
        peltra.wait_row(24, "/ 32768  Bytes Loaded", column=9)
        before = loaded_count(peltra)
        peltra.wait_for(lambda: loaded_count(peltra) > before, what="the download going on")
        self.assertEqual(peltra.row(23)[1:20], "DownLoading from : ")
        self.assertEqual(peltra.row(0)[1:17], "   PELTRA   V1.0")
        peltra.keys("F10")
        peltra.wait_row(23, "EEPROM Download Aborted by User", column=0, timeout=30)
        # The spoiled line (its last character lowered by one: a bad checksum, or '/' for a
        # '0') is refused by the device, which answers "Ok" and stays usable.
        peltra.wait_for(lambda: any(r.startswith("\u2502ERROR: ") for r in peltra.text()),
                        timeout=30, what="the device refusing the spoiled record")
        peltra.wait_terminal()
        self.exit_from_terminal(peltra)


class CaptureFaultsE2E(E2ETest):
    def capturing(self, sim, name, line):
        """PELTRA in terminal mode, capturing to NAME.CVC a line the device has echoed."""
        peltra = self.peltra_in_terminal(sim.link)
        peltra.keys("F5")
        type_file_name(peltra, name)
        peltra.wait_row(24, "<F5> - Turn Capture OFF", column=40)
        peltra.keys(line, "Enter")
        peltra.wait_row(2, line, column=1)
        return peltra

    def test_signals_close_the_capture_file_with_what_it_had(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT,
                    signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=sig.name):
                sim = self.corvane(f"com-{sig.name}")
                peltra = self.capturing(sim, f"SIG{sig.value}", "kept in the file")
                self.assert_ended_by(peltra, sig)
                self.assertEqual(self.read_file(f"SIG{sig.value}.CVC"), b"kept in the file\r\n")
                sim.stop()

    def test_device_unplugged_during_a_capture(self):
        sim = self.corvane()
        peltra = self.capturing(sim, "CUT", "last words")
        sim.stop(signal.SIGKILL)
        self.assert_idle(peltra)
        peltra.keys("F5")
        peltra.wait_terminal()
        self.assertEqual(self.read_file("CUT.CVC"), b"last words\r\n")
        self.exit_from_terminal(peltra)


if __name__ == "__main__":
    unittest.main()
