"""The four transfers against corvane-sim, as a user runs them from the menu, with the files
compared to what the device holds: round trips through the device must come back equal."""

import os
import signal
import unittest

from common import E2ETest, back_to_menu, type_file_name

DEMO_RECORDS = 1024


def download_buttons(peltra, name):
    peltra.keys("2")
    peltra.wait_row(2, "DownLoad a Text File to the Corvane", column=22)
    title_colour = peltra.colour_at(2, 22)
    type_file_name(peltra, name)
    back_to_menu(peltra, "DownLoad Complete")
    return title_colour


def upload_buttons(peltra, name, button=""):
    peltra.keys("4")
    peltra.wait_row(12, "Select Button # or <Return> for All Buttons : ", column=17)
    configured = peltra.row(9)[16:63]
    peltra.keys(*([button] if button else []), "Enter")
    type_file_name(peltra, name)
    back_to_menu(peltra, "UpLoad Complete")
    return configured


class TransfersE2E(E2ETest):
    def saved_state(self, sim, state):
        sim.stop(signal.SIGTERM)
        with open(state, "rb") as f:
            return f.read()

    def test_button_program_round_trip(self):
        self.copy_sample("DEMO.CVX")
        state_a = os.path.join(self.folder, "a.state")
        sim = self.corvane("com1", "--state", state_a)
        peltra = self.peltra_at_menu(sim.link)
        self.assertEqual(download_buttons(peltra, "DEMO"), (15, 0))
        configured = upload_buttons(peltra, "UP")
        self.assertEqual(configured, "Corvane is Configured for 12 Buttons ( 0 - 11 )")
        self.assertEqual(upload_buttons(peltra, "ONE", button="2"), configured)
        self.exit_from_menu(peltra)

        listing = self.read_file("UP.CVX")
        self.assertTrue(listing.endswith(b"\r\nOk\r\r\n"), listing[-20:])
        self.assertIn(b"\r\nBTN 2:\r\nFRAME 12000\r\nSTILL\r\n\r\n", listing)
        self.assertEqual(self.read_file("ONE.CVX"),
                         b"\r\nBTN 2:\r\nFRAME 12000\r\nSTILL\r\n\r\nOk\r\r\n")

        # The uploaded file, downloaded into a fresh device and uploaded again, is the
        # same file, and both devices hold the same.
        state_b = os.path.join(self.folder, "b.state")
        fresh = self.corvane("com2", "--state", state_b)
        peltra = self.peltra_at_menu(fresh.link)
        download_buttons(peltra, "UP")
        upload_buttons(peltra, "AGAIN")
        self.exit_from_menu(peltra)
        self.assertEqual(self.read_file("AGAIN.CVX"), listing)
        self.assertEqual(self.saved_state(fresh, state_b), self.saved_state(sim, state_a))

    def test_eeprom_round_trip(self):
        self.copy_sample("DEMO.CVE")
        sim = self.corvane()
        peltra = self.peltra_at_menu(sim.link)
        peltra.keys("3")
        peltra.wait_row(2, "DownLoad an EEPROM Dump File to the Corvane", column=18)
        type_file_name(peltra, "DEMO")
        peltra.wait_row(24, "/ 32768  Bytes Loaded", column=9)
        self.assertEqual(peltra.row(24)[65:79], "<F10> to ABORT")
        self.assertEqual(peltra.row(23)[1:20], "DownLoading from : ")
        back_to_menu(peltra, "DownLoad Complete  -  32768  Bytes Loaded", timeout=180)

        peltra.keys("5")
        peltra.wait_row(2, "UpLoad Corvane EEPROM Dump to a File", column=22)
        type_file_name(peltra, "UP")
        back_to_menu(peltra, "UpLoad Complete  -  32768  Bytes Written", timeout=60)
        self.exit_from_menu(peltra)
        # The sample's records hold "DEMO", the device's own pattern "CORVANE": equal files
        # mean the image went into the device and came back whole.
        uploaded = self.read_file("UP.CVE")
        self.assertEqual(uploaded, self.read_file("DEMO.CVE"))
        self.assertEqual(uploaded.count(b"\r\n"), DEMO_RECORDS + 1)
        self.assertTrue(uploaded.endswith(b":00000001FF\r\n\x1a"))


if __name__ == "__main__":
    unittest.main()
