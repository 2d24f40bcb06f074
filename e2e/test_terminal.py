"""Terminal mode in a real terminal: typing reaches the device through the real keyboard
decoding and termios path, and the device's echo appears inside the framed port window."""

import unittest

from common import E2ETest

BOX = {(1, 0): "\u250c", (1, 78): "\u2510", (22, 0): "\u2514", (22, 78): "\u2518",
       (1, 40): "\u2500", (12, 0): "\u2502", (12, 78): "\u2502"}


class TerminalE2E(E2ETest):
    def test_typing_and_echo_in_the_framed_window(self):
        peltra = self.peltra_in_terminal(self.corvane().link)
        self.assertEqual(peltra.row(24)[40:63], "<F5> - Turn Capture ON ")
        self.assertEqual(peltra.row(24)[65:78], "<F10> to EXIT")
        for (row, column), glyph in BOX.items():
            self.assertEqual(peltra.row(row)[column], glyph, (row, column))
            self.assertEqual(peltra.colour_at(row, column), (15, 0), (row, column))

        # The device echoes printable bytes and answers CR with CR LF; nothing is echoed
        # locally, so the text is the device's.
        peltra.keys("hello Corvane", "Enter", "second line", "Enter")
        peltra.wait_row(3, "second line", column=1)
        self.assertEqual(peltra.row(2)[0:15], "\u2502hello Corvane ")
        self.assertEqual(peltra.colour_at(2, 1), (7, 0))
        self.assertEqual(peltra.row(2)[78], "\u2502")

        # The window keeps the conversation between visits.
        peltra.leave_terminal()
        peltra.enter_terminal()
        self.assertEqual(peltra.row(2)[1:14], "hello Corvane")
        peltra.keys("again")
        peltra.wait_row(4, "again", column=1)
        self.exit_from_terminal(peltra)

    def test_keys_reach_the_line_as_the_device_would_get_them(self):
        port = self.pty_port()
        peltra = self.peltra_in_terminal(port.path)
        # The function keys' scan codes are the characters ';', '?' and 'D': typed, those
        # characters go to the device; F2 and the cursor keys only beep.
        for keys, sent in [(["?D;"], b"?D;"), (["Enter"], b"\r"), (["BSpace"], b"\x08"),
                           (["C-c"], b"\x03"), (["F2", "Up", "PPage", "z"], b"z"),
                           (["Escape"], b"\x1b"), (["M-x", "y"], b"y"),
                           (["\u00e9"], b"\x82")]:
            with self.subTest(keys=keys):
                peltra.keys(*keys)
                self.assertEqual(port.read(until=sent), sent)
        port.write(b"shown\r\n")
        peltra.wait_row(2, "shown", column=1)
        peltra.leave_terminal()
        self.assertEqual(port.read(timeout=0.3), b"", "F10 sends nothing")
        self.exit_from_menu(peltra)


if __name__ == "__main__":
    unittest.main()
