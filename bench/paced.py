"""Row 2: paced bytes a second in an EEPROM download of the full 32 KiB image to
corvane-sim, against the simplest paced client (bench/paced_client.cpp) given the same file
on the same path, taken in turns in the same run: on a bare pseudo-terminal, and through
ser2net on the loopback (a raw TCP accepter, `socket://`, chardelay off, as the README
advises); in the full screen, and by the command. Each path has a simulator for the full
screen and one that the client and the command take in turns, since PELTRA at its menu
still holds its port. The figure is the median of the runs' ratios."""

import os
import subprocess
import time
from statistics import median

from harness import BENCH_BIN, PELTRA, RUNS, CorvaneSim, IoWatch, Row
from network import Ser2net
from transfers import Session, eeprom_image

GOAL = 0.9
PACED_CLIENT = os.path.join(BENCH_BIN, "paced_client")


def timed_on_line(sim, argv):
    """Seconds of a program run to its end, timed as the full screen's download is: on its
    simulator's side, from the first byte on the line to the last, by the same watch (whose
    sampling, a thousand times a second, costs the programs on the line a few per cent:
    all pay it)."""
    watch = IoWatch(sim.process.pid)
    try:
        subprocess.run(argv, check=True, capture_output=True)
        time.sleep(0.01)  # the last count's sample
    finally:
        watch.stop()
    return watch.latest()[0] - watch.first_read_time()


class PtyPath:
    name = "a pseudo-terminal"

    def __init__(self, folder):
        self.sim = CorvaneSim(folder, "client")
        self.client_port = self.command_port = self.sim.link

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
        self.command_port = self.serve(self.sim)
        self.client_port = self.command_port.replace("socket://", "tcp:")

    def serve(self, sim):
        self.servers.append(Ser2net(self.folder, sim.link, line="4800n81"))
        return self.servers[-1].socket

    def close(self):
        for server in self.servers:
            server.stop()
        self.sim.stop()


def row(name, rates, clients, ratios):
    ratio = median(ratios)
    return Row(name, f"{median(rates):,.0f} bytes/s",
               f"bare paced client {median(clients):,.0f} bytes/s", ratio, f">= {GOAL}",
               ratio >= GOAL)


def measure(folder, path_kind):
    """The full screen's download and the command's, each against the bare client run
    just before them; the client and the command take turns on a simulator of their own."""
    name, paced = eeprom_image(folder)
    file = os.path.join(folder, name)
    path = path_kind(folder)
    screen, command = ([], [], []), ([], [], [])
    try:
        session = Session(f"bench-paced-{len(folder)}", folder, serve=path.serve)
        try:
            for _ in range(RUNS):
                client = timed_on_line(path.sim, [PACED_CLIENT, path.client_port, file])
                seconds, sent, _ = session.download(name)
                if sent < paced:
                    raise AssertionError(f"only {sent} of {paced} bytes crossed the line")
                by_command = timed_on_line(
                    path.sim, [PELTRA, "download-eeprom", file, "--port", path.command_port])
                for kept, taken in ((screen, seconds), (command, by_command)):
                    kept[0].append(paced / taken)
                    kept[1].append(paced / client)
                    kept[2].append(client / taken)
        finally:
            session.close()
    finally:
        path.close()
    return [row(f"2. paced download over {path.name}, {paced} bytes, median of {RUNS}", *screen),
            row(f"2. the same by the command (download-eeprom), median of {RUNS}", *command)]


def run(folder):
    return measure(folder, PtyPath) + measure(folder, Ser2netPath)
