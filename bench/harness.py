"""What the benchmark rows share: the built programs, the runs a median is taken of, a watch
on the bytes a process moves, PELTRA started in a tmux pane, and the table's rows.

The panes, the pseudo-terminals, corvane-sim and the process figures read from /proc come
from the end-to-end harness (e2e/)."""

import os
import sys
import threading
import time
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
BUILD = os.path.abspath(os.environ.setdefault("PELTRA_BUILD", os.path.join(TOP, "build-release")))
sys.path.insert(0, os.path.join(TOP, "e2e"))

from common import NO_PORT, PELTRA, SAMPLES, CorvaneSim, PtyPort  # noqa: E402,F401
from process_facts import cpu_over, cpu_seconds, peak_memory_kib  # noqa: E402,F401
from tmux_pane import Pane  # noqa: E402

BENCH_BIN = os.path.join(BUILD, "bench")
# The runs a median is taken of.
RUNS = int(os.environ.get("PELTRA_BENCH_RUNS", "3"))


@dataclass
class Row:
    name: str
    figure: str
    reference: str
    ratio: float
    goal: str
    met: bool

    def cells(self):
        return [self.name, self.figure, self.reference, f"{self.ratio:.3g}", self.goal,
                "yes" if self.met else "NO"]


def io_bytes(pid):
    """Bytes pid has read and written through system calls so far."""
    counts = {}
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            key, value = line.split(":")
            counts[key] = int(value)
    return counts["rchar"], counts["wchar"]


class IoWatch:
    """Samples the bytes a process reads and writes every millisecond on a thread of its
    own, keeping the samples where a count changed. For corvane-sim these are the bytes
    that crossed the serial line: read = sent by PELTRA, written = sent by the device."""

    def __init__(self, pid, interval=0.001):
        self.pid, self.interval = pid, interval
        self.base = io_bytes(pid)
        self.samples = [(time.monotonic(), 0, 0)]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            now = time.monotonic()
            read, written = io_bytes(self.pid)
            sample = (now, read - self.base[0], written - self.base[1])
            if sample[1:] != self.samples[-1][1:]:
                self.samples.append(sample)
            time.sleep(self.interval)

    def stop(self):
        self._stop.set()
        self._thread.join()

    def latest(self):
        return self.samples[-1]

    def first_read_time(self):
        return next(t for t, read, _ in self.samples if read > 0)

    def wait_quiet(self, quiet=0.5, timeout=600.0):
        """Waits until the counts have moved and then stood still for quiet seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            last = self.samples[-1]
            if len(self.samples) > 1 and time.monotonic() - last[0] > quiet:
                return last
            time.sleep(0.05)
        raise AssertionError("the line never fell quiet")

    def wait_until(self, predicate, timeout=600.0):
        """Waits for the first sample (time, read, written) that predicate accepts."""
        deadline = time.monotonic() + timeout
        checked = 0
        while time.monotonic() < deadline:
            samples = self.samples[:]
            for sample in samples[checked:]:
                if predicate(sample):
                    return sample
            checked = len(samples)
            time.sleep(0.002)
        raise AssertionError("the line never reached the expected count")


def start_peltra(name, folder, com1):
    """PELTRA in an 80 x 25 tmux pane with COM1 as given and no COM2, at the OPTIONS menu.
    Returns the pane and the program's process id."""
    pane = Pane(name, PELTRA, env={"PELTRA_COM1": com1, "PELTRA_COM2": NO_PORT}, cwd=folder)
    pane.wait_text("Response")
    return pane, pane.program_pid("peltra")


def screen_shows(pane, text):
    return any(text in line for line in pane.text())


def wait_screen_time(pane, text, timeout=60.0):
    """Captures the pane back to back until text shows; returns the time the successful
    capture started (the text was on the screen by then)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        started = time.monotonic()
        if screen_shows(pane, text):
            return started
        time.sleep(0.002)
    raise AssertionError(f"timed out waiting for {text!r}; pane:\n" + "\n".join(pane.text()))
