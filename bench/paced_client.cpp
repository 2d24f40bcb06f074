// The simplest client of a paced EEPROM load: ESC 'I' CR, the two line feeds of the
// device's answer, then every byte of the file (LF sent as CR LF) with a wait for one
// answering byte each, with blocking reads and nothing else. What a paced transfer costs
// on this machine's emulated line, to set PELTRA's time beside. Prints the seconds from
// the first byte sent to the last answer.
//
// usage: paced_client PORT FILE
#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: paced_client PORT FILE\n", stderr);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    text = text.substr(0, text.find('\x1a'));
    int fd = open(argv[1], O_RDWR | O_NOCTTY);
    termios raw;
    if (fd < 0 || tcgetattr(fd, &raw) != 0) {
        std::perror("paced_client");
        return 1;
    }
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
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
