"""The OPTIONS screen in a real terminal, the port switch between two simulated devices, and
option 0."""

import unittest

from common import NO_PORT, E2ETest, port_locked

MENU = [
    (5, 35, "OPTIONS"),
    (7, 17, "1)  Communicate with the Corvane"),
    (8, 17, "2)  DownLoad a Text File to the Corvane"),
    (9, 17, "3)  DownLoad an EEPROM Dump File to the Corvane"),
    (10, 17, "4)  UpLoad Corvane Button Contents to a Text File"),
    (11, 17, "5)  UpLoad Corvane EEPROM Contents to a File"),
    (14, 17, "0)  Exit to DOS"),
]


class ShellE2E(E2ETest):
    def test_options_screen_text_and_colours(self):
        port = self.pty_port()
        peltra = self.peltra(port.path)
        peltra.wait_row(17, "Response : (1,2,3,4,5 or 0) : ", column=25)
        for row, column, text in MENU:
            self.assertEqual(peltra.row(row)[column:column + len(text)], text)
        self.assertEqual(peltra.row(0)[1:34], "   PELTRA   V1.02      Port: COM1")
        self.assertEqual(peltra.colour_at(0, 0), (15, 1))
        self.assertEqual(peltra.colour_at(0, 78), (15, 1))
        self.assertEqual(peltra.colour_at(5, 35), (15, 0))
        self.assertEqual(peltra.colour_at(7, 17), (7, 0))
        self.assertNotIn("6)", "".join(peltra.text()))
        self.exit_from_menu(peltra)
        self.assert_port_free(port.path)

    def test_port_switch_between_two_devices(self):
        com1, com2 = self.corvane("com1"), self.corvane("com2")
        peltra = self.peltra(com1.link, com2.link)
        peltra.wait_row(12, "6)  Change I/O Port From COM1 to COM2", column=17)
        peltra.wait_row(17, "Response : (1,2,3,4,5,6 or 0) : ", column=25)
        self.assertTrue(port_locked(com1.path))
        self.assertFalse(port_locked(com2.path), "the probe of COM2 must close it again")
        converse(peltra, "one")

        peltra.keys("6")
        peltra.wait_row(12, "6)  Change I/O Port From COM2 to COM1", column=17)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM2")
        self.assertEqual(peltra.colour_at(0, 0), (0, 2))
        self.assertFalse(port_locked(com1.path))
        self.assertTrue(port_locked(com2.path))
        # COM2 has a window of its own: the COM1 conversation is not in it.
        window = converse(peltra, "two")
        self.assertNotIn("one", window)

        peltra.keys("6")
        peltra.wait_row(12, "6)  Change I/O Port From COM1 to COM2", column=17)
        self.assertEqual(peltra.colour_at(0, 0), (15, 1))
        self.assertTrue(port_locked(com1.path))
        self.assertFalse(port_locked(com2.path))
        window = converse(peltra, "three")
        self.assertIn("one", window)
        self.assertNotIn("two", window)
        self.exit_from_menu(peltra)
        self.assert_port_free(com1.path)

    def test_no_port_message(self):
        peltra = self.peltra(NO_PORT)
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM0")
        self.assertEqual(peltra.colour_at(0, 0), (0, 2))
        peltra.keys("x")
        self.assert_terminal_restored(peltra)


def converse(peltra, word):
    """Option 1, a typed word and its echo from the device, F10; the window's text."""
    peltra.enter_terminal()
    peltra.keys(word, "Enter")
    peltra.wait_text(f"\u2502{word} ")
    window = "\n".join(peltra.text()[2:22])
    peltra.leave_terminal()
    return window


if __name__ == "__main__":
    unittest.main()
