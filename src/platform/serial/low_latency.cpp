/*
 * Reads the driver's settings, sets one flag in a copy and writes that back; the caller keeps the
 * original for restore_latency.
 */
#include "platform/serial/low_latency.h"

#include <sys/ioctl.h>

namespace peltra {

namespace {

int ioctl_call(int fd, unsigned long request, serial_struct* info) {
    return ioctl(fd, request, info);
}

}  // namespace

SerialInfoCall serial_info_call = ioctl_call;

std::optional<serial_struct> request_low_latency(int fd) {
    serial_struct before{};
    if (serial_info_call(fd, TIOCGSERIAL, &before) != 0) return std::nullopt;
    // Returning nothing here keeps the caller from restoring settings it did not change.
    if (before.flags & ASYNC_LOW_LATENCY) return std::nullopt;
    serial_struct wanted = before;
    wanted.flags |= ASYNC_LOW_LATENCY;
    if (serial_info_call(fd, TIOCSSERIAL, &wanted) != 0) return std::nullopt;
    return before;
}

void restore_latency(int fd, const serial_struct& before) {
    serial_struct settings = before;
    serial_info_call(fd, TIOCSSERIAL, &settings);
}

}  // namespace peltra
