"""Row 4: terminal mode receiving a flood of printable text as fast as a pseudo-terminal
delivers it, each program in its own tmux pane: the seconds until the flood's last line
is on the screen, the CPU seconds, and the peak memory after 1 MiB and after 4 MiB. The
references, tio and picocom, take the same floods the same way, in turns with PELTRA.

Beside it, a flood without end from a network port (socket://, a server of the bench's own
on the loopback that sends from the moment of connect) against the same flood from a
pseudo-terminal: the seconds from F10 until the menu shows, the CPU a second of the flood
costs, and the peak memory."""

import os
import select
import shutil
import socket
import threading
import time
from statistics import median

from harness import NO_PORT, PELTRA, RUNS, Pane, PtyPort, Row, cpu_over, cpu_seconds
from harness import peak_memory_kib
from harness import start_peltra, wait_screen_time

MIB = 1024 * 1024
LINE = 70  # printable characters a line, then CR LF


def flood_text(size):
    """size bytes of numbered lines of printable ASCII, each ending in CR LF."""
    lines, total, number = [], 0, 0
    while total < size:
        body = f"{number:08d} " + "".join(chr(0x21 + (number + i) % 94) for i in range(LINE - 9))
        lines.append(body.encode() + b"\r\n")
        total += LINE + 2
        number += 1
    return b"".join(lines)[:size - size % (LINE + 2)]


class Receiver:
    """One program in its own pane on its own pty, ready to show received text."""

    def __init__(self, name, folder):
        self.name, self.port = name, PtyPort()
        if name == "peltra":
            self.pane = Pane("bench-flood-peltra", PELTRA, cwd=folder,
                             env={"PELTRA_COM1": self.port.path, "PELTRA_COM2": NO_PORT})
            self.pane.wait_text("Response")
            self.pane.keys("1")
            self.pane.wait_text("<F1> - HELP")
        elif name == "tio":
            self.pane = Pane("bench-flood-tio", f"tio {self.port.path}", cwd=folder)
            self.pane.wait_text("Connected")
        else:
            self.pane = Pane("bench-flood-picocom", f"picocom {self.port.path}", cwd=folder)
            self.pane.wait_text("Terminal ready")
        self.pid = self.pane.program_pid(name)

    def flood(self, text, marker):
        """Writes text and the marker line; returns (seconds until the marker shows, CPU
        seconds)."""
        cpu_before, start = cpu_seconds(self.pid), time.monotonic()
        data, sent = text + marker.encode() + b"\r\n", 0
        while sent < len(data):
            select.select([], [self.port.master], [])
            try:
                sent += os.write(self.port.master, data[sent:sent + 65536])
            except BlockingIOError:
                pass
        shown = wait_screen_time(self.pane, marker, timeout=60)
        return shown - start, cpu_seconds(self.pid) - cpu_before

    def close(self):
        self.pane.close()
        self.port.close()


def run(folder):
    programs = ["peltra"] + [p for p in ("tio", "picocom") if shutil.which(p)]
    receivers = {name: Receiver(name, folder) for name in programs}
    times = {name: [] for name in programs}
    cpus = {name: [] for name in programs}
    peaks = {}
    try:
        small, big = flood_text(MIB), flood_text(4 * MIB)
        for name, receiver in receivers.items():
            receiver.flood(small, f"FLOOD-1MIB-END-{name}")
            peaks[name] = [peak_memory_kib(receiver.pid)]
        for run_number in range(RUNS):
            for name, receiver in receivers.items():
                seconds, cpu = receiver.flood(big, f"FLOOD-4MIB-END-{run_number}-{name}")
                times[name].append(seconds)
                cpus[name].append(cpu)
        for name, receiver in receivers.items():
            peaks[name].append(peak_memory_kib(receiver.pid))
    finally:
        for receiver in receivers.values():
            receiver.close()
    return rows(programs, times, cpus, peaks) + run_endless(folder)


def rows(programs, times, cpus, peaks):
    seconds = {name: median(values) for name, values in times.items()}
    cpu = {name: median(values) for name, values in cpus.items()}
    others = [name for name in programs if name != "peltra"]
    result = []
    if others:
        fastest = min(others, key=lambda name: seconds[name])
        listing = ", ".join(f"{name} {seconds[name]:.2f} s" for name in others)
        ratio = seconds["peltra"] / seconds[fastest]
        result.append(Row(f"4. flood of 4 MiB on the screen, median of {RUNS}",
                          f"{seconds['peltra']:.2f} s", listing, ratio,
                          "<= 1 x the faster", ratio <= 1))
        listing = ", ".join(f"{name} {cpu[name]:.2f} s" for name in others)
        result.append(Row("4. flood of 4 MiB: CPU", f"{cpu['peltra']:.2f} s", listing,
                          cpu["peltra"] / min(cpu[name] for name in others), "(no goal)", True))
    else:
        result.append(Row("4. flood of 4 MiB on the screen", f"{seconds['peltra']:.2f} s",
                          "tio and picocom not installed", float("nan"), "<= 1 x the faster",
                          False))
    one, four = peaks["peltra"]
    listing = ", ".join(f"{name} {peaks[name][1] / 1024:.1f} MiB" for name in others)
    result.append(Row("4. flood: peak memory after 4 MiB vs after 1 MiB",
                      f"{four / 1024:.1f} MiB (1 MiB: {one / 1024:.1f} MiB)", listing,
                      four / one, "<= 1.05 (bounded)", four / one <= 1.05))
    return result


