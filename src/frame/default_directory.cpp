#include "frame/default_directory.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/current_directory.h"
#include "platform/screen.h"

namespace peltra {

namespace {

constexpr int invalid_drive = 15;
constexpr char ellipsis[] = "...";

std::string shortened_at_front(const std::string& text, size_t room) {
    if (text.size() <= room) return text;
    size_t kept = room > strlen(ellipsis) ? room - strlen(ellipsis) : 0;
    return ellipsis + text.substr(text.size() - kept);
}

}  // namespace

int get_current_directory(int drive, std::string& directory) {
    if (drive != 0) return invalid_drive;
    return current_directory(directory);
}

void end_with_separator(std::string& directory) {
    if (!directory.empty() && directory.back() != '/') directory += '/';
}

std::string default_directory_string() {
    std::string directory;
    get_current_directory(0, directory);
    end_with_separator(directory);
    return directory;
}

void write_fitted(int row, int column, const char* before, const std::string& text,
                  const char* after) {
    int used = column + static_cast<int>(strlen(before) + strlen(after));
    size_t room = static_cast<size_t>(std::max(screen_columns - used, 0));
    std::string shown = shortened_at_front(is_utf8(text) ? cp437_from_utf8(text) : text, room);
    write_at(row, column, "%s%s%s", before, shown.c_str(), after);
}

}  // namespace peltra
