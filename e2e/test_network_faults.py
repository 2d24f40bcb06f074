"""A network port against a hostile or careless server, each a small server of the test's
own on the loopback: telnet options without end, a flood from the moment of connect, a
subnegotiation without end, the protocol broken off; a connect or a name lookup that never
answers. Memory stays bounded (peak resident memory, VmHWM), keys are read, and a server's
fault is named as such."""

import os
import signal
import socket
import subprocess
import time
import unittest

from common import NO_PORT, PELTRA, E2ETest, peak_memory_kib
from network import MisbehavingServer, send_until

IAC, SB, SE, WILL, DO = 0xFF, 0xFA, 0xF0, 0xFB, 0xFD
# What ser2net sends first on a telnet(rfc2217) accepter.
NEGOTIATION = bytes([IAC, WILL, 3, IAC, DO, 3, IAC, WILL, 1, IAC, DO, 0, IAC, WILL, 0,
                     IAC, DO, 44])
PEAK_LIMIT_KIB = 32 * 1024


def options_without_end(client, over):
    """Offers one telnet option after another and reads nothing: every offer is owed an
    answer."""
    send_until(client, bytes([IAC, WILL, 200, IAC, DO, 201]) * 512, over)


def flood(client, over):
    send_until(client, b"flood from the server " * 1024, over)


def endless_subnegotiation(client, over):
    client.sendall(bytes([IAC, SB, 24]))
    send_until(client, b"terminal type " * 256, over)


def closing_after(sent):
    def behave(client, over):
        client.sendall(sent)
        time.sleep(0.1)
    return behave


