/*
 * Keeps an upload's data in a part file beside FILE until its fate is decided, so a failed
 * transfer leaves FILE alone. open_upload_destination comes first and fills destination.part; once
 * the data is in, place_upload, upload_not_placed or discard_upload decides what becomes of that
 * part and sets settled. settle_upload can follow any of them, because it returns at once when
 * settled is set.
 */
#include "cli/upload_destination.h"

#include <cstdio>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "frame/program_state.h"

namespace peltra {

namespace {

// The folder the part goes in, as the user would name it.
std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // "up/a.cvc" gives "up" and a bare "a.cvc" gives "."; for "/a.cvc" the slash is at 0, so one
    // character is kept and the answer is "/", not an empty name.
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string refusal_text(const UploadDestination& destination, PartRefusal refusal) {
    const std::string& to = destination.part.destination;
    switch (refusal) {
        case PartRefusal::no_folder:
            return "its folder " + folder_of(to) + " does not exist";
        case PartRefusal::folder_not_writable:
            return "its folder cannot be written";
        case PartRefusal::every_name_taken:
            return "no part can be made beside it: " + to + ".part to " + to +
                   ".part99 are all taken";
        default:
            return "cannot be written";
    }
}

// An existing FILE is replaced only when told to and allowed to write it.
bool file_replaceable(UploadDestination& destination, int& status) {
    const char* file = destination.file.c_str();
    EntryKind kind = text_file_kind(file);
    // Recorded before any refusal, because upload_not_placed later uses it to choose between "is
    // as it was" and "was not written".
    destination.existed = kind == EntryKind::regular_file;
    if (kind == EntryKind::other) {
        status = say_failure(exit_usage, destination.file + ": not a regular file");
    } else if (destination.existed && !destination.may_replace) {
        status = say_failure(exit_usage, destination.file + ": exists (--force replaces it)");
    } else if (destination.existed && !file_writable(file)) {
        status = say_failure(exit_usage, destination.file + ": may not be written");
    } else {
        // Reached when FILE is absent, or is a regular file that may be replaced and written;
        // status is then left untouched.
        return true;
    }
    return false;
}

}  // namespace

bool open_upload_destination(UploadDestination& destination, int& status) {
    if (!file_replaceable(destination, status)) return false;
    PartRefusal refusal;
    program.current_file.reset(open_part_file(destination.file.c_str(), destination.part, refusal));
    if (program.current_file == nullptr) {
        // There is no part to place or remove after this, so settle_upload must pass it by.
        destination.settled = true;
        status =
            say_failure(exit_usage, destination.file + ": " + refusal_text(destination, refusal));
        return false;
    }
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    // A FILE too long for selected_file_name is cut here; the part is not affected, as it was
    // opened from destination.file.
    std::snprintf(program.selected_file_name, sizeof program.selected_file_name, "%s",
                  destination.file.c_str());
    return true;
}

int place_upload(UploadDestination& destination, const std::string& done) {
    destination.settled = true;
    PartPlacing placing = place_part_file(destination.part, destination.may_replace);
    if (placing == PartPlacing::placed) return say_done(exit_done, done);
    // Neither failure removes the part here, so the message can point to its path.
    std::string why = placing == PartPlacing::destination_taken
                          ? " appeared meanwhile and was not replaced (--force replaces it)"
                          : " could not take its place";
    return say_failure(exit_usage,
                       destination.file + why + "; what came is in " + destination.part.path);
}

std::string upload_not_placed(UploadDestination& destination) {
    destination.settled = true;
    // Starts with "; " because it continues the caller's line, as in "; a.cvc is as it was, what
    // came is in" and the part's path.
    std::string after =
        "; " + destination.file + (destination.existed ? " is as it was" : " was not written");
    if (part_file_empty(destination.part)) {
        remove_part_file(destination.part);
        return after;
    }
    return after + ", what came is in " + destination.part.path;
}

void discard_upload(UploadDestination& destination) {
    destination.settled = true;
    remove_part_file(destination.part);
}

void settle_upload(UploadDestination& destination) {
    // An empty path counts as no part, as when file_replaceable refuses FILE before open_part_file
    // runs.
    if (destination.settled || destination.part.path.empty()) return;
    destination.settled = true;
    if (part_file_empty(destination.part)) remove_part_file(destination.part);
}

}  // namespace peltra
