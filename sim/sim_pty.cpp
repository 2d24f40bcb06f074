/*
 * Opens the pseudo-terminal that stands for the serial line and keeps a symlink to it under a
 * fixed name. open_pty comes first, since its slave path is what the other functions need as flush
 * target or link target.
 */
#include "sim_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

// Must be called before any other system call, such as close, can overwrite errno.
std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

bool open_pty(Pty& pty, std::string& error) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        error = system_error("posix_openpt");
        return false;
    }
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    int slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios settings{};
    bool raw = slave >= 0 && tcgetattr(slave, &settings) == 0;
    if (raw) {
        // Raw mode keeps the terminal layer from echoing, changing CR into LF or holding bytes
        // back until a line is complete.
        cfmakeraw(&settings);
        raw = tcsetattr(slave, TCSANOW, &settings) == 0;
    }
    if (!raw) {
        error = system_error(name ? std::string("setting up ") + name : "ptsname");
        if (slave >= 0) close(slave);
        close(master);
        return false;
    }
    close(slave);
    pty.master = master;
    pty.slave_path = name;
    return true;
}

void discard_unread_output(const Pty& pty) {
    int slave = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return;
    // The slave's input queue holds what was written to the master and not yet read, so this drops
    // the device's answers.
    tcflush(slave, TCIFLUSH);
    close(slave);
}

void close_pty(Pty& pty) {
    if (pty.master >= 0) close(pty.master);
    pty.master = -1;
}

bool make_link(const std::string& link, const std::string& target, std::string& error) {
    struct stat info {};
    if (lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        error = link + " exists and is not a symlink";
        return false;
    }
    // The link is made under a name with the process number and then renamed, so an old link is
    // replaced in one step and link is never absent in between.
    std::string temporary = link + ".corvane-sim-" + std::to_string(getpid());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = system_error("symlink " + temporary);
        return false;
    }
    if (rename(temporary.c_str(), link.c_str()) != 0) {
        error = system_error("rename to " + link);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void remove_link(const std::string& link, const std::string& target) {
    char buffer[4096];
    ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    // A link that has since been pointed at another target, for instance by a second simulator, is
    // left alone.
    if (length > 0 && std::string(buffer, static_cast<size_t>(length)) == target) {
        unlink(link.c_str());
    }
}

}  // namespace corvane
