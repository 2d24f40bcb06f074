"""What the end-to-end tests share: where the binaries are, a scratch folder, and a
pseudo-terminal that stands for a serial port."""

import os
import pty
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BUILD = os.path.abspath(os.environ.get("PELTRA_BUILD", "build"))
PELTRA = os.path.join(BUILD, "src", "peltra")
CORVANE_SIM = os.path.join(BUILD, "sim", "corvane-sim")
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")


class PtyPort:
    """A pseudo-terminal pair held by the test; PELTRA opens the slave by its path."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)

    def read(self, timeout=2.0, until=None):
        data, deadline = b"", time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                chunk = os.read(self.master, 4096)
                data += chunk
                if until is not None and until in data:
                    break
            except BlockingIOError:
                time.sleep(0.01)
            except OSError:
                break
        return data

    def write(self, data):
        os.write(self.master, data)

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class CorvaneSim:
    """corvane-sim serving the device model on a pseudo-terminal behind a symlink."""

    def __init__(self, folder, name="com1", *options):
        self.link = os.path.join(folder, name)
        self.process = subprocess.Popen([CORVANE_SIM, "--link", self.link, *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.link):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("corvane-sim did not start")
            time.sleep(0.01)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        self.process.stdout.close()


class E2ETest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="peltra-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def stty_state(self):
        return os.path.join(self.folder, "stty")
