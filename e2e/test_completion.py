"""The bash completion, driven as bash drives it: COMP_WORDS and COMP_CWORD set, the
function called, COMPREPLY read; and in an interactive bash in tmux, where what Tab puts on
the line is read back by the shell."""

import os
import subprocess
import unittest

from common import NO_PORT, PELTRA, E2ETest
from test_list_ports import FakeMachine
from tmux_pane import Pane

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
        for name in ("A.CVX", "b.cvx", "Image.Cve", "notes.txt", "X.CVC", "other.hex", "x.IHEX"):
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
        self.assertEqual(self.offers("download-program", "P.CVX", "--s"), ["--strict"])
        self.assertEqual(self.offers("download-program", "P.CVX", "--o"), ["--only-changed"])
        self.assertEqual(self.offers("list-ports", "--"), ["--com1", "--com2", "--json"])
        # A second port, as a first: another --port, then the ports.
        self.assertEqual(self.offers("download-eeprom", "I.CVE", "--port", "/dev/x", "--j"),
                         ["--json"])
        self.assertEqual(self.offers("upload-buttons", "--button", ""), [])

    def test_files_by_kind_in_any_case_and_folders(self):
        for command in ("download-program", "upload-buttons"):
            self.assertEqual(self.offers(command, ""), ["A.CVX", "b.cvx", "saved"], command)
        # An image from another tool is taken as it is named; an upload writes a .CVE.
        self.assertEqual(self.offers("download-eeprom", ""),
                         ["Image.Cve", "other.hex", "saved", "x.IHEX"])
        self.assertEqual(self.offers("upload-eeprom", ""), ["Image.Cve", "saved"])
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

    # A '[' or '*' in a name is no pattern: each file is offered once, as it is named.
    def test_file_names_with_pattern_characters(self):
        for name in ("a[1].CVX", "a1.CVX", "b*.CVX", "bz.CVX"):
            self.write_file(name, b"")
        self.assertEqual(self.offers("download-program", "a"), ["a1.CVX", "a[1].CVX"])
        self.assertEqual(self.offers("download-program", "b"), ["b*.CVX", "b.cvx", "bz.CVX"])

    # Port names are data: nothing in one runs, and each is offered whole, quotes and all;
    # the port that carries the kernel's console is not offered.
    def test_port_names_run_nothing_and_come_whole(self):
        machine = FakeMachine(self)
        console = machine.add_console_uart()
        names = [machine.add_link(name) for name in
                 ("usb-$(touch PWNED)-if00", "usb-`touch PWNED`-if00", 'usb-"Q" x*-if00',
                  "usb-'s-if00")]
        environment = {**machine.env, "PELTRA_COM1": NO_PORT, "PELTRA_COM2": NO_PORT}
        offered = self.offers("upload-eeprom", "E.CVE", "--port", "", env=environment)
        for name in names:
            self.assertIn(name, offered)
        self.assertNotIn(console, offered)
        self.assertEqual(os.listdir(machine.dev("serial/by-id")).count("PWNED"), 0)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "PWNED")))
        # The word as typed, quoted or escaped, is compared as the shell reads it.
        folder = machine.dev("serial/by-id")
        for typed in ("'" + folder + '/usb-"', folder + '/usb-\\"', '"' + folder + '/usb-\\"'):
            self.assertEqual(self.offers("upload-eeprom", "E.CVE", "--port", typed,
                                         env=environment), [names[2]], typed)


class InteractiveCompletionE2E(E2ETest):
    """Tab in an interactive bash, and the line read back by the shell itself: printf shows
    each word as bash took it."""

    def bash(self, env):
        folder = os.path.join(self.folder, "bin")
        os.mkdir(folder)
        os.symlink(PELTRA, os.path.join(folder, "peltra"))
        pane = Pane("completion", "bash --norc --noprofile -i", cwd=self.folder, width=250,
                    env={**env, "PATH": folder + ":" + os.environ["PATH"], "PS1": "$ "})
        self.addCleanup(pane.close)
        pane.keys(f"source '{COMPLETION}'; echo SOURC''ED", "Enter")
        pane.wait_text("SOURCED")
        return pane

    def read_back(self, pane, typed, marker):
        """Types typed and Tab, then has printf show the words bash reads on the line."""
        def column():
            cursor = pane.cursor()
            return cursor[1] if cursor else -1

        pane.keys("C-u", typed)
        pane.wait_for(lambda: column() == len("$ " + typed), what="the typed line")
        pane.keys("Tab")
        pane.wait_for(lambda: column() > len("$ " + typed), what="the completion")
        pane.keys("C-a", f"printf '{marker}<%s>\\n' ", "Enter")
        pane.wait_for(lambda: [row.rstrip() for row in pane.text() if row.strip()][-1] == "$"
                      and any(row.startswith(marker + "<") for row in pane.text()),
                      what="the words read back")
        return [row.rstrip()[len(marker) + 1:-1] for row in pane.text()
                if row.startswith(marker + "<")]

    def test_tab_puts_each_name_on_the_line_as_it_is(self):
        machine = FakeMachine(self)
        names = [machine.add_link(name) for name in ("usb-A$(touch PWNED)-if00",
                                                     'usb-B"Q" x*-if00')]
        for name in ("a[1].CVX", "a1.CVX", "b*.CVX", "bz.CVX"):
            self.write_file(name, b"")
        pane = self.bash({**machine.env, "PELTRA_COM1": NO_PORT, "PELTRA_COM2": NO_PORT})
        port = "peltra upload-eeprom E.CVE --port " + machine.dev("serial/by-id/usb-")
        self.assertEqual(self.read_back(pane, port + "A", "one"),
                         ["peltra", "upload-eeprom", "E.CVE", "--port", names[0]])
        self.assertEqual(self.read_back(pane, port + "B", "two")[-1], names[1])
        self.assertEqual(self.read_back(pane, "peltra download-program a[", "three")[-1],
                         "a[1].CVX")
        self.assertEqual(self.read_back(pane, "peltra download-program b*", "four")[-1],
                         "b*.CVX")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "PWNED")))

if __name__ == "__main__":
    unittest.main()
