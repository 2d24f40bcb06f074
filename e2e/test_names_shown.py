"""What the commands write of a file's text, a file's name or a port's name reaches the user's
terminal as text: control sequences in them are shown as \\xHH, in a real terminal (tmux) the
window's title and modes stay, and captured output holds no control byte."""

import os
import re
import subprocess
import unittest

from common import NO_PORT, PELTRA, E2ETest
from tmux_pane import Pane

# A button number that would retitle the window, a MASK that would conceal what follows, and
# a SECTOR number that would turn the terminal red.
PROGRAM = (b"BTN 1\x1b]0;owned\x07:A\n\nBTN 2:B\n\nMASK 1\x1b[8m:\n"
           b"SECTOR 7\x1b[31m (1) (2) = T\n")
IMAGE_NAME = b"E\x1b]0;owned\x07\xc2\x9b8m\xff.CVE"
PORT_NAME = b"/nonexistent/\x1b[31m\x07"


def control_bytes(data):
    """The bytes of data a terminal would act on: C0 controls but the line end, DEL, C1
    controls (as UTF-8 writes them) and bytes that are not UTF-8."""
    text = data.decode("utf-8", errors="surrogateescape")
    return [c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7f <= ord(c) <= 0x9f
            or 0xdc80 <= ord(c) <= 0xdcff]


class NamesShownE2E(E2ETest):
    def setUp(self):
        super().setUp()
        self.write_file("P.CVX", PROGRAM)
        with open(os.path.join(os.fsencode(self.folder), IMAGE_NAME), "wb") as f:
            f.write(b":0100000041BE\n:00000001FF\n")

    def commands(self):
        """Each command's arguments (bytes) and the exit status it ends with."""
        return (([b"download-program", b"P.CVX", b"--dry-run"], 2),
                ([b"download-eeprom", IMAGE_NAME, b"--dry-run"], 0),
                ([b"download-eeprom", IMAGE_NAME, b"--port", PORT_NAME], 1),
                ([b"upload-eeprom", b"U.CVE", b"--port" + b"\x1b[8m"], 2))

    def test_captured_output_holds_no_control_byte(self):
        for args, status in self.commands():
            done = subprocess.run([os.fsencode(PELTRA), *args], capture_output=True,
                                  cwd=self.folder, stdin=subprocess.DEVNULL, timeout=30,
                                  env={**os.environ, "PELTRA_COM1": NO_PORT})
            self.assertEqual(done.returncode, status, done.stderr)
            self.assertEqual(control_bytes(done.stdout + done.stderr), [], args)
        program = subprocess.run([PELTRA, "download-program", "P.CVX", "--dry-run"],
                                 capture_output=True, text=True, cwd=self.folder, timeout=30)
        self.assertIn("2 buttons (1\\x1B]0;owned\\x07, 2)", program.stdout)
        self.assertIn("  button 1\\x1B]0;owned\\x07: 1 line (line 1)\n", program.stdout)
        self.assertIn("  mask 1\\x1B[8m (line 5)\n", program.stdout)
        self.assertIn("  sector 7\\x1B[31m under mask 1\\x1B[8m (line 6)\n", program.stdout)
        self.assertIn(" in SECTOR 7\\x1B would be sent to the device\n", program.stderr)
        image = subprocess.run([os.fsencode(PELTRA), b"download-eeprom", IMAGE_NAME,
                                b"--dry-run"], capture_output=True, cwd=self.folder, timeout=30)
        self.assertTrue(image.stdout.startswith(
            b"E\\x1B]0;owned\\x07\\xC2\\x9B8m\\xFF.CVE: 1 data bytes in 1 record"), image.stdout)

    def test_the_terminal_keeps_its_title_and_colours(self):
        script = os.path.join(os.fsencode(self.folder), b"run.sh")
        with open(script, "wb") as f:
            f.write(b"printf '\\033]2;before\\007'\n")
            for args, _ in self.commands():
                quoted = b" ".join(b"'" + arg + b"'" for arg in args)
                f.write(os.fsencode(PELTRA) + b" " + quoted + b"\n")
            f.write(b"echo ALL DONE; sleep 60\n")
        pane = Pane("names", "sh run.sh", cwd=self.folder, width=200,
                    env={"PELTRA_COM1": NO_PORT})
        self.addCleanup(pane.close)
        pane.wait_text("ALL DONE")
        self.assertEqual(pane.state()["pane_title"], "before")
        self.assertTrue(any("  mask 1\\x1B[8m (line 5)" in row for row in pane.text()))
        styled = pane._tmux("capture-pane", "-p", "-e").stdout
        styles = {code for params in re.findall(r"\x1b\[([0-9;]*)m", styled)
                  for code in params.split(";")}
        self.assertFalse(styles & {"8", "31"}, "nothing concealed, nothing red")


if __name__ == "__main__":
    unittest.main()
