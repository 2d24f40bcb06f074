"""The OPTIONS screen in a real terminal, and every way out leaving the terminal as it was."""

import os
import signal
import unittest

from common import PELTRA, E2ETest, PtyPort
from tmux_pane import Pane

MENU = [
    (5, 35, "OPTIONS"),
    (7, 17, "1)  Communicate with the Corvane"),
    (8, 17, "2)  DownLoad a Text File to the Corvane"),
    (9, 17, "3)  DownLoad an EEPROM Dump File to the Corvane"),
    (10, 17, "4)  UpLoad Corvane Button Contents to a Text File"),
    (11, 17, "5)  UpLoad Corvane EEPROM Contents to a File"),
    (14, 17, "0)  Exit to DOS"),
    (17, 25, "Response : (1,2,3,4,5 or 0) : "),
]


class ShellE2E(E2ETest):
    def start(self, com1, com2="/nonexistent/com2"):
        before, after = self.stty_state() + ".before", self.stty_state() + ".after"
        self.after = after
        self.before = before
        command = f"sh -c 'stty -g > {before}; {PELTRA}; stty -g > {after}'"
        pane = Pane(self.id().split(".")[-1], command,
                    env={"PELTRA_COM1": com1, "PELTRA_COM2": com2}, cwd=self.folder)
        self.addCleanup(pane.close)
        return pane

    def assert_terminal_restored(self, pane):
        pane.wait_for(lambda: os.path.exists(self.after) and os.path.getsize(self.after) > 0,
                      what="the shell after PELTRA")
        with open(self.before) as b, open(self.after) as a:
            self.assertEqual(b.read(), a.read())

    def test_options_screen_text_and_colours(self):
        port = PtyPort()
        self.addCleanup(port.close)
        pane = self.start(port.path)
        pane.wait_text("Response : (1,2,3,4,5 or 0) : ")
        for row, column, text in MENU:
            self.assertEqual(pane.row(row)[column:column + len(text)], text)
        self.assertEqual(pane.row(0)[1:34], "   PELTRA   V1.02      Port: COM1")
        self.assertEqual(pane.colour_at(0, 0), (15, 1))
        self.assertEqual(pane.colour_at(0, 78), (15, 1))
        self.assertEqual(pane.colour_at(5, 35), (15, 0))
        self.assertEqual(pane.colour_at(7, 17), (7, 0))
        self.assertNotIn("6)", "".join(pane.text()))
        pane.keys("0")
        self.assert_terminal_restored(pane)

    def test_box_lines_are_drawn(self):
        port = PtyPort()
        self.addCleanup(port.close)
        pane = self.start(port.path)
        pane.wait_text("Response")
        pane.keys("1")
        pane.wait_row(24, "<F1> - HELP")
        self.assertEqual(pane.row(1)[0], "\u250c")
        self.assertEqual(pane.row(22)[78], "\u2518")
        port.write(b"hello\x1b[2J\x9b")
        pane.wait_row(2, "hello\u2190", column=1)
        pane.keys("F10")
        pane.wait_text("Response")
        pane.keys("0")
        self.assert_terminal_restored(pane)

    def test_signals_restore_the_terminal(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                port = PtyPort()
                self.addCleanup(port.close)
                pane = self.start(port.path)
                pane.wait_text("Response")
                peltra = pane.program_pid("peltra")
                os.kill(peltra, sig)
                self.assert_terminal_restored(pane)
                os.remove(self.after)
                pane.close()

    def test_no_port_message(self):
        pane = self.start("/nonexistent/com1")
        pane.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        self.assertEqual(pane.colour_at(0, 0), (0, 2))
        pane.keys("x")
        self.assert_terminal_restored(pane)


if __name__ == "__main__":
    unittest.main()
