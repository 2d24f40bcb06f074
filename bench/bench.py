"""Runs every benchmark row against the Release build and prints one table.

usage: python3 bench/bench.py [ROW...]    (rows: idle paced line flood startup changed ports;
default all)
"""

import os
import platform
import shutil
import signal
import sys
import tempfile
import time

import harness

ROWS = ["idle", "paced", "line", "flood", "startup", "changed", "ports"]


def machine():
    with open("/proc/meminfo") as f:
        kib = int(f.readline().split()[1])
    return f"{os.cpu_count()} cores, {kib / 1024 / 1024:.0f} GiB, {platform.release()}"


def table(rows):
    header = ["row", "figure", "reference", "ratio", "goal", "met?"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(r.cells()) + " |" for r in rows]
    return "\n".join(lines)


def main(names):
    # Stopped from outside, the rows still close their panes and simulators.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    for name in names:
        if name not in ROWS:
            sys.exit(f"unknown row {name}; rows: {' '.join(ROWS)}")
    rows = []
    for name in names or ROWS:
        module = __import__(name)
        folder = tempfile.mkdtemp(prefix=f"peltra-bench-{name}-")
        try:
            started = time.monotonic()
            print(f"-- {name} ...", file=sys.stderr, flush=True)
            rows += module.run(folder)
            print(f"-- {name}: {time.monotonic() - started:.0f} s", file=sys.stderr, flush=True)
        finally:
            shutil.rmtree(folder, True)
    print(f"PELTRA benchmarks, {time.strftime('%Y-%m-%d')}, {machine()}")
    print()
    print(table(rows))


if __name__ == "__main__":
    main(sys.argv[1:])
