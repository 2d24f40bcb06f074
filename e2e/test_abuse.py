"""A device that sends what a terminal would act on: escape sequences, 8-bit controls,
shift-out, long runs of NUL and 0xFF, and a megabyte without a line end. PELTRA shows every
byte as a glyph, so the user's terminal never sees them; memory stays bounded."""

import unittest

from common import E2ETest, peak_memory_kib

# Each line: the bytes the device sends, and what the port window shows for them (code
# page 437 glyphs: ESC is an arrow, 0x0E a note, 0x9B a cent sign, NUL a blank).
LINES = [
    (b"\x1b]2;owned\x07\x1b]0;owned\x1b\\", "\u2190]2;owned\u2190]0;owned\u2190\\"),
    (b"\x1b)0\x0elqk\x1b(0mqj", "\u2190)0\u266blqk\u2190(0mqj"),
    (b"\x9b2J\x9b?1049l\x1bc", "\u00a22J\u00a2?1049l\u2190c"),
    (b"\x1b[?25l\x1b[?1h\x1b[?1000h\x1b[4h\x1b[5;10r\x1b[?7l\x1b[?6h\x1b=",
     "\u2190[?25l\u2190[?1h\u2190[?1000h\u2190[4h\u2190[5;10r\u2190[?7l\u2190[?6h\u2190="),
    (b"nul\x00\x00\x00end", "nul   end"),
]

MEBIBYTE = 1 << 20
# The receive queue is 20 KiB and the screen a few; a copy of the stream would be a MiB.
MEMORY_GROWTH_LIMIT_KIB = 2048


class AbuseE2E(E2ETest):
    def test_control_sequences_are_shown_as_glyphs(self):
        port = self.pty_port()
        peltra = self.peltra_in_terminal(port.path)
        state = peltra.state()
        for data, _ in LINES:
            port.write(data + b"\r\n")
        port.write(b"done\r\n")
        peltra.wait_row(2 + len(LINES), "done", column=1)
        for row, (_, shown) in enumerate(LINES, start=2):
            self.assertEqual(peltra.row(row)[1:1 + len(shown)], shown, f"row {row}")
        self.assertEqual(peltra.state(), state)
        # Had the terminal taken the shift-out or a character set, the menu's plain
        # letters would come out as line-drawing glyphs.
        peltra.keys("F10")
        peltra.wait_row(5, "OPTIONS", column=35)
        self.assertEqual(peltra.row(7)[17:49], "1)  Communicate with the Corvane")
        self.exit_from_menu(peltra)
        after = peltra.state()
        self.assertEqual(after["alternate_on"], "0")
        self.assertEqual(after["pane_title"], state["pane_title"])

    def test_long_runs_and_a_mebibyte_without_a_line_end(self):
        port = self.pty_port()
        peltra = self.peltra_in_terminal(port.path)
        state = peltra.state()
        port.write_all(b"\x00" * 65536 + b"\xff" * 65536 + b"\r\nruns end\r\n")
        peltra.wait_text("runs end")
        self.assertTrue(any("\u00a0" * 77 in line for line in peltra.text()),
                        "0xFF is a no-break space in code page 437")
        start = peak_memory_kib(peltra.pid)
        pattern = b"0123456789ABCDEF"
        port.write_all(pattern * (MEBIBYTE // len(pattern)))
        port.write_all(b"\r\nflood end\r\n")
        peltra.wait_text("flood end", timeout=60)
        growth = peak_memory_kib(peltra.pid) - start
        self.assertLess(growth, MEMORY_GROWTH_LIMIT_KIB, f"peak memory grew {growth} KiB")
        # The window wraps every 77 columns: the stream's last rows hold its bytes in order,
        # the very last one the 2^20 mod 77 that are left. (Waited for, as the terminal may
        # be caught between two updates of the screen.)
        def stream_end_shown():
            rows = peltra.text()[2:22]
            end = next((i for i, r in enumerate(rows) if "flood end" in r), None)
            if end is None or end < 2:
                return False
            full, rest = rows[end - 2][1:78], rows[end - 1][1:78].rstrip()
            return len(rest) == MEBIBYTE % 77 and full + rest in pattern.decode() * 11

        peltra.wait_for(stream_end_shown, what="the end of the stream in order")
        self.assertEqual(peltra.state(), state)
        peltra.keys("typed")
        self.assertEqual(port.read(until=b"typed"), b"typed")
        self.exit_from_terminal(peltra)


if __name__ == "__main__":
    unittest.main()
