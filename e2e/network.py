"""ser2net in front of a pseudo-terminal, as a serial-to-network server beside a device:
started by the test on a free loopback port with a YAML of its own, stopped and started
again at will."""

import os
import signal
import socket
import subprocess
import threading
import time

SER2NET = "/usr/sbin/ser2net"


LISTEN = "0A"
# The client has closed and the server has not yet (or has only just) closed its side.
CLOSE_WAIT, LAST_ACK = "08", "09"


def socket_states(port):
    """The states (/proc/net/tcp's codes) of the sockets on this side of the loopback port."""
    with open("/proc/net/tcp") as table:
        rows = [line.split() for line in table.readlines()[1:]]
    return [row[3] for row in rows if row[1] == f"0100007F:{port:04X}"]


def listening(port):
    """True when something listens on the loopback port. Read from /proc/net/tcp rather than
    by connecting: ser2net takes a while to let go of a connection that closed, and the one
    that comes next (the test's) would find the port still taken."""
    return LISTEN in socket_states(port)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Ser2net:
    """One ser2net with two accepters in front of the same device: rfc2217 (telnet with the
    COM-PORT-OPTION) and a raw TCP one. The serial side is set to `line` ("9600n81") when
    a client connects; chardelay off, as the README tells users, so paced bytes are not
    held back."""

    def __init__(self, folder, device, line="9600n81", kick_old_user=False):
        self.rfc2217_port, self.socket_port = free_port(), free_port()
        self.config = os.path.join(folder, f"ser2net-{self.rfc2217_port}.yaml")
        self.log = os.path.join(folder, f"ser2net-{self.rfc2217_port}.log")
        options = ("  options:\n    chardelay: false\n"
                   f"    kickolduser: {'true' if kick_old_user else 'false'}\n")
        with open(self.config, "w") as f:
            for accepter, port in (("telnet(rfc2217),tcp", self.rfc2217_port),
                                   ("tcp", self.socket_port)):
                f.write(f"connection: &port{port}\n"
                        f"  accepter: {accepter},127.0.0.1,{port}\n"
                        f"  connector: serialdev,{device},{line},local\n" + options)
        self.process = None
        self.start()

    @property
    def rfc2217(self):
        return f"rfc2217://127.0.0.1:{self.rfc2217_port}"

    @property
    def socket(self):
        return f"socket://127.0.0.1:{self.socket_port}"

    def start(self):
        with open(self.log, "a") as log:
            self.process = subprocess.Popen([SER2NET, "-n", "-d", "-c", self.config],
                                            stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        for port in (self.rfc2217_port, self.socket_port):
            while not listening(port):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("ser2net did not start")
                time.sleep(0.05)

    def wait_free(self, limit=10):
        """Waits until ser2net has closed its side of every connection its client closed: a
        client that connects before is refused as a second user, as a real user running
        commands back to back would be. Connections still open are left alone."""
        deadline = time.monotonic() + limit
        ports = (self.rfc2217_port, self.socket_port)
        while any(state in (CLOSE_WAIT, LAST_ACK)
                  for port in ports for state in socket_states(port)):
            if time.monotonic() > deadline:
                return
            time.sleep(0.05)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        self.process = None


class MisbehavingServer:
    """A server of the test's own on the loopback: each of up to `connections` clients it
    accepts (within `lifetime` seconds) is handed to behave(sock, stop), in a thread, which
    acts as a hostile or careless server would until stop is set. Everything ends at the
    test's cleanup or after `lifetime` seconds, whichever is first."""

    def __init__(self, behave, connections=4, lifetime=60):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(connections)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.behave, self.connections = behave, connections
        self.deadline = time.monotonic() + lifetime
        self.stopping = threading.Event()
        self.accepted = 0
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def url(self, scheme="rfc2217"):
        return f"{scheme}://127.0.0.1:{self.port}"

    def _serve(self):
        workers = []
        while self.accepted < self.connections and not self._over():
            try:
                client, _ = self.listener.accept()
            except socket.timeout:
                continue
            self.accepted += 1
            worker = threading.Thread(target=self._run, args=(client,), daemon=True)
            worker.start()
            workers.append(worker)
        for worker in workers:
            worker.join()
        self.listener.close()

    def _over(self):
        return self.stopping.is_set() or time.monotonic() > self.deadline

    def _run(self, client):
        client.settimeout(0.2)
        try:
            self.behave(client, self._over)
        except OSError:
            pass
        finally:
            client.close()

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=10)


def send_until(client, data, over):
    """Sends data again and again until over(); a full socket only waits."""
    while not over():
        try:
            client.send(data)
        except socket.timeout:
            pass
