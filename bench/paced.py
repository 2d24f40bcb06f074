"""Row 2: paced bytes a second in an EEPROM download of the full 32 KiB image to
corvane-sim, against the simplest paced client (bench/paced_client.cpp) given the same file
on the same path, taken in turns in the same run: on a bare pseudo-terminal, and through
ser2net on the loopback (a raw TCP accepter, `socket://`, chardelay off, as the README
advises). Each path has a simulator for PELTRA and one for the client, since PELTRA at its
menu still holds its port. The figure is the median of the runs' ratios."""

import os
import subprocess
import time
from statistics import median

from harness import BENCH_BIN, RUNS, CorvaneSim, IoWatch, Row
from network import Ser2net
from transfers import Session, eeprom_image

GOAL = 0.9


def bare_client(sim, port, path):
    """The client's seconds, timed as PELTRA's are: on its simulator's side, from the first
    byte on the line to the last, by the same watch (whose sampling, a thousand times a
    second, costs the programs on the line a few per cent: both pay it)."""
    watch = IoWatch(sim.process.pid)
    try:
        subprocess.run([os.path.join(BENCH_BIN, "paced_client"), port, path], check=True,
                       capture_output=True)
        time.sleep(0.01)  # the last count's sample
    finally:
        watch.stop()
    return watch.latest()[0] - watch.first_read_time()


class PtyPath:
    name = "a pseudo-terminal"

    def __init__(self, folder):
        self.sim = CorvaneSim(folder, "client")
        self.client_port = self.sim.link

    def serve(self, sim):
        return sim.link

    def close(self):
        self.sim.stop()


class Ser2netPath:
    name = "ser2net on the loopback"

    def __init__(self, folder):
        self.folder = folder
        self.servers = []
        self.sim = CorvaneSim(folder, "client")
        self.client_port = self.serve(self.sim).replace("socket://", "tcp:")

    def serve(self, sim):
        self.servers.append(Ser2net(self.folder, sim.link, line="4800n81"))
        return self.servers[-1].socket

    def close(self):
        for server in self.servers:
            server.stop()
        self.sim.stop()


def measure(folder, path_kind):
    name, paced = eeprom_image(folder)
    path = path_kind(folder)
    ratios, rates, clients = [], [], []
    try:
        session = Session(f"bench-paced-{len(folder)}", folder, serve=path.serve)
        try:
            for _ in range(RUNS):
                seconds, sent, _ = session.download(name)
                if sent < paced:
                    raise AssertionError(f"only {sent} of {paced} bytes crossed the line")
                client = bare_client(path.sim, path.client_port, os.path.join(folder, name))
                rates.append(paced / seconds)
                clients.append(paced / client)
                ratios.append(client / seconds)
        finally:
            session.close()
    finally:
        path.close()
    ratio = median(ratios)
    return Row(f"2. paced download over {path.name}, {paced} bytes, median of {RUNS}",
               f"{median(rates):,.0f} bytes/s",
               f"bare paced client {median(clients):,.0f} bytes/s", ratio, f">= {GOAL}",
               ratio >= GOAL)


def run(folder):
    return [measure(folder, PtyPath), measure(folder, Ser2netPath)]
