"""One command on several ports at once: every port runs whole on its own, the outcome of each
in a table (a terminal) or a line as it ends, the exit status of them all, signals passed on
to every port, and uploads saved to a file per port."""

import os
import re
import signal
import subprocess
import time
import unittest

from common import PELTRA, SAMPLES, E2ETest
from json_lines import checked_events, of_kind
from test_json_reports import small_image

DEMO_CVE = os.path.join(SAMPLES, "DEMO.CVE")
REFUSAL = 'refused line 1: "ERROR: EEPROM WRITE FAILED"'


class SeveralPortsE2E(E2ETest):
    def run_peltra(self, *args, stdin=b""):
        done = subprocess.run([PELTRA, *args], input=stdin, capture_output=True,
                              cwd=self.folder, timeout=180)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def three_devices(self):
        """Three boxes, the second refusing the first record of each load."""
        return [self.corvane("box1"), self.corvane("box2", "--fault", "refuse-record", "1"),
                self.corvane("box3")]

    def ports(self, sims):
        return [word for sim in sims for word in ("--port", sim.link)]

    def test_one_refusal_stops_no_other_port(self):
        sims = self.three_devices()
        self.write_file("S.CVE", small_image())
        status, out, err = self.run_peltra("download-eeprom", "S.CVE", "--verify",
                                           *self.ports(sims))
        self.assertEqual(status, 1, err)
        lines = sorted(out.splitlines())
        self.assertEqual(len(lines), 2, out)
        for line, sim in zip(lines, (sims[0], sims[2])):
            self.assertRegex(line, rf"^{re.escape(sim.link)}: done, 64 bytes in \d+\.\d s$")
        self.assertRegex(err, rf"^peltra: {re.escape(sims[1].link)}: {re.escape(REFUSAL)}, "
                              r"\d+ bytes in \d+\.\d s\n$")
        # Each device that took the image holds it: its verify read it back.
        status, out, _ = self.run_peltra("download-eeprom", "S.CVE", "--verify",
                                         *self.ports([sims[0], sims[2]]), "--json")
        outcomes = of_kind(checked_events(self, out.encode()), "outcome")
        self.assertEqual([o["status"] for o in outcomes], ["done", "done"])

    def test_the_table_on_a_terminal(self):
        sims = self.three_devices()
        self.write_file("S.CVE", small_image())
        status, out, drawn = self.run_with_stderr_on_terminal(
            ["download-eeprom", "S.CVE", *self.ports(sims)])
        self.assertEqual(status, 1)
        rows = out.decode().splitlines()
        self.assertEqual(rows[0].split(), ["PORT", "OUTCOME", "BYTES", "TIME"])
        self.assertEqual(len(rows), 4, rows)
        for row, sim in zip(rows[1:], sims):
            self.assertTrue(row.startswith(sim.link + "  "), row)
        self.assertRegex(rows[1], r"  done +64  \d+\.\d s$")
        self.assertIn(REFUSAL, rows[2])
        # One line a port, drawn over in place: back up three lines, each line cleared.
        self.assertIn(b"\x1b[3A", drawn)
        self.assertRegex(drawn, rb"\r" + re.escape(sims[1].link.encode()) + rb": refused")
        self.assertTrue(drawn.endswith(b"\x1b[K\r\n"), drawn[-60:])

    def test_a_port_in_use_among_several(self):
        sims = [self.corvane("box1"), self.corvane("box2")]
        self.hold_lock(sims[1].path)
        status, out, err = self.run_peltra("download-eeprom", "-", *self.ports(sims), "--json",
                                           stdin=small_image(100))
        self.assertEqual(status, 1, err)
        outcomes = {o["port"]: o for o in of_kind(checked_events(self, out.encode()), "outcome")}
        self.assertEqual(outcomes[sims[0].link]["status"], "done")
        self.assertEqual((outcomes[sims[1].link]["status"], outcomes[sims[1].link]["bytes"]),
                         ("in use", 0))
        self.assertIn(f"peltra: {sims[1].link}: in use, 0 bytes", err)

    def test_a_damaged_file_is_refused_before_any_port(self):
        sims = [self.pty_port(), self.pty_port()]
        self.write_file("BAD.CVE", small_image().replace(b"F68\r", b"F67\r"))
        status, out, err = self.run_peltra("download-eeprom", "BAD.CVE", "--port", sims[0].path,
                                           "--port", sims[1].path, "--json")
        self.assertEqual(status, 2)
        events = checked_events(self, out.encode())
        self.assertEqual([e["event"] for e in events], ["diagnostic"])
        self.assertRegex(err, r"^BAD.CVE:2:\d+: error: bad checksum 67.*\n"
                              r"peltra: BAD.CVE: 1 error; nothing sent\n$")
        for port in sims:
            self.assertEqual(port.read(timeout=0.3), b"")

    def test_sigint_stops_every_port(self):
        sims = [self.corvane(f"box{n}", "--baud", "4800") for n in (1, 2, 3)]
        process = subprocess.Popen([PELTRA, "download-eeprom", DEMO_CVE, *self.ports(sims),
                                    "--json"], cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        sending = set()
        deadline = time.monotonic() + 30
        while len(sending) < 3 and time.monotonic() < deadline:
            line = process.stdout.readline()
            if b'"done":0,' not in line and b'"progress"' in line:
                sending.add(line.split(b'"port":"')[1].split(b'"')[0])
        process.send_signal(signal.SIGINT)
        rest, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, -signal.SIGINT, err)
        outcomes = of_kind(checked_events(self, rest), "outcome")
        self.assertEqual(sorted(o["port"] for o in outcomes), sorted(s.link for s in sims))
        self.assertEqual({o["status"] for o in outcomes}, {"interrupted"})
        self.assertEqual({o["exit_status"] for o in outcomes}, {1})
        # Stopped as one port stops: each device answers a new command at once.
        for sim in sims:
            status, _, err = self.run_peltra("upload-buttons", f"B-{sims.index(sim)}.CVX",
                                             "--port", sim.link)
            self.assertEqual(status, 0, err)

    def test_uploads_to_a_file_per_port(self):
        sims = [self.corvane("box1", "--eeprom", DEMO_CVE), self.corvane("box2")]
        status, out, err = self.run_peltra("upload-eeprom", "E-%p-100%%.CVE", *self.ports(sims))
        self.assertEqual(status, 0, err)
        self.assertEqual(len(out.splitlines()), 2)
        with open(DEMO_CVE, "rb") as sample:
            self.assertEqual(self.read_file("E-box1-100%.CVE"), sample.read())
        status, _, _ = self.run_peltra("upload-eeprom", "BOX2.CVE", "--port", sims[1].link)
        self.assertEqual(self.read_file("E-box2-100%.CVE"), self.read_file("BOX2.CVE"))
        # An existing file is kept unless --force, which each port's command is given.
        status, out, err = self.run_peltra("upload-eeprom", "E-%p-100%%.CVE", *self.ports(sims))
        self.assertEqual((status, out), (2, ""))
        self.write_file("box1.CVX", b"old")
        status, _, err = self.run_peltra("upload-buttons", "%p.CVX", *self.ports(sims), "--force")
        self.assertEqual(status, 0, err)
        self.assertNotEqual(self.read_file("box1.CVX"), b"old")
        for args, error in ((("upload-eeprom", "E.CVE"), "needs %p"),
                            (("upload-eeprom", "%p", "--port", sims[0].link), "one file, box1")):
            status, out, err = self.run_peltra(*args, *self.ports(sims[:1]), "--port",
                                               sims[1].link)
            self.assertEqual((status, out), (2, ""))
            self.assertIn(error, err)


if __name__ == "__main__":
    unittest.main()
