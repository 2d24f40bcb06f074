/*
 * Builds a throwaway copy of the parts of /dev and sysfs that describe serial ports, then points
 * the two environment variables at it. Each terminal is a pseudo-terminal whose two ends stay open
 * in the object, with a link under the fake /dev. The one that has to look busy is locked by a
 * forked child, which reports through a pipe before the constructor goes on. The destructor ends
 * the child first and removes the folder last.
 */
#include "support/fake_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace peltra::testing {

namespace {

namespace fs = std::filesystem;

const std::string usb_adapter = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
const std::string usb_board = "devices/pci0000:00/0000:00:14.0/usb1/1-3";

void write_text(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text << "\n";
}

void link_to(const std::string& target, const std::string& link) {
    fs::create_directories(fs::path(link).parent_path());
    // The link is relative to its own folder, so it stays inside the temporary tree:
    // class/tty/ttyS0/device leads to ../../../devices/platform/serial8250.
    fs::create_symlink(fs::path(target).lexically_relative(fs::path(link).parent_path()), link);
}

void write_usb_device(const std::string& folder, const char* vendor, const char* product_id,
                      const char* manufacturer, const char* product, const char* serial) {
    write_text(folder + "/idVendor", vendor);
    write_text(folder + "/idProduct", product_id);
    write_text(folder + "/manufacturer", manufacturer);
    write_text(folder + "/product", product);
    write_text(folder + "/serial", serial);
}

// Opens the terminal, locks it and waits to be killed: another program holding the port.
pid_t start_locker(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        // Gone with the test, whichever way it ends; silent on the test's output.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        // LOCK_NB makes a taken lock fail at once, so the parent gets an 'n' instead of waiting
        // for an answer.
        char done = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (write(ready[1], &done, 1) != 1) _exit(1);
        // The open descriptor carries the lock, so the child has to stay alive to keep it.
        for (;;)
            pause();
    }
    char done = 'n';
    if (child < 0 || read(ready[0], &done, 1) != 1 || done != 'y')
        ADD_FAILURE() << "the locking process did not take " << path;
    close(ready[0]);
    close(ready[1]);
    return child;
}

}  // namespace

FakePorts::FakePorts() {
    std::string pattern = (fs::temp_directory_path() / "peltra-ports-XXXXXX").string();
    root_ = fs::canonical(mkdtemp(pattern.data())).string();
    // The held terminal first, so the locker holds none of the others.
    open_terminal("ttyACM0");
    locker_ = start_locker(dev("ttyACM0"));
    open_terminal("ttyUSB0");
    open_terminal("ttyS0");
    write_text(dev("ttyS1"), "a node whose UART is not there");

    write_usb_device(sys(usb_adapter), "0403", "6001", "FTDI", "FT232R USB UART", "A1B2C3");
    fs::create_directories(sys("bus/usb-serial/drivers/ftdi_sio"));
    // The USB attributes sit two folders above this device but one above that of ttyACM0, so a
    // reader has to climb to find them.
    add_tty("ttyUSB0", usb_adapter + "/1-2:1.0/ttyUSB0", "bus/usb-serial/drivers/ftdi_sio");
    link_to(dev("ttyUSB0"), dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));

    write_usb_device(sys(usb_board), "2341", "0043", "Arduino \x1b[31mLLC", "Uno", "7543");
    fs::create_directories(sys("bus/usb/drivers/cdc_acm"));
    add_tty("ttyACM0", usb_board + "/1-3:1.0", "bus/usb/drivers/cdc_acm");

    fs::create_directories(sys("bus/platform/drivers/serial8250"));
    add_tty("ttyS0", "devices/platform/serial8250", "bus/platform/drivers/serial8250");
    write_text(sys("class/tty/ttyS0/type"), "4");
    add_tty("ttyS1", "devices/platform/serial8250.1", "bus/platform/drivers/serial8250");
    write_text(sys("class/tty/ttyS1/type"), "0");
    fs::create_directories(sys("class/tty/tty5"));
    write_text(sys("class/tty/console/active"), "tty0 ttyS0");

    setenv("PELTRA_DEV_ROOT", (root_ + "/dev").c_str(), 1);
    setenv("PELTRA_SYS_ROOT", (root_ + "/sys").c_str(), 1);
}

FakePorts::~FakePorts() {
    // The check matters because kill with -1 would signal every process this one may signal.
    // waitpid then reaps the child, so its hold on the terminal is over before the rest goes.
    if (locker_ > 0) {
        kill(locker_, SIGKILL);
        waitpid(locker_, nullptr, 0);
    }
    for (int fd : masters_)
        if (fd >= 0) close(fd);
    for (int fd : slaves_)
        if (fd >= 0) close(fd);
    unsetenv("PELTRA_DEV_ROOT");
    unsetenv("PELTRA_SYS_ROOT");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// The class entry of a tty and its device, as the kernel lays them out.
void FakePorts::add_tty(const std::string& name, const std::string& device,
                        const std::string& driver) {
    fs::create_directories(sys(device));
    link_to(sys(driver), sys(device + "/driver"));
    link_to(sys(device), sys("class/tty/" + name + "/device"));
}

void FakePorts::open_terminal(const std::string& name) {
    int slot = 0;
    // Takes the first free slot; there are three, so a fourth terminal would run past the arrays.
    while (masters_[slot] >= 0)
        ++slot;
    char path[64];
    if (openpty(&masters_[slot], &slaves_[slot], path, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal for " << name;
        return;
    }
    // A program started with exec must not inherit these and appear to hold the port; the locker
    // only forks, so it does inherit those already open.
    fcntl(masters_[slot], F_SETFD, FD_CLOEXEC);
    fcntl(slaves_[slot], F_SETFD, FD_CLOEXEC);
    fs::create_directories(root_ + "/dev");
    fs::create_symlink(path, dev(name));
}

}  // namespace peltra::testing
