"""Bad files given to PELTRA: a help file with NUL bytes and very long lines, junk as a
button program, an EEPROM file without records, files that cannot be read, destinations
that cannot be written. Nothing crashes, each case ends as the user can see, and the
program goes on."""

import os
import random
import time
import unittest

from common import E2ETest, back_to_menu, type_file_name

# As root a file's mode does not stop reading; running PELTRA as nobody makes it count.
ENDINGS = ("DownLoad Complete", "Response Timeout - Operation Cancelled")
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def junk_program(seed=10, size=6000):
    """Binary junk with the download's keywords and separators strewn through it, and no
    Ctrl-Z, which would end the file at once."""
    rng = random.Random(seed)
    pieces = [b"BTN ", b"SECTOR ", b"MASK ", b":", b"\n", b"\n\n", b"(", b")", b"= "]
    data = bytearray()
    while len(data) < size:
        if rng.random() < 0.2:
            data += rng.choice(pieces)
        else:
            data += bytes(b for b in rng.randbytes(8) if b != 0x1A)
    return bytes(data)


class FilesE2E(E2ETest):
    def start(self, sim=None, **kwargs):
        sim = sim or self.corvane()
        return self.peltra_at_menu(sim.link, **kwargs)

    def leave_transfer(self, peltra):
        """From either end of a download, complete or timed out, back to the menu."""
        if peltra.row(23).startswith(" DownLoad Complete"):
            back_to_menu(peltra, "DownLoad Complete")
        else:
            peltra.keys("x")
            peltra.wait_menu()

    def test_help_file_with_nul_bytes_and_long_lines(self):
        long_line = "".join(chr(ord("a") + i % 26) for i in range(10000))
        self.write_file("cv_help.txt", ("\nLONG TOPICS\n A  Alpha\n\\A\n" + long_line +
                                        "\nnul\0in\0line\n\0\0\0\n`\nsecond page\n").encode())
        peltra = self.start()
        peltra.enter_terminal()
        peltra.keys("F1")
        peltra.wait_row(22, "Make Selection : ", column=20)
        self.assertEqual(peltra.row(1)[0:11], "LONG TOPICS")
        peltra.keys("a")
        # 80 characters at a time, each piece a line of its own: the screen scrolls under
        # them, and the long line's last piece stands above the prompt row.
        peltra.wait_row(24, "Any Key for More HELP")
        self.assertEqual(peltra.row(23), long_line[-80:])
        peltra.keys("x")
        peltra.wait_row(2, "second page")
        peltra.wait_row(24, "No More HELP on this Topic - Press Any Key to EXIT")
        peltra.keys("PPage")
        peltra.wait_row(24, "Any Key for More HELP")
        peltra.keys("F10")
        peltra.wait_row(22, "Make Selection : ", column=20)
        peltra.keys("F10")
        peltra.wait_terminal()
        self.exit_from_terminal(peltra)

    def test_junk_as_a_button_program(self):
        self.write_file("JUNK.CVX", junk_program())
        peltra = self.start()
        peltra.keys("2")
        type_file_name(peltra, "JUNK")
        # Junk holds control bytes the device would take for commands: the file is refused
        # before anything of it is sent, and another is asked for.
        peltra.wait_for(lambda: "Try Again" in peltra.row(22), timeout=30, what="the refusal")
        self.assertRegex(peltra.row(22), r'Error in Line \d+ of  "JUNK(\.CVX)?"  -  Try Again')
        # The device is still in step: a real program goes through.
        self.copy_sample("DEMO.CVX")
        type_file_name(peltra, "DEMO")
        back_to_menu(peltra, "DownLoad Complete")
        self.exit_from_menu(peltra)

    def test_eeprom_file_without_records(self):
        self.write_file("PLAIN.CVE", b"no records here\r\njust text\r\n")
        peltra = self.start()
        peltra.keys("3")
        type_file_name(peltra, "PLAIN")
        # Read whole before anything is sent: refused at the prompt, its first bad line named.
        peltra.wait_row(22, 'Missing \':\' in Line 1 of  "PLAIN.CVE"  -  Try Again', column=8)
        self.assertFalse(any("ERROR" in row for row in peltra.text()))
        peltra.keys("Enter")
        peltra.wait_menu()
        self.exit_from_menu(peltra)

    def test_files_that_cannot_be_read(self):
        os.mkdir(os.path.join(self.folder, "DIR.CVX"))
        self.write_file("SECRET.CVX", b"BTN 1:HIDDEN\n\n")
        os.chmod(os.path.join(self.folder, "SECRET.CVX"), 0o200)
        os.chmod(self.folder, 0o777)
        sim = self.corvane()
        os.chmod(sim.path, 0o666)
        prefix = AS_NOBODY if os.geteuid() == 0 else []
        peltra = self.start(sim, prefix=prefix)
        peltra.keys("2")
        for name in ("DIR", "SECRET"):
            type_file_name(peltra, name)
            peltra.wait_row(22, f'Can\'t find  "{name}.CVX"  -  Try Again', column=8)
        peltra.leave_terminal()
        # A destination that exists but cannot be read is still asked about before it is
        # emptied.
        peltra.keys("4")
        peltra.wait_row(12, "Select Button # or <Return> for All Buttons : ", column=17)
        peltra.keys("Enter")
        type_file_name(peltra, "SECRET")
        peltra.wait_row(22, '"SECRET.CVX"  Already Exists', column=8)
        peltra.keys("r")
        peltra.wait_for(lambda: peltra.row(22).strip() == "", what="the question removed")
        peltra.leave_terminal()
        self.exit_from_menu(peltra)
        os.chmod(os.path.join(self.folder, "SECRET.CVX"), 0o600)
        self.assertEqual(self.read_file("SECRET.CVX"), b"BTN 1:HIDDEN\n\n")

    def test_destinations_that_cannot_be_written(self):
        peltra = self.start()
        # Nothing can be made under /proc, not even by root: the prompt gives no file and
        # the capture does not start.
        peltra.enter_terminal()
        peltra.keys("F5")
        type_file_name(peltra, "/proc/peltra-e2e")
        peltra.wait_terminal()
        self.assertEqual(peltra.row(23).strip(), "")
        peltra.leave_terminal()
        peltra.keys("5")
        type_file_name(peltra, "/proc/peltra-e2e")
        peltra.wait_menu()
        self.assertFalse(os.path.exists("/proc/peltra-e2e.CVE"))

        # A device is no file to write, even behind a link: refused at once, and asked
        # again.
        os.symlink("/dev/full", os.path.join(self.folder, "FULL.CVC"))
        peltra.enter_terminal()
        peltra.keys("F5")
        type_file_name(peltra, "FULL")
        peltra.wait_row(22, 'Can\'t Use  "FULL.CVC"  -  Try Again', column=8)
        self.assertEqual(peltra.row(23).strip(), "", "no question about it")
        peltra.keys("F10")
        peltra.wait_terminal()
        self.exit_from_terminal(peltra)

    def test_past_the_file_size_limit_the_write_error_is_shown(self):
        # Every write past the limit fails as on a full disk: the capture stops and says
        # so, the upload says its file is incomplete, and PELTRA goes on to its orderly end.
        sim = self.corvane()
        peltra = self.start(sim, prefix=["ulimit -f 40;"])
        peltra.enter_terminal()
        peltra.keys("F5")
        type_file_name(peltra, "BIG")
        peltra.wait_row(24, "<F5> - Turn Capture OFF", column=40)
        # The device's EEPROM dump, asked for by hand, is far more than the limit.
        peltra.keys("Escape")
        time.sleep(0.2)
        peltra.keys("E", "Enter")
        peltra.wait_text("SPACE TO START")
        peltra.keys(" ")
        peltra.wait_row(23, 'Write Error - Capture to "BIG.CVC" Stopped', column=1, timeout=30)
        peltra.wait_text(":00000001FF", timeout=30)
        peltra.leave_terminal()
        peltra.keys("5")
        type_file_name(peltra, "E")
        back_to_menu(peltra, 'Write Error - "E.CVE" is Incomplete', timeout=60)
        self.exit_from_menu(peltra)
        self.assertLessEqual(len(self.read_file("E.CVE")), 40 * 1024)

    def test_fifos_and_devices_are_refused_and_nothing_hangs(self):
        # A FIFO would hold the open until another program came to its other end, and
        # /dev/zero never ends: each is refused as a file that cannot be used, at once.
        os.mkfifo(os.path.join(self.folder, "PIPE.CVX"))
        os.mkfifo(os.path.join(self.folder, "PIPE.CVE"))
        os.mkfifo(os.path.join(self.folder, "cv_help.txt"))
        os.symlink("/dev/zero", os.path.join(self.folder, "ZERO.CVE"))
        peltra = self.start()
        peltra.keys("2")
        type_file_name(peltra, "PIPE")
        peltra.wait_row(22, 'Can\'t find  "PIPE.CVX"  -  Try Again', column=8)
        peltra.keys("F10")
        peltra.wait_menu()
        peltra.keys("3")
        type_file_name(peltra, "ZERO")
        peltra.wait_row(22, 'Can\'t find  "ZERO.CVE"  -  Try Again', column=8)
        peltra.keys("F10")
        peltra.wait_menu()
        peltra.keys("5")
        type_file_name(peltra, "PIPE")
        peltra.wait_row(22, 'Can\'t Use  "PIPE.CVE"  -  Try Again', column=8)
        peltra.keys("F10")
        peltra.wait_menu()
        peltra.enter_terminal()
        peltra.keys("F1")
        peltra.wait_row(10, "No HELP Files Found in Default Directory", column=10)
        peltra.keys("x")
        peltra.wait_terminal()
        self.assert_idle(peltra)
        self.exit_from_terminal(peltra)

    def test_blanks_around_a_name_and_a_bare_directory(self):
        self.write_file("CAP.CVC", b"old")
        os.mkdir(os.path.join(self.folder, "sub"))
        self.copy_sample("DEMO.CVX")
        peltra = self.start()
        peltra.enter_terminal()
        peltra.keys("F5")
        type_file_name(peltra, "CAP ")
        peltra.wait_row(22, '"CAP.CVC"  Already Exists', column=8)
        peltra.keys("r")
        type_file_name(peltra, "sub/")
        peltra.wait_row(22, 'Can\'t Use  "sub/.CVC"  -  Try Again', column=8)
        peltra.keys("F10")
        peltra.wait_terminal()
        peltra.leave_terminal()
        peltra.keys("2")
        type_file_name(peltra, "DEMO ")
        back_to_menu(peltra, "DownLoad Complete", timeout=60)
        self.exit_from_menu(peltra)
        self.assertEqual(sorted(os.listdir(os.path.join(self.folder, "sub"))), [])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "CAP .CVC")))


if __name__ == "__main__":
    unittest.main()
