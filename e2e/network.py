"""ser2net in front of a pseudo-terminal, as a serial-to-network server beside a device:
started by the test on a free loopback port with a YAML of its own, stopped and started
again at will."""

import os
import signal
import socket
import subprocess
import time

SER2NET = "/usr/sbin/ser2net"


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
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if time.monotonic() > deadline or self.process.poll() is not None:
                        raise RuntimeError("ser2net did not start")
                    time.sleep(0.05)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        self.process = None
