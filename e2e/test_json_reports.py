"""--json on every command, each line checked against the schema kept in the repository, and
- as FILE: a download from standard input, an upload to standard output."""

import os
import subprocess
import unittest

from common import NO_PORT, PELTRA, SAMPLES, E2ETest
from json_lines import checked_events, of_kind

DEMO_CVE = os.path.join(SAMPLES, "DEMO.CVE")
DEMO_CVX = os.path.join(SAMPLES, "DEMO.CVX")


def hex_record(address, data):
    body = bytes([len(data), address >> 8, address & 0xFF, 0]) + data
    return f":{body.hex().upper()}{(-sum(body)) & 0xFF:02X}\r\n".encode()


def small_image(records=4):
    """An image of a few 16-byte records, then the end record."""
    return b"".join(hex_record(16 * n, bytes((16 * n + i) & 0xFF for i in range(16)))
                    for n in range(records)) + b":00000001FF\r\n"


class JsonCommands(E2ETest):
    def run_peltra(self, *args, stdin=b"", env=None):
        done = subprocess.run([PELTRA, *args], input=stdin, capture_output=True,
                              cwd=self.folder, timeout=180, env=env)
        return done.returncode, done.stdout, done.stderr

    def events(self, *args, **kwargs):
        """A --json command: its exit status, its events (each one checked) and stderr."""
        status, out, err = self.run_peltra(*args, "--json", **kwargs)
        return status, checked_events(self, out), err.decode("utf-8", "replace")

    def outcome(self, events):
        """The one outcome, the last event."""
        self.assertEqual(len(of_kind(events, "outcome")), 1, events)
        self.assertEqual(events[-1]["event"], "outcome")
        return events[-1]


class JsonE2E(JsonCommands):
    def assert_progress(self, events, phases, port):
        progress = of_kind(events, "progress")
        self.assertEqual(list(dict.fromkeys(p["phase"] for p in progress)), phases)
        for phase in phases:
            done = [p["done"] for p in progress if p["phase"] == phase]
            self.assertEqual(done, sorted(done), phase)
        self.assertTrue(all(p["port"] == port for p in progress))

    def test_downloads_report_progress_and_outcome(self):
        sim = self.corvane()
        self.write_file("S.CVE", small_image())
        status, events, err = self.events("download-eeprom", "S.CVE", "--port", sim.link,
                                          "--verify")
        self.assertEqual(status, 0, err)
        self.assert_progress(events, ["sending", "verifying"], sim.link)
        sending = [p for p in of_kind(events, "progress") if p["phase"] == "sending"]
        self.assertEqual((sending[-1]["done"], sending[-1]["total"]), (64, 64))
        outcome = self.outcome(events)
        self.assertEqual((outcome["port"], outcome["status"], outcome["exit_status"],
                          outcome["bytes"]), (sim.link, "done", 0, 64))
        self.assertEqual(err, outcome["text"] + "\n")
        self.assertIn("verified 64 bytes", outcome["text"])

        status, events, err = self.events("download-program", DEMO_CVX, "--port", sim.link,
                                          "--verify")
        self.assertEqual(status, 0, err)
        self.assert_progress(events, ["sending", "verifying"], sim.link)
        self.assertEqual(self.outcome(events)["status"], "done")

    def test_uploads_report_what_they_saved(self):
        sim = self.corvane("com1", "--eeprom", DEMO_CVE)
        for command, name in (("upload-eeprom", "E.CVE"), ("upload-buttons", "B.CVX")):
            with self.subTest(command):
                status, events, err = self.events(command, name, "--port", sim.link)
                self.assertEqual(status, 0, err)
                self.assert_progress(events, ["receiving"], sim.link)
                self.assertIsNone(of_kind(events, "progress")[0]["total"])
                outcome = self.outcome(events)
                self.assertEqual(outcome["status"], "done")
                # What the progress counted last: the file, less a last few lines at most.
                self.assertLessEqual(outcome["bytes"], len(self.read_file(name)))
                self.assertGreater(outcome["bytes"], len(self.read_file(name)) - 100)

    def test_dry_runs_tell_the_file_and_its_problems(self):
        status, events, err = self.events("download-eeprom", DEMO_CVE, "--dry-run")
        self.assertEqual(status, 0, err)
        summary = of_kind(events, "summary")[0]
        self.assertEqual((summary["data_bytes"], summary["records"], summary["lowest"],
                          summary["highest"]), (32768, 1024, 0, 0x7FFF))
        self.assertIsNone(self.outcome(events)["port"])

        status, events, err = self.events("download-program", DEMO_CVX, "--dry-run")
        self.assertEqual(status, 0, err)
        summary = of_kind(events, "summary")[0]
        self.assertEqual(summary["command"], "download-program")
        self.assertTrue(summary["buttons"])

        self.write_file("BAD.CVE", small_image().replace(b":10001000", b":10001000ZZ", 1))
        status, events, err = self.events("download-eeprom", "BAD.CVE", "--port", NO_PORT)
        self.assertEqual(status, 2)
        problem = of_kind(events, "diagnostic")[0]
        self.assertEqual((problem["file"], problem["line"], problem["severity"]),
                         ("BAD.CVE", 2, "error"))
        self.assertIn(f"BAD.CVE:2:{problem['column']}: error: {problem['text']}", err)
        self.assertEqual(self.outcome(events)["status"], "file problem")

        # Past the problems told one by one, their count.
        self.write_file("WORSE.CVE", b"not a record\r\n" * 210 + b":00000001FF\r\n")
        status, events, _ = self.events("download-eeprom", "WORSE.CVE", "--dry-run")
        self.assertEqual(status, 2)
        self.assertEqual(len(of_kind(events, "diagnostic")), 200)
        self.assertEqual(of_kind(events, "diagnostics_left_out"),
                         [{"event": "diagnostics_left_out", "file": "WORSE.CVE", "count": 10}])

    def test_each_failure_is_named(self):
        refusing = self.corvane("refusing", "--fault", "refuse-record", "1")
        held = self.corvane("held")
        garbled = self.corvane("garbled", "--fault", "garbled-dump")
        self.hold_lock(held.path)
        self.write_file("S.CVE", small_image())
        # Past the dump's third record, which the garbling device damages.
        self.write_file("L.CVE", small_image(6))
        cases = [(refusing.link, "refused", 1, ("S.CVE",)), (held.link, "in use", 1, ("S.CVE",)),
                 (NO_PORT, "no port", 1, ("S.CVE",)),
                 (garbled.link, "bad records", 1, ("L.CVE", "--only-changed"))]
        for port, kind, exit_status, words in cases:
            with self.subTest(kind):
                status, events, _ = self.events("download-eeprom", *words, "--port", port)
                outcome = self.outcome(events)
                self.assertEqual((status, outcome["status"], outcome["exit_status"], outcome["port"]),
                                 (exit_status, kind, exit_status, port))
                if kind == "refused":
                    refused = outcome
        outcome = refused
        self.assertEqual(outcome["said"], "ERROR: EEPROM WRITE FAILED")
        self.assertEqual(outcome["text"], f"the Corvane refused line {outcome['line']} of S.CVE: "
                                          "ERROR: EEPROM WRITE FAILED")

    def test_list_ports_gives_each_port_its_nine_fields(self):
        sim = self.corvane()
        env = dict(os.environ, PELTRA_COM1=sim.link)
        status, events, err = self.events("list-ports", env=env)
        self.assertEqual(status, 0, err)
        ports = of_kind(events, "port")
        self.assertEqual(len(ports), len(events))
        mine = [p for p in ports if p["port"] == sim.link]
        self.assertEqual(len(mine), 1, ports)
        self.assertEqual(mine[0]["com"], "COM1")
        self.assertIn("\tCOM1\t", err)  # the list, for people, on stderr

    def test_bytes_that_are_not_utf8_stay_valid_json(self):
        name = b"BAD\xff\xfe.CVE"
        with open(os.path.join(self.folder.encode(), name), "wb") as f:
            f.write(small_image().replace(b":10001000", b":10001000\xff", 1))
        status, events, _ = self.events("download-eeprom", name, "--port", NO_PORT)
        self.assertEqual(status, 2)
        problem = of_kind(events, "diagnostic")[0]
        self.assertEqual(problem["file"], "BAD\ufffd\ufffd.CVE")
        self.assertIn("\ufffd", self.outcome(events)["text"])


