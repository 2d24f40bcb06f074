"""What the end-to-end tests share: where the binaries are, a scratch folder, pseudo-terminals
that stand for serial ports, corvane-sim, PELTRA in a tmux pane, and the process facts
(CPU time, peak memory, locks) that the fault tests measure."""

import fcntl
import itertools
import os
import pty
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from process_facts import cpu_over, peak_memory_kib, stat_fields  # noqa: F401
from tmux_pane import Pane

BUILD = os.path.abspath(os.environ.get("PELTRA_BUILD", "build"))
PELTRA = os.path.join(BUILD, "src", "peltra")
CORVANE_SIM = os.path.join(BUILD, "sim", "corvane-sim")
SAMPLES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                        "samples"))
NO_PORT = "/nonexistent/port"
MENU_PROMPT = "Response : (1,2,3,4,5"
TERMINAL_KEYS = "<F1> - HELP"
# An idle PELTRA blocks in poll(); 5 seconds of waiting may cost a few ticks, never a core.
IDLE_CPU_LIMIT = 0.25
IDLE_SECONDS = 5
_serial = itertools.count(1)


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

    def write_all(self, data, timeout=60.0):
        """Writes everything, waiting while the reader is behind (the pty holds little)."""
        view, deadline = memoryview(data), time.monotonic() + timeout
        while view:
            if time.monotonic() > deadline:
                raise AssertionError(f"the reader stopped taking bytes; {len(view)} left")
            try:
                view = view[os.write(self.master, view):]
            except BlockingIOError:
                time.sleep(0.005)

    def close_master(self):
        """The device unplugged: the line hangs up for whoever holds the slave."""
        _close_quietly(self.master)

    def close(self):
        for fd in (self.master, self.slave):
            _close_quietly(fd)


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
        self.path = os.path.realpath(self.link)

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
            self.process.wait(timeout=10)
        if self.process.stdout:
            self.process.stdout.close()


class Peltra:
    """PELTRA in a tmux pane, inside a shell that saves `stty -g` just before PELTRA starts
    and just after it ends, so a test can tell whether the terminal was put back. A prefix
    is a command that runs PELTRA (setpriv, for one); args follow PELTRA's name. env adds to
    the pane's environment (TERM, for one); log names a file that gets everything PELTRA
    writes to the terminal, for which PELTRA starts a moment after the pane."""

    def __init__(self, test, com1, com2=NO_PORT, cwd=None, width=80, height=25, prefix=(),
                 env=None, log=None, args=()):
        self.folder = cwd or test.folder
        number = next(_serial)
        self.before = os.path.join(test.folder, f".stty-{number}.before")
        self.after = os.path.join(test.folder, f".stty-{number}.after")
        run = " ".join([*(("sleep 0.3;",) if log else ()), *prefix, PELTRA, *args])
        command = (f"sh -c 'stty -g > {self.before}; {run}; echo $? > {self.after}.status;"
                   f" stty -g > {self.after}'")
        name = re.sub(r"[^A-Za-z0-9]+", "-", test.id().split(".", 1)[-1])[-60:]
        self.pane = Pane(f"{name}-{number}", command, cwd=self.folder, width=width,
                         height=height,
                         env={"PELTRA_COM1": com1, "PELTRA_COM2": com2, **(env or {})})
        test.addCleanup(self.pane.close)
        if log:
            self.pane.log_output(log)
        self.pane.wait_for(lambda: os.path.exists(self.before), what="the shell to start")
        self.pid = _wait_program_pid(self.pane, "peltra")

    def __getattr__(self, name):
        return getattr(self.pane, name)

    def wait_menu(self, timeout=10.0):
        self.pane.wait_text(MENU_PROMPT, timeout)

    def wait_terminal(self):
        """Terminal mode is up when its key line fills the bottom row."""
        self.pane.wait_row(24, TERMINAL_KEYS)

    def enter_terminal(self):
        """Option 1 at the menu."""
        self.pane.keys("1")
        self.wait_terminal()

    def leave_terminal(self):
        """F10 in terminal mode, back at the menu."""
        self.pane.keys("F10")
        self.wait_menu()

    def signal(self, sig):
        os.kill(self.pid, sig)

    def wait_end(self, timeout=10.0):
        """Waits until the shell has recorded the terminal after PELTRA; returns the saved
        modes before and after and PELTRA's exit status as the shell saw it."""
        self.pane.wait_for(lambda: os.path.exists(self.after) and os.path.getsize(self.after),
                           timeout, "the shell after PELTRA")
        with open(self.before) as b, open(self.after) as a, open(self.after + ".status") as s:
            return b.read(), a.read(), int(s.read())

    def alive(self):
        try:
            return stat_fields(self.pid)[0] != "Z"
        except OSError:
            return False


