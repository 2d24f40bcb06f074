// The simplest client of a paced EEPROM load: ESC 'I' CR, the two line feeds of the
// device's answer, then every byte of the file (LF sent as CR LF) with a wait for one
// answering byte each, with blocking reads and nothing else. What a paced transfer costs
// on this machine's emulated line, to set PELTRA's time beside. Prints the seconds from
// the first byte sent to the last answer. PORT is a device file, or tcp:HOST:PORT for a
// serial-to-network server's raw TCP accepter (one byte per segment, as PELTRA sends).
//
// usage: paced_client PORT FILE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool send(int fd, char byte) {
    return write(fd, &byte, 1) == 1;
}

bool receive(int fd, char& byte) {
    return read(fd, &byte, 1) == 1;
}

bool paced(int fd, char byte) {
    char answer;
    return send(fd, byte) && receive(fd, answer);
}

bool await(int fd, char wanted) {
    for (char byte; receive(fd, byte);) {
        if (byte == wanted) return true;
    }
    return false;
}

// A raw device file, or a TCP connection; -1 on failure.
int open_port(const std::string& port) {
    if (port.rfind("tcp:", 0) != 0) {
        int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
        termios raw;
        if (fd < 0 || tcgetattr(fd, &raw) != 0) return -1;
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        return fd;
    }
    size_t colon = port.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(port.substr(colon + 1))));
    inet_pton(AF_INET, port.substr(4, colon - 4).c_str(), &address.sin_addr);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: paced_client PORT FILE\n", stderr);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    text = text.substr(0, text.find('\x1a'));
    int fd = open_port(argv[1]);
    if (fd < 0) {
        std::perror("paced_client");
        return 1;
    }
    double start = monotonic_seconds();
    bool ok =
        send(fd, '\x1b') && paced(fd, 'I') && send(fd, '\r') && await(fd, '\n') && await(fd, '\n');
    for (size_t i = 0; ok && i < text.size(); ++i) {
        if (text[i] == '\r') continue;  // the file's CR LF goes out as the LF's CR LF
        ok = text[i] == '\n' ? paced(fd, '\r') && paced(fd, '\n') : paced(fd, text[i]);
    }
    double elapsed = monotonic_seconds() - start;
    close(fd);
    if (!ok) {
        std::fputs("paced_client: the device stopped answering\n", stderr);
        return 1;
    }
    std::printf("seconds=%.6f\n", elapsed);
    return 0;
}
