"""Button programs checked before the line and verified after it: the dry run, the check's
diagnostics, the device's refusal, an abort that aborts, and the read-back verify, against
corvane-sim."""

import os
import re
import signal
import subprocess
import time
import unittest

from common import NO_PORT, PELTRA, SAMPLES, E2ETest, back_to_menu, type_file_name

# Its SECTOR 4 has no '(' on its line: the download would look for one in the lines after
# it, to the end of the file.
FAULTY = (b"MASK X1:\nSECTOR 3 (1) (2) = T\nBTN 1a:AB\n\nBob.\nBTN 2:" + b"x" * 31 +
          b"\n\nSECTOR 4 = T\n")
FAULTY_DIAGNOSTICS = """\
F.CVX:1:6: error: a MASK text that does not begin with a digit: the MASK cannot be read
F.CVX:2:1: error: this SECTOR comes under the MASK of line 1, which cannot be read: it would \
be filed under the mask before it
F.CVX:3:6: error: the button number "1a" is not digits
F.CVX:5:2: warning: "o" is sent to the device as typed text: "B" here does not begin "BTN "
F.CVX:5:4: warning: "." is sent to the device as typed text: "b" here does not begin "BTN "
F.CVX:8:1: error: this SECTOR comes under the MASK of line 1, which cannot be read: it would \
be filed under the mask before it
F.CVX:8:1: error: SECTOR 4 is missing the '(' of its first value on its line: the download \
would take it from the lines after it
peltra: F.CVX: not sent: 5 errors
"""


def thirty_nine_sectors():
    lines = ["MASK 12:"] + [f"SECTOR {n} ({n}) ({n + 100}) = ROOM {n}" for n in range(1, 40)]
    return ("\n".join(lines) + "\n").encode()


def listed_sectors(listing):
    return re.findall(rb"SECTOR (\d+) ", listing)