class E2ETest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="peltra-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def pty_port(self):
        port = PtyPort()
        self.addCleanup(port.close)
        return port

    def hold_lock(self, path):
        """Another program opens the port and locks it until the test ends."""
        holder = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def corvane(self, name="com1", *options):
        sim = CorvaneSim(self.folder, name, *options)
        self.addCleanup(sim.stop)
        return sim

    def peltra(self, com1, com2=NO_PORT, **kwargs):
        return Peltra(self, com1, com2, **kwargs)

    def peltra_at_menu(self, com1, com2=NO_PORT, **kwargs):
        peltra = self.peltra(com1, com2, **kwargs)
        peltra.wait_menu()
        return peltra

    def peltra_in_terminal(self, com1, com2=NO_PORT, **kwargs):
        peltra = self.peltra_at_menu(com1, com2, **kwargs)
        peltra.enter_terminal()
        return peltra

    def copy_sample(self, name, as_name=None):
        shutil.copy(os.path.join(SAMPLES, name), os.path.join(self.folder, as_name or name))

    def read_file(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def write_file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_with_stderr_on_terminal(self, args):
        """Runs PELTRA with stderr on a pseudo-terminal of its own, stdout a pipe: its exit
        status, stdout, and every byte it wrote to the terminal."""
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        shown = bytearray()

        def read_terminal():
            try:
                while chunk := os.read(master, 65536):
                    shown.extend(chunk)
            except OSError:
                pass

        reader = threading.Thread(target=read_terminal)
        reader.start()
        process = subprocess.Popen([PELTRA, *args], cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        out, _ = process.communicate(timeout=120)
        reader.join(timeout=10)
        return process.returncode, out, bytes(shown)

    def assert_terminal_restored(self, peltra, status=None):
        """PELTRA has ended with the terminal's modes as they were before it, and, where
        given, with this exit status."""
        before, after, ended = peltra.wait_end()
        self.assertEqual(before, after, "stty -g differs after PELTRA")
        if status is not None:
            self.assertEqual(ended, status, "exit status")

    def exit_from_menu(self, peltra):
        """Option 0: PELTRA ends with exit status 0 and the terminal is as it was."""
        peltra.keys("0")
        self.assert_terminal_restored(peltra, status=0)

    def exit_from_terminal(self, peltra):
        peltra.leave_terminal()
        self.exit_from_menu(peltra)

    def assert_ended_by(self, peltra, sig):
        """The signal ends PELTRA by itself, the terminal put back first."""
        peltra.signal(sig)
        self.assert_terminal_restored(peltra, status=128 + sig)

    def assert_idle(self, peltra):
        """Waiting for nothing costs next to no CPU."""
        used = cpu_over(peltra.pid, IDLE_SECONDS)[0]
        self.assertLess(used, IDLE_CPU_LIMIT, f"{used:.2f} s of CPU in {IDLE_SECONDS} s")

    def assert_port_free(self, path):
        """The port can be opened and locked by another program: PELTRA let go of it."""
        self.assertFalse(port_locked(path), f"{path} is still locked")


def type_file_name(peltra, name):
    """The name typed at a transfer's file prompt, then Enter."""
    peltra.wait_row(20, "Enter File Name :", column=5)
    peltra.keys(name, "Enter")


def back_to_menu(peltra, closing, row=23, column=1, timeout=10.0):
    """Waits for a transfer's closing message; the next key goes to the terminal, whose F10
    returns to the menu."""
    peltra.wait_row(row, closing, column=column, timeout=timeout)
    peltra.wait_terminal()
    peltra.leave_terminal()


def port_locked(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)


def _close_quietly(fd):
    try:
        os.close(fd)
    except OSError:
        pass


def _wait_program_pid(pane, name, timeout=10.0):
    found = []

    def look():
        try:
            found.append(pane.program_pid(name))
            return True
        except AssertionError:
            return False

    pane.wait_for(look, timeout, f"the {name} process")
    return found[0]
