"""Row 5: time from the fork to the OPTIONS screen drawn, and peak memory, with PELTRA on a
fresh 80 x 25 pseudo-terminal (bench/startup_probe.cpp); the reference is the same probe
starting a program that only prints the awaited word, in turns in the same run."""

import os
import subprocess
from statistics import median

from harness import BENCH_BIN, NO_PORT, PELTRA, PtyPort, Row

RUNS = 15
GOAL_SECONDS = 0.020
GOAL_KIB = 10 * 1024


def probe(*command, keys="", env=None):
    out = subprocess.run([os.path.join(BENCH_BIN, "startup_probe"), "Response", keys, *command],
                         check=True, capture_output=True, text=True, timeout=60, env=env).stdout
    fields = dict(item.split("=") for item in out.split())
    return float(fields["seconds"]), int(fields["peak_kib"])


def run(folder):
    port = PtyPort()
    environment = {**os.environ, "PELTRA_COM1": port.path, "PELTRA_COM2": NO_PORT,
                   "TERM": "xterm-256color", "LC_ALL": "C.UTF-8"}
    peltra, echo = [], []
    try:
        for _ in range(RUNS):
            peltra.append(probe(PELTRA, keys="0", env=environment))
            echo.append(probe("/bin/echo", "Response", env=environment))
            port.read(timeout=0.01)  # what PELTRA sent while it started
    finally:
        port.close()
    seconds, reference = median([s for s, _ in peltra]), median([s for s, _ in echo])
    peak, reference_peak = max(k for _, k in peltra), max(k for _, k in echo)
    return [Row(f"5. start-up to the OPTIONS screen, median of {RUNS}",
                f"{1000 * seconds:.1f} ms", f"/bin/echo {1000 * reference:.1f} ms",
                seconds / reference, f"< {1000 * GOAL_SECONDS:.0f} ms", seconds < GOAL_SECONDS),
            Row("5. start-up: peak memory", f"{peak / 1024:.1f} MiB",
                f"/bin/echo {reference_peak / 1024:.1f} MiB", peak / reference_peak,
                f"< {GOAL_KIB // 1024} MiB", peak < GOAL_KIB)]