class ProgramChecksE2E(E2ETest):
    def command(self, *args, timeout=120):
        done = subprocess.run([PELTRA, *args], capture_output=True, stdin=subprocess.DEVNULL,
                              cwd=self.folder, timeout=timeout,
                              env={**os.environ, "PELTRA_COM1": NO_PORT})
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def listing(self, sim):
        status, _, err = self.command("upload-buttons", "ALL.CVX", "--port", sim.link, "--force")
        self.assertEqual(status, 0, err)
        return self.read_file("ALL.CVX")

    def test_faulty_program_named_at_its_lines_and_nothing_sent(self):
        self.write_file("F.CVX", FAULTY)
        status, out, err = self.command("download-program", "F.CVX", "--dry-run")
        self.assertEqual(status, 2)
        self.assertEqual(err, FAULTY_DIAGNOSTICS)
        self.assertIn("  button 2: 1 line (line 6; 1 line past 30 characters, sent in parts of "
                      "30)\n", out)
        self.assertIn("  sector 3 under no mask (line 2)\n", out)
        port = self.pty_port()
        status, out, err = self.command("download-program", "F.CVX", "--port", port.path)
        self.assertEqual((status, out, err), (2, "", FAULTY_DIAGNOSTICS))
        self.assertEqual(port.read(timeout=0.3), b"", "nothing may be sent, not even a greeting")

    def test_dry_run_of_the_sample_matches_what_the_device_holds(self):
        self.copy_sample("DEMO.CVX")
        port = self.pty_port()
        status, out, err = self.command("download-program", "DEMO.CVX", "--dry-run", "--port",
                                        port.path)
        self.assertEqual((status, err), (0, ""), "the sample checks clean")
        self.assertEqual(port.read(timeout=0.3), b"")
        # No port at all: a dry run opens none.
        self.assertEqual(self.command("download-program", "DEMO.CVX", "--dry-run")[:2],
                         (0, out))
        self.assertTrue(out.startswith("download-program --dry-run: DEMO.CVX would define "
                                       "4 buttons (0, 1, 2, 11), 2 masks, 3 sectors"), out)
        buttons = re.findall(r"  button (\d+): (\d+) lines? ", out)
        sectors = re.findall(r"  sector (\d+) under mask (\d+) ", out)

        sim = self.corvane()
        status, _, err = self.command("download-program", "DEMO.CVX", "--port", sim.link)
        self.assertEqual(status, 0, err)
        listing = self.listing(sim)
        held = [(number.decode(), str(len(block.split(b"\r\n")))) for number, block in
                re.findall(rb"BTN (\d+):(.*?)\r\n\r\n", listing, re.S)]
        self.assertEqual(sorted(buttons), sorted(held))
        held_sectors, mask = [], None
        for line in listing.split(b"\r\n"):
            if line.startswith(b"MASK "):
                mask = line[5:-1].decode()
            elif line.startswith(b"SECTOR "):
                held_sectors.append((line.split()[1].decode(), mask))
        self.assertEqual(sorted(sectors), sorted(held_sectors))

    def assert_refused_unsent(self, name, diagnostics, *options):
        """The file's check says diagnostics, then that nothing is sent; nothing is."""
        port = self.pty_port()
        status, out, err = self.command("download-program", name, "--port", port.path, *options)
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err, diagnostics)
        self.assertEqual(port.read(timeout=0.3), b"", "nothing may be sent, not even a greeting")

    def test_a_mistyped_clause_is_an_error(self):
        self.write_file("P.CVX", b"MASK 12:\nSECTOR 1 (100) (200) = HALL\n\nBTM 1:PLAY 1200\n\n"
                                 b"BTN1:STOP\n\nBTN\t2:WAIT\n\nTask 1: check the lights\n"
                                 b"sectors 2 and 3 are next\n")
        self.assert_refused_unsent(
            "P.CVX",
            'P.CVX:4:1: error: "BTM 1:" is not a clause; did you mean "BTN 1:"?\n'
            'P.CVX:4:2: warning: "TM" is sent to the device as typed text: "B" here does not '
            'begin "BTN "\n'
            'P.CVX:6:1: error: "BTN1:" is not a clause; did you mean "BTN 1:"?\n'
            'P.CVX:6:7: warning: "T" is sent to the device as typed text: "S" here does not '
            'begin "SECTOR "\n'
            'P.CVX:8:1: error: "BTN\\x092:" (\\x09 is a tab) is not a clause; did you mean '
            '"BTN 2:"?\n'
            'P.CVX:10:4: warning: "k" is sent to the device as typed text: "s" here does not '
            'begin "SECTOR "\n'
            'P.CVX:10:25: warning: "\\n" is sent to the device as typed text: "s" here does not '
            'begin "SECTOR "\n'
            "peltra: P.CVX: not sent: 3 errors\n")

    def test_a_sector_is_read_on_its_own_line(self):
        # Without its '=', the download would store SECTOR 1 as GALLERY from the next line's
        # text and swallow SECTOR 2.
        self.write_file("S.CVX", b"MASK 12345:\nSECTOR 1 (100) (200) ENTRANCE HALL\n"
                                 b"SECTOR 2 (300) (450) = GALLERY\nSECTOR 3 (500) (650) = VIEW\n")
        self.assert_refused_unsent(
            "S.CVX",
            "S.CVX:2:1: error: SECTOR 1 is missing its '=' on its line: the download would take "
            "it from the lines after it\npeltra: S.CVX: not sent: 1 error\n")

    def test_strict_counts_every_warning_as_an_error(self):
        self.write_file("W.CVX", b"Bob.\nBTN 1:A\n\nBTN 2:B")
        status, out, err = self.command("download-program", "W.CVX", "--dry-run")
        self.assertEqual(status, 0, err)
        self.assertEqual(err.count(": warning: "), 3, err)
        warnings = err
        status, strict_out, err = self.command("download-program", "W.CVX", "--dry-run",
                                               "--strict")
        self.assertEqual((status, strict_out), (2, out))
        self.assertEqual(err, warnings.replace(": warning: ", ": error: ") +
                         "peltra: W.CVX: not sent: 3 errors\n")
        self.assert_refused_unsent("W.CVX", err, "--strict")
        self.copy_sample("DEMO.CVX")
        self.assertEqual(self.command("download-program", "DEMO.CVX", "--dry-run",
                                      "--strict")[0], 0)

    def test_a_dry_run_says_where_its_list_stops(self):
        self.write_file("MANY.CVX", b"".join(b"BTN %d:A\n\n" % n for n in range(10005)))
        status, out, err = self.command("download-program", "MANY.CVX", "--dry-run")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("download-program --dry-run: MANY.CVX would define 10005 "
                                       "buttons (0, 1, 2,"), out[:200])
        self.assertEqual(out.count("\n  button "), 10000)
        self.assertIn("\n  button 9999: 1 line (line 19999)\n  ... 5 more buttons not listed: "
                      "the list stops at the first 10000\n", out)

    def test_refused_button_ends_the_download(self):
        self.write_file("R.CVX", b"BTN 1:A\n\nBTN 99:B\n\nBTN 2:C\n\n")
        sim = self.corvane("com1", "--buttons", "12")
        status, out, err = self.command("download-program", "R.CVX", "--port", sim.link)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "peltra: the Corvane refused line 3 of R.CVX: ERROR: NO SUCH BUTTON\n")
        listing = self.listing(sim)
        self.assertIn(b"BTN 1:A", listing)
        self.assertNotIn(b"BTN 2:", listing)

    def test_refused_button_in_the_menu(self):
        self.write_file("R.CVX", b"BTN 1:A\n\nBTN 99:B\n\nBTN 2:C\n\n")
        sim = self.corvane()
        peltra = self.peltra_at_menu(sim.link, cwd=self.folder)
        peltra.keys("2")
        peltra.wait_row(2, "DownLoad a Text File to the Corvane", column=22)
        type_file_name(peltra, "R.CVX")
        back_to_menu(peltra, 'Corvane Refused Line 3 of "R.CVX"')
        self.exit_from_menu(peltra)
        self.assertNotIn(b"BTN 2:", self.listing(sim))

    def test_sigint_during_39_sectors_leaves_a_prefix(self):
        self.write_file("S.CVX", thirty_nine_sectors())
        sim = self.corvane("com1", "--baud", "4800")
        process = subprocess.Popen([PELTRA, "download-program", "S.CVX", "--port", sim.link],
                                   cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        time.sleep(1.5)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=30)
        self.assertEqual((process.returncode, out), (-signal.SIGINT, b""))
        said = re.fullmatch(r"peltra: download-program interrupted by SIGINT after the device "
                            r"stored sector (\d+) \(line (\d+)\); the rest of S.CVX was not "
                            r"sent\n", err.decode())
        self.assertIsNotNone(said, err)
        last = int(said.group(1))
        self.assertEqual(int(said.group(2)), last + 1)
        self.assertLess(last, 39)
        held = [int(n) for n in listed_sectors(self.listing(sim))]
        self.assertEqual(held, list(range(1, last + 1)))

    def test_long_prose_before_the_first_block(self):
        sentence = b"the quiet hour of a long day went by, Big and slow. "
        prose = sentence * (33 * 1024 // len(sentence) + 1)
        self.write_file("P.CVX", prose + b"\nBTN 3:AFTER THE PROSE\n\n")
        sim = self.corvane("com1", "--baud", "4800")
        status, out, err = self.command("download-program", "P.CVX", "--port", sim.link)
        self.assertEqual(status, 0, err)
        self.assertIn("1 button (3)", out)
        self.assertIn(b"BTN 3:AFTER THE PROSE\r\n", self.listing(sim))

    def test_verify_names_the_line_the_device_keeps_wrong(self):
        self.write_file("V.CVX", b"BTN 2:AB\nCD\n\nBTN 4:X\n\n")
        sim = self.corvane("com1", "--fault", "short-line")
        status, out, err = self.command("download-program", "V.CVX", "--port", sim.link,
                                        "--verify")
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: verify of V.CVX on {sim.link} failed: 1 of the lines of "
                              "2 buttons differ (button 2, line 2: file \"CD\", device \"C\"); "
                              "masks and sectors were not read back\n")
        faithful = self.corvane("faithful")
        status, out, err = self.command("download-program", "V.CVX", "--port", faithful.link,
                                        "--verify")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"download-program: sent V.CVX to {faithful.link}: 2 buttons (2, 4),"
                              " 0 masks, 0 sectors; verified 2 buttons (masks and sectors were "
                              "not read back)\n")


if __name__ == "__main__":
    unittest.main()
