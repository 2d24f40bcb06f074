"""Row 3: transfers against corvane-sim emulating 4800 baud, against the line-time bound
of the bytes that crossed: 10 bits a byte, each direction's bytes in turn (a paced byte
goes out and its answer comes back; a dump is the device's bytes back to back).

A full image is 78,861 bytes each way: 5.5 minutes at 4800 baud. The download sends the
first 64 records of the sample image (and its end record); the upload is timed until
PELTRA has written 64 records of the device's 32 KiB dump, and then aborted."""

import os
import subprocess
from statistics import median

from harness import BENCH_BIN, RUNS, CorvaneSim, Row
from transfers import Session, eeprom_image

BAUD = 4800
RECORDS = 64
GOAL = 1.02


def line_seconds(byte_count):
    return byte_count * 10 / BAUD


def bare_client(sim, path):
    """The same load by the simplest paced client (bench/paced_client.cpp), on a simulator
    of its own (PELTRA at its menu still reads its port)."""
    out = subprocess.run([os.path.join(BENCH_BIN, "paced_client"), sim.link, path], check=True,
                         capture_output=True, text=True).stdout
    return float(out.split("=")[1])


def row(what, runs):
    """runs: (elapsed, line time) pairs; the row shows the run with the median ratio."""
    ratio = median([elapsed / bound for elapsed, bound in runs])
    elapsed, bound = min(runs, key=lambda r: abs(r[0] / r[1] - ratio))
    return Row(f"3. {what} at {BAUD} baud, {RECORDS} records, median of {len(runs)}",
               f"{elapsed:.3f} s", f"line time {bound:.3f} s", ratio,
               f"<= {GOAL} x line time", ratio <= GOAL)


def run(folder):
    name, _ = eeprom_image(folder, RECORDS)
    session = Session("bench-line", folder, "--baud", str(BAUD))
    client_sim = CorvaneSim(folder, "client", "--baud", str(BAUD))
    downloads, clients, uploads = [], [], []
    try:
        for _ in range(RUNS):
            seconds, sent, received = session.download(name)
            bound = line_seconds(sent + received)
            downloads.append((seconds, bound))
            # The client sends and receives the same bytes but the end: "Ok" CR LF after
            # the last echo, which PELTRA's figure includes.
            client = bare_client(client_sim, os.path.join(folder, name))
            clients.append((client, bound - line_seconds(len("\r\nOk\r\n"))))
            seconds, crossed = session.upload_records("UP.CVE", RECORDS)
            uploads.append((seconds, line_seconds(crossed)))
    finally:
        session.close()
        client_sim.stop()
    return [row("download", downloads), row("download by a bare paced client", clients),
            row("upload", uploads)]
