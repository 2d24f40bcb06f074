"""Row 6: download-eeprom --only-changed against corvane-sim at 4800 baud with a 32 KiB
image, side by side in one run: a full download of the image, then --only-changed once one
record of the file has changed, then once more with nothing changed. Each command starts
from the device as the one before left it (the simulator's saved state), and the records
the simulator wrote into its EEPROM are counted (it tells them when it stops). The read of
the EEPROM that --only-changed begins with streams the 32 KiB in about 2.7 minutes; the
full download paces 78,861 bytes each way, about 5.5 minutes. The row is long: it runs
once, whatever PELTRA_BENCH_RUNS says."""

import os
import re
import subprocess
import sys
import time

from harness import PELTRA, CorvaneSim, Row
from transfers import eeprom_image

BAUD = 4800
GOALS = {"1 record changed": 0.55, "nothing changed": 0.52}
CHANGED_RECORD = 500


def written_records(sim):
    """Stops the simulator; the data records its loads wrote into the EEPROM."""
    sim.process.terminate()
    out, _ = sim.process.communicate(timeout=30)
    return int(re.search(r"stopped, (\d+) EEPROM records written", out).group(1))


def timed_download(folder, state, name, *options):
    """One download-eeprom against a simulator of its own that starts from state: the
    seconds it took, the records written and the command's outcome."""
    sim = CorvaneSim(folder, "com1", "--baud", str(BAUD), "--state", state)
    started = time.monotonic()
    done = subprocess.run([PELTRA, "download-eeprom", name, "--port", sim.link, *options],
                          cwd=folder, capture_output=True, text=True, timeout=900)
    seconds = time.monotonic() - started
    written = written_records(sim)
    if done.returncode != 0:
        raise AssertionError(f"download-eeprom failed: {done.stderr}")
    return seconds, written, done.stdout.strip()


def change_one_record(folder, name):
    """Turns one data byte of record CHANGED_RECORD over, its checksum mended."""
    path = os.path.join(folder, name)
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    line = lines[CHANGED_RECORD]
    record = bytearray(bytes.fromhex(line[1:].decode()))
    record[4] ^= 0xFF
    record[-1] = (-sum(record[:-1])) & 0xFF
    lines[CHANGED_RECORD] = b":" + record.hex().upper().encode()
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def run(folder):
    name, _ = eeprom_image(folder)
    state = os.path.join(folder, "corvane.state")
    full, full_written, _ = timed_download(folder, state, name)
    rows = [Row(f"6. download-eeprom at {BAUD} baud, 32 KiB image, full", f"{full:.1f} s",
                f"{full_written} records written", 1.0, "reference", True)]
    change_one_record(folder, name)
    for what in GOALS:
        seconds, written, outcome = timed_download(folder, state, name, "--only-changed")
        ratio = seconds / full
        expected = 1 if what == "1 record changed" else 0
        rows.append(Row(f"6. --only-changed, {what}", f"{seconds:.1f} s, {written} written",
                        f"full {full:.1f} s", ratio, f"<= {GOALS[what]}, {expected} written",
                        ratio <= GOALS[what] and written == expected))
        print(f"   {outcome}", file=sys.stderr, flush=True)
    return rows
