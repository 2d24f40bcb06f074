"""The bash completion, driven as bash drives it: COMP_WORDS and COMP_CWORD set, the
function called, COMPREPLY read."""

import os
import subprocess
import unittest

from common import NO_PORT, PELTRA, E2ETest

COMPLETION = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                           "completion", "peltra.bash"))


def complete(words, cwd, env=None, script=COMPLETION):
    """What the completion offers for the last word of words (the program first)."""
    quoted = " ".join("'" + word.replace("'", "'\\''") + "'" for word in words)
    program = (f"source '{script}'; COMP_WORDS=({quoted}); COMP_CWORD={len(words) - 1}; "
               "_peltra; printf '%s\\n' \"${COMPREPLY[@]}\"")
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], cwd=cwd,
                          capture_output=True, text=True, env={**os.environ, **(env or {})},
                          timeout=30)
    if done.returncode != 0 or done.stderr:
        raise AssertionError(done.stderr)
    return sorted(line for line in done.stdout.splitlines() if line)


class CompletionE2E(E2ETest):
    def setUp(self):
        super().setUp()
        for name in ("A.CVX", "b.cvx", "Image.Cve", "notes.txt", "X.CVC"):
            self.write_file(name, b"")
        os.mkdir(os.path.join(self.folder, "saved"))

    def offers(self, *words, env=None):
        return complete([PELTRA, *words], self.folder, env)

    def test_commands_and_options(self):
        self.assertEqual(self.offers(""), ["download-eeprom", "download-program", "list-ports",
                                           "upload-buttons", "upload-eeprom"])
        self.assertEqual(self.offers("up"), ["upload-buttons", "upload-eeprom"])
        self.assertEqual(self.offers("--"), ["--com1", "--com2", "--help", "--version"])
        self.assertEqual(self.offers("upload-buttons", "B.CVX", "--"),
                         ["--button", "--force", "--json", "--port"])
        self.assertEqual(self.offers("download-eeprom", "--port", "/dev/x", "I.CVE", "--v"),
                         ["--verify"])
        self.assertEqual(self.offers("list-ports", "--"), ["--com1", "--com2", "--json"])
        # A second port, as a first: another --port, then the ports.
        self.assertEqual(self.offers("download-eeprom", "I.CVE", "--port", "/dev/x", "--j"),
                         ["--json"])
        self.assertEqual(self.offers("upload-buttons", "--button", ""), [])

    def test_files_by_kind_in_any_case_and_folders(self):
        for command in ("download-program", "upload-buttons"):
            self.assertEqual(self.offers(command, ""), ["A.CVX", "b.cvx", "saved"], command)
        for command in ("download-eeprom", "upload-eeprom"):
            self.assertEqual(self.offers(command, ""), ["Image.Cve", "saved"], command)
        self.assertEqual(self.offers("download-program", "--port", "/dev/x", "b"), ["b.cvx"])
        self.assertEqual(self.offers("download-program", "A.CVX", ""), [])

    def test_ports_from_list_ports(self):
        sim = self.corvane()
        environment = {"PELTRA_COM1": sim.link, "PELTRA_COM2": NO_PORT}
        for option in ("--port", "--com1", "--com2"):
            offered = self.offers("download-eeprom", "I.CVE", option, "", env=environment)
            self.assertIn(sim.link, offered, option)
            self.assertIn(NO_PORT, offered, option)
        self.assertEqual(self.offers("--com2", os.path.join(self.folder, "co"), env=environment),
                         [sim.link])
        self.assertEqual(self.offers("upload-eeprom", "E.CVE", "--port", "=", sim.link[:-1],
                                     env=environment), [sim.link])


if __name__ == "__main__":
    unittest.main()
