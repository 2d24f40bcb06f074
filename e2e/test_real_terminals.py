"""The terminals users really have: the 80 x 24 window most emulators open with, smaller
ones, the keys of xterm, PuTTY and the Linux console whatever TERM says, the cursor style,
and the terminals PELTRA cannot run on."""

import os
import re
import signal
import subprocess
import time

from common import E2ETest, MENU_PROMPT, NO_PORT, PELTRA, TERMINAL_KEYS
from tmux_pane import Pane

# What each kind of terminal sends for F1, F5 and F10.
FUNCTION_KEYS = {
    "xterm": {"F1": b"\x1bOP", "F5": b"\x1b[15~", "F10": b"\x1b[21~"},
    "VT220, PuTTY": {"F1": b"\x1b[11~", "F5": b"\x1b[15~", "F10": b"\x1b[21~"},
    "Linux console": {"F1": b"\x1b[[A", "F5": b"\x1b[[E", "F10": b"\x1b[21~"},
}
# Keys no screen acts on: held with Ctrl or Shift, or sequences nobody knows.
UNKNOWN_KEYS = (b"\x1b[1;5P", b"\x1b[15;2~", b"\x1b[11^", b"\x1b[99~", b"\x1b[[Z", b"\x1bOE")
UNDERLINE = b"\x1b[3 q"
USERS_STYLE = b"\x1b[0 q"


class Pair:
    """The same session in a terminal of 80 x 25 and one of 80 x 24, each on its own
    simulator, driven key for key."""

    def __init__(self, test):
        test.copy_sample("DEMO.CVX")
        test.copy_sample("cv_help.txt")
        self.tall = test.peltra(test.corvane("com-tall").link)
        self.short = test.peltra(test.corvane("com-short").link, height=24)
        self.test = test

    def keys(self, *keys):
        for peltra in (self.tall, self.short):
            peltra.keys(*keys)

    def wait_text(self, text, timeout=10.0):
        for peltra in (self.tall, self.short):
            peltra.wait_text(text, timeout)

    def agree(self):
        """True once both show the same but row 1, the cursor included."""
        tall, short, cursor = self.tall.cells(), self.short.cells(), self.tall.cursor()
        if cursor is not None and cursor[0] > 1:
            cursor = (cursor[0] - 1, cursor[1])
        return all(short[row] == tall[row if row == 0 else row + 1] for row in range(24)) and \
            (cursor is None or self.short.cursor() == cursor)

    def assert_same_but_row_1(self, what):
        """The short terminal shows the 25 rows but row 1, in the same colours, with the
        cursor in the same place of what it shows. Each program runs on its own: the one a
        step behind is given a moment to catch up."""
        deadline = time.monotonic() + 5
        while not self.agree() and time.monotonic() < deadline:
            time.sleep(0.05)
        tall, short = self.tall.cells(), self.short.cells()
        for row in range(24):
            grid_row = row if row == 0 else row + 1
            self.test.assertEqual(short[row], tall[grid_row],
                                  f"{what}: row {row} of 24 against row {grid_row} of 25")
        tall_cursor = self.tall.cursor()
        if tall_cursor is not None:
            row, column = tall_cursor
            self.test.assertEqual(self.short.cursor(), (row - 1 if row > 1 else row, column),
                                  f"{what}: the cursor")


