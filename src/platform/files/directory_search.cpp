/*
 * Runs a DOS-style search over one listing shared by the whole process. find_first_file splits the
 * spec, filters and describes the directory's entries, sorts them, then gets its first result
 * through find_next_file, which steps through the rest. A new search replaces the listing, but one
 * whose directory cannot be opened leaves the earlier listing and its position as they were.
 */
#include "platform/files/directory_search.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/files/dos_names.h"

namespace peltra {

namespace {

// The state of the search between find_first_file and find_next_file: the whole listing,
// taken at once, so that file operations in between cannot disturb it.
struct SearchArea {
    std::vector<FileEntry> entries;
    size_t next = 0;
};

SearchArea search_area;

std::string extension_of(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

bool matches(const std::string& pattern, const std::string& name) {
    // Only the extension is compared here, so "*.*" also matches README: its extension is empty
    // and "*" accepts that, while fnmatch on the whole name would insist on a dot.
    if (pattern.starts_with("*.")) {
        return fnmatch(pattern.c_str() + 2, extension_of(name).c_str(), FNM_CASEFOLD) == 0;
    }
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::string directory_to_open(const std::string& directory) {
    if (directory.empty()) return ".";
    // The directory part still ends in its '/', which must go so that resolve_dos_name sees a last
    // component to match; "/" alone becomes empty, which means the root.
    std::string without_slash = directory.substr(0, directory.size() - 1);
    if (without_slash.empty()) return "/";
    return resolve_dos_name(without_slash, NameKind::directory);
}

void pack_time(time_t modified, FileEntry& entry) {
    tm local{};
    localtime_r(&modified, &local);
    // The packed year has seven bits, so 1980 + 127 = 2107 is the last that fits. 15 March 2024
    // packs as 44 << 9 | 3 << 5 | 15 = 22639.
    int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    entry.date =
        static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    entry.time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// Fills entry from the file's status; false when it is not an entry the mask lists.
bool describe(const std::string& path, uint16_t attributes, FileEntry& entry) {
    struct stat status;
    // stat follows links, so a link is described by its target and a dangling one is left out.
    if (stat(path.c_str(), &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) {
        if ((attributes & attribute_directory) == 0) return false;
        entry.attribute = attribute_directory;
    } else if (S_ISREG(status.st_mode)) {
        entry.attribute = attribute_archive;
    } else {
        return false;
    }
    if ((status.st_mode & S_IWUSR) == 0) entry.attribute |= attribute_read_only;
    if (entry.name.starts_with('.')) entry.attribute |= attribute_hidden;
    entry.size = static_cast<uint32_t>(std::min<off_t>(status.st_size, 0xFFFFFFFF));
    pack_time(status.st_mtime, entry);
    return true;
}

bool before(const FileEntry& a, const FileEntry& b) {
    int order = strcasecmp(a.name.c_str(), b.name.c_str());
    // Names equal but for case fall back to byte order; std::sort promises no order for ties, so
    // the listing could otherwise vary.
    return order != 0 ? order < 0 : a.name < b.name;
}

}  // namespace

int find_first_file(const char* spec, uint16_t attributes, FileEntry& entry) {
    std::string text = linux_name(spec);
    size_t slash = text.find_last_of('/');
    std::string directory = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    std::string pattern = text.substr(directory.size());
    std::string path = directory_to_open(directory);

    DIR* listing = opendir(path.c_str());
    if (listing == nullptr) return search_no_path;
    search_area = SearchArea{};
    while (const dirent* found = readdir(listing)) {
        FileEntry candidate;
        candidate.name = found->d_name;
        if (candidate.name == "." || candidate.name == "..") continue;
        if (candidate.name.starts_with('.') && (attributes & attribute_hidden) == 0) continue;
        if (!matches(pattern, candidate.name)) continue;
        if (describe(path + "/" + candidate.name, attributes, candidate)) {
            search_area.entries.push_back(std::move(candidate));
        }
    }
    closedir(listing);
    std::sort(search_area.entries.begin(), search_area.entries.end(), before);
    if (search_area.entries.empty()) return search_no_file;
    // The reset above left next at 0 and the listing is not empty, so this returns search_found.
    return find_next_file(entry);
}

int find_next_file(FileEntry& entry) {
    if (search_area.next >= search_area.entries.size()) return search_no_more;
    entry = search_area.entries[search_area.next++];
    return search_found;
}

void end_file_search() {
    search_area = SearchArea{};
}

}  // namespace peltra