class StandardStreamsE2E(JsonCommands):
    def test_download_from_standard_input(self):
        sim = self.corvane()
        status, out, err = self.run_peltra("download-eeprom", "-", "--port", sim.link,
                                           "--verify", stdin=small_image())
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out.decode(), "download-eeprom: loaded 64 bytes from <stdin> into the "
                                       f"device on {sim.link}; verified 64 bytes\n")
        with open(DEMO_CVX, "rb") as program:
            status, events, err = self.events("download-program", "-", "--port", sim.link,
                                              stdin=program.read())
        self.assertEqual((status, self.outcome(events)["status"]), (0, "done"), err)

    def test_a_damaged_file_on_standard_input_sends_nothing(self):
        port = self.pty_port()
        status, out, err = self.run_peltra("download-eeprom", "-", "--port", port.path,
                                           stdin=small_image().replace(b"F68\r", b"F67\r"))
        self.assertEqual((status, out), (2, b""))
        self.assertRegex(err.decode(), r"^<stdin>:2:\d+: error: bad checksum 67.*\n"
                                       r"peltra: <stdin>: 1 error; nothing sent\n$")
        self.assertEqual(port.read(timeout=0.5), b"")

    def test_upload_to_standard_output(self):
        sim = self.corvane("com1", "--eeprom", DEMO_CVE)
        status, out, err = self.run_peltra("upload-eeprom", "-", "--port", sim.link)
        self.assertEqual(status, 0, err)
        with open(DEMO_CVE, "rb") as sample:
            self.assertEqual(out, sample.read())
        self.assertEqual(err.decode(), "upload-eeprom: saved 32768 bytes of EEPROM from "
                                       f"{sim.link} in <stdout>\n")
        status, out, err = self.run_peltra("upload-buttons", "-", "--port", sim.link)
        self.assertEqual(status, 0, err)
        self.assertIn(b"Ok", out)

    def test_a_failed_upload_writes_nothing_to_standard_output(self):
        garbled = self.corvane("garbled", "--fault", "garbled-dump")
        for port in (garbled.link, NO_PORT):
            with self.subTest(port):
                status, out, err = self.run_peltra("upload-eeprom", "-", "--port", port)
                self.assertEqual((status, out), (1, b""), err)
        status, out, err = self.run_peltra("upload-eeprom", "-", "--json", "--port", garbled.link)
        self.assertEqual((status, out), (2, b""))
        self.assertIn(b"--json and an upload to -", err)


if __name__ == "__main__":
    unittest.main()
