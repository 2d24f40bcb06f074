"""What /proc tells about a running process: its state fields, the CPU time its threads
have used and its peak memory. The end-to-end tests and the benchmarks read them alike."""

import os
import time


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, from the state on (the name is
    in parentheses and may hold spaces)."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def cpu_seconds(pid):
    """CPU time of every thread of pid so far, to the nanosecond (schedstat), else to the
    clock tick (stat)."""
    total = 0.0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0]) / 1e9
                continue
        except (OSError, ValueError):
            pass
        fields = stat_fields(f"{pid}/task/{task}")
        total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def cpu_over(pid, seconds):
    """CPU seconds pid uses during the next seconds of wall time, and the wall time that
    actually passed."""
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return cpu_seconds(pid) - before, time.monotonic() - start


def peak_memory_kib(pid):
    """The most resident memory pid has held so far (VmHWM)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmHWM for {pid}")