class ShortTerminalE2E(E2ETest):
    def test_every_screen_whole_on_24_rows(self):
        pair = Pair(self)
        pair.wait_text(MENU_PROMPT)
        pair.assert_same_but_row_1("the menu")
        self.assertEqual(pair.short.row(4)[35:42], "OPTIONS")

        pair.keys("1", "hello 24 rows", "Enter")
        pair.wait_text("hello 24 rows")
        pair.assert_same_but_row_1("terminal mode after typing")
        self.assertEqual(pair.short.row(23)[:11], TERMINAL_KEYS)

        pair.keys("F5")
        pair.wait_text("Enter File Name")
        pair.assert_same_but_row_1("the capture prompt over its listing")
        pair.keys("F1")
        pair.wait_text("Enter New Directory Path")
        pair.assert_same_but_row_1("the browser's question")
        pair.keys("Enter", "Enter")
        pair.wait_text("Enter File Name")
        pair.keys("F10")
        pair.wait_text("<F5> - Turn Capture ON")

        pair.keys("F1")
        pair.wait_text("Make Selection")
        pair.assert_same_but_row_1("the help index")
        pair.keys("K")
        pair.wait_text("HELP")
        pair.assert_same_but_row_1("a help page")
        pair.keys("F10")
        pair.wait_text("Make Selection")
        pair.keys("F10")
        pair.wait_text(TERMINAL_KEYS)
        pair.keys("F10")
        pair.wait_text(MENU_PROMPT)

        pair.keys("2")
        pair.wait_text("Enter File Name")
        pair.keys("DEMO", "Enter")
        pair.wait_text("DownLoad Complete", timeout=60)
        pair.wait_text(TERMINAL_KEYS)
        pair.assert_same_but_row_1("a download's closing message and status rows")
        for peltra in (pair.tall, pair.short):
            peltra.keys("x")
        pair.wait_text("<F5> - Turn Capture ON")
        pair.keys("F10")
        pair.wait_text(MENU_PROMPT)
        for peltra in (pair.tall, pair.short):
            self.exit_from_menu(peltra)

    def test_a_transfer_runs_on_24_rows(self):
        self.copy_sample("DEMO.CVX")
        sim = self.corvane()
        peltra = self.peltra_at_menu(sim.link, height=24)
        peltra.keys("2")
        # Row 2 of the program's screen, the transfer's title, is row 1 of this terminal.
        peltra.wait_row(1, "DownLoad a Text File to the Corvane", column=22)
        self.assertEqual(peltra.colour_at(1, 22), (15, 0))
        type_file_name_24(peltra, "DEMO")
        peltra.wait_row(23, "<F10> to ABORT", column=65)
        self.assertEqual(peltra.row(22)[1:20], "DownLoading from : ")
        peltra.wait_row(22, "DownLoad Complete", column=1, timeout=60)
        peltra.wait_row(23, TERMINAL_KEYS)
        peltra.keys("x")
        peltra.wait_row(23, "<F5> - Turn Capture ON", column=40)
        peltra.keys("F10")
        peltra.wait_menu()
        self.exit_from_menu(peltra)

    def test_a_small_terminal_shows_a_readable_notice_and_the_program_goes_on(self):
        sim = self.corvane()
        peltra = self.peltra_in_terminal(sim.link)
        peltra.resize(70, 20)
        notice = ("PELTRA needs at least 80 x 24; this terminal is 70 x 20. Make the window "
                  "larger: PELTRA goes on as soon as it is.")
        peltra.wait_for(lambda: notice in shown_words(peltra), what="the size notice")
        rows = peltra.cells()
        first = next(r for r, line in enumerate(peltra.text()) if "PELTRA needs" in line)
        self.assertGreater(first, 5, "the notice stands in the middle")
        column = peltra.text()[first].index("PELTRA")
        self.assertGreater(column, 0, "the notice is centred")
        character, foreground, background = rows[first][column]
        self.assertNotEqual(foreground, background, "the notice is not drawn black on black")

        peltra.keys("typed while small", "Enter")
        peltra.resize(30, 8)
        peltra.wait_for(lambda: "needs at least 80 x 24;" in shown_words(peltra),
                        what="the start of the notice on a narrow terminal")
        peltra.resize(80, 24)
        peltra.wait_row(23, TERMINAL_KEYS)
        self.assertTrue(any("typed while small" in line for line in peltra.text()))
        self.assertEqual(peltra.row(0)[1:17], "   PELTRA   V1.0")
        peltra.resize(80, 25)
        peltra.wait_row(24, TERMINAL_KEYS)
        self.assertEqual(peltra.row(1)[0], "\u250c", "the window's top border is back")
        self.exit_from_terminal(peltra)


