/*
 * Judges a port by joining two views of its device file: what stat and sysfs tell of the file
 * itself, and what /proc tells of the processes using it. DeviceHolders reads /proc once, in its
 * constructor, into locks_ and open_; port_usage then runs its checks on one path and asks held
 * last. The two lists are a snapshot, so a port taken or released later shows only in a newly
 * built DeviceHolders.
 */
#include "platform/ports/port_usage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/serial/port_identity.h"

namespace peltra {

namespace {

bool is_number(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

// The character devices one process has open, found through its fd links: only those
// that lead into /dev are looked at, so a process with many sockets costs no stat each.
template <typename Add>
void scan_open_files(int pid, Add add) {
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;  // gone, or another user's
    int descriptor = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        // Five bytes decide, so a buffer that cuts long targets is enough. readlinkat adds no
        // terminating null; the length test keeps strncmp within the bytes written and also drops
        // "." and "..", which are not links and give -1.
        char target[16];
        ssize_t length = readlinkat(descriptor, entry->d_name, target, sizeof target);
        if (length < 5 || std::strncmp(target, "/dev/", 5) != 0) continue;
        struct stat st;
        // Flag 0 follows the link to the open file, whose st_rdev is the same under whatever name
        // the port was opened.
        if (fstatat(descriptor, entry->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode)) add(st.st_rdev);
    }
    closedir(listing);
}

// A device file the kernel lists as something other than a terminal (/dev/null, a disk).
// A device sysfs does not list (a pseudo-terminal) is taken as a terminal.
bool known_non_terminal(dev_t device) {
    std::string link = sysfs_char_device(device) + "/subsystem";
    char target[256];
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* name = std::strrchr(target, '/');
    return std::strcmp(name ? name + 1 : target, "tty") != 0;
}

// EACCES means a directory on the way may not be searched, so the port may still exist; any other
// error counts as missing.
SerialRefusal missing_refusal(int error) {
    return error == EACCES ? SerialRefusal::permission_denied : SerialRefusal::no_such_device;
}

}  // namespace

std::string sysfs_char_device(dev_t device) {
    return sysfs_root() + "/dev/char/" + std::to_string(major(device)) + ":" +
           std::to_string(minor(device));
}

DeviceHolders::DeviceHolders() {
    if (FILE* file = std::fopen("/proc/locks", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            Lock lock;
            unsigned long inode;
            // From "1: FLOCK ADVISORY WRITE 1234 00:05:678 0 EOF" the first four words are
            // skipped, then pid 1234, device 0:5 (hexadecimal) and inode 678 (decimal) are kept.
            if (std::strstr(line, "->") == nullptr &&  // a waiter, not a holder
                std::sscanf(line, "%*s %*s %*s %*s %d %x:%x:%lu", &lock.pid, &lock.major,
                            &lock.minor, &inode) == 4) {
                lock.inode = static_cast<ino_t>(inode);
                locks_.push_back(lock);
            }
        }
        std::fclose(file);
    }
    int own = static_cast<int>(getpid());
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return;
    while (const dirent* entry = readdir(processes)) {
        if (!is_number(entry->d_name)) continue;
        int pid = std::atoi(entry->d_name);
        if (pid != own) scan_open_files(pid, [&](dev_t device) { open_.push_back({device, pid}); });
    }
    closedir(processes);
}

bool DeviceHolders::held(const struct stat& st, int& pid) const {
    int own = static_cast<int>(getpid());
    bool locked = false;
    pid = 0;
    for (const Lock& lock : locks_) {
        // A lock names its file by file system and inode, hence st_dev here; the open files below
        // are matched by the device's own number, st_rdev.
        if (lock.major == major(st.st_dev) && lock.minor == minor(st.st_dev) &&
            lock.inode == st.st_ino && lock.pid != own) {
            locked = true;
            // A lock owned by an open file description is listed with pid -1: the port still
            // counts as held, and the loop over open_ may supply the pid.
            if (lock.pid > 0) pid = lock.pid;
        }
    }
    for (const OpenDevice& open : open_) {
        if (open.device != st.st_rdev) continue;
        if (pid == 0) pid = open.pid;
        return true;
    }
    return locked;
}

SerialRefusal port_usage(const std::string& path, bool present, const DeviceHolders& holders,
                         int& pid) {
    pid = 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return missing_refusal(errno);
    if (!S_ISCHR(st.st_mode) || known_non_terminal(st.st_rdev))
        return SerialRefusal::not_a_terminal;
    // Asked only after the file's type, so a path that is no terminal is reported as that even
    // when present is false.
    if (!present) return SerialRefusal::no_such_device;
    if (is_own_terminal(st.st_rdev)) return SerialRefusal::own_terminal;
    if (is_system_console(st.st_rdev)) return SerialRefusal::system_console;
    if (access(path.c_str(), R_OK | W_OK) != 0) return SerialRefusal::permission_denied;
    if (holders.held(st, pid)) return SerialRefusal::in_use;
    return SerialRefusal::none;
}

}  // namespace peltra
