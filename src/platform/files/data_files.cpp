#include "platform/files/data_files.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/files/text_file.h"

namespace peltra {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// bin/../share of the running program: /usr/bin/peltra gives /usr/share.
std::string share_beside_program() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) return "";
    return program.substr(0, slash) + "/../share";
}

std::string data_home() {
    std::string home = variable("XDG_DATA_HOME");
    if (!home.empty() && home[0] == '/') return home;
    home = variable("HOME");
    return home.empty() ? "" : home + "/.local/share";
}

// The folders under which peltra/ is looked for, in order; relative ones are ignored, as
// the XDG convention asks: they would depend on where the program was started.
std::vector<std::string> data_folders() {
    std::vector<std::string> folders{share_beside_program(), data_home()};
    std::string dirs = variable("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        folders.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

}  // namespace

std::string find_data_file(const char* name) {
    std::string here = resolve_dos_name(name, NameKind::file);
    if (text_file_kind(here.c_str()) == EntryKind::regular_file) return here;
    for (const std::string& folder : data_folders()) {
        if (folder.empty() || folder[0] != '/') continue;
        std::string path = folder + "/peltra/" + name;
        if (text_file_kind(path.c_str()) == EntryKind::regular_file) return path;
    }
    return "";
}

}  // namespace peltra
