"""Folders as users have them: thousands of files in one, and folder names outside ASCII."""

import os
import unittest

from common import E2ETest, back_to_menu, type_file_name


class FoldersE2E(E2ETest):
    def test_f10_at_the_pause_of_a_long_listing_goes_to_the_prompt(self):
        for i in range(1, 5001):
            self.write_file(f"F{i:04d}.CVX", b"")
        self.write_file("PROG.CVX", b"BTN 3:HELLO\r\n\r\n")
        sim = self.corvane()
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("2")
        peltra.wait_row(16, "Press any Key for More ...", column=50)
        self.assertEqual(peltra.row(7)[4:13], "F0001.CVX")
        # Space and 'a' turn two pages, F10 ends the listing on the third; 'b' and 'c',
        # typed in the same breath, are not the start of the name.
        peltra.keys_at_once("Space", "a", "F10", "b", "c")
        peltra.wait_row(20, "Enter File Name :", column=5)
        self.assertEqual(peltra.row(7)[4:13], "F0081.CVX")
        self.assertEqual(peltra.row(16).strip(), "")
        type_file_name(peltra, "PROG")
        back_to_menu(peltra, "DownLoad Complete")
        self.exit_from_menu(peltra)

    def test_a_folder_outside_ascii_on_the_status_line(self):
        folder = os.path.join(self.folder, "dé")
        os.mkdir(folder)
        sim = self.corvane()
        peltra = self.peltra_in_terminal(sim.link, cwd=folder)
        peltra.keys("F5")
        peltra.wait_row(17, "Default Directory: " + folder + "/", column=1)
        type_file_name(peltra, "é")
        peltra.wait_row(23, "Capturing to : " + folder + "/é.CVC", column=1)
        peltra.keys("F5")
        peltra.wait_terminal()
        self.assertTrue(os.path.exists(os.path.join(folder, "é.CVC")))
        self.exit_from_terminal(peltra)


if __name__ == "__main__":
    unittest.main()
