"""Row 2: paced bytes a second in an EEPROM download of the full 32 KiB image to
corvane-sim on a bare pseudo-terminal, against one-byte round trips through a pty pair
between two small processes, taken in turns in the same run."""

import json
import os
import subprocess
from statistics import median

from harness import BENCH_BIN, RUNS, Row
from transfers import Session, eeprom_image

GOAL = 0.5


def round_trips_per_second():
    out = subprocess.run([os.path.join(BENCH_BIN, "pty_pingpong"), "--benchmark_min_time=1",
                          "--benchmark_format=json"], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out)["benchmarks"][0]["items_per_second"]


def run(folder):
    name, paced = eeprom_image(folder)
    session = Session("bench-paced", folder)
    rates, references = [], []
    try:
        for _ in range(RUNS):
            references.append(round_trips_per_second())
            seconds, sent, _ = session.download(name)
            if sent < paced:
                raise AssertionError(f"only {sent} of {paced} bytes crossed the line")
            rates.append(paced / seconds)
    finally:
        session.close()
    rate, reference = median(rates), median(references)
    return [Row(f"2. paced download, 1024 records ({paced} bytes), median of {RUNS}",
                f"{rate:,.0f} bytes/s", f"pty ping-pong {reference:,.0f} round trips/s",
                rate / reference, f">= {GOAL}", rate / reference >= GOAL)]
