"""EEPROM images as users bring them, against corvane-sim: other tools' Intel HEX loaded and
verified, a damaged file refused before anything is sent, nothing after the end record sent,
a record the device refuses, the dry run, and a line that never stops talking."""

import os
import re
import resource
import signal
import subprocess
import threading
import time
import unittest

from common import NO_PORT, PELTRA, SAMPLES, E2ETest

DEMO_CVE = os.path.join(SAMPLES, "DEMO.CVE")
# python3-intelhex loads only in Debian's own python3.
DEBIAN_PYTHON = "/usr/bin/python3"


class EepromImageE2E(E2ETest):
    def command(self, *args, timeout=120, env=None):
        done = subprocess.run([PELTRA, *args], capture_output=True, stdin=subprocess.DEVNULL,
                              cwd=self.folder, timeout=timeout, env=env)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def binary(self, name, size=32768):
        """A binary of random bytes, the contents of an image other tools turn into HEX."""
        return self.write_file(name, os.urandom(size))

    def device_eeprom(self, sim, name):
        """The device's EEPROM, as its dump comes into the file name."""
        status, _, err = self.command("upload-eeprom", name, "--port", sim.link, "--force")
        self.assertEqual((status, err), (0, ""))
        return self.read_file(name)

    def test_other_tools_images_are_loaded_and_verified(self):
        self.binary("IMAGE.BIN")
        subprocess.run(["srec_cat", "IMAGE.BIN", "-binary", "-o", "SREC.HEX", "-intel"],
                       cwd=self.folder, check=True)
        subprocess.run(["objcopy", "-I", "binary", "-O", "ihex", "IMAGE.BIN", "OBJCOPY.HEX"],
                       cwd=self.folder, check=True)
        subprocess.run([DEBIAN_PYTHON, "-c",
                        "import intelhex; h = intelhex.IntelHex(); h.loadbin('IMAGE.BIN'); "
                        "h.start_addr = {'EIP': 0}; h.write_hex_file('PYTHON.HEX')"],
                       cwd=self.folder, check=True)
        self.assertTrue(self.read_file("SREC.HEX").startswith(b":020000040000FA"))
        self.assertTrue(self.read_file("PYTHON.HEX").startswith(b":04000005"))
        for name in ["SREC.HEX", "OBJCOPY.HEX", "PYTHON.HEX"]:
            with self.subTest(name):
                # A base of 0 and a start address carry nothing for the device: left out,
                # with no warning, as the dry run says.
                status, out, err = self.command("download-eeprom", name, "--dry-run", "--strict")
                self.assertEqual((status, err), (0, ""))
                if name != "OBJCOPY.HEX":
                    self.assertIn(f"\n{name}: not sent: 1 ", out)
                sim = self.corvane(name.split(".")[0])
                status, out, err = self.command("download-eeprom", name, "--port", sim.link,
                                                "--verify")
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, f"download-eeprom: loaded 32768 bytes from {name} into "
                                      f"the device on {sim.link}; verified 32768 bytes\n")
                # What the device holds is the binary, record by record.
                dump = self.device_eeprom(sim, name + ".CVE").split(b"\r\n")[:1024]
                image = b"".join(bytes.fromhex(line[9:-2].decode()) for line in dump)
                self.assertEqual(image, self.read_file("IMAGE.BIN"))

    def test_a_damaged_record_is_refused_before_anything_is_sent(self):
        lines = self.read_file_lines(DEMO_CVE)
        lines[2] = lines[2][:20] + (b"1" if lines[2][20:21] == b"0" else b"0") + lines[2][21:]
        self.write_file("BAD.CVE", b"\r\n".join(lines))
        sim = self.corvane()
        before = self.device_eeprom(sim, "BEFORE.CVE")
        status, out, err = self.command("download-eeprom", "BAD.CVE", "--port", sim.link)
        self.assertEqual((status, out), (2, ""))
        self.assertRegex(err, r"^BAD.CVE:3:74: error: bad checksum [0-9A-F]{2}: the record's "
                              r"bytes need [0-9A-F]{2}\npeltra: BAD.CVE: 1 error; nothing sent\n$")
        self.assertEqual(self.device_eeprom(sim, "AFTER.CVE"), before)

    def test_nothing_after_the_end_record_reaches_the_device(self):
        self.write_file("E.CVE", b":00000001FF\n\x1bB3=HACKED\n\n")
        sim = self.corvane()
        status, out, err = self.command("download-eeprom", "E.CVE", "--port", sim.link)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, f"download-eeprom: loaded 0 bytes from E.CVE into the device on "
                              f"{sim.link}\n")
        self.assertEqual(err, "E.CVE:2:1: warning: text after the end record is never sent\n")
        status, _, err = self.command("upload-buttons", "B3.CVX", "--port", sim.link,
                                      "--button", "3")
        self.assertEqual((status, err), (1, "peltra: button 3 is not defined on the Corvane\n"))

    def test_a_refused_record_ends_the_download(self):
        sim = self.corvane("com1", "--fault", "refuse-record", "3")
        status, out, err = self.command("download-eeprom", DEMO_CVE, "--port", sim.link)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: the Corvane refused line 3 of {DEMO_CVE}: "
                              "ERROR: EEPROM WRITE FAILED\n")

    def test_dry_run_opens_no_port_and_sends_nothing(self):
        port = self.pty_port()
        env = dict(os.environ, PELTRA_COM1=port.path)
        status, out, err = self.command("download-eeprom", DEMO_CVE, "--dry-run", env=env)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"{DEMO_CVE}: 32768 data bytes in 1024 records from 0x0000 to "
                              "0x7FFF, then the end record\n")
        self.assertEqual(port.read(timeout=0.5), b"")
        # A missing port is no problem either.
        self.write_file("MIXED.CVE", b":020000040000FA\n:0400000500000000F7\n"
                                     b":10001000000102030405060708090A0B0C0D0E0F68\n"
                                     b"\n:00000001FF\ntrailing words\n")
        status, out, err = self.command("download-eeprom", "MIXED.CVE", "--dry-run", "--port",
                                        NO_PORT)
        self.assertEqual(status, 0)
        self.assertEqual(out, "MIXED.CVE: 16 data bytes in 1 record from 0x0010 to 0x001F, then "
                              "the end record\n"
                              "MIXED.CVE: not sent: 1 extended linear address record (its base "
                              "is in the addresses sent)\n"
                              "MIXED.CVE: not sent: 1 start linear address record (an EEPROM "
                              "image has no start address)\n"
                              "MIXED.CVE: not sent: 1 empty line\n"
                              "MIXED.CVE: not sent: the text after the end record\n")
        self.assertEqual(err, "MIXED.CVE:6:1: warning: text after the end record is never sent\n")
        self.write_file("PAST.CVE", b":020000040001F9\n:10000000000102030405060708090A0B0C0D0E"
                                    b"0F78\n:00000001FF\n")
        status, out, err = self.command("download-eeprom", "PAST.CVE", "--dry-run")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("PAST.CVE: 1 error; nothing sent", err)

    def test_data_past_the_eeprom_is_refused_before_anything_is_sent(self):
        self.binary("SMALL.BIN", 64)
        subprocess.run(["srec_cat", "SMALL.BIN", "-binary", "-offset", "0x9000", "-o",
                        "PAST.HEX", "-intel", "-Output_Block_Size=32"],
                       cwd=self.folder, check=True)
        self.assertEqual(self.command("download-eeprom", "PAST.HEX", "--dry-run"),
                         (2, "", "PAST.HEX:2:4: error: data past the EEPROM: 32 bytes from "
                                 "address 0x9000; the EEPROM ends at 0x7FFF\n"
                                 "PAST.HEX:3:4: error: data past the EEPROM: 32 bytes from "
                                 "address 0x9020; the EEPROM ends at 0x7FFF\n"
                                 "peltra: PAST.HEX: 2 errors; nothing sent\n"))
        sim = self.corvane()
        before = self.device_eeprom(sim, "BEFORE.CVE")
        status, out, err = self.command("download-eeprom", "PAST.HEX", "--port", sim.link)
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(self.device_eeprom(sim, "AFTER.CVE"), before)

    def test_strict_refuses_an_image_with_a_warning(self):
        self.write_file("OVER.CVE", b":100000000102030405060708090A0B0C0D0E0F1068\r\n"
                                    b":020008000A0BE1\r\n:00000001FF\r\n")
        warning = ("OVER.CVE:2:4: warning: overlaps an earlier record at 0x0008: the bytes of "
                   "this one are sent later and stay\n")
        status, out, err = self.command("download-eeprom", "OVER.CVE", "--dry-run")
        self.assertEqual((status, err), (0, warning))
        strict = warning.replace(": warning: ", ": error: ")
        self.assertEqual(self.command("download-eeprom", "OVER.CVE", "--dry-run", "--strict"),
                         (2, "", strict + "peltra: OVER.CVE: 1 error; nothing sent\n"))
        port = self.pty_port()
        status, out, err = self.command("download-eeprom", "OVER.CVE", "--strict", "--port",
                                        port.path)
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(port.read(timeout=0.3), b"", "nothing may be sent, not even a greeting")

    def test_line_ends_and_a_byte_order_mark_named_for_what_they_are(self):
        demo = self.read_file(DEMO_CVE)
        self.write_file("MAC.CVE", demo.replace(b"\r\n", b"\r"))
        self.write_file("BOM.CVE", b"\xef\xbb\xbf" + demo)
        self.assertEqual(self.command("download-eeprom", "MAC.CVE", "--dry-run"),
                         (2, "", "MAC.CVE:1:1: error: no end record (:00000001FF): the device "
                                 "would wait for more\n"
                                 "MAC.CVE:1:76: error: a lone CR ends a line here: the file's "
                                 "lines end in CR alone, where records end in LF or CR LF\n"
                                 "peltra: MAC.CVE: 2 errors; nothing sent\n"))
        self.assertEqual(self.command("download-eeprom", "BOM.CVE", "--dry-run"),
                         (2, "", "BOM.CVE:1:1: error: a UTF-8 byte order mark (EF BB BF) before "
                                 "the ':': save the file without one\n"
                                 "peltra: BOM.CVE: 1 error; nothing sent\n"))

    def test_a_mistyped_network_port_is_a_usage_error(self):
        status, out, err = self.command("download-eeprom", DEMO_CVE, "--port",
                                        "rfc2217:/127.0.0.1:5")
        self.assertEqual((status, out), (2, ""))
        self.assertTrue(err.startswith("peltra: --port 'rfc2217:/127.0.0.1:5': not a well-formed "
                                       "network port (rfc2217://HOST:PORT or socket://HOST:PORT)"
                                       "; a local device of that name is "
                                       "./rfc2217:/127.0.0.1:5"), err)
        # A device of that name is reached as the message says.
        sim = self.corvane()
        os.mkdir(os.path.join(self.folder, "rfc2217:"))
        os.symlink(sim.link, os.path.join(self.folder, "rfc2217:", "127.0.0.1:5"))
        self.write_file("SMALL.CVE", b":100000000102030405060708090A0B0C0D0E0F1068\r\n"
                                     b":00000001FF\r\n")
        status, out, err = self.command("download-eeprom", "SMALL.CVE", "--port",
                                        "./rfc2217:/127.0.0.1:5")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("download-eeprom: loaded 16 bytes"), out)

    def test_a_file_of_any_size_is_checked_in_bounded_memory(self):
        with open(DEMO_CVE, "rb") as sample:
            records = sample.read().split(b":00000001FF")[0]
        with open(os.path.join(self.folder, "HUGE.CVE"), "wb") as huge:
            for _ in range(400):  # 31 MB, every record after the first 1024 an overlap
                huge.write(records)
            huge.write(b":00000001FF\r\n")
        limit = 24 * 1024 * 1024  # less than the file: it cannot be held whole

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        done = subprocess.run([PELTRA, "download-eeprom", "HUGE.CVE", "--dry-run"],
                              capture_output=True, cwd=self.folder, timeout=120,
                              preexec_fn=limited)
        self.assertEqual(done.returncode, 0, done.stderr[-300:])
        self.assertEqual(done.stdout, b"HUGE.CVE: 13107200 data bytes in 409600 records from "
                                      b"0x0000 to 0x7FFF, then the end record\n")
        self.assertTrue(done.stderr.endswith(b"HUGE.CVE: 408376 more problems not shown\n"),
                        done.stderr[-200:])

    def read_file_lines(self, path):
        with open(path, "rb") as f:
            return f.read().split(b"\r\n")

    def noisy_port(self):
        """A line that never stops talking: the same noise again and again, line feeds in it
        (so the greeting is answered) and no 'k' or ':'."""
        port = self.pty_port()
        stop = threading.Event()

        def talk():
            while not stop.is_set():
                try:
                    os.write(port.master, b"NOISE ON THE LINE \r\n" * 50)
                except BlockingIOError:
                    time.sleep(0.001)
                except OSError:
                    return

        talker = threading.Thread(target=talk)
        talker.start()
        self.addCleanup(talker.join)
        self.addCleanup(stop.set)
        return port

    def test_a_noisy_line_ends_both_directions(self):
        port = self.noisy_port()
        started = time.monotonic()
        status, out, err = self.command("download-eeprom", DEMO_CVE, "--port", port.path,
                                        timeout=60)
        self.assertEqual((status, out), (1, ""))
        self.assertRegex(err, rf"^peltra: the device on {re.escape(port.path)} answered line 1 "
                              rf"of {re.escape(DEMO_CVE)} with \"NOISE ON THE LINE NOISE[A-Z ]*\" "
                              r"and no end to it\n$")
        status, out, err = self.command("upload-eeprom", "N.CVE", "--port", port.path,
                                        timeout=60)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: upload of N.CVE: the device on {port.path} sent more "
                              "than any EEPROM dump holds; N.CVE was not written, what came is "
                              "in N.CVE.part\n")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "N.CVE")))
        self.assertLess(os.path.getsize(os.path.join(self.folder, "N.CVE.part")), 200_000)
        self.assertLess(time.monotonic() - started, 60)

    def test_a_dump_stops_when_its_reader_goes_away(self):
        sim = self.corvane("com1", "--baud", "4800")
        process = subprocess.Popen([PELTRA, "upload-eeprom", "GONE.CVE", "--port", sim.link],
                                   cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Well into the dump (the file holds it in its buffer meanwhile).
        time.sleep(3)
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=10)
        # The rest of the dump, minutes at 4800 baud, is not waited for.
        self.write_file("SMALL.CVE", b":100000000102030405060708090A0B0C0D0E0F1068\r\n"
                                     b":00000001FF\r\n")
        status, out, err = self.command("download-eeprom", "SMALL.CVE", "--port", sim.link,
                                        "--verify", timeout=30)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.endswith("; verified 16 bytes\n"), out)


if __name__ == "__main__":
    unittest.main()
