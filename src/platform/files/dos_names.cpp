/*
 * Converts a typed name to UTF-8 and, when nothing exists under that exact spelling, scans its
 * directory for a sole entry of the wanted kind whose name differs only in case.
 */
#include "platform/files/dos_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "platform/base/cp437.h"

namespace peltra {

namespace {

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

bool is_kind(const std::string& path, NameKind kind) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    // Whatever is not a directory counts as a file here, devices and FIFOs included.
    return S_ISDIR(status.st_mode) == (kind == NameKind::directory);
}

}  // namespace

std::string linux_name(std::string_view name) {
    return is_utf8(name) ? std::string(name) : utf8_from_cp437(name);
}

std::string resolve_dos_name(const std::string& typed, NameKind kind) {
    std::string name = linux_name(typed);
    if (name.empty() || exists(name)) return name;
    size_t slash = name.find_last_of('/');
    std::string directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string last = name.substr(directory.size());
    if (last.empty()) return name;

    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return name;
    std::string match;
    int matches = 0;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, last.c_str()) != 0) continue;
        std::string candidate = directory + entry->d_name;
        if (!is_kind(candidate, kind)) continue;
        match = candidate;
        ++matches;
    }
    closedir(listing);
    // With data.cvx and Data.cvx both present, DATA.CVX counts two matches and comes back as
    // typed, since readdir's order would otherwise decide between them.
    return matches == 1 ? match : name;
}

}  // namespace peltra