def run_command(folder, port, sig=None, after=1.0, prefix=()):
    """upload-eeprom on the port, with no terminal; the signal, if any, `after` seconds in.
    Its exit status, error output, seconds taken and peak resident memory in KiB."""
    started = time.monotonic()
    process = subprocess.Popen([*prefix, PELTRA, "upload-eeprom", "X.CVE", "--port", port],
                               cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if sig:
        time.sleep(after)
        process.send_signal(sig)
    err = process.stderr.read().decode()
    process.stderr.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, err, time.monotonic() - started, usage.ru_maxrss


class NetworkFaultsE2E(E2ETest):
    def server(self, behave, **kwargs):
        server = MisbehavingServer(behave, **kwargs)
        self.addCleanup(server.stop)
        return server

    def test_a_servers_faults_are_named_and_cost_bounded_memory(self):
        cases = [
            # (what the server does, the scheme, the reason, or None for any failure)
            (options_without_end, "rfc2217", None),
            (flood, "rfc2217", None),
            (flood, "socket", None),
            (endless_subnegotiation, "rfc2217", "server fault: a subnegotiation without end"),
            (closing_after(NEGOTIATION), "rfc2217", "server fault: closed while negotiating"),
            (closing_after(NEGOTIATION + bytes([IAC])), "rfc2217",
             "server fault: broke the telnet protocol"),
            (closing_after(NEGOTIATION + bytes([IAC, SB, 86, IAC, SE]) + b"x" * 64), "rfc2217",
             "server fault: started an option refused to it"),
            (closing_after(NEGOTIATION + b"\r\nPort already in use\r\n"), "rfc2217",
             "in use by another connection"),
        ]
        for behave, scheme, reason in cases:
            with self.subTest(behave=behave.__qualname__, scheme=scheme, reason=reason):
                server = self.server(behave, connections=1, lifetime=40)
                status, err, _, peak = run_command(self.folder, server.url(scheme))
                server.stop()
                self.assertEqual(status, 1, err)
                if reason:
                    self.assertEqual(err, f"peltra: {server.url(scheme)}: {reason}\n")
                self.assertLess(peak, PEAK_LIMIT_KIB, f"peak memory {peak} KiB")

    def test_a_flood_from_connect_leaves_the_keys_and_memory_alone(self):
        for scheme in ("rfc2217", "socket"):
            with self.subTest(scheme=scheme):
                server = self.server(flood, connections=1, lifetime=60)
                peltra = self.peltra(server.url(scheme))
                peltra.wait_menu(timeout=10)
                peltra.enter_terminal()
                peltra.wait_text("flood from the server")
                peltra.leave_terminal()
                peltra.enter_terminal()
                peltra.leave_terminal()
                peak = peak_memory_kib(peltra.pid)
                self.assertLess(peak, PEAK_LIMIT_KIB, f"peak memory {peak} KiB")
                self.exit_from_menu(peltra)
                server.stop()

    def test_options_without_end_at_the_menu(self):
        server = self.server(options_without_end, connections=1, lifetime=60)
        peltra = self.peltra_at_menu(server.url())
        time.sleep(3)
        peak = peak_memory_kib(peltra.pid)
        self.assertLess(peak, PEAK_LIMIT_KIB, f"peak memory {peak} KiB")
        self.assert_idle(peltra)
        self.exit_from_menu(peltra)

    def unanswered_listener(self):
        """A loopback port whose accept queue is full: a connect to it is never answered."""
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        self.addCleanup(listener.close)
        for _ in range(2):
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex(listener.getsockname())
            self.addCleanup(filler.close)
        return listener.getsockname()[1]

    def test_a_signal_ends_a_connect_at_once(self):
        port = f"socket://127.0.0.1:{self.unanswered_listener()}"
        for sig, name in ((signal.SIGINT, "SIGINT"), (signal.SIGTERM, "SIGTERM"),
                          (signal.SIGHUP, "SIGHUP")):
            with self.subTest(signal=name):
                status, err, seconds, _ = run_command(self.folder, port, sig)
                self.assertEqual((status, err),
                                 (-sig, f"peltra: {port}: connecting given up at {name}\n"))
                self.assertLess(seconds, 3, "the connect's 5 s limit was waited out")

    def test_a_signal_ends_a_name_lookup_at_once(self):
        # In namespaces of its own, the name server is a socket of the test that never
        # answers.
        resolv = self.write_file("resolv.conf", b"nameserver 127.0.0.1\noptions timeout:30\n")
        sink = ("import os, socket, sys; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM);"
                " s.bind(('127.0.0.1', 53)); s.set_inheritable(True);"
                " os.execv(sys.argv[1], sys.argv[1:])")
        prefix = ["unshare", "-rmn", "sh", "-c",
                  f"ip link set lo up && mount --bind {resolv} /etc/resolv.conf &&"
                  ' exec python3 -c "$0" "$@"', sink]
        port = "rfc2217://never-answered.example:2001"
        status, err, seconds, _ = run_command(self.folder, port, signal.SIGTERM, prefix=prefix)
        self.assertEqual((status, err),
                         (-signal.SIGTERM, f"peltra: {port}: name lookup given up at SIGTERM\n"))
        self.assertLess(seconds, 3, "the lookup's 5 s limit was waited out")

    def test_the_full_screen_while_connecting(self):
        endpoint = f"127.0.0.1:{self.unanswered_listener()}"
        peltra = self.peltra(f"socket://{endpoint}")
        peltra.wait_row(6, f"Connecting to COM1: {endpoint}", column=20, timeout=2)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM1")
        peltra.keys("F10")
        peltra.wait_row(6, "No COM Port Found, Press any Key to EXIT", column=20, timeout=2)
        self.assertEqual(peltra.row(8).strip(), f"COM1  socket://{endpoint}: connecting given up")
        self.assertEqual(peltra.row(9).strip(), f"COM2  {NO_PORT}: missing")
        peltra.keys("x")
        self.assert_terminal_restored(peltra, status=1)

        peltra = self.peltra(NO_PORT, f"socket://{endpoint}")
        peltra.wait_row(6, f"Connecting to COM2: {endpoint}", column=20, timeout=2)
        self.assert_ended_by(peltra, signal.SIGTERM)

    def test_the_menu_while_switching_to_a_port_across_the_network(self):
        # The start-up's probe of COM2 waits in the accept queue; once it has been taken
        # from there, the queue is filled, and the switch's connect is never answered.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        self.addCleanup(listener.close)
        endpoint = f"127.0.0.1:{listener.getsockname()[1]}"
        com1 = self.corvane("com1")
        peltra = self.peltra(com1.link, f"socket://{endpoint}")
        peltra.wait_row(12, "6)  Change I/O Port From COM1 to COM2", column=17)
        probe, _ = listener.accept()
        probe.close()
        for _ in range(2):
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex(listener.getsockname())
            self.addCleanup(filler.close)
        peltra.keys("6")
        peltra.wait_row(6, f"Connecting to COM2: {endpoint}", column=20, timeout=2)
        self.assertEqual(peltra.row(0)[24:34], "Port: COM2")
        peltra.keys("F10")
        # Given up: the menu comes back on COM1, which still works.
        peltra.wait_row(0, "Port: COM1", column=24, timeout=2)
        peltra.wait_menu()
        self.assertEqual(peltra.row(12)[17:54], "6)  Change I/O Port From COM1 to COM2")
        peltra.enter_terminal()
        peltra.keys("on com1", "Enter")
        peltra.wait_row(2, "on com1", column=1)
        self.exit_from_terminal(peltra)


if __name__ == "__main__":
    unittest.main()
