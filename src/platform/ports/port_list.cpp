#include "platform/ports/port_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/base/regular_file.h"
#include "platform/network/network_address.h"
#include "platform/ports/port_usage.h"
#include "platform/serial/port_identity.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial_refusal.h"

namespace peltra {

namespace {

// The kinds of serial device, in the order they are listed.
constexpr std::string_view device_kinds[] = {"ttyUSB", "ttyACM", "ttyAMA", "rfcomm", "ttyS"};
// How far above a tty's device the USB device that carries it may be (usb-serial port,
// interface, device).
constexpr int usb_levels = 4;

// A sysfs attribute is at most a page.
constexpr size_t attribute_limit = 4096;

// The first line of a sysfs attribute, or empty.
std::string attribute(const std::string& path) {
    std::string text = read_regular_file(path, attribute_limit);
    return text.substr(0, text.find('\n'));
}

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

// Where a link points, one step only (a by-id link's ../../ttyUSB0), as a clean path.
std::string link_target(const std::string& path) {
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return path;
    target[length] = '\0';
    std::filesystem::path link(path);
    return (link.parent_path() / target).lexically_normal().string();
}

// The device a configured name stands for: where a link leads in the end (a pty behind
// the simulator's link, a by-id name's adapter), else the name itself.
std::string device_named(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string resolved = real_path(path);
    return resolved.empty() ? link_target(path) : resolved;
}

std::string clean(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

std::string last_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

// The device's driver; the serial core's own port devices (serial-base) stand between a
// UART's tty and the driver that found it, so their parents are asked.
std::string driver_of(std::string device) {
    while (!device.empty() && last_name(real_path(device + "/subsystem")) == "serial-base")
        device = parent(device);
    std::string driver = real_path(device + "/driver");
    return driver.empty() ? "" : last_name(driver);
}

void describe_usb(const std::string& device, SerialPortEntry& entry) {
    std::string up = device;
    for (int level = 0; level < usb_levels && !up.empty(); ++level, up = parent(up)) {
        std::string vendor = attribute(up + "/idVendor");
        if (vendor.empty()) continue;
        entry.usb_id = vendor + ":" + attribute(up + "/idProduct");
        entry.manufacturer = attribute(up + "/manufacturer");
        entry.product = attribute(up + "/product");
        entry.serial = attribute(up + "/serial");
        return;
    }
}

// What the kernel says of the tty named name; false when the device has no hardware
// behind it (a ttyS whose UART type is 0, unknown).
bool describe_tty(const std::string& name, SerialPortEntry& entry) {
    std::string tty = sysfs_root() + "/class/tty/" + name;
    if (name.starts_with("ttyS") && std::atoi(attribute(tty + "/type").c_str()) == 0) return false;
    std::string device = real_path(tty + "/device");
    if (device.empty()) return true;
    entry.driver = driver_of(device);
    describe_usb(device, entry);
    return true;
}

// The kind's place in device_kinds and the number after it; false for other ttys.
bool device_order(const std::string& name, size_t& kind, long& number) {
    for (kind = 0; kind < std::size(device_kinds); ++kind) {
        std::string_view prefix = device_kinds[kind];
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        char* end;
        number = std::strtol(name.c_str() + prefix.size(), &end, 10);
        return *end == '\0' && name[prefix.size()] != '-';
    }
    return false;
}

bool listed_before(const SerialPortEntry& a, const SerialPortEntry& b) {
    size_t kind_a, kind_b;
    long number_a, number_b;
    device_order(last_name(a.path), kind_a, number_a);
    device_order(last_name(b.path), kind_b, number_b);
    return kind_a != kind_b ? kind_a < kind_b : number_a < number_b;
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<SerialPortEntry> devices(const DeviceHolders& holders) {
    std::vector<SerialPortEntry> found;
    for (const std::string& name : folder_names(sysfs_root() + "/class/tty")) {
        size_t kind;
        long number;
        SerialPortEntry entry;
        if (!device_order(name, kind, number) || !describe_tty(name, entry)) continue;
        entry.path = entry.device = device_root() + "/" + name;
        entry.state = port_usage(entry.path, true, holders, entry.pid);
        found.push_back(entry);
    }
    std::sort(found.begin(), found.end(), listed_before);
    return found;
}

// A by-id name is a link to its device (../../ttyUSB0); it is what the device is.
std::vector<SerialPortEntry> links(const std::vector<SerialPortEntry>& found,
                                   const DeviceHolders& holders) {
    std::vector<SerialPortEntry> named;
    std::string folder = device_root() + "/serial/by-id";
    for (const std::string& name : folder_names(folder)) {
        std::string path = folder + "/" + name;
        std::string device = link_target(path);
        auto same = std::find_if(found.begin(), found.end(), [&](const SerialPortEntry& d) {
            return clean(d.device) == device;
        });
        SerialPortEntry entry = same != found.end() ? *same : SerialPortEntry{};
        if (same == found.end()) entry.state = port_usage(path, true, holders, entry.pid);
        entry.kind = PortKind::link;
        entry.path = path;
        entry.device = device;
        named.push_back(entry);
    }
    return named;
}

// A configured path that is none of the ports found: described when it is a tty the
// kernel knows, whatever name it has.
SerialPortEntry configured(const std::string& path, const DeviceHolders& holders) {
    SerialPortEntry entry;
    entry.path = entry.device = path;
    // Connecting would be a probe: a server may take it as its one client, or reset its line.
    if (is_network_port(path.c_str())) {
        entry.kind = PortKind::network;
        return entry;
    }
    entry.kind = PortKind::configured;
    entry.device = device_named(path);
    struct stat st;
    bool present = true;
    if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        std::string name = last_name(real_path(sysfs_char_device(st.st_rdev)));
        if (!name.empty()) present = describe_tty(name, entry);
    }
    entry.state = port_usage(path, present, holders, entry.pid);
    return entry;
}

void mark_configured(std::vector<SerialPortEntry>& entries, const DeviceHolders& holders) {
    std::vector<SerialPortEntry> unlisted;
    for (int port = 1; port <= 2; ++port) {
        std::string path = serial_port_path(port);
        std::string com = "COM" + std::to_string(port);
        auto add_to = [&](std::vector<SerialPortEntry>& list) {
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const SerialPortEntry& e) { return e.path == path; });
            if (same == list.end()) return false;
            same->com += same->com.empty() ? com : " " + com;
            return true;
        };
        if (add_to(entries) || add_to(unlisted)) continue;
        unlisted.push_back(configured(path, holders));
        unlisted.back().com = com;
    }
    entries.insert(entries.begin(), unlisted.begin(), unlisted.end());
}

}  // namespace

