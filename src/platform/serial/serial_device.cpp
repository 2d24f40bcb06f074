#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/serial/line_registry.h"
#include "platform/serial/low_latency.h"
#include "platform/serial/port_identity.h"

namespace peltra {

namespace {

constexpr speed_t speeds[] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
constexpr int modem_lines = TIOCM_DTR | TIOCM_RTS;

// errno of a failed stat or open. ENXIO and ENODEV: a node whose device is not there.
// EBUSY: a port another program holds with TIOCEXCL.
SerialRefusal open_refusal(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
            return SerialRefusal::no_such_device;
        case EACCES:
        case EPERM:
            return SerialRefusal::permission_denied;
        case EBUSY:
            return SerialRefusal::in_use;
        default:
            return SerialRefusal::cannot_open;
    }
}

// Checks made on the file before it is opened, since opening a console or the program's
// own terminal would already disturb it; none when it may be opened.
SerialRefusal vet_path(const char* path, bool refuse_console) {
    struct stat st;
    if (stat(path, &st) != 0) return open_refusal(errno);
    if (!S_ISCHR(st.st_mode)) return SerialRefusal::not_a_terminal;
    if (is_own_terminal(st.st_rdev)) return SerialRefusal::own_terminal;
    if (refuse_console && is_system_console(st.st_rdev)) return SerialRefusal::system_console;
    return SerialRefusal::none;
}

// read and write errors after which the device is no longer there.
bool device_gone(int error) {
    return error != EAGAIN && error != EINTR;
}

// Checks that may refuse an opened descriptor; none when it is ours to use.
SerialRefusal claim(int fd) {
    if (!isatty(fd)) return SerialRefusal::not_a_terminal;
    struct stat st;
    if (fstat(fd, &st) != 0) return SerialRefusal::cannot_open;
    if (line_device_open(st.st_rdev)) return SerialRefusal::open_here;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return SerialRefusal::in_use;
    return SerialRefusal::none;
}

// A read that blocks waits for the first byte at most VTIME tenths of a second (VMIN 0);
// reads that do not block are not touched by it.
bool set_raw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD | HUPCL;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = read_wait_limit_ms / 100;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Changes t for the option; the control flags it touches go to mask. False for an
// unknown option or value.
bool apply_option(termios& t, int option, int value, tcflag_t& mask) {
    switch (option) {
        case 1:
            if (value < 0 || value > 7) return false;
            return cfsetispeed(&t, speeds[value]) == 0 && cfsetospeed(&t, speeds[value]) == 0;
        case 2:
            if (value < 0 || value > 2) return false;
            mask = PARENB | PARODD;
            t.c_cflag &= ~mask;
            if (value == 1) t.c_cflag |= PARENB | PARODD;
            if (value == 2) t.c_cflag |= PARENB;
            return true;
        case 3:
            if (value < 0 || value > 3) return false;
            mask = CSIZE;
            t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[value];
            return true;
        case 4:
            if (value < 0 || value > 1) return false;
            mask = CSTOPB;
            t.c_cflag = value ? t.c_cflag | CSTOPB : t.c_cflag & ~CSTOPB;
            return true;
        case 9:
            mask = CRTSCTS;
            t.c_cflag = value ? t.c_cflag | CRTSCTS : t.c_cflag & ~CRTSCTS;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<SerialDevice> SerialDevice::open(const char* path, SerialRefusal& refusal,
                                                 bool refuse_console) {
    refusal = vet_path(path, refuse_console);
    if (refusal != SerialRefusal::none) return nullptr;
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        refusal = open_refusal(errno);
        return nullptr;
    }
    refusal = claim(fd);
    if (refusal == SerialRefusal::none && !set_raw(fd)) refusal = SerialRefusal::setup_failed;
    if (refusal == SerialRefusal::none && !register_line_fd(fd)) {
        refusal = SerialRefusal::open_here;
    }
    if (refusal != SerialRefusal::none) {
        close(fd);
        return nullptr;
    }
    // A pseudo-terminal has no modem lines; the call then fails harmlessly.
    ioctl(fd, TIOCMBIS, &modem_lines);
    auto device = std::unique_ptr<SerialDevice>(new SerialDevice(fd));
    device->latency_before_ = request_low_latency(fd);
    return device;
}

// The same device opened again, as a description of its own that blocks on reads: the
// descriptor's blocking is the description's, and the line's must not block.
SerialDevice::SerialDevice(int fd)
    : fd_(fd),
      waiting_fd_(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                         O_RDONLY | O_NOCTTY | O_CLOEXEC)) {}

SerialDevice::~SerialDevice() {
    if (waiting_fd_ >= 0) close(waiting_fd_);
    forget_line_fd(fd_);
    if (latency_before_) restore_latency(fd_, *latency_before_);
    ioctl(fd_, TIOCMBIC, &modem_lines);
    // Unsent bytes are dropped, as at a UART's close; draining them could hold close() for
    // the driver's closing wait (30 s on a UART) with the device not listening.
    tcflush(fd_, TCIOFLUSH);
    close(fd_);
}

SerialStatus SerialDevice::set_line_option(int option, int value) {
    termios wanted;
    if (tcgetattr(fd_, &wanted) != 0) return SerialStatus::failure;
    tcflag_t mask = 0;
    if (!apply_option(wanted, option, value, mask)) return SerialStatus::failure;
    termios taken;
    if (tcsetattr(fd_, TCSANOW, &wanted) != 0 || tcgetattr(fd_, &taken) != 0) {
        return SerialStatus::failure;
    }
    bool same = (taken.c_cflag & mask) == (wanted.c_cflag & mask) &&
                cfgetospeed(&taken) == cfgetospeed(&wanted) &&
                cfgetispeed(&taken) == cfgetispeed(&wanted);
    return same ? SerialStatus::done : SerialStatus::failure;
}

size_t SerialDevice::read_some(uint8_t* data, size_t size) {
    ssize_t got = read(fd_, data, size);
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0 || device_gone(errno)) hung_up_ = true;
    return 0;
}

// Nothing read is the time limit or a hang-up alike; the next read_some tells which.
long SerialDevice::read_waiting(uint8_t* data, size_t size) {
    if (waiting_fd_ < 0 || hung_up_) return -1;
    ssize_t got = read(waiting_fd_, data, size);
    if (got >= 0) return got;
    if (device_gone(errno)) hung_up_ = true;
    return 0;
}

// A signal caught without restart (the terminal library's for a window resize is one) can
// interrupt the write before the byte is taken; it is written again, or it would be lost.
// A hang-up or an error means the device has gone.
void SerialDevice::note_poll_events(short revents) {
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
}

bool SerialDevice::write_byte(uint8_t byte) {
    if (hung_up_) return false;
    ssize_t written;
    do {
        written = write(fd_, &byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written != 1) {
        if (device_gone(errno)) hung_up_ = true;
        return false;
    }
    sent_ = true;
    return true;
}

}  // namespace peltra
