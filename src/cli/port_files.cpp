/*
 * Turns an upload's FILE pattern into one name per port, and refuses a command whose ports would
 * save over each other. check_port_files expands the pattern with port_file_name, as the code that
 * starts the uploads does, so the names it compares are the names used. The expanded name then
 * passes through escaped_file_name before it is given on as a FILE.
 */
#include "cli/port_files.h"

#include <set>

#include "platform/network/network_address.h"

namespace peltra {

namespace {

bool holds_port_part(const std::string& pattern) {
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (pattern[i + 1] == 'p') return true;
        // Steps over the second % of a pair: "%%p" stands for the plain text "%p" and names no
        // port.
        if (pattern[i + 1] == '%') ++i;
    }
    return false;
}

}  // namespace

std::string port_file_part(const std::string& port) {
    NetworkAddress address;
    std::string error;
    if (is_network_port(port.c_str()) && parse_network_address(port, address, error))
        return address.host + "_" + address.service;
    // Trailing slashes go first, or "/dev/ttyS0/" would give an empty part after its last slash.
    std::string path = port;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string port_file_name(const std::string& pattern, const std::string& port) {
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next == 'p') {
            name += port_file_part(port);
            ++i;
        } else {
            name += pattern[i];
            // One % is kept and its twin skipped, so "%%p" gives "%p"; in "%x" both characters
            // stay.
            if (pattern[i] == '%' && next == '%') ++i;
        }
    }
    return name;
}

std::string escaped_file_name(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return escaped;
}

bool check_port_files(const CommandLine& line, std::string& error) {
    if (!is_upload(line.command) || line.ports.size() < 2) return true;
    if (!holds_port_part(line.file)) {
        error = "with several ports, an upload's FILE needs %p, the port's name: " + line.file;
        return false;
    }
    std::set<std::string> names;
    for (const std::string& port : line.ports) {
        std::string name = port_file_name(line.file, port);
        // Different ports can share a last path part: "/dev/a/x" and "/dev/b/x" both give "x".
        if (!names.insert(name).second) {
            error = "two ports would save to one file, " + name;
            return false;
        }
    }
    return true;
}

}  // namespace peltra