std::vector<SerialPortEntry> list_serial_ports() {
    DeviceHolders holders;
    std::vector<SerialPortEntry> found = devices(holders);
    std::vector<SerialPortEntry> entries = links(found, holders);
    entries.insert(entries.end(), found.begin(), found.end());
    mark_configured(entries, holders);
    return entries;
}

std::string port_state_text(const SerialPortEntry& entry) {
    if (entry.kind == PortKind::network) return "network port, not probed";
    if (entry.state == SerialRefusal::none) return "free";
    std::string text = serial_refusal_reason(entry.state);
    if (entry.state == SerialRefusal::in_use && entry.pid > 0)
        text += " (pid " + std::to_string(entry.pid) + ")";
    return text;
}

std::string serial_refusal_hint(SerialRefusal refusal) {
    switch (refusal) {
        case SerialRefusal::connection_refused:
        case SerialRefusal::no_such_host:
        case SerialRefusal::lookup_failed:
        case SerialRefusal::no_answer:
        case SerialRefusal::unreachable:
        case SerialRefusal::in_use_remote:
        case SerialRefusal::bad_port_name:
        case SerialRefusal::closed_by_server:
        case SerialRefusal::closed_while_settling:
        case SerialRefusal::telnet_broken:
        case SerialRefusal::refused_option_started:
        case SerialRefusal::endless_subnegotiation:
        case SerialRefusal::lookup_abandoned:
        case SerialRefusal::connect_abandoned:
            return "";
        case SerialRefusal::no_such_device:
            break;
        default:
            return "see peltra list-ports";
    }
    std::string found;
    for (const SerialPortEntry& entry : list_serial_ports()) {
        if (entry.kind != PortKind::device || entry.state == SerialRefusal::system_console ||
            entry.state == SerialRefusal::own_terminal ||
            entry.state == SerialRefusal::no_such_device)
            continue;
        found += (found.empty() ? "" : ", ") + entry.path;
    }
    return found.empty() ? "no serial port found" : "ports found: " + found;
}

}  // namespace peltra
