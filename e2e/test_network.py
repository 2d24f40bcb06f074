"""Ports across the network: PELTRA on rfc2217:// and socket:// through a real ser2net in
front of corvane-sim's pseudo-terminal (or a pseudo-terminal the test plays the device on):
the full screen, the commands, a server that goes away and comes back, and the reasons a
network port cannot be used."""

import os
import re
import signal
import socket
import subprocess
import time
import unittest

from common import SAMPLES, E2ETest
from network import Ser2net, free_port
from test_commands import CommandE2E
from test_transfers import download_buttons, upload_buttons

DEMO_CVE = os.path.join(SAMPLES, "DEMO.CVE")


def line_speed(device):
    settings = subprocess.run(["stty", "-F", device], capture_output=True, text=True).stdout
    return re.search(r"speed (\d+) baud", settings).group(1)


def captured(sent):
    """What a capture file holds of received bytes: no NUL, no CR, each LF as CR LF."""
    return sent.replace(b"\0", b"").replace(b"\r", b"").replace(b"\n", b"\r\n")


class NetworkE2E(E2ETest):
    def ser2net(self, device, **kwargs):
        server = Ser2net(self.folder, device, **kwargs)
        self.addCleanup(server.stop)
        self.servers = getattr(self, "servers", []) + [server]
        return server

    def command(self, *args):
        done = CommandE2E.command(self, *args, timeout=180)
        for server in getattr(self, "servers", []):
            if server.process:
                server.wait_free()
        return done

    def test_the_full_screen_on_rfc2217(self):
        # ser2net sets its side to 9600 baud; PELTRA's COM-PORT commands set it to 4800.
        self.copy_sample("DEMO.CVX")
        sim = self.corvane()
        server = self.ser2net(sim.link, line="9600n81")
        peltra = self.peltra_at_menu(server.rfc2217)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM1")
        self.assertEqual(line_speed(sim.path), "4800")

        peltra.enter_terminal()
        peltra.keys("over the network", "Enter")
        peltra.wait_row(2, "over the network", column=1)
        peltra.leave_terminal()

        download_buttons(peltra, "DEMO")
        upload_buttons(peltra, "NET")
        self.exit_from_menu(peltra)

        # The same upload straight over the pseudo-terminal gives the same file.
        server.stop()
        status, _, err = self.command("upload-buttons", "PTY.CVX", "--port", sim.link)
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"\r\nBTN 2:\r\nFRAME 12000\r\nSTILL\r\n\r\n", self.read_file("NET.CVX"))
        self.assertEqual(self.read_file("NET.CVX"), self.read_file("PTY.CVX"))

    def test_every_byte_value_crosses_telnet_both_ways(self):
        # IAC (0xFF) is doubled by ser2net on its way to PELTRA and must be undone; typed
        # as CP437 0xFF (a no-break space), it must reach the device once.
        port = self.pty_port()
        server = self.ser2net(port.path)
        peltra = self.peltra_in_terminal(server.rfc2217)
        port.read(timeout=0.3)
        peltra.keys("\u00a0", "x")
        self.assertEqual(port.read(until=b"x"), b"\xffx")

        peltra.keys("F5")
        peltra.wait_row(20, "Enter File Name :", column=5)
        peltra.keys("all", "Enter")
        peltra.wait_row(24, "<F5> - Turn Capture OFF", column=40)
        every = bytes(range(256)) * 2 + b"\xff\xff" + b"end"
        port.write_all(every)
        peltra.wait_for(lambda: os.path.exists(os.path.join(self.folder, "all.CVC")))
        time.sleep(1)
        peltra.keys("F5")
        peltra.wait_row(24, "<F5> - Turn Capture ON ", column=40)
        self.assertEqual(self.read_file("all.CVC"), captured(every))
        self.exit_from_terminal(peltra)

    def test_the_commands_on_socket_and_rfc2217(self):
        source = self.corvane("source", "--eeprom", DEMO_CVE)
        server = self.ser2net(source.link)
        status, out, err = self.command("upload-eeprom", "S.CVE", "--port", server.socket)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"upload-eeprom: saved 32768 bytes of EEPROM from {server.socket}"
                              " in S.CVE\n")
        with open(DEMO_CVE, "rb") as sample:
            self.assertEqual(self.read_file("S.CVE"), sample.read())

        fresh = self.corvane("fresh")
        server = self.ser2net(fresh.link)
        status, out, err = self.command("download-eeprom", "S.CVE", "--port", server.rfc2217,
                                        "--verify")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "download-eeprom: loaded 32768 bytes from S.CVE into the device"
                              f" on {server.rfc2217}; verified 32768 bytes\n")
        status, out, err = self.command("upload-eeprom", "R.CVE", "--port", server.rfc2217)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read_file("R.CVE"), self.read_file("S.CVE"))

        # rfc2217:// to a raw accepter: nothing answers the negotiation, and after a short
        # wait the stream is used raw.
        raw_by_mistake = f"rfc2217://127.0.0.1:{server.socket_port}"
        status, out, err = self.command("upload-eeprom", "T.CVE", "--port", raw_by_mistake)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read_file("T.CVE"), self.read_file("S.CVE"))

    def test_the_server_going_away_and_coming_back(self):
        # ser2net stopping closes its connections cleanly, as it does when it hands its port
        # to another client: PELTRA connects again only when the user acts.
        self.copy_sample("DEMO.CVX")
        sim = self.corvane()
        server = self.ser2net(sim.link)
        peltra = self.peltra_at_menu(server.rfc2217)
        server.stop()
        peltra.wait_row(0, "COM1 closed by the server", column=40)
        self.assertEqual(peltra.row(17)[25:46], "Response : (1,2,3,4,5")
        # A transfer meanwhile tries to connect, and takes its time-out path.
        peltra.keys("4")
        peltra.wait_text("No Response Received from Corvane on COM1")
        peltra.keys("x")
        peltra.wait_menu()

        server.start()
        time.sleep(2.5)
        self.assertEqual(peltra.row(0)[40:65], "COM1 closed by the server")
        download_buttons(peltra, "DEMO")
        self.assertEqual(peltra.row(0)[40:72], "Corvane serial utility for Linux")
        self.assertEqual(line_speed(sim.path), "4800", "the line set again")
        upload_buttons(peltra, "BACK", button="2")
        self.assertEqual(self.read_file("BACK.CVX"),
                         b"\r\nBTN 2:\r\nFRAME 12000\r\nSTILL\r\n\r\nOk\r\r\n")
        self.exit_from_menu(peltra)

    def test_kickolduser_hands_the_port_to_a_command(self):
        # An idle full screen kicked by a command stays off the port until the user acts,
        # so the command is never kicked back.
        source = self.corvane("source", "--eeprom", DEMO_CVE)
        server = self.ser2net(source.link, kick_old_user=True)
        peltra = self.peltra_at_menu(server.rfc2217)
        status, out, err = self.command("upload-eeprom", "K.CVE", "--port", server.rfc2217)
        self.assertEqual((status, err), (0, ""))
        with open(DEMO_CVE, "rb") as sample:
            self.assertEqual(self.read_file("K.CVE"), sample.read())
        peltra.wait_row(0, "COM1 closed by the server", column=40)
        self.exit_from_menu(peltra)

    def test_a_key_connects_again_and_is_not_sent(self):
        port = self.pty_port()
        server = self.ser2net(port.path, kick_old_user=True)
        peltra = self.peltra_in_terminal(server.rfc2217)
        port.read(timeout=0.3)
        with socket.create_connection(("127.0.0.1", server.rfc2217_port)):
            peltra.wait_row(0, "COM1 closed by the server", column=40)
        server.wait_free()
        time.sleep(2.5)
        self.assertEqual(peltra.row(0)[40:65], "COM1 closed by the server")
        peltra.keys("a")
        peltra.wait_row(0, "Corvane serial utility for Linux", column=40)
        peltra.keys("b")
        self.assertEqual(port.read(until=b"b"), b"b")
        self.exit_from_terminal(peltra)

    def test_a_reset_connection_comes_back_by_itself(self):
        # ser2net killed while what PELTRA sent lies unread: the kernel resets the
        # connection, which says nothing of the server's will.
        port = self.pty_port()
        server = self.ser2net(port.path, kick_old_user=True)
        peltra = self.peltra_in_terminal(server.rfc2217)
        server.process.send_signal(signal.SIGSTOP)
        peltra.keys("unread by the server")
        time.sleep(0.5)
        server.process.kill()
        server.process.wait(timeout=10)
        server.process = None
        peltra.wait_row(0, f"COM1 disconnected: 127.0.0.1:{server.rfc2217_port}", column=40)
        port.read(timeout=0.3)
        server.start()
        peltra.wait_row(0, "Corvane serial utility for Linux", column=40, timeout=15)
        peltra.keys("c")
        self.assertEqual(port.read(until=b"c"), b"c")
        self.exit_from_terminal(peltra)

    def test_reasons_a_network_port_cannot_be_used(self):
        closed = f"socket://127.0.0.1:{free_port()}"
        peltra = self.peltra(closed, f"rfc2217://no-such-host.invalid:{free_port()}")
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20)
        self.assertEqual(peltra.row(8).strip(), f"COM1  {closed}: connection refused")
        self.assertRegex(peltra.row(9).strip(),
                         r"^COM2  rfc2217://no-such-host\.invalid:\d+: no such host$")
        # The reasons are the servers'; nothing on this machine to list.
        self.assertEqual(peltra.row(11).strip(), "")
        peltra.keys("x")
        self.assert_terminal_restored(peltra, status=1)

        # ser2net closes a second connection to its port at once.
        sim = self.corvane()
        server = self.ser2net(sim.link)
        holder = self.peltra_at_menu(server.rfc2217)
        status, out, err = self.command("upload-eeprom", "X.CVE", "--port", server.socket)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, f"peltra: {server.socket}: in use by another connection\n")
        self.exit_from_menu(holder)

        for port, what in [("rfc2217://box", "no port number after the host"),
                           ("socket://[::1]", "no port number after the host"),
                           ("rfc2217://box:0", "'0' is no port number (1-65535)")]:
            status, out, err = self.command("upload-eeprom", "X.CVE", "--port", port)
            self.assertEqual((status, out), (2, ""), port)
            self.assertEqual(err, f"peltra: --port '{port}': {what} (see peltra --help)\n")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "X.CVE")))


if __name__ == "__main__":
    unittest.main()
