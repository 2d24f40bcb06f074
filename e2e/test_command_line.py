"""The command line: --help, --version, the port options of the full-screen program, and
usage errors that leave the user's terminal as it was."""

import os
import pty
import subprocess
import termios
import unittest

from common import NO_PORT, PELTRA, E2ETest


def run_on_pty(args):
    """Runs PELTRA with its three standard streams on a fresh pseudo-terminal; returns the
    exit status, everything it wrote, and the terminal's modes before and after."""
    master, slave = pty.openpty()
    try:
        before = termios.tcgetattr(slave)
        process = subprocess.Popen([PELTRA, *args], stdin=slave, stdout=slave, stderr=slave,
                                   env={**os.environ, "TERM": "xterm-256color"})
        status = process.wait(timeout=10)
        after = termios.tcgetattr(slave)
        os.set_blocking(master, False)
        output = b""
        try:
            while chunk := os.read(master, 4096):
                output += chunk
        except (BlockingIOError, OSError):
            pass
        return status, output, before, after
    finally:
        os.close(master)
        os.close(slave)


def run_piped(args):
    return subprocess.run([PELTRA, *args], capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=10)


class CommandLineE2E(E2ETest):
    def test_help_on_stdout(self):
        for flag in ("--help", "-h"):
            done = run_piped([flag])
            self.assertEqual(done.returncode, 0)
            self.assertTrue(done.stdout.startswith(b"Usage:\n  peltra [--com1 DEVICE]"))
            self.assertIn(b"peltra download-eeprom  FILE [--port DEVICE]... [--verify | --dry-run]",
                          done.stdout)
            self.assertEqual(done.stderr, b"")

    def test_version(self):
        done = run_piped(["--version"])
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"peltra 1.02\n", b""))

    def test_usage_errors_one_line_exit_2(self):
        cases = [
            (["--bogus"], b"peltra: unknown option '--bogus' (see peltra --help)\n"),
            (["erase", "X"], b"peltra: unknown command 'erase' (see peltra --help)\n"),
            (["upload-eeprom"], b"peltra: upload-eeprom needs a FILE (see peltra --help)\n"),
            (["download-program", "P.CVX", "--port"],
             b"peltra: --port needs a value (see peltra --help)\n"),
        ]
        for args, message in cases:
            done = run_piped(args)
            self.assertEqual((done.returncode, done.stdout, done.stderr), (2, b"", message), args)

    def test_usage_error_on_a_terminal_leaves_it_untouched(self):
        status, output, before, after = run_on_pty(["--com1"])
        self.assertEqual(status, 2)
        self.assertEqual(output, b"peltra: --com1 needs a value (see peltra --help)\r\n")
        self.assertNotIn(b"\x1b", output)
        self.assertEqual(before, after)

    def test_port_options_over_the_environment(self):
        com1, com2 = self.corvane("com1"), self.corvane("com2")
        peltra = self.peltra(NO_PORT, NO_PORT, args=["--com1", com1.link, "--com2", com2.link])
        peltra.wait_row(12, "6)  Change I/O Port From COM1 to COM2", column=17)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM1")
        self.exit_from_menu(peltra)

    def test_com2_option_alone(self):
        com2 = self.corvane("com2")
        peltra = self.peltra(NO_PORT, NO_PORT, args=["--com2", com2.link])
        peltra.wait_row(17, "Response : (1,2,3,4,5 or 0) : ", column=25)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM2")
        self.exit_from_menu(peltra)


if __name__ == "__main__":
    unittest.main()
