"""Transfers run in PELTRA against corvane-sim, timed on the serial line itself: the bytes
corvane-sim reads and writes (see harness.IoWatch) are the bytes that crossed the line."""

import os

from harness import SAMPLES, CorvaneSim, IoWatch, start_peltra, wait_screen_time

RECORD_LINE = 77  # ':', 74 characters, CR LF: one 32-byte record of an EEPROM dump


def eeprom_image(folder, records=None):
    """Writes the sample EEPROM image, or its first records and the end record, into
    folder; returns its name and the bytes a download paces (the file's characters and
    line ends)."""
    with open(os.path.join(SAMPLES, "DEMO.CVE"), "rb") as f:
        text = f.read().split(b"\x1a")[0]
    if records is not None:
        lines = text.split(b"\r\n")
        text = b"\r\n".join(lines[:records] + [b":00000001FF", b""])
    name = "DEMO.CVE" if records is None else f"DEMO{records}.CVE"
    with open(os.path.join(folder, name), "wb") as f:
        f.write(text + b"\x1a")
    return name, len(text)


class Session:
    """PELTRA at its menu in tmux, talking to a corvane-sim of its own; serve, given the
    simulator, names the port PELTRA uses (default its pseudo-terminal)."""

    def __init__(self, name, folder, *sim_options, serve=None):
        self.folder = folder
        self.sim = CorvaneSim(folder, "com1", *sim_options)
        try:
            com1 = serve(self.sim) if serve else self.sim.link
            self.pane, self.pid = start_peltra(name, folder, com1)
        except BaseException:
            self.sim.stop()
            raise

    def close(self):
        self.pane.close()
        self.sim.stop()

    def choose_file(self, option, name):
        """Runs a transfer option up to its file prompt, then starts watching the line and
        types the file name. Returns the watch."""
        self.pane.keys(option)
        self.pane.wait_text("Enter File Name", timeout=15)
        watch = IoWatch(self.sim.process.pid)
        self.pane.keys(name, "Enter")
        return watch

    def back_to_menu(self):
        self.pane.keys("F10")
        self.pane.wait_text("Response :", timeout=15)

    def download(self, name):
        """An EEPROM download from its first byte on the line to its last. Returns
        (seconds, bytes sent, bytes received)."""
        watch = self.choose_file("3", name)
        try:
            # The end is the last byte's time; the quiet only has to outlast a stall of a
            # loaded machine, after which the download would go on unwatched.
            end, sent, received = watch.wait_quiet(quiet=2.0)
            start = watch.first_read_time()
        finally:
            watch.stop()
        self.pane.wait_text("DownLoad Complete", timeout=5)
        self.back_to_menu()
        return end - start, sent, received

    def upload_records(self, name, records):
        """An EEPROM upload from its first byte on the line until PELTRA shows the given
        number of records written; then aborted. Returns (seconds, bytes that had to cross
        the line by then)."""
        path = os.path.join(self.folder, name)
        if os.path.exists(path):
            os.remove(path)
        watch = self.choose_file("5", name)
        try:
            # The device sends its header and waits for the space that starts the dump.
            _, sent, header = watch.wait_until(lambda s: s[1] >= 4)
            needed = sent + header + (records - 1) * RECORD_LINE + RECORD_LINE - 1
            watch.wait_until(lambda s: s[2] >= needed - sent)
            end = wait_screen_time(self.pane, f"Bytes Written : {records * 32}")
            start = watch.first_read_time()
        finally:
            watch.stop()
        self.pane.keys("F10")
        self.pane.wait_text("EEPROM Upload Aborted by User", timeout=15)
        self.back_to_menu()
        return end - start, needed
