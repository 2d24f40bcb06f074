"""peltra list-ports on this machine and on a small machine of its own (a fake /dev and /sys),
the way a port that cannot be used points to it, and that listing never opens a port."""

import os
import re
import subprocess
import unittest

from common import NO_PORT, PELTRA, E2ETest
from tmux_pane import Pane

FIELDS = ("PORT", "COM", "DEVICE", "DRIVER", "USB", "MANUFACTURER", "PRODUCT", "SERIAL", "STATE")


def sysfs_ports():
    """The serial devices with hardware behind them, as the kernel lists them."""
    found = []
    for name in sorted(os.listdir("/sys/class/tty")):
        if not re.fullmatch(r"(ttyUSB|ttyACM|ttyAMA|rfcomm|ttyS)\d+", name):
            continue
        if name.startswith("ttyS"):
            with open(f"/sys/class/tty/{name}/type") as f:
                if int(f.read()) == 0:
                    continue
        found.append("/dev/" + name)
    return found


class ListPortsE2E(E2ETest):
    def list_ports(self, env=None, prefix=()):
        done = subprocess.run([*prefix, PELTRA, "list-ports"], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, env={**os.environ, **(env or {})},
                              timeout=30)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertNotIn("\x1b", done.stdout)
        return [line.split("\t") for line in done.stdout.splitlines()]

    def test_this_machine_without_opening_a_port(self):
        sim = self.corvane()
        held = self.pty_port()  # this test holds it open: another program for PELTRA
        trace = os.path.join(self.folder, "trace")
        rows = self.list_ports(env={"PELTRA_COM1": sim.link, "PELTRA_COM2": held.path},
                               prefix=["strace", "-f", "-qq", "-e", "trace=open,openat",
                                       "-o", trace])
        for row in rows:
            self.assertEqual(len(row), len(FIELDS), row)
        by_path = {row[0]: row for row in rows}
        self.assertEqual(by_path[sim.link][1:3], ["COM1", sim.link])
        self.assertEqual(by_path[sim.link][8], "free")
        self.assertEqual(by_path[held.path][1], "COM2")
        self.assertEqual(by_path[held.path][8], f"in use by another program (pid {os.getpid()})")
        for device in sysfs_ports():
            self.assertIn(device, by_path)
        with open(trace) as f:
            opened = f.read()
        for path in [sim.link, sim.path, held.path, *sysfs_ports()]:
            self.assertNotIn(f'"{path}"', opened, "a port was opened")

    def test_aligned_columns_in_a_terminal(self):
        sim = self.corvane()
        pane = Pane("list-ports", f"sh -c '{PELTRA} list-ports; sleep 60'", cwd=self.folder,
                    width=200, env={"PELTRA_COM1": sim.link, "PELTRA_COM2": NO_PORT})
        self.addCleanup(pane.close)
        pane.wait_row(0, "PORT")
        heading = pane.row(0)
        self.assertEqual(heading.split()[:3], ["PORT", "COM", "DEVICE"])
        self.assertEqual(heading.split()[-1], "STATE")
        state = heading.index("STATE")
        rows = {line.split()[0]: line for line in pane.text()[1:] if line.strip()}
        self.assertEqual(rows[sim.link][state:].rstrip(), "free")
        self.assertEqual(rows[NO_PORT][state:].rstrip(), "missing")
        self.assertEqual(rows[NO_PORT][heading.index("COM"):].split()[0], "COM2")


class FakeMachine:
    """A /dev and /sys of one USB adapter (a link to a pseudo-terminal) in a folder."""

    def __init__(self, test):
        self.root = test.folder
        self.port = test.pty_port()
        os.makedirs(self.dev("serial/by-id"))
        os.symlink(self.port.path, self.dev("ttyUSB0"))
        os.symlink("../../ttyUSB0", self.dev("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"))
        os.makedirs(self.sys("class/tty/ttyUSB0"))
        os.close(self.port.slave)  # nobody holds it but a device would
        self.port.slave = -1
        self.env = {"PELTRA_DEV_ROOT": self.dev(""), "PELTRA_SYS_ROOT": self.sys("")}

    def dev(self, name):
        return os.path.join(self.root, "dev", name).rstrip("/")

    def sys(self, name):
        return os.path.join(self.root, "sys", name).rstrip("/")


class HintsE2E(E2ETest):
    def test_a_command_points_the_way(self):
        machine = FakeMachine(self)
        environment = {**os.environ, **machine.env, "PELTRA_COM1": NO_PORT,
                       "PELTRA_COM2": NO_PORT}
        missing = machine.dev("ttyUSB1")
        for port, message in (
                (missing, f"missing; ports found: {machine.dev('ttyUSB0')}"),
                ("/dev/tty", "the terminal PELTRA runs in; see peltra list-ports")):
            done = subprocess.run([PELTRA, "upload-eeprom", "E.CVE", "--port", port],
                                  capture_output=True, text=True, cwd=self.folder,
                                  stdin=subprocess.DEVNULL, env=environment, timeout=30)
            self.assertEqual((done.returncode, done.stderr),
                             (1, f"peltra: {port}: {message}\n"))
        rows = [row.split("\t") for row in subprocess.run(
            [PELTRA, "list-ports"], capture_output=True, text=True, env=environment,
            timeout=30).stdout.splitlines()]
        self.assertEqual([row[0] for row in rows],
                         [NO_PORT, machine.dev("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"),
                          machine.dev("ttyUSB0")])
        self.assertEqual(rows[0][1], "COM1 COM2")
        self.assertEqual(rows[1][2], machine.dev("ttyUSB0"))
        self.assertEqual(rows[1][8], "free")

    def test_no_com_port_found_points_the_way_and_fails(self):
        machine = FakeMachine(self)
        peltra = self.peltra(machine.dev("ttyUSB1"), NO_PORT, env=machine.env)
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        peltra.wait_row(11, f"Ports found: {machine.dev('ttyUSB0')}", column=20)
        peltra.keys("x")
        self.assert_terminal_restored(peltra, status=1)


if __name__ == "__main__":
    unittest.main()