def type_file_name_24(peltra, name):
    """A file prompt's question, one row up on a terminal of 24 rows."""
    peltra.wait_row(19, "Enter File Name :", column=5)
    peltra.keys(name, "Enter")


def shown_words(peltra):
    """The screen's text as one line of words, so text broken over rows reads whole."""
    return " ".join(" ".join(peltra.text()).split())


class KeysE2E(E2ETest):
    def test_function_keys_whatever_term_says(self):
        for term in ("xterm", "vt100", "linux"):
            with self.subTest(TERM=term):
                port = self.pty_port()
                log = os.path.join(self.folder, f"{term}.out")
                peltra = self.peltra_in_terminal(port.path, env={"TERM": term}, log=log)
                for kind, keys in FUNCTION_KEYS.items():
                    where = f"TERM={term}, {kind}"
                    peltra.send_bytes(keys["F5"])
                    peltra.wait_row(2, "Capture Data to a File", column=29)
                    peltra.send_bytes(keys["F10"])
                    peltra.wait_row(24, "<F5> - Turn Capture ON", column=40)
                    peltra.send_bytes(keys["F1"])
                    peltra.wait_text("No HELP Files Found")
                    peltra.keys("x")
                    peltra.wait_terminal()
                    self.assertEqual(port.read(timeout=0.2), b"", where)
                bells_before = count_bells(log)
                for sequence in UNKNOWN_KEYS:
                    peltra.send_bytes(sequence)
                peltra.keys("z")  # after the beeps, half a second each
                self.assertEqual(port.read(timeout=10.0, until=b"z"), b"z",
                                 f"TERM={term}: only the typed key reaches the device")
                peltra.wait_for(lambda: count_bells(log) >= bells_before + len(UNKNOWN_KEYS),
                                what="a beep for each unknown key")
                peltra.send_bytes(FUNCTION_KEYS["Linux console"]["F10"])
                peltra.wait_menu()
                self.exit_from_menu(peltra)

    def test_an_unknown_sequence_never_types_into_a_prompt(self):
        sim = self.corvane()
        peltra = self.peltra_in_terminal(sim.link)
        peltra.keys("F5")
        peltra.wait_row(20, "Enter File Name :", column=5)
        peltra.keys("AB")
        for sequence in UNKNOWN_KEYS:
            peltra.send_bytes(sequence)
        peltra.keys("C")
        peltra.wait_row(20, "Enter File Name :  ABC", column=5)
        self.assertEqual(peltra.row(20)[5:].rstrip(), "Enter File Name :  ABC")
        peltra.keys("Escape")
        peltra.wait_for(lambda: peltra.row(20).rstrip() == "     Enter File Name :",
                        what="the line cleared")
        peltra.keys("Enter")
        peltra.wait_row(24, "<F5> - Turn Capture ON", column=40)
        self.exit_from_terminal(peltra)


def count_bells(log):
    with open(log, "rb") as f:
        return f.read().count(b"\x07")