# The endless flood's pace, the same from both ports: a loopback server could send far
# faster than a pseudo-terminal delivers, and the two would not be the same flood.
FLOOD_RATE = 4 * MIB  # bytes a second
FLOOD_CHUNK = 64 * 1024


class EndlessFlood:
    """PELTRA in terminal mode on a port that sends text without end at FLOOD_RATE, from a
    pseudo-terminal or from a socket:// server on the loopback, until close."""

    def __init__(self, kind, folder):
        self.stop = threading.Event()
        chunk = flood_text(FLOOD_CHUNK)
        if kind == "pty":
            self.port = PtyPort()
            com1 = self.port.path
            target = lambda: self._pty(chunk)  # noqa: E731
        else:
            self.listener = socket.socket()
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(1)
            com1 = f"socket://127.0.0.1:{self.listener.getsockname()[1]}"
            target = lambda: self._network(chunk)  # noqa: E731
        self.writer = threading.Thread(target=target, daemon=True)
        self.writer.start()
        self.pane, self.pid = start_peltra(f"bench-endless-{kind}", folder, com1)
        self.pane.keys("1")
        self.pane.wait_text("<F1> - HELP")

    def _paced(self, chunk, write):
        """Writes chunk after chunk at FLOOD_RATE (as far as the port takes them)."""
        due = time.monotonic()
        while not self.stop.is_set():
            due += len(chunk) / FLOOD_RATE
            sent = 0
            while sent < len(chunk) and not self.stop.is_set():
                sent += write(chunk[sent:])
            time.sleep(max(0.0, due - time.monotonic()))

    def _pty(self, chunk):
        def write(data):
            if not select.select([], [self.port.master], [], 0.1)[1]:
                return 0
            try:
                return os.write(self.port.master, data)
            except (BlockingIOError, OSError):
                return 0
        self._paced(chunk, write)

    def _network(self, chunk):
        client, _ = self.listener.accept()
        client.settimeout(0.1)

        def write(data):
            try:
                return client.send(data)
            except socket.timeout:
                return 0
        with client:
            try:
                self._paced(chunk, write)
            except OSError:
                return

    def measure(self):
        """CPU seconds over 2 s of the flood, seconds from F10 to the menu, peak KiB."""
        cpu = cpu_over(self.pid, 2.0)[0] / 2.0
        start = time.monotonic()
        self.pane.keys("F10")
        shown = wait_screen_time(self.pane, "OPTIONS", timeout=60)
        return shown - start, cpu, peak_memory_kib(self.pid)

    def close(self):
        self.stop.set()
        self.pane.close()
        self.writer.join(timeout=5)
        if hasattr(self, "port"):
            self.port.close()
        else:
            self.listener.close()


def run_endless(folder):
    figures = {}
    for kind in ("pty", "network"):
        runs = []
        for _ in range(RUNS):
            flood = EndlessFlood(kind, folder)
            try:
                runs.append(flood.measure())
            finally:
                flood.close()
        figures[kind] = [median(values) for values in zip(*runs)]
    (pty_f10, pty_cpu, pty_peak), (net_f10, net_cpu, net_peak) = figures["pty"], figures["network"]
    return [
        Row(f"4. endless flood from socket://: F10 to the menu, median of {RUNS}",
            f"{net_f10:.3f} s", f"pty {pty_f10:.3f} s", net_f10 / pty_f10, "<= 0.2 s",
            net_f10 <= 0.2),
        Row("4. endless flood from socket://: CPU a second", f"{net_cpu:.2f} s",
            f"pty {pty_cpu:.2f} s", net_cpu / pty_cpu, "<= 1.1 x the pty's",
            net_cpu <= 1.1 * pty_cpu),
        Row("4. endless flood from socket://: peak memory", f"{net_peak / 1024:.1f} MiB",
            f"pty {pty_peak / 1024:.1f} MiB", net_peak / pty_peak, "< 32 MiB",
            net_peak < 32 * 1024),
    ]
