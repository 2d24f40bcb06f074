#include "cli/transfer_commands.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "cli/command_output.h"
#include "cli/command_port.h"
#include "cli/eeprom_verify.h"
#include "cli/exit_status.h"
#include "cli/program_command.h"
#include "cli/program_verify.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "platform/host.h"
#include "platform/serial.h"
#include "platform/text_file.h"
#include "transfer/button_choice.h"
#include "transfer/button_listing.h"
#include "transfer/eeprom_dump.h"
#include "transfer/eeprom_sending.h"
#include "transfer/program_download.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

// The bytes the transfer's file has given or taken, as last seen while it was open.
uint64_t file_bytes = 0;

uint64_t now_us() {
    return host().monotonic_us();
}

// One command's run: its line, its session and the device file of its port.
struct Run {
    const CommandLine& line;
    CommandSession& session;
    std::string port;

    const char* file() const { return line.file.c_str(); }
    int signal() const { return session.signal_received(); }
};

const char* signal_name(int signal_number) {
    switch (signal_number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

void begin_progress(Run& run, const std::string& what, uint64_t total) {
    file_bytes = 0;
    run.session.progress.begin(what, total, now_us());
}

void finish_progress(Run& run) {
    keep_progress(run.session.progress, now_us());
    run.session.progress.finish(file_bytes, now_us());
}

// The outcome of a transfer that did not end as it should: a time-out, or a signal that
// took the way F10 takes. after ends the line: what became of the file, when there is more
// to say.
int say_broken_off(Run& run, const std::string& what, const std::string& after = "") {
    if (run.signal() != 0) {
        return say_failure(exit_device_failed, what + " interrupted by " +
                                                   signal_name(run.signal()) + " after " +
                                                   std::to_string(file_bytes) + " bytes" + after);
    }
    return say_failure(exit_device_failed, "time-out: the device on " + run.port +
                                               " stopped answering after " +
                                               std::to_string(file_bytes) + " bytes" + after);
}

bool open_source(Run& run, int& status) {
    current_file = open_text_file(run.file(), OpenMode::read);
    if (current_file == nullptr) {
        EntryKind kind = text_file_kind(run.file());
        const char* reason = kind == EntryKind::absent  ? "no such file"
                             : kind == EntryKind::other ? "not a regular file"
                                                        : "cannot be read";
        status = say_failure(exit_usage, run.line.file + ": " + reason);
        return false;
    }
    set_file_buffer(current_file, file_buffer, file_buffer_size);
    std::snprintf(selected_file_name, sizeof selected_file_name, "%s", run.file());
    return true;
}

// Before anything is sent: an upload replaces a file only when told to, and must be able
// to make it.
bool destination_allowed(Run& run, int& status) {
    EntryKind kind = text_file_kind(run.file());
    if (kind == EntryKind::other) {
        status = say_failure(exit_usage, run.line.file + ": not a regular file");
    } else if (kind == EntryKind::regular_file && !run.line.force) {
        status = say_failure(exit_usage, run.line.file + ": exists (--force replaces it)");
    } else if (!folder_writable(run.file())) {
        status = say_failure(exit_usage, run.line.file + ": its folder cannot be written");
    } else {
        return true;
    }
    return false;
}

bool open_destination(Run& run, int& status) {
    // As the menu's Overwrite: an old file stays until the new one is complete.
    current_file = open_text_file(run.file(), OpenMode::replace);
    if (current_file == nullptr) {
        status = say_failure(exit_usage, run.line.file + ": cannot be written");
        return false;
    }
    set_file_buffer(current_file, file_buffer, file_buffer_size);
    std::snprintf(selected_file_name, sizeof selected_file_name, "%s", run.file());
    return true;
}

// The port, then the greeting the menu's transfers begin with.
bool reach_device(Run& run, int& status) {
    std::string error;
    if (!open_command_port(run.line.port, run.port, error)) {
        status = say_failure(exit_device_failed, error);
        return false;
    }
    full_screen = false;
    if (greet_device() && run.signal() == 0) return true;
    status = run.signal() != 0
                 ? say_broken_off(run, "the greeting")
                 : say_failure(exit_device_failed, "no response from the device on " + run.port);
    return false;
}

// Closes the source; false, with the outcome said, when it could not be read to its end.
bool source_fully_read(Run& run, int& status) {
    bool failed = current_file != nullptr && file_read_failed(current_file);
    close_current_file();
    if (failed) status = say_failure(exit_usage, run.line.file + ": read error; not fully sent");
    return !failed;
}

// What the device has stored, for the messages of a download that ended early.
std::string stored_so_far(const ProgramDownload& download) {
    const std::string& last = download.stored.last_stored();
    return last.empty() ? "before the device stored any clause" : "after the device stored " + last;
}

int program_broken_off(Run& run, const ProgramDownload& download, TransferEnd end) {
    if (end == TransferEnd::refused) {
        return say_failure(exit_device_failed, "the Corvane refused line " +
                                                   std::to_string(download.refusal.line) + " of " +
                                                   run.line.file + ": " + download.refusal.said);
    }
    std::string what =
        run.signal() != 0
            ? "download-program interrupted by " + std::string(signal_name(run.signal()))
            : "time-out: the device on " + run.port + " stopped answering";
    return say_failure(exit_device_failed, what + " " + stored_so_far(download) + "; the rest of " +
                                               run.line.file + " was not sent");
}

// A block still open at the end of the file is sent without the empty line that stores it.
std::string program_sent(Run& run, const ProgramDownload& download) {
    std::string sent = "download-program: sent " + run.line.file + " to " + run.port + ": " +
                       describe_definitions(download.stored);
    if (const DefinedButton* open = download.stored.open_block()) {
        sent += "; button " + open->number + " (line " + std::to_string(open->line) +
                ") not stored: its block is still open at the end of the file";
    }
    return sent;
}

int verify_program_download(Run& run, const ProgramDownload& download, const std::string& sent) {
    ProgramVerifyResult result;
    begin_progress(run, "verifying " + run.line.file, 0);
    TransferEnd end = verify_program(run.line.file, download.stored, result);
    finish_progress(run);
    if (end != TransferEnd::complete || run.signal() != 0) return say_broken_off(run, "verify");
    const char* not_read = "masks and sectors were not read back";
    if (result.differences > 0) {
        return say_failure(exit_device_failed,
                           "verify of " + run.line.file + " on " + run.port +
                               " failed: " + std::to_string(result.differences) +
                               " of the lines of " + std::to_string(result.buttons) +
                               " buttons differ (" + result.first_differences + "); " + not_read);
    }
    return say_done(exit_done, sent + "; verified " + std::to_string(result.buttons) +
                                   (result.buttons == 1 ? " button (" : " buttons (") + not_read +
                                   ")");
}

int download_program(Run& run) {
    begin_progress(run, "sending " + run.line.file, file_length(current_file));
    ProgramDownload download;
    TransferEnd end = send_button_program(download);
    finish_progress(run);
    if (end != TransferEnd::complete || run.signal() != 0) {
        close_current_file();
        return program_broken_off(run, download, end);
    }
    int status;
    if (!source_fully_read(run, status)) return status;
    std::string sent = program_sent(run, download);
    if (!run.line.verify) return say_done(exit_done, sent);
    return verify_program_download(run, download, sent);
}

int verify_download(Run& run, const HexImage& image, const std::string& loaded) {
    VerifyResult result;
    begin_progress(run, "verifying " + run.line.file, 0);
    ReadBack read_back =
        image.byte_count == 0 ? ReadBack::done : read_back_and_compare(image, result);
    finish_progress(run);
    if (read_back == ReadBack::no_answer) {
        return say_failure(exit_device_failed,
                           "verify: no response from the device on " + run.port);
    }
    if (read_back != ReadBack::done || run.signal() != 0) return say_broken_off(run, "verify");
    if (result.different > 0) {
        return say_failure(exit_device_failed, "verify of " + run.line.file + " on " + run.port +
                                                   " failed: " + std::to_string(result.different) +
                                                   " of " + std::to_string(result.compared) +
                                                   " bytes differ (" + result.first_differences +
                                                   ")");
    }
    return say_done(exit_done, loaded + "; verified " + std::to_string(result.compared) + " bytes");
}

int download_eeprom(Run& run, const HexImage& image) {
    EepromDownload download;
    download.bytes_expected = count_expected_bytes();
    begin_progress(run, "sending " + run.line.file, file_length(current_file));
    TransferEnd end = send_load_command() ? send_eeprom_file(download) : TransferEnd::timed_out;
    finish_progress(run);
    if (end != TransferEnd::complete || run.signal() != 0) {
        close_current_file();
        return say_broken_off(run, "download-eeprom");
    }
    std::string loaded = "download-eeprom: loaded " + std::to_string(download.bytes_loaded) +
                         " bytes from " + run.line.file + " into the device on " + run.port;
    int status;
    if (!source_fully_read(run, status)) return status;
    if (!run.line.verify) return say_done(exit_done, loaded);
    return verify_download(run, image, loaded);
}

// A file that was to replace an existing one and did not finish stays beside it, under the
// name the close gave selected_file_name.
std::string part_kept(const Run& run) {
    if (run.line.file == selected_file_name) return "";
    return "; " + run.line.file + " is as it was, what came is in " + selected_file_name;
}

// saved says what and how much, as "upload-eeprom: saved 32768 bytes of EEPROM". A file
// that holds bad records as they came is saved, but the upload failed.
int upload_outcome(Run& run, TransferEnd end, bool written, const std::string& saved,
                   unsigned bad_records = 0) {
    finish_progress(run);
    if (end != TransferEnd::complete || run.signal() != 0) {
        return say_broken_off(run, "upload of " + run.line.file, part_kept(run));
    }
    if (!written) {
        return say_failure(exit_usage,
                           run.line.file + ": write error; incomplete" + part_kept(run));
    }
    std::string outcome = saved + " from " + run.port + " in " + run.line.file;
    if (bad_records == 0) return say_done(exit_done, outcome);
    return say_failure(exit_device_failed, outcome + ", with " + std::to_string(bad_records) +
                                               (bad_records == 1 ? " bad record" : " bad records") +
                                               " kept as received");
}

int upload_buttons(Run& run) {
    int16_t button_count, selected_button = all_buttons;
    if (!request_button_count(button_count) || run.signal() != 0) {
        return say_broken_off(run, "upload-buttons");
    }
    char entry[button_entry_size];
    std::snprintf(entry, sizeof entry, "%s", run.line.button.c_str());
    if (entry[0] != '\0' && !parse_button_number(entry, button_count, selected_button)) {
        return say_failure(exit_usage, "button " + run.line.button + " is not on the device on " +
                                           run.port + ": its buttons are 0 to " +
                                           std::to_string(button_count - 1));
    }
    int status;
    if (!open_destination(run, status)) return status;
    begin_progress(run, "receiving " + run.line.file, 0);
    TransferEnd end = upload_listing(selected_button, entry);
    capture_on = false;
    keep_progress(run.session.progress, now_us());
    bool written = end == TransferEnd::timed_out || close_upload_file();
    std::string what = entry[0] == '\0' ? "all buttons" : "button " + run.line.button;
    return upload_outcome(
        run, end, written,
        "upload-buttons: saved " + what + " (" + std::to_string(file_bytes) + " bytes)");
}

int upload_eeprom(Run& run) {
    int status;
    if (!open_destination(run, status)) return status;
    begin_progress(run, "receiving " + run.line.file, 0);
    DumpProgress progress;
    TransferEnd end = upload_dump(progress);
    return upload_outcome(
        run, end, progress.written,
        "upload-eeprom: saved " + std::to_string(progress.bytes_written) + " bytes of EEPROM",
        progress.bad_records);
}

// The local checks, which come before the port is opened, then the device.
int run_on_device(Run& run) {
    int status = exit_done;
    HexImage image;
    std::string error;
    switch (run.line.command) {
        case Command::download_program:
            if (!open_source(run, status)) return status;
            if (run.line.dry_run) return dry_run_program(run.line.file);
            if (!check_program_file(run.line.file, status) || !reach_device(run, status)) {
                return status;
            }
            return download_program(run);
        case Command::download_eeprom:
            if (run.line.verify && !read_image_file(run.line.file, image, error)) {
                return say_failure(exit_usage, error);
            }
            if (!open_source(run, status) || !reach_device(run, status)) return status;
            return download_eeprom(run, image);
        case Command::upload_buttons:
            if (!destination_allowed(run, status) || !reach_device(run, status)) return status;
            return upload_buttons(run);
        default:
            if (!destination_allowed(run, status) || !reach_device(run, status)) return status;
            return upload_eeprom(run);
    }
}

}  // namespace

int run_transfer_command(const CommandLine& line, CommandSession& session) {
    Run run{line, session, ""};
    int status = run_on_device(run);
    close_current_file();
    close_all_ports();
    return status;
}

void keep_progress(ProgressLine& progress, uint64_t now_us) {
    if (current_file != nullptr) file_bytes = static_cast<uint64_t>(tell_file(current_file));
    progress.update(file_bytes, now_us);
}

}  // namespace peltra
