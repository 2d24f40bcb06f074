#include "cli/transfer_commands.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "cli/command_output.h"
#include "cli/command_port.h"
#include "cli/eeprom_check.h"
#include "cli/eeprom_verify.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "cli/memory_copy.h"
#include "cli/port_files.h"
#include "cli/program_command.h"
#include "cli/program_verify.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/base/host.h"
#include "platform/files/text_file.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial.h"
#include "transfer/button_choice.h"
#include "transfer/button_listing.h"
#include "transfer/eeprom_dump.h"
#include "transfer/eeprom_sending.h"
#include "transfer/program_download.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

uint64_t now_us() {
    return host().monotonic_us();
}

// One command's run: its line, its session and the device file of its port. path is what is
// opened for the line's FILE: the file itself, or the memory copy of standard input.
struct Run {
    const CommandLine& line;
    CommandSession& session;
    std::string port;
    std::string path;
    std::string* dump = nullptr;  // an upload to standard output, held until whole and good

    const char* file() const { return path.c_str(); }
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

// phase names the work in the --json reports: "sending", "verifying", "receiving".
void begin_progress(Run& run, const std::string& phase, uint64_t total) {
    run.session.file_bytes = 0;
    run.session.progress.begin(phase + " " + run.line.file, total, now_us());
    report_progress_begin(phase, total, now_us());
}

void finish_progress(Run& run) {
    keep_progress(run.session, now_us());
    run.session.progress.finish(run.session.file_bytes, now_us());
    report_progress(run.session.file_bytes, now_us(), true);
}

// The outcome of a transfer that did not end as it should: a time-out, or a signal that
// took the way F10 takes. after ends the line: what became of the file, when there is more
// to say.
int say_broken_off(Run& run, const std::string& what, const std::string& after = "") {
    note_outcome("time-out");
    if (run.signal() != 0) {
        return say_failure(exit_device_failed,
                           what + " interrupted by " + signal_name(run.signal()) + " after " +
                               std::to_string(run.session.file_bytes) + " bytes" + after);
    }
    return say_failure(exit_device_failed,
                       "time-out: the device on " + run.port + " stopped answering after " +
                           std::to_string(run.session.file_bytes) + " bytes" + after);
}

bool open_source(Run& run, int& status) {
    program.current_file.reset(open_text_file(run.file(), OpenMode::read));
    if (program.current_file == nullptr) {
        EntryKind kind = text_file_kind(run.file());
        const char* reason = kind == EntryKind::absent  ? "no such file"
                             : kind == EntryKind::other ? "not a regular file"
                                                        : "cannot be read";
        status = say_failure(exit_usage, run.line.file + ": " + reason);
        return false;
    }
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    std::snprintf(program.selected_file_name, sizeof program.selected_file_name, "%s", run.file());
    return true;
}

// Before anything is sent: an upload replaces a file only when told to and allowed to
// write it, and must be able to make it (beside the file it replaces).
bool destination_allowed(Run& run, int& status) {
    if (run.dump != nullptr) return true;
    EntryKind kind = text_file_kind(run.file());
    if (kind == EntryKind::other) {
        status = say_failure(exit_usage, run.line.file + ": not a regular file");
    } else if (kind == EntryKind::regular_file && !run.line.force) {
        status = say_failure(exit_usage, run.line.file + ": exists (--force replaces it)");
    } else if (kind == EntryKind::regular_file && !file_writable(run.file())) {
        status = say_failure(exit_usage, run.line.file + ": may not be written");
    } else if (!folder_writable(run.file())) {
        status = say_failure(exit_usage, run.line.file + ": its folder cannot be written");
    } else {
        return true;
    }
    return false;
}

bool open_destination(Run& run, int& status) {
    // As the menu's Overwrite: an old file stays until the new one is complete.
    program.current_file.reset(run.dump != nullptr ? open_memory_text_file(*run.dump)
                                                   : open_text_file(run.file(), OpenMode::replace));
    if (program.current_file == nullptr) {
        status = say_failure(exit_usage, run.line.file + ": cannot be written");
        return false;
    }
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    std::snprintf(program.selected_file_name, sizeof program.selected_file_name, "%s", run.file());
    return true;
}

// The port, then the greeting the menu's transfers begin with.
bool reach_device(Run& run, int& status) {
    std::string error;
    note_report_port(run.line.port.empty() ? serial_port_path(1) : run.line.port);
    if (!open_command_port(run.line.port, run.port, error)) {
        status = say_failure(exit_device_failed, error);
        return false;
    }
    program.full_screen = false;
    if (greet_device() && run.signal() == 0) return true;
    note_outcome("no response");
    status = run.signal() != 0
                 ? say_broken_off(run, "the greeting")
                 : say_failure(exit_device_failed, "no response from the device on " + run.port);
    return false;
}

// Closes the source; false, with the outcome said, when it could not be read to its end.
bool source_fully_read(Run& run, int& status) {
    bool failed = program.current_file != nullptr && file_read_failed(program.current_file.get());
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
    note_outcome("time-out");
    if (end == TransferEnd::refused) {
        note_outcome("refused", download.refusal.said, download.refusal.line);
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
    begin_progress(run, "verifying", 0);
    TransferEnd end = verify_program(run.line.file, download.stored, result);
    finish_progress(run);
    if (end != TransferEnd::complete || run.signal() != 0) return say_broken_off(run, "verify");
    const char* not_read = "masks and sectors were not read back";
    if (result.differences > 0) {
        note_outcome("verify failed");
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
    begin_progress(run, "sending", file_length(program.current_file.get()));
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
    begin_progress(run, "verifying", 0);
    ReadBack read_back =
        image.byte_count == 0 ? ReadBack::done : read_back_and_compare(image, result);
    finish_progress(run);
    if (read_back == ReadBack::no_answer) {
        note_outcome("no response");
        return say_failure(exit_device_failed,
                           "verify: no response from the device on " + run.port);
    }
    if (read_back != ReadBack::done || run.signal() != 0) return say_broken_off(run, "verify");
    if (result.different > 0) {
        note_outcome("verify failed");
        return say_failure(exit_device_failed, "verify of " + run.line.file + " on " + run.port +
                                                   " failed: " + std::to_string(result.different) +
                                                   " of " + std::to_string(result.compared) +
                                                   " bytes differ (" + result.first_differences +
                                                   ")");
    }
    return say_done(exit_done, loaded + "; verified " + std::to_string(result.compared) + " bytes");
}

// The device took the image only up to a record it refused, or one that never came (the
// file could not be read to its end, or changed since its check).
int say_not_loaded(Run& run, const EepromDownload& download, TransferEnd end) {
    close_current_file();
    if (end == TransferEnd::refused) {
        note_outcome("refused", download.refusal.said, download.refusal.line);
        return say_failure(exit_device_failed, "the Corvane refused line " +
                                                   std::to_string(download.refusal.line) + " of " +
                                                   run.line.file + ": " + download.refusal.said);
    }
    int status;
    if (!source_fully_read(run, status)) return status;
    return say_failure(exit_usage, run.line.file + ": changed since its check; not fully sent");
}

int download_eeprom(Run& run, const ImageSummary& summary, const HexImage& image) {
    EepromDownload download;
    download.bytes_expected = summary.data_bytes;
    run.session.counted_bytes = &download.bytes_loaded;
    begin_progress(run, "sending", download.bytes_expected);
    TransferEnd end = send_load_command() ? send_eeprom_file(download) : TransferEnd::timed_out;
    finish_progress(run);
    run.session.counted_bytes = nullptr;
    if (end == TransferEnd::refused || (end == TransferEnd::complete && !download.whole)) {
        return say_not_loaded(run, download, end);
    }
    if (end == TransferEnd::timed_out && !download.refusal.said.empty() && run.signal() == 0) {
        note_outcome("refused", download.refusal.said, download.refusal.line);
        return say_failure(exit_device_failed, "the device on " + run.port + " answered line " +
                                                   std::to_string(download.refusal.line) + " of " +
                                                   run.line.file + " with \"" +
                                                   download.refusal.said + "\" and no end to it");
    }
    if (end != TransferEnd::complete || run.signal() != 0) {
        close_current_file();
        return say_broken_off(run, "download-eeprom");
    }
    std::string loaded = "download-eeprom: loaded " + std::to_string(download.bytes_loaded) +
                         " bytes from " + run.line.file + " into the device on " + run.port;
    close_current_file();
    if (!run.line.verify) return say_done(exit_done, loaded);
    return verify_download(run, image, loaded);
}

// A file that was to replace an existing one and did not finish, or holds bad records,
// stays beside it.
std::string part_kept(const Run& run) {
    if (kept_file_name().empty()) return "";
    return "; " + run.line.file + " is as it was, what came is in " + kept_file_name();
}

// An upload to standard output: the dump goes out only now that it is whole and good, and
// before the outcome, which is on stderr.
int dump_given(const Run& run) {
    return run.dump == nullptr ? exit_done : write_standard_output(exit_done, *run.dump);
}

// How an upload ended and what its file holds.
struct UploadEnd {
    TransferEnd end;
    bool written;              // every byte stored reached the file
    unsigned bad_records = 0;  // kept in the file as they came
    bool fell_silent = true;   // after an abort: the device stopped sending when told to
};

// After an abort: what the stop sequence could not do.
std::string still_sending(const UploadEnd& upload) {
    if (upload.fell_silent) return "";
    return "; the device was still sending " + std::to_string(stop_sequence_limit_seconds) +
           " s after it was told to stop";
}

// saved says what and how much, as "upload-eeprom: saved 32768 bytes of EEPROM". A file
// that holds bad records as they came is saved, but the upload failed.
int upload_outcome(Run& run, const UploadEnd& upload, const std::string& saved) {
    finish_progress(run);
    if (upload.end != TransferEnd::complete || run.signal() != 0) {
        return say_broken_off(run, "upload of " + run.line.file,
                              still_sending(upload) + part_kept(run));
    }
    if (!upload.written) {
        return say_failure(exit_usage,
                           run.line.file + ": write error; incomplete" + part_kept(run));
    }
    std::string outcome = saved + " from " + run.port + " in " + run.line.file;
    unsigned bad = upload.bad_records;
    if (bad == 0) {
        int status = dump_given(run);
        return status == exit_done ? say_done(exit_done, outcome) : status;
    }
    note_outcome("bad records");
    return say_failure(exit_device_failed, outcome + ", with " + std::to_string(bad) +
                                               (bad == 1 ? " bad record" : " bad records") +
                                               " kept as received" + part_kept(run));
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
    begin_progress(run, "receiving", 0);
    UploadEnd upload{TransferEnd::timed_out, true};
    upload.end = upload_listing(selected_button, entry, &upload.fell_silent);
    program.capture_on = false;
    keep_progress(run.session, now_us());
    bool part;
    if (upload.end == TransferEnd::complete) upload.written = close_upload_file();
    if (upload.end == TransferEnd::aborted) upload.written = close_unfinished_upload_file(part);
    std::string what = entry[0] == '\0' ? "all buttons" : "button " + run.line.button;
    return upload_outcome(run, upload,
                          "upload-buttons: saved " + what + " (" +
                              std::to_string(run.session.file_bytes) + " bytes)");
}

int upload_eeprom(Run& run) {
    int status;
    if (!open_destination(run, status)) return status;
    begin_progress(run, "receiving", 0);
    DumpProgress progress;
    TransferEnd end = upload_dump(progress);
    if (progress.overlong) {
        finish_progress(run);
        note_outcome("overlong dump");
        return say_failure(exit_device_failed,
                           "upload of " + run.line.file + ": the device on " + run.port +
                               " sent more than any EEPROM dump holds" + part_kept(run));
    }
    return upload_outcome(
        run, {end, progress.written, progress.bad_records, progress.fell_silent},
        "upload-eeprom: saved " + std::to_string(progress.bytes_written) + " bytes of EEPROM");
}

// The local checks, which come before the port is opened, then the device.
int run_on_device(Run& run) {
    int status = exit_done;
    HexImage image;
    ImageSummary summary;
    switch (run.line.command) {
        case Command::download_program:
            if (!open_source(run, status)) return status;
            if (run.line.dry_run) return dry_run_program(run.line.file);
            if (!check_program_file(run.line.file, status) || !reach_device(run, status)) {
                return status;
            }
            return download_program(run);
        case Command::download_eeprom:
            if (!open_source(run, status) ||
                !eeprom_file_checked(run.line.file, summary, run.line.verify ? &image : nullptr,
                                     status)) {
                return status;
            }
            if (run.line.dry_run) {
                report_image_summary(run.line.file, summary);
                return say_done(exit_done, image_summary_text(run.line.file, summary));
            }
            if (!reach_device(run, status)) return status;
            return download_eeprom(run, summary, image);
        case Command::upload_buttons:
            if (!destination_allowed(run, status) || !reach_device(run, status)) return status;
            return upload_buttons(run);
        default:
            if (!destination_allowed(run, status) || !reach_device(run, status)) return status;
            return upload_eeprom(run);
    }
}

}  // namespace

namespace {

bool is_download(Command command) {
    return command == Command::download_program || command == Command::download_eeprom;
}

// FILE "-": a download's bytes read whole from stdin first; an upload's dump held for stdout.
// The messages name them as compilers name them.
bool take_standard_streams(CommandLine& named, Run& run, MemoryCopy& input, int& status) {
    if (named.file != "-") return true;
    if (!is_download(named.command)) {
        named.file = "<stdout>";
        send_human_text_to_stderr();
        return true;
    }
    named.file = "<stdin>";
    std::string error;
    if (copy_into_memory(0, input, error)) {
        run.path = input.path;
        return true;
    }
    status = say_failure(exit_usage, "standard input cannot be read: " + error);
    return false;
}

int run_with_file(const CommandLine& line, CommandSession& session, const std::string& path) {
    CommandLine named = line;
    std::string dump;
    Run run{named, session, "", path, line.file == "-" ? &dump : nullptr};
    MemoryCopy input;
    int status = exit_usage;
    if (take_standard_streams(named, run, input, status)) status = run_on_device(run);
    close_current_file();
    close_all_ports();
    if (input.descriptor >= 0) close(input.descriptor);
    if (!json_report_on()) return status;
    return report_outcome(status, session.signal_received() != 0, last_outcome(), now_us());
}

}  // namespace

// An upload's FILE may name its file by the port's name (%p), as on several ports.
int run_transfer_command(const CommandLine& line, CommandSession& session) {
    if (is_download(line.command)) return run_with_file(line, session, line.file);
    CommandLine named = line;
    named.file = port_file_name(line.file, line.port.empty() ? serial_port_path(1) : line.port);
    return run_with_file(named, session, named.file);
}

int check_download_file(const CommandLine& line, const std::string& path) {
    ProgressLine silent([](const std::string&) {}, false);
    CommandSession session{[] { return 0; }, silent};
    Run run{line, session, "", path};
    int status = exit_done;
    ImageSummary summary;
    if (open_source(run, status)) {
        if (line.command == Command::download_program) {
            check_program_file(line.file, status);
        } else {
            eeprom_file_checked(line.file, summary, nullptr, status);
        }
    }
    close_current_file();
    return status;
}

void keep_progress(CommandSession& session, uint64_t now_us) {
    if (session.counted_bytes != nullptr) {
        session.file_bytes = *session.counted_bytes;
    } else if (program.current_file != nullptr) {
        session.file_bytes = static_cast<uint64_t>(tell_file(program.current_file.get()));
    }
    session.progress.update(session.file_bytes, now_us);
    report_progress(session.file_bytes, now_us, false);
}

}  // namespace peltra
