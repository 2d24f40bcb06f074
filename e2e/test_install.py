"""cmake --install: the two programs, their manual pages, the sample help file and the bash
completion land where a Unix tool's do, and the installed programs run on their own, the
help file found from any folder."""

import filecmp
import os
import shutil
import subprocess
import tempfile
import unittest

from common import BUILD, NO_PORT, SAMPLES, E2ETest
from tmux_pane import Pane


class InstallE2E(E2ETest):
    def setUp(self):
        super().setUp()
        self.prefix = tempfile.mkdtemp(prefix="peltra-install-")
        self.addCleanup(shutil.rmtree, self.prefix, True)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True,
                       capture_output=True)

    def installed(self, path):
        return os.path.join(self.prefix, path)

    def test_files_in_place(self):
        for program in ("bin/peltra", "bin/corvane-sim"):
            self.assertTrue(os.access(self.installed(program), os.X_OK), program)
        self.assertTrue(filecmp.cmp(self.installed("share/peltra/cv_help.txt"),
                                    os.path.join(SAMPLES, "cv_help.txt"), shallow=False))
        self.assertTrue(filecmp.cmp(self.installed("share/peltra/peltra-events.schema.json"),
                                    os.path.join(SAMPLES, "..", "schema",
                                                 "peltra-events.schema.json"), shallow=False))
        self.assertTrue(filecmp.cmp(self.installed("share/bash-completion/completions/peltra"),
                                    os.path.join(SAMPLES, "..", "completion", "peltra.bash"),
                                    shallow=False))
        for page, words in (("peltra.1", ("PELTRA_COM1", "dialout", ".CVX", "SIGTERM",
                                          "download-eeprom IMAGE.CVE --port", "--verify",
                                          "EXIT STATUS")),
                            ("corvane-sim.1", ("--state", "--baud", "ESC M CR", "--stuck-byte"))):
            path = self.installed(os.path.join("share/man/man1", page))
            rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-rHY=0", "-rLL=200n",
                                       "-P-cbou", path],
                                      capture_output=True, text=True)
            self.assertEqual(rendered.stderr, "", f"groff warns about {page}")
            text = rendered.stdout.replace("\u2010", "-")
            for word in words:
                self.assertIn(word, text, page)

    def test_installed_programs_run(self):
        usage = subprocess.run([self.installed("bin/corvane-sim"), "--help"],
                               capture_output=True, text=True)
        self.assertEqual(usage.returncode, 0)
        self.assertIn("--link PATH", usage.stdout)
        version = subprocess.run([self.installed("bin/corvane-sim"), "--version"],
                                 capture_output=True, text=True)
        self.assertEqual((version.returncode, version.stderr), (0, ""))
        self.assertRegex(version.stdout, r"\Acorvane-sim \d+\.\d+\n\Z")
        alone = subprocess.run([self.installed("bin/peltra")], stdin=subprocess.DEVNULL,
                               capture_output=True, text=True)
        self.assertEqual(alone.returncode, 1)
        self.assertIn("needs a terminal", alone.stderr)

        sim = self.corvane()
        pane = Pane("install", self.installed("bin/peltra"), cwd=self.folder,
                    env={"PELTRA_COM1": sim.link, "PELTRA_COM2": NO_PORT})
        self.addCleanup(pane.close)
        pane.wait_row(5, "OPTIONS", column=35)
        pane.keys("1")
        pane.wait_row(24, "<F1> - HELP")
        pane.keys("installed", "Enter")
        pane.wait_row(2, "installed", column=1)
        # The folder has no help file: F1 finds the one installed beside the program.
        self.assertEqual(os.listdir(self.folder), ["com1"])
        pane.keys("F1")
        pane.wait_row(22, "Make Selection : ", column=20)
        # It says where it was found, and it was not found where PELTRA was started.
        pane.keys("A")
        pane.wait_text("started from or else where PELTRA is installed (share/peltra)")
        pane.keys("F10")
        pane.wait_row(22, "Make Selection : ", column=20)
        pane.keys("F10")
        pane.wait_row(24, "<F1> - HELP")
        pane.keys("F10", "0")
        pane.wait_exit()


if __name__ == "__main__":
    unittest.main()
