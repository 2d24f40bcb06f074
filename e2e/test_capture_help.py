"""Capture to a file (F5) and the help viewer (F1) from terminal mode, against corvane-sim."""

import os
import unittest

from common import SAMPLES, E2ETest


def help_pages(path, code):
    """The pages of a topic of a help file, each a list of lines."""
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("\\" + code))
    pages, page = [], []
    for line in lines[start + 1:]:
        if line.startswith("\\"):
            break
        if line.startswith("`"):
            pages.append(page)
            page = []
        else:
            page.append(line)
    if page and page != [""]:
        pages.append(page)
    return pages


class CaptureE2E(E2ETest):
    def start_terminal(self):
        return self.peltra_in_terminal(self.corvane().link)

    def say(self, peltra, text, row):
        peltra.keys(text, "Enter")
        peltra.wait_row(row, text, column=1)

    def start_capture(self, peltra, name):
        peltra.keys("F5")
        peltra.wait_row(2, "Capture Data to a File", column=29)
        self.assertEqual(peltra.colour_at(2, 29), (15, 0))
        peltra.wait_row(20, "Enter File Name :", column=5)
        self.assertEqual(peltra.row(18)[2:26], 'Default File Ext: ".CVC"')
        peltra.keys(name, "Enter")

    def test_capture_stores_what_the_device_sends(self):
        peltra = self.start_terminal()
        self.say(peltra, "before", 2)
        self.start_capture(peltra, "cap")
        path = os.path.join(self.folder, "cap.CVC")
        peltra.wait_row(23, "Capturing to : " + path, column=1)
        self.assertEqual(peltra.row(24), " " * 40 + "<F5> - Turn Capture OFF" + " " * 17)
        self.assertEqual(peltra.row(2)[1:7], "before", "the window comes back as it was")
        self.say(peltra, "captured text", 3)
        self.assertEqual(peltra.colour_at(3, 1), (15, 0))
        self.assertEqual(peltra.colour_at(2, 1), (7, 0))
        peltra.keys("F5")
        peltra.wait_terminal()
        self.assertEqual(peltra.row(23).strip(), "")
        self.assertEqual(peltra.row(24)[40:63], "<F5> - Turn Capture ON ")
        self.say(peltra, "after", 4)
        self.assertEqual(peltra.colour_at(4, 1), (7, 0))
        self.assertEqual(self.read_file("cap.CVC"), b"captured text\r\n")

        # An existing file, named as found, the answer A: the new capture follows the old
        # contents; F10 ends only the capture.
        self.start_capture(peltra, "CAP")
        peltra.wait_row(22, '"cap.CVC"  Already Exists', column=8)
        peltra.wait_row(23, "Append, Overwrite, or Reselect (A,O,R) ? : ", column=10)
        peltra.keys("a")
        peltra.wait_row(24, "<F5> - Turn Capture OFF", column=40)
        self.say(peltra, "more", 5)
        peltra.keys("F10")
        peltra.wait_terminal()
        self.assertEqual(self.read_file("cap.CVC"), b"captured text\r\nmore\r\n")
        self.exit_from_terminal(peltra)


class HelpE2E(E2ETest):
    def test_index_topic_and_paging(self):
        self.copy_sample("cv_help.txt")
        pages = help_pages(os.path.join(SAMPLES, "cv_help.txt"), "B")
        self.assertEqual(len(pages), 3)
        peltra = self.peltra_in_terminal(self.corvane().link)
        peltra.keys("F1")
        # The only help file present: its index at once.
        peltra.wait_row(22, "Make Selection : ", column=20)
        self.assertEqual(peltra.row(24)[65:78], "<F10> to EXIT")
        self.assertIn("B   Defining a button", "\n".join(peltra.text()))

        def expect_page(k, last=False):
            prompt = ("No More HELP on this Topic - Press Any Key to EXIT" if last else
                      "Any Key for More HELP")
            hint = "<PgUp> for Previous Page" if k > 0 else ""
            hint_column = 55 if last else 30

            def shown():
                rows = peltra.text()
                return (rows[24].startswith(prompt) and
                        rows[24][hint_column:].startswith(hint) and
                        all(rows[2 + i].rstrip() == line.rstrip()
                            for i, line in enumerate(pages[k])))

            peltra.wait_for(shown, what=f"page {k} of the topic")
            if not last:
                self.assertEqual(peltra.row(24)[65:78], "<F10> to Exit")
            if k == 0:
                self.assertEqual(peltra.row(24)[hint_column:hint_column + 24].strip(), "")

        peltra.keys("b")
        expect_page(0)
        peltra.keys("PPage")  # on the first page: a beep, the page stays
        expect_page(0)
        peltra.keys("x")
        expect_page(1)
        peltra.keys("PPage")
        expect_page(0)
        peltra.keys("x")
        expect_page(1)
        peltra.keys("Enter")
        expect_page(2, last=True)
        peltra.keys("PPage")
        expect_page(1)
        peltra.keys("x")
        expect_page(2, last=True)
        peltra.keys("x")
        peltra.wait_row(22, "Make Selection : ", column=20)
        peltra.keys("F10")
        peltra.wait_terminal()
        self.exit_from_terminal(peltra)


if __name__ == "__main__":
    unittest.main()
