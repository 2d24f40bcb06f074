"""Row 6: one download-eeprom on 1, 4 and 16 corvane-sim devices at once, each line at
4800 baud, each given a 128-record image, taken side by side in one run: the wall time of
the command on many ports against the command on one, and the CPU of PELTRA (the parent and
every port's child, as the kernel counts them once reaped) a port, as a share of a core."""

import os
import resource
import subprocess
import time

from harness import PELTRA, CorvaneSim, Row
from transfers import eeprom_image

COUNTS = (1, 4, 16)
TIME_GOAL = 1.15
CPU_GOAL = 0.02


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def one_run(folder, name, count):
    """(seconds, CPU seconds) of the command on count fresh devices."""
    sims = [CorvaneSim(folder, f"box{count}-{n}", "--baud", "4800") for n in range(count)]
    try:
        ports = [word for sim in sims for word in ("--port", sim.link)]
        cpu, started = children_cpu(), time.monotonic()
        done = subprocess.run([PELTRA, "download-eeprom", name, *ports], cwd=folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        seconds, cpu = time.monotonic() - started, children_cpu() - cpu
        if done.returncode != 0:
            raise RuntimeError(f"{count} ports: {done.stdout}{done.stderr}")
        return seconds, cpu
    finally:
        for sim in sims:
            sim.stop()


def run(folder):
    name, _ = eeprom_image(folder, 128)
    figures = {count: one_run(folder, name, count) for count in COUNTS}
    one = figures[1][0]
    rows = []
    for count in COUNTS[1:]:
        seconds = figures[count][0]
        rows.append(Row(f"7. {count} ports at 4800 baud, 128 records: time", f"{seconds:.1f} s",
                        f"{one:.1f} s on 1 port", seconds / one, f"<= {TIME_GOAL}",
                        seconds <= TIME_GOAL * one))
    for count in COUNTS:
        seconds, cpu = figures[count]
        share = cpu / seconds / count
        ports = "1 port" if count == 1 else f"{count} ports"
        rows.append(Row(f"7. {ports}: PELTRA's CPU a port", f"{100 * share:.2f}% of a core",
                        "one core", share, f"< {100 * CPU_GOAL:.0f}%", share < CPU_GOAL))
    return rows