class CursorE2E(E2ETest):
    def underline_then_users_style(self, log, what):
        with open(log, "rb") as f:
            written = f.read()
        self.assertIn(UNDERLINE, written, f"{what}: the underline cursor")
        self.assertGreater(written.rfind(USERS_STYLE), written.find(UNDERLINE),
                           f"{what}: the user's cursor style put back at the end")

    def test_underline_cursor_and_the_users_style_back_on_every_way_out(self):
        ways_out = (("option 0", None), ("SIGTERM", signal.SIGTERM),
                    ("SIGHUP", signal.SIGHUP), ("a crash", signal.SIGSEGV))
        for name, sig in ways_out:
            with self.subTest(way_out=name):
                sim = self.corvane(f"com-{name.replace(' ', '-')}")
                log = os.path.join(self.folder, f"{name}.out")
                peltra = self.peltra_at_menu(sim.link, env={"TERM": "xterm"}, log=log)
                if sig is None:
                    self.exit_from_menu(peltra)
                else:
                    self.assert_ended_by(peltra, sig)
                self.underline_then_users_style(log, name)

    def test_the_no_port_exit_puts_the_style_back(self):
        log = os.path.join(self.folder, "no-port.out")
        peltra = self.peltra(NO_PORT, env={"TERM": "xterm-256color"}, log=log)
        peltra.wait_text("No COM Port Found")
        peltra.keys("x")
        self.assert_terminal_restored(peltra)
        self.underline_then_users_style(log, "the no-port exit")

    def test_the_underline_where_the_terminal_takes_cursor_styles(self):
        # xterm's entry names the capability; screen (tmux under it) and rxvt-unicode take
        # the sequence without their entries saying so; the Linux console and a VT100 do not.
        for term, takes_styles in (("xterm-256color", True), ("screen", True),
                                   ("rxvt-unicode", True), ("linux", False), ("vt100", False)):
            with self.subTest(TERM=term):
                sim = self.corvane(f"com-{term}")
                log = os.path.join(self.folder, f"{term}.out")
                peltra = self.peltra_at_menu(sim.link, env={"TERM": term}, log=log)
                self.exit_from_menu(peltra)
                if takes_styles:
                    self.underline_then_users_style(log, term)
                else:
                    with open(log, "rb") as f:
                        self.assertIsNone(re.search(rb"\x1b\[\d q", f.read()))


class LeavingE2E(E2ETest):
    def run_until_exit(self, term, com1, key):
        """PELTRA in a pane whose shell stays, writing nothing, after PELTRA has ended; the
        key ends PELTRA. Returns the pane and PELTRA's exit status."""
        status = os.path.join(self.folder, f"{term}-{key}.status")
        pane = Pane(f"leave-{term}-{key}", f"sh -c '{PELTRA}; echo $? > {status}; sleep 60'",
                    cwd=self.folder, env={"TERM": term, "PELTRA_COM1": com1,
                                          "PELTRA_COM2": NO_PORT})
        self.addCleanup(pane.close)
        pane.wait_text("Response :" if key == "0" else "No COM Port Found")
        pane.keys(key)
        pane.wait_for(lambda: os.path.exists(status) and os.path.getsize(status), what="the end")
        with open(status) as f:
            return pane, int(f.read())

    def test_a_terminal_without_an_alternate_screen_is_left_clear(self):
        # A VT100 and the Linux console have no alternate screen: what was drawn last stays
        # under the shell's prompt unless the exit sequence's clear reaches the terminal.
        sim = self.corvane()
        for term, com1, key, ended in (("vt100", sim.link, "0", 0), ("linux", sim.link, "0", 0),
                                       ("vt100", NO_PORT, "x", 1)):
            with self.subTest(TERM=term, key=key):
                pane, status = self.run_until_exit(term, com1, key)
                self.assertEqual(status, ended)
                self.assertEqual([row for row in pane.text() if row.strip()], [],
                                 "what was drawn last stays on the terminal")
                self.assertEqual(pane.cursor(), (0, 0))


class RefusedTerminalsE2E(E2ETest):
    def run_in_pty(self, term):
        environment = {k: v for k, v in os.environ.items() if k != "TERM"}
        if term is not None:
            environment["TERM"] = term
        environment.update(PELTRA_COM1=NO_PORT, PELTRA_COM2=NO_PORT)
        return subprocess.run(["script", "-qec", PELTRA, "/dev/null"], env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20)

    def test_terminals_peltra_cannot_run_on_are_named(self):
        cases = ((None, [b"TERM is not set"]),
                 ("", [b"TERM is not set"]),
                 ("dumb", [b'"dumb"', b"cannot place the cursor"]),
                 ("no-such-terminal", [b'"no-such-terminal"', b"not in the terminal database"]))
        for term, words in cases:
            with self.subTest(TERM=term):
                ran = self.run_in_pty(term)
                self.assertEqual(ran.returncode, 1, ran.stdout)
                for word in words:
                    self.assertIn(word, ran.stdout)
                self.assertNotIn(b"\x1b[", ran.stdout, "nothing drawn")


if __name__ == "__main__":
    import unittest
    unittest.main()
