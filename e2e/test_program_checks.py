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
F.CVX:6:37: warning: a line of button 2 longer than 30 characters: the device takes it in \
parts of 30
F.CVX:8:1: error: this SECTOR comes under the MASK of line 1, which cannot be read: it would \
be filed under the mask before it
F.CVX:8:1: warning: SECTOR 4 is missing the '(' of its first value on its line: the download \
takes it from the lines after it
F.CVX:8:1: warning: SECTOR 4 is cut short by the end of the file before the '(' of its first \
value: the device does not store it
peltra: F.CVX: not sent: 4 errors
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
        self.assertIn("  button 2: 1 line (line 6)\n", out)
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
        self.assertEqual(status, 0, err)
        self.assertNotIn("error:", err)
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
