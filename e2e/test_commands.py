"""The four transfers as commands against corvane-sim: outcomes, exit statuses, files, the
verify, signals, and the same bytes on the line as the menu options send."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from common import NO_PORT, PELTRA, SAMPLES, E2ETest
from tmux_pane import Pane

DEMO_CVE = os.path.join(SAMPLES, "DEMO.CVE")
DEMO_CVX = os.path.join(SAMPLES, "DEMO.CVX")
ESCAPE = re.compile(rb"\x1b")
# As root a file's mode does not stop writing; running PELTRA as nobody makes it count.
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def bytes_written_by(sim):
    with open(f"/proc/{sim.process.pid}/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("wchar:"))


def bytes_read_by(sim):
    with open(f"/proc/{sim.process.pid}/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))


def records_written_by(sim):
    """Stops the simulator; the data records its loads wrote into the EEPROM."""
    sim.process.send_signal(signal.SIGTERM)
    out, _ = sim.process.communicate(timeout=10)
    return int(re.search(r"stopped, (\d+) EEPROM records written", out).group(1))


def changed_records(image, records):
    """The image with the first data byte of each of records turned over."""
    lines = image.split(b"\r\n")
    for number in records:
        record = bytearray(bytes.fromhex(lines[number][1:].decode()))
        record[4] ^= 0xFF
        record[-1] = -sum(record[:-1]) & 0xFF
        lines[number] = b":" + record.hex().upper().encode()
    return b"\r\n".join(lines)


class CommandE2E(E2ETest):
    def command(self, *args, timeout=120):
        """Runs a command with no terminal anywhere; its exit status, stdout and stderr."""
        done = subprocess.run([PELTRA, *args], capture_output=True, stdin=subprocess.DEVNULL,
                              cwd=self.folder, timeout=timeout)
        for stream in (done.stdout, done.stderr):
            self.assertIsNone(ESCAPE.search(stream), stream)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_upload_eeprom_then_verify_into_a_fresh_device(self):
        source = self.corvane("source", "--eeprom", DEMO_CVE)
        status, out, err = self.command("upload-eeprom", "A.CVE", "--port", source.link)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"upload-eeprom: saved 32768 bytes of EEPROM from {source.link}"
                              " in A.CVE\n")
        with open(DEMO_CVE, "rb") as sample:
            self.assertEqual(self.read_file("A.CVE"), sample.read())

        fresh = self.corvane("fresh")
        status, out, err = self.command("download-eeprom", "A.CVE", "--port", fresh.link,
                                        "--verify")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "download-eeprom: loaded 32768 bytes from A.CVE into the device on"
                              f" {fresh.link}; verified 32768 bytes\n")

    def test_verify_names_the_byte_the_device_keeps_wrong(self):
        self.copy_sample("DEMO.CVE")
        sim = self.corvane("com1", "--stuck-byte", "4660")  # 0x1234
        status, out, err = self.command("download-eeprom", "DEMO.CVE", "--port", sim.link,
                                        "--verify")
        self.assertEqual((status, out), (1, ""))
        self.assertRegex(err, rf"^peltra: verify of DEMO.CVE on {re.escape(sim.link)} failed: "
                              r"1 of 32768 bytes differ \(0x1234: file [0-9A-F]{2}, device "
                              r"[0-9A-F]{2}\)\n$")

    def test_a_garbled_dump_is_kept_as_received_and_fails(self):
        sim = self.corvane("com1", "--fault", "garbled-dump")
        status, out, err = self.command("upload-eeprom", "G.CVE", "--port", sim.link)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: upload-eeprom: saved 32736 bytes of EEPROM from "
                              f"{sim.link}, with 1 bad record kept as received; G.CVE was not "
                              f"written, what came is in G.CVE.part\n")
        self.assertFalse(os.path.exists(self.path("G.CVE")))
        self.assertEqual(self.read_file("G.CVE.part").split(b"\r\n")[2][:9], b":20004000")
        # The bad record's bytes cannot be verified: they count as differing.
        self.copy_sample("DEMO.CVE")
        status, out, err = self.command("download-eeprom", "DEMO.CVE", "--port", sim.link,
                                        "--verify")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("32 of 32768 bytes differ (0x0040: file 44, device --", err)

    def test_verify_of_a_small_image_reads_back_only_its_addresses(self):
        lines = [":100000000102030405060708090A0B0C0D0E0F1068", ":00000001FF"]
        self.write_file("SMALL.CVE", "\r\n".join(lines).encode() + b"\r\n")
        sim = self.corvane("com1", "--baud", "4800")
        started = time.monotonic()
        status, out, err = self.command("download-eeprom", "SMALL.CVE", "--port", sim.link,
                                        "--verify")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.endswith("; verified 16 bytes\n"), out)
        # The whole 32 KiB dump would take minutes at 4800 baud.
        self.assertLess(time.monotonic() - started, 20)

    def test_a_file_rewritten_while_it_is_sent_goes_out_as_checked(self):
        with open(DEMO_CVE, "rb") as f:
            # More than the file buffer's 16 KiB, so that the send reads the file more than once.
            image = b"\r\n".join(f.read().split(b"\r\n")[:300] + [b":00000001FF", b""])
        with open(DEMO_CVX, "rb") as f:
            buttons = f.read() * 60
        cases = [("download-eeprom", "DEMO.CVE", image, changed_records(image, range(300)),
                  "upload-eeprom", "UP.CVE"),
                 ("download-program", "DEMO.CVX", buttons, b"BTN 1:\n\x1bB2=EVIL\n\n",
                  "upload-buttons", "UP.CVX")]
        for command, name, text, rewritten, upload, saved in cases:
            with self.subTest(command):
                self.write_file(name, text)
                sim = self.corvane(command)
                before = bytes_read_by(sim)
                process = subprocess.Popen([PELTRA, command, name, "--port", sim.link],
                                           cwd=self.folder, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(process.kill)
                deadline = time.monotonic() + 20
                while bytes_read_by(sim) < before + 100 and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.write_file(name, rewritten)
                _, err = process.communicate(timeout=300)
                self.assertEqual(process.returncode, 0, err)
                # What the device holds is what a simulator given the file unchanged holds.
                self.write_file(name, text)
                reference = self.corvane(command + "-reference")
                self.assertEqual(self.command(command, name, "--port", reference.link)[0], 0)
                self.assertEqual(self.command(upload, saved, "--port", sim.link)[0], 0)
                self.assertEqual(self.command(upload, "REF" + saved, "--port",
                                              reference.link)[0], 0)
                self.assertEqual(self.read_file(saved), self.read_file("REF" + saved))

    def test_only_changed_sends_the_differing_records_and_then_none(self):
        with open(DEMO_CVE, "rb") as f:
            image = f.read()
        self.write_file("HELD.CVE", changed_records(image, [5, 900]))
        sim = self.corvane("com1", "--eeprom", self.path("HELD.CVE"))
        self.copy_sample("DEMO.CVE")
        status, out, err = self.command("download-eeprom", "DEMO.CVE", "--port", sim.link,
                                        "--only-changed", "--verify")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^download-eeprom: DEMO.CVE: 2 of 1,024 records differed and "
                              r"were sent; 1,022 already on the Corvane \(\d+ s\); verified "
                              r"32768 bytes\n$")
        status, out, err = self.command("download-eeprom", "DEMO.CVE", "--port", sim.link,
                                        "--only-changed")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^download-eeprom: DEMO.CVE is already on the Corvane: 1,024 "
                              r"records the same, none sent \(\d+ s\)\n$")
        self.assertEqual(records_written_by(sim), 2)

    def test_upload_buttons_all_and_one(self):
        sim = self.corvane()
        status, out, err = self.command("upload-buttons", "NONE.CVX", "--port", sim.link,
                                        "--button", "5")
        self.assertEqual((status, out, err),
                         (1, "", "peltra: button 5 is not defined on the Corvane\n"))
        status, out, err = self.command("upload-buttons", "EMPTY.CVX", "--port", sim.link)
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^upload-buttons: the Corvane defines no button; saved its "
                              r"listing \(\d+ bytes\) from .* in EMPTY.CVX\n$")
        self.assertEqual(sorted(os.listdir(self.folder)), ["EMPTY.CVX", "com1"])
        status, out, _ = self.command("download-program", DEMO_CVX, "--port", sim.link)
        self.assertEqual(status, 0)
        self.assertRegex(out, r"^download-program: sent .*DEMO.CVX to .*: 4 buttons ")
        status, out, err = self.command("upload-buttons", "ALL.CVX", "--port", sim.link)
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^upload-buttons: saved all buttons \(\d+ bytes\) from ")
        listing = self.read_file("ALL.CVX")
        self.assertIn(b"BTN 0:PLAY", listing)
        self.assertTrue(listing.endswith(b"Ok\r\r\n"), listing[-20:])
        status, out, err = self.command("upload-buttons", "ONE.CVX", "--port", sim.link,
                                        "--button", "00")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("saved button 00 (", out)
        one = self.read_file("ONE.CVX")
        self.assertIn(b"BTN 0:", one)
        self.assertNotIn(b"BTN 2:", one)

    def test_button_outside_the_device_count(self):
        sim = self.corvane("com1", "--buttons", "5")
        status, out, err = self.command("upload-buttons", "B.CVX", "--port", sim.link,
                                        "--button", "5")
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err, f"peltra: button 5 is not on the device on {sim.link}: its buttons"
                              " are 0 to 4\n")
        self.assertEqual(os.listdir(self.folder), ["com1"])

    def test_local_problems_before_anything_is_sent(self):
        port = self.pty_port()
        self.write_file("OLD.CVE", b"keep me")
        os.symlink("gone/away/E.CVE", self.path("LINK.CVE"))
        for name in ["FULL.CVE.part"] + [f"FULL.CVE.part{n}" for n in range(2, 100)]:
            self.write_file(name, b"")
        cases = [
            (["download-eeprom", "MISSING.CVE"], "peltra: MISSING.CVE: no such file\n"),
            (["upload-eeprom", "OLD.CVE"], "peltra: OLD.CVE: exists (--force replaces it)\n"),
            (["upload-buttons", "nowhere/B.CVX"],
             "peltra: nowhere/B.CVX: its folder nowhere does not exist\n"),
            (["upload-eeprom", "LINK.CVE"],
             "peltra: LINK.CVE: its folder gone/away does not exist\n"),
            (["upload-eeprom", "FULL.CVE", "--force"],
             "peltra: FULL.CVE: no part can be made beside it: FULL.CVE.part to "
             "FULL.CVE.part99 are all taken\n"),
        ]
        for args, message in cases:
            status, out, err = self.command(*args, "--port", port.path)
            self.assertEqual((status, out, err), (2, "", message), args)
        self.assertEqual(port.read(timeout=0.3), b"", "nothing may be sent")
        self.assertEqual(self.read_file("OLD.CVE"), b"keep me")
        self.assertEqual(len(os.listdir(self.folder)), 2 + 99)

    def test_port_problems(self):
        port = self.pty_port()
        self.hold_lock(port.path)
        status, out, err = self.command("upload-eeprom", "E.CVE", "--port", port.path)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: {port.path}: in use by another program; "
                              "see peltra list-ports\n")
        status, out, err = self.command("upload-eeprom", "E.CVE", "--port", NO_PORT)
        self.assertEqual((status, out), (1, ""))
        self.assertTrue(err.startswith(f"peltra: {NO_PORT}: "), err)

    def test_silent_device_within_the_greeting_time(self):
        sim = self.corvane("com1", "--fault", "silent")
        started = time.monotonic()
        status, out, err = self.command("upload-eeprom", "E.CVE", "--port", sim.link)
        self.assertLess(time.monotonic() - started, 3.5)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: no response from the device on {sim.link}\n")

    def test_sigint_mid_upload_keeps_a_prefix_and_stops_the_device(self):
        sim = self.corvane("com1", "--baud", "4800")
        process = subprocess.Popen([PELTRA, "upload-eeprom", "E.CVE", "--port", sim.link],
                                   cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        deadline = time.monotonic() + 20
        while (not os.path.exists(self.path("E.CVE.part")) or
               os.path.getsize(self.path("E.CVE.part")) < 1000) and time.monotonic() < deadline:
            time.sleep(0.1)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=20)
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertEqual(out, b"")
        self.assertRegex(err.decode(), r"^peltra: upload of E.CVE interrupted by SIGINT after "
                                       r"\d+ bytes; E.CVE was not written, what came is in "
                                       r"E.CVE.part\n$")
        self.assertFalse(os.path.exists(self.path("E.CVE")))
        kept = self.read_file("E.CVE.part")
        self.assertGreater(len(kept), 1000)
        # The same device's whole dump, taken at full speed from a simulator like it.
        whole = self.corvane("whole")
        status, _, _ = self.command("upload-eeprom", "WHOLE.CVE", "--port", whole.link)
        self.assertEqual(status, 0)
        self.assertTrue(self.read_file("WHOLE.CVE").startswith(kept), kept[-80:])
        self.assertLess(len(kept), len(self.read_file("WHOLE.CVE")))
        # Stopped: the device answers a new command at once instead of going on dumping.
        status, out, _ = self.command("upload-buttons", "B.CVX", "--port", sim.link)
        self.assertEqual(status, 0, out)

    def test_an_upload_cut_short_leaves_no_file_under_its_name(self):
        """A dropped line, with --force over an old file and without it into a new one."""
        self.write_file("OLD.CVE", b"the last good backup\r\n")
        for name, force, became in (("OLD.CVE", ["--force"], "is as it was"),
                                    ("NEW.CVE", [], "was not written")):
            sim = self.corvane("sim-" + name, "--baud", "4800")
            process = subprocess.Popen([PELTRA, "upload-eeprom", name, *force, "--port",
                                        sim.link], cwd=self.folder, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.addCleanup(process.kill)
            # The part is written in 16 KiB pieces; the device's own count says the dump is on.
            deadline = time.monotonic() + 20
            while bytes_written_by(sim) < 2000 and time.monotonic() < deadline:
                time.sleep(0.1)
            sim.stop(signal.SIGKILL)
            out, err = process.communicate(timeout=20)
            self.assertEqual((process.returncode, out), (1, b""))
            self.assertRegex(err.decode(), rf"^peltra: time-out: the device on "
                                           rf"{re.escape(sim.link)} stopped answering after \d+ "
                                           rf"bytes; {name} {became}, what came is in "
                                           rf"{name}.part\n$")
            self.assertTrue(self.read_file(name + ".part").startswith(b":2000000043"))
        self.assertEqual(self.read_file("OLD.CVE"), b"the last good backup\r\n")
        self.assertFalse(os.path.exists(self.path("NEW.CVE")))

    def sigint_once(self, args, grown):
        """Runs a command, interrupts it once grown() holds, and gives its exit status
        and output."""
        process = subprocess.Popen([PELTRA, *args], cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        deadline = time.monotonic() + 20
        while not grown() and time.monotonic() < deadline:
            time.sleep(0.1)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=30)
        return process.returncode, out.decode(), err.decode()

    def test_force_keeps_the_old_file_until_a_whole_good_dump_replaces_it(self):
        old = b"the last good backup\r\n"
        self.write_file("OLD.CVE", old)
        sim = self.corvane("com1", "--baud", "4800")
        status, out, err = self.sigint_once(
            ["upload-eeprom", "OLD.CVE", "--force", "--port", sim.link],
            lambda: bytes_written_by(sim) >= 2000)
        self.assertEqual((status, out), (-signal.SIGINT, ""))
        self.assertRegex(err, r"^peltra: upload of OLD.CVE interrupted by SIGINT after \d+ "
                              r"bytes; OLD.CVE is as it was, what came is in OLD.CVE.part\n$")
        self.assertEqual(self.read_file("OLD.CVE"), old)
        self.assertTrue(self.read_file("OLD.CVE.part").startswith(b":2000000043"))

        garbled = self.corvane("garbled", "--fault", "garbled-dump")
        status, out, err = self.command("upload-eeprom", "OLD.CVE", "--force", "--port",
                                        garbled.link)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: upload-eeprom: saved 32736 bytes of EEPROM from "
                              f"{garbled.link}, with 1 bad record kept as received; "
                              f"OLD.CVE is as it was, what came is in OLD.CVE.part2\n")
        self.assertEqual(self.read_file("OLD.CVE"), old)
        self.assertTrue(self.read_file("OLD.CVE.part2").endswith(b":00000001FF\r\n\x1a"))

    def test_force_through_a_link_into_another_file_system(self):
        elsewhere = tempfile.mkdtemp(prefix="peltra-e2e-", dir="/dev/shm")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        target = os.path.join(elsewhere, "BACKUP.CVE")
        with open(target, "wb") as old:
            old.write(b"old\r\n")
        os.chmod(target, 0o640)
        os.symlink(target, self.path("LINK.CVE"))
        self.assertNotEqual(os.stat(self.folder).st_dev, os.stat(elsewhere).st_dev)
        sim = self.corvane()
        status, out, err = self.command("upload-eeprom", "LINK.CVE", "--force", "--port",
                                        sim.link)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"upload-eeprom: saved 32768 bytes of EEPROM from {sim.link} in "
                              "LINK.CVE\n")
        self.assertTrue(os.path.islink(self.path("LINK.CVE")))
        self.assertEqual(os.readlink(self.path("LINK.CVE")), target)
        with open(target, "rb") as new:
            self.assertTrue(new.read().endswith(b":00000001FF\r\n\x1a"))
        self.assertEqual(os.stat(target).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(elsewhere)), ["BACKUP.CVE"])

        # Cut short, the part stays beside the file the link points to, named by its path.
        slow = self.corvane("slow", "--baud", "4800")
        status, out, err = self.sigint_once(
            ["upload-eeprom", "LINK.CVE", "--force", "--port", slow.link],
            lambda: bytes_written_by(slow) >= 2000)
        self.assertEqual((status, out), (-signal.SIGINT, ""))
        self.assertTrue(err.endswith(f"; LINK.CVE is as it was, what came is in "
                                     f"{os.path.realpath(target)}.part\n"), err)
        self.assertTrue(os.path.islink(self.path("LINK.CVE")))

    def test_a_file_one_may_not_write_is_not_replaced(self):
        os.chmod(self.folder, 0o777)
        self.write_file("LOCKED.CVE", b"keep me")
        os.chmod(self.path("LOCKED.CVE"), 0o444)
        port = self.pty_port()
        os.chmod(port.path, 0o666)
        as_nobody = AS_NOBODY if os.geteuid() == 0 else []
        done = subprocess.run([*as_nobody, PELTRA, "upload-eeprom", "LOCKED.CVE", "--force",
                               "--port", port.path], capture_output=True, cwd=self.folder,
                              stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertEqual(done.stderr, b"peltra: LOCKED.CVE: may not be written\n")
        self.assertEqual(port.read(timeout=0.3), b"", "nothing may be sent")
        self.assertEqual(self.read_file("LOCKED.CVE"), b"keep me")
        self.assertEqual(sorted(os.listdir(self.folder)), ["LOCKED.CVE"])

    def test_a_command_opens_exactly_the_path_it_is_given(self):
        self.copy_sample("DEMO.CVX")
        self.copy_sample("DEMO.CVE")
        sim = self.corvane()
        status, out, err = self.command("upload-buttons", "demo.cvx", "--force", "--port",
                                        sim.link)
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^upload-buttons: the Corvane defines no button; saved its "
                              r"listing \(\d+ bytes\) from .* in demo.cvx\n$")
        with open(DEMO_CVX, "rb") as sample:
            self.assertEqual(self.read_file("DEMO.CVX"), sample.read())
        status, out, err = self.command("download-eeprom", "demo.cve", "--port", sim.link)
        self.assertEqual((status, out, err), (2, "", "peltra: demo.cve: no such file\n"))

    def test_stdout_closed_never_reaches_the_device(self):
        def bytes_read_by(sim):
            with open(f"/proc/{sim.process.pid}/io") as io:
                return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))

        sim = self.corvane()
        runs = {}
        for name, redirect in (("OPEN.CVX", ""), ("CLOSED.CVX", ">&-")):
            before = bytes_read_by(sim)
            done = subprocess.run(["sh", "-c", f'exec "$@" {redirect}', "sh", PELTRA,
                                   "upload-buttons", name, "--port", sim.link],
                                  capture_output=True, cwd=self.folder,
                                  stdin=subprocess.DEVNULL, timeout=60)
            self.assertEqual((done.returncode, done.stderr), (0, b""), name)
            time.sleep(0.3)
            runs[name] = (bytes_read_by(sim) - before, done.stdout)
        self.assertEqual(runs["CLOSED.CVX"][0], runs["OPEN.CVX"][0],
                         "the device got more than the upload's own bytes")
        self.assertIn(b"upload-buttons: the Corvane defines no button", runs["OPEN.CVX"][1])
        self.assertEqual(self.read_file("CLOSED.CVX"), self.read_file("OPEN.CVX"))

    def test_output_that_cannot_be_written_is_an_error(self):
        """Every command's every output, into a full disk and into a pipe whose reader has
        gone: exit 2, said on stderr."""
        self.copy_sample("DEMO.CVX")
        self.copy_sample("DEMO.CVE")
        sim = self.corvane()
        commands = [["--help"], ["--version"], ["list-ports"],
                    ["download-program", "DEMO.CVX", "--dry-run"],
                    ["download-eeprom", "DEMO.CVE", "--dry-run"],
                    ["download-program", "DEMO.CVX", "--port", sim.link],
                    ["download-eeprom", "DEMO.CVE", "--port", sim.link],
                    ["upload-buttons", "{}.CVX", "--port", sim.link],
                    ["upload-eeprom", "{}.CVE", "--port", sim.link]]

        def into_full_disk(args):
            with open("/dev/full", "wb") as full:
                return subprocess.run([PELTRA, *args], stdout=full, stderr=subprocess.PIPE,
                                      cwd=self.folder, stdin=subprocess.DEVNULL, timeout=60)

        def into_closed_pipe(args):
            reader, writer = os.pipe()
            os.close(reader)
            try:
                return subprocess.run([PELTRA, *args], stdout=writer, stderr=subprocess.PIPE,
                                      cwd=self.folder, stdin=subprocess.DEVNULL, timeout=60)
            finally:
                os.close(writer)

        kinds = [("FULL", into_full_disk, "No space left on device"),
                 ("GONE", into_closed_pipe, "Broken pipe")]
        for name, run, reason in kinds:
            for command in commands:
                args = [word.format(name) for word in command]
                done = run(args)
                said = f"peltra: cannot write to standard output: {reason}\n".encode()
                self.assertEqual(done.returncode, 2, (args, done.stderr))
                self.assertEqual(done.stderr.count(said), 1, (args, done.stderr))

    def test_progress_line_on_a_terminal(self):
        sim = self.corvane()
        status, out, shown = self.run_with_stderr_on_terminal(
            ["download-eeprom", DEMO_CVE, "--port", sim.link])
        self.assertEqual(status, 0)
        self.assertIn(b"loaded 32768 bytes", out)
        self.assertRegex(shown, rb"\rsending \S*DEMO.CVE  \d+ / 32768 bytes +\d+%")
        self.assertIn(b"32768 / 32768 bytes  100%", shown)
        self.assertTrue(shown.endswith(b"\r\n"), shown[-40:])

    def test_progress_line_stays_one_line_on_a_narrow_terminal(self):
        # 40 columns: the figures at the end go, the line is never wider than the terminal
        # and never wraps onto a new line at a redraw.
        sim = self.corvane()
        self.copy_sample("DEMO.CVE")
        pane = Pane("narrow-progress", f"sh -c '{PELTRA} download-eeprom DEMO.CVE --port "
                    f"{sim.link} 2>&1; echo status $?; sleep 60'", cwd=self.folder, width=40,
                    height=10)
        self.addCleanup(pane.close)
        pane.wait_for(lambda: any("bytes" in row for row in pane.text()), what="the progress")
        pane.wait_text("status 0", timeout=120)
        rows = [row.rstrip() for row in pane.text() if row.strip()]
        self.assertEqual(rows[0], "sending DEMO.CVE  32768 / 32768 bytes")
        self.assertEqual([row for row in rows if "/ 32768" in row], rows[:1],
                         "one progress line")
        self.assertTrue(rows[1].startswith("download-eeprom: loaded 32768 bytes"), rows)
        self.assertEqual(rows[-1], "status 0")


if __name__ == "__main__":
    unittest.main()
