/*
 * Decides whether a device is a kernel console or the program's own terminal by comparing device
 * numbers. Console names come from a list file and are looked up under the device root, so both
 * paths can be redirected through the environment.
 */
#include "platform/serial/port_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/base/regular_file.h"

namespace peltra {

namespace {

// /dev/tty, whatever terminal it stands for in the process that opens it.
constexpr unsigned tty_major = 5;
constexpr unsigned tty_minor = 0;
// The kernel's list is a page at most.
constexpr size_t console_list_limit = 4096;

std::string variable_or(const char* name, const char* fallback) {
    const char* configured = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return configured && *configured ? configured : fallback;
}

bool names_device(const std::string& name, dev_t device) {
    struct stat st;
    std::string path = device_root() + "/" + name;
    // stat follows symlinks, so the number compared is that of the device itself. A name with no
    // device file is no match, and the search goes on.
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

}  // namespace

std::string device_root() {
    return variable_or("PELTRA_DEV_ROOT", "/dev");
}

std::string sysfs_root() {
    return variable_or("PELTRA_SYS_ROOT", "/sys");
}

std::string console_list_path() {
    const char* configured = std::getenv("PELTRA_CONSOLE_LIST");
    return configured && *configured ? configured : sysfs_root() + "/class/tty/console/active";
}

bool is_system_console(dev_t device) {
    std::istringstream names(read_regular_file(console_list_path(), console_list_limit));
    std::string name;
    while (names >> name) {
        if (names_device(name, device)) return true;
    }
    return false;
}

bool is_own_terminal(dev_t device) {
    // /dev/tty has a number of its own, which the terminal behind the standard descriptors does
    // not share.
    if (device == makedev(tty_major, tty_minor)) return true;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st;
        // isatty leaves out descriptors redirected to a file, a pipe or /dev/null.
        if (isatty(fd) && fstat(fd, &st) == 0 && st.st_rdev == device) return true;
    }
    return false;
}

}  // namespace peltra
