"""Terminal mode in a real terminal: typing reaches the device through the real keyboard
decoding and termios path, and the device's echo appears inside the framed port window."""

import time
import unittest

from common import MENU_PROMPT, TERMINAL_KEYS, E2ETest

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

    def test_a_paste_far_larger_than_the_line_holds_arrives_whole(self):
        # The far end takes nothing for 3 s, then reads: every byte arrives, in order, and
        # what it sends meanwhile shows at once. F10, pressed right after the paste,
        # leaves only once the bytes before it have gone.
        port = self.pty_port()
        peltra = self.peltra_in_terminal(port.path)
        size = 200_000
        paste = b"".join(b"%07d," % i for i in range(size // 8))
        self.assertEqual(len(paste), size)
        peltra._tmux("load-buffer", self.write_file("paste", paste))
        pasted = time.monotonic()
        peltra._tmux("paste-buffer")
        peltra.keys("F10")
        time.sleep(1)
        port.write(b"meanwhile")
        peltra.wait_row(2, "meanwhile", column=1, timeout=1.5)
        self.assertEqual(peltra.row(24)[0:len(TERMINAL_KEYS)], TERMINAL_KEYS,
                         "still in terminal mode")
        time.sleep(max(0.0, pasted + 3 - time.monotonic()))
        got = port.read(timeout=60, until=paste[-8:])
        self.assertEqual(len(got), size)
        self.assertEqual(got, paste)
        peltra.wait_text(MENU_PROMPT)
        self.exit_from_menu(peltra)


if __name__ == "__main__":
    unittest.main()
