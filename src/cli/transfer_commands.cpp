#include "cli/transfer_commands.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>

#include "cli/command_output.h"
#include "cli/command_port.h"
#include "cli/eeprom_check.h"
#include "cli/eeprom_verify.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "cli/memory_copy.h"
#include "cli/only_changed.h"
#include "cli/port_files.h"
#include "cli/program_command.h"
#include "cli/program_verify.h"
#include "cli/upload_destination.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/base/host.h"
#include "platform/files/text_file.h"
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
    UploadDestination upload;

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

// phase names the work in the --json reports: "sending", "verifying", "receiving" or
// "reading" (what the device holds, before only what differs is sent); the progress line
// names what it works on, the file unless told otherwise.
void begin_progress(Run& run, const std::string& phase, uint64_t total,
                    const std::string& what = "") {
    run.session.file_bytes = 0;
    run.session.progress.begin(phase + " " + (what.empty() ? run.line.file : what), total,
                               now_us());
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

// An upload to standard output goes into memory, to be written only when whole and good.
bool open_dump(Run& run, int& status) {
    program.current_file.reset(open_memory_text_file(*run.dump));
    if (program.current_file == nullptr) {
        status = say_failure(exit_usage, run.line.file + ": cannot be held in memory");
        return false;
    }
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    std::snprintf(program.selected_file_name, sizeof program.selected_file_name, "%s", run.file());
    return true;
}

bool open_destination(Run& run, int& status) {
    return run.dump != nullptr ? open_dump(run, status)
                               : open_upload_destination(run.upload, status);
}

// The device on the port gave no answer; before names the step when it was not the greeting,
// after what became of the transfer.
int say_no_response(Run& run, const std::string& before = "", const std::string& after = "") {
    note_outcome("no response");
    return say_failure(exit_device_failed,
                       before + "no response from the device on " + run.port + after);
}

// The port, then the greeting the menu's transfers begin with.
bool reach_device(Run& run, int& status) {
    std::string error;
    note_report_port(run.line.command_port());
    if (!open_command_port(run.line.port(), run.port, error)) {
        // A signal gives up a connect under way; the error then says which step it was.
        if (run.signal() != 0) error += std::string(" at ") + signal_name(run.signal());
        status = say_failure(exit_device_failed, error);
        return false;
    }
    program.full_screen = false;
    if (greet_device() && run.signal() == 0) return true;
    status = run.signal() != 0 ? say_broken_off(run, "the greeting") : say_no_response(run);
    return false;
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
    TransferEnd end = verify_program(program.current_file.get(), download.stored, result);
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

// The outcome of --only-changed: the buttons left out, and the clauses always sent.
std::string changed_buttons_sent(Run& run, const ProgramDownload& download, unsigned buttons,
                                 uint64_t elapsed_us) {
    auto sent = static_cast<unsigned>(buttons - download.left_out_buttons);
    std::string outcome =
        "download-program: " + changed_outcome(run.line.file, "buttons", sent, buttons, elapsed_us);
    const ProgramSummary& stored = download.stored;
    if (stored.mask_count() + stored.sector_count() > 0) {
        outcome += "; masks and sectors, which are not read back, sent as always: " +
                   counted(stored.mask_count(), "mask") + ", " +
                   counted(stored.sector_count(), "sector");
    }
    return outcome;
}

// --only-changed: each button the file defines listed back first, its own phase of the
// progress; the blocks of those the device holds already are left out. False when the
// reading failed, with the outcome said (nothing sent).
bool leave_out_unchanged_buttons(Run& run, ProgramDownload& download, unsigned& buttons,
                                 int& status) {
    ProgramSummary defined;
    FileCheck seen_before;
    survey_button_program(program.current_file.get(), defined, seen_before);
    begin_progress(run, "reading", 0, "the buttons of the device on " + run.port);
    std::set<unsigned long> unchanged;
    TransferEnd end = unchanged_buttons(program.current_file.get(), defined, unchanged, buttons);
    finish_progress(run);
    rewind_file(program.current_file.get());
    if (end == TransferEnd::complete && run.signal() == 0 && greet_device() && run.signal() == 0) {
        for (const DefinedButton& button : defined.buttons()) {
            if (unchanged.count(number_value(button.number)) != 0)
                download.left_out.insert(button.line);
        }
        download.left_out_buttons = static_cast<unsigned>(unchanged.size());
        return true;
    }
    status = say_broken_off(run, "the read of the buttons", "; nothing sent");
    return false;
}

int download_program(Run& run) {
    uint64_t started_us = now_us();
    ProgramDownload download;
    unsigned buttons = 0;
    int status;
    if (run.line.only_changed && !leave_out_unchanged_buttons(run, download, buttons, status))
        return status;
    begin_progress(run, "sending", file_length(program.current_file.get()));
    TransferEnd end = send_button_program(download);
    finish_progress(run);
    if (end != TransferEnd::complete || run.signal() != 0) {
        return program_broken_off(run, download, end);
    }
    std::string sent = run.line.only_changed
                           ? changed_buttons_sent(run, download, buttons, now_us() - started_us)
                           : program_sent(run, download);
    if (!run.line.verify) return say_done(exit_done, sent);
    return verify_program_download(run, download, sent);
}

int verify_download(Run& run, const HexImage& image, const std::string& loaded) {
    VerifyResult result;
    begin_progress(run, "verifying", 0);
    ReadBack read_back =
        image.byte_count == 0 ? ReadBack::done : read_back_and_compare(image, result);
    finish_progress(run);
    if (read_back == ReadBack::no_answer) return say_no_response(run, "verify: ");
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

// --only-changed: the device's EEPROM read first, its own phase of the progress; false when
// nothing is to be sent, with the outcome said: already there, or why the read failed
// (nothing written).
bool leave_out_unchanged(Run& run, HeldImage& held, uint64_t started_us, int& status) {
    auto records = static_cast<unsigned>(held.blocks().size());
    begin_progress(run, "reading", 0, "the EEPROM of the device on " + run.port);
    unsigned bad_records = 0;
    ReadBack read = keep_changed_blocks(held, bad_records);
    finish_progress(run);
    const char* nothing_written = "; nothing written";
    if (read == ReadBack::no_answer) {
        status = say_no_response(run, "", nothing_written);
    } else if (read != ReadBack::done || run.signal() != 0) {
        status = say_broken_off(run, "the read of the EEPROM", nothing_written);
    } else if (bad_records > 0) {
        note_outcome("bad records");
        status = say_failure(exit_device_failed,
                             "the EEPROM of the device on " + run.port + " came back with " +
                                 counted(bad_records, "damaged record") + nothing_written);
    } else if (held.blocks().empty()) {
        status = say_done(
            exit_done, "download-eeprom: " + run.line.file +
                           " is already on the Corvane: " + counted(records, "record") +
                           " the same, none sent (" + duration_text(now_us() - started_us) + ")");
    } else if (!greet_device() || run.signal() != 0) {
        status = run.signal() != 0 ? say_broken_off(run, "download-eeprom", nothing_written)
                                   : say_no_response(run, "", nothing_written);
    } else {
        return true;
    }
    return false;
}

int download_eeprom(Run& run, HeldImage& held, const HexImage& image) {
    uint64_t started_us = now_us();
    auto records = static_cast<unsigned>(held.blocks().size());
    int status;
    if (run.line.only_changed && !leave_out_unchanged(run, held, started_us, status)) return status;
    EepromDownload download;
    download.bytes_expected = held.data_bytes();
    run.session.counted_bytes = &download.bytes_loaded;
    begin_progress(run, "sending", download.bytes_expected);
    TransferEnd end =
        send_load_command() ? send_eeprom_image(download, held) : TransferEnd::timed_out;
    finish_progress(run);
    run.session.counted_bytes = nullptr;
    close_current_file();
    if (end == TransferEnd::refused) {
        note_outcome("refused", download.refusal.said, download.refusal.line);
        return say_failure(exit_device_failed, "the Corvane refused line " +
                                                   std::to_string(download.refusal.line) + " of " +
                                                   run.line.file + ": " + download.refusal.said);
    }
    if (end == TransferEnd::timed_out && !download.refusal.said.empty() && run.signal() == 0) {
        note_outcome("refused", download.refusal.said, download.refusal.line);
        return say_failure(exit_device_failed, "the device on " + run.port + " answered line " +
                                                   std::to_string(download.refusal.line) + " of " +
                                                   run.line.file + " with \"" +
                                                   download.refusal.said + "\" and no end to it");
    }
    if (end != TransferEnd::complete || run.signal() != 0) {
        return say_broken_off(run, "download-eeprom");
    }
    std::string loaded =
        run.line.only_changed
            ? "download-eeprom: " + changed_outcome(run.line.file, "records",
                                                    static_cast<unsigned>(held.blocks().size()),
                                                    records, now_us() - started_us)
            : "download-eeprom: loaded " + std::to_string(download.bytes_loaded) + " bytes from " +
                  run.line.file + " into the device on " + run.port;
    if (!run.line.verify) return say_done(exit_done, loaded);
    return verify_download(run, image, loaded);
}

// An upload to standard output: the dump goes out only now that it is whole and good, and
// before the outcome, which is on stderr.
int dump_given(const Run& run, const std::string& done) {
    int status = write_standard_output(exit_done, *run.dump);
    return status == exit_done ? say_done(exit_done, done) : status;
}

// What became of FILE and of what came, after an upload that is not whole and good; nothing
// to say of a dump held for standard output, which is dropped.
std::string not_placed(Run& run) {
    return run.dump != nullptr ? "" : upload_not_placed(run.upload);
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

// saved says what and how much, as "upload-eeprom: saved 32768 bytes of EEPROM". Only a
// whole upload without bad records takes FILE's place; bad records stay in the part, as
// they came.
int upload_outcome(Run& run, const UploadEnd& upload, const std::string& saved) {
    finish_progress(run);
    if (upload.end != TransferEnd::complete || run.signal() != 0) {
        return say_broken_off(run, "upload of " + run.line.file,
                              still_sending(upload) + not_placed(run));
    }
    if (!upload.written) {
        return say_failure(exit_usage,
                           run.line.file + ": write error; incomplete" + not_placed(run));
    }
    unsigned bad = upload.bad_records;
    if (bad == 0) {
        std::string done = saved + " from " + run.port + " in " + run.line.file;
        return run.dump != nullptr ? dump_given(run, done) : place_upload(run.upload, done);
    }
    note_outcome("bad records");
    return say_failure(exit_device_failed, saved + " from " + run.port + ", with " +
                                               std::to_string(bad) +
                                               (bad == 1 ? " bad record" : " bad records") +
                                               " kept as received" + not_placed(run));
}

// Whether a listing the device sent holds a definition: a line that begins "BTN ". A button
// the device does not define lists as its "Ok" alone. next gives its characters, -1 at the end.
template <class Next>
bool holds_a_definition(Next next) {
    std::string line_start;
    for (int c = next(); c >= 0; c = next()) {
        if (c == '\n') {
            line_start.clear();
        } else if (line_start.size() < 4) {
            line_start += static_cast<char>(c);
            if (line_start == "BTN ") return true;
        }
    }
    return false;
}

bool lists_a_button(const Run& run) {
    if (run.dump != nullptr) {
        size_t at = 0;
        return holds_a_definition([&run, &at] {
            return at < run.dump->size() ? static_cast<uint8_t>((*run.dump)[at++]) : -1;
        });
    }
    OpenTextFile listing(open_text_file(run.upload.part.path.c_str(), OpenMode::read));
    return listing != nullptr &&
           holds_a_definition([&listing] { return read_char(listing.get()); });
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
    begin_progress(run, "receiving", 0);
    UploadEnd upload{TransferEnd::timed_out, true};
    upload.end = upload_listing(selected_button, entry, &upload.fell_silent);
    program.capture_on = false;
    keep_progress(run.session, now_us());
    bool part;
    if (upload.end == TransferEnd::complete) upload.written = close_upload_file();
    if (upload.end == TransferEnd::aborted) upload.written = close_unfinished_upload_file(part);
    bool whole = upload.end == TransferEnd::complete && upload.written && run.signal() == 0;
    bool none = whole && !lists_a_button(run);
    if (none && entry[0] != '\0') {
        finish_progress(run);
        if (run.dump == nullptr) discard_upload(run.upload);
        return say_failure(exit_device_failed,
                           "button " + run.line.button + " is not defined on the Corvane");
    }
    std::string what = none               ? "the Corvane defines no button; saved its listing"
                       : entry[0] == '\0' ? "saved all buttons"
                                          : "saved button " + run.line.button;
    return upload_outcome(
        run, upload,
        "upload-buttons: " + what + " (" + std::to_string(run.session.file_bytes) + " bytes)");
}

int upload_eeprom(Run& run) {
    begin_progress(run, "receiving", 0);
    DumpProgress progress;
    TransferEnd end = upload_dump(progress);
    if (progress.overlong) {
        finish_progress(run);
        note_outcome("overlong dump");
        return say_failure(exit_device_failed,
                           "upload of " + run.line.file + ": the device on " + run.port +
                               " sent more than any EEPROM dump holds" + not_placed(run));
    }
    return upload_outcome(
        run, {end, progress.written, progress.bad_records, progress.fell_silent},
        "upload-eeprom: saved " + std::to_string(progress.bytes_written) + " bytes of EEPROM");
}

// The local checks, which come before the port is opened, then the device.
int run_on_device(Run& run) {
    int status = exit_done;
    HexImage image;
    HeldImage held;
    ImageSummary summary;
    switch (run.line.command) {
        case Command::download_program:
            if (!open_source(run, status)) return status;
            if (run.line.dry_run) return dry_run_program(run.line.file, run.line.strict);
            if (!check_program_file(run.line.file, run.line.strict, status) ||
                !reach_device(run, status)) {
                return status;
            }
            return download_program(run);
        case Command::download_eeprom:
            if (!open_source(run, status) ||
                !eeprom_file_checked(run.line.file, run.line.strict, summary, held,
                                     run.line.verify ? &image : nullptr, status)) {
                return status;
            }
            if (run.line.dry_run) {
                report_image_summary(run.line.file, summary);
                return say_done(exit_done, image_summary_lines(run.line.file, summary));
            }
            if (!reach_device(run, status)) return status;
            return download_eeprom(run, held, image);
        case Command::upload_buttons:
            if (!open_destination(run, status) || !reach_device(run, status)) return status;
            return upload_buttons(run);
        default:
            if (!open_destination(run, status) || !reach_device(run, status)) return status;
            return upload_eeprom(run);
    }
}

}  // namespace

namespace {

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
    Run run{named, session, "", path, line.file == "-" ? &dump : nullptr, {}};
    run.upload.file = path;
    run.upload.may_replace = line.force;
    MemoryCopy input;
    int status = exit_usage;
    if (take_standard_streams(named, run, input, status)) status = run_on_device(run);
    close_current_file();
    settle_upload(run.upload);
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
    named.file = port_file_name(line.file, line.command_port());
    return run_with_file(named, session, named.file);
}

int check_download_file(const CommandLine& line, const std::string& path) {
    ProgressLine silent([](const std::string&) {}, false);
    CommandSession session{[] { return 0; }, silent};
    Run run{line, session, "", path, nullptr, {}};
    int status = exit_done;
    ImageSummary summary;
    HeldImage held;
    if (open_source(run, status)) {
        if (line.command == Command::download_program) {
            check_program_file(line.file, line.strict, status);
        } else {
            eeprom_file_checked(line.file, line.strict, summary, held, nullptr, status);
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
