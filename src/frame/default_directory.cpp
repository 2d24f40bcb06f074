/*
 * Turns the working directory into the form the prompts show, and fits a name or path into what
 * its row has left.
 */
#include "frame/default_directory.h"

#include <algorithm>
#include <cstring>

#include "platform/files/current_directory.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

constexpr int invalid_drive = 15;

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
    // The status can be dropped: on failure the string stays empty, and end_with_separator leaves
    // it so.
    get_current_directory(0, directory);
    end_with_separator(directory);
    return directory;
}

void write_fitted(int row, int column, const char* before, const std::string& text,
                  const char* after) {
    int used = column + static_cast<int>(strlen(before) + strlen(after));
    // The difference is clamped while still an int, as a negative one cast to size_t would become
    // a huge room.
    size_t room = static_cast<size_t>(std::max(screen_columns - used, 0));
    std::string shown = fitted_text(text, room);
    write_at(row, column, "%s%s%s", before, shown.c_str(), after);
}

}  // namespace peltra
