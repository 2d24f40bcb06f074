/*
 * Reads a button program before any of it is sent, to refuse it for its errors or to tell what it
 * would define. Both entry points go through surveyed, which has the program held, then fills a
 * ProgramSummary with the definitions and a FileCheck with the problems. The file is not passed
 * along: it is program.current_file, shared with the transfer code, and the file argument serves
 * only to name it in messages.
 */
#include "cli/program_command.h"

#include <string>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
#include "frame/program_state.h"
#include "platform/base/cp437.h"
#include "platform/files/text_file.h"
#include "transfer/program_download.h"
#include "transfer/program_summary.h"

namespace peltra {

namespace {

std::string lines_of(unsigned count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// Gives the closing line after the single diagnostics, and returns the status the command ends
// with.
int refuse_errors(const std::string& file, const FileCheck& check) {
    return say_failure(exit_usage, file + ": not sent: " + std::to_string(check.errors()) +
                                       (check.errors() == 1 ? " error" : " errors"));
}

// A long block line is no fault: the device asks for the rest of it.
std::string parts_of(const DefinedButton& button) {
    if (button.long_lines == 0) return "";
    return "; " + lines_of(button.long_lines) + " past 30 characters, sent in parts of 30";
}

// The listing of a kind stops at the definitions kept.
std::string not_listed(unsigned count, size_t listed, const char* what) {
    // The summary counts every definition but may keep fewer: with 12 counted and 10 kept, the
    // text says that 2 more are not listed and that the list stops at the first 10.
    if (count == listed) return "";
    return "  ... " + std::to_string(count - listed) + " more " + what +
           " not listed: the list stops at the first " + std::to_string(listed) + "\n";
}

std::string at_line(unsigned line, const std::string& more = "") {
    return " (line " + std::to_string(line) + more + ")\n";
}

// Each line as visible_text shows it: the numbers and texts are the file's own.
std::string summary_text(const std::string& file, const ProgramSummary& summary) {
    // Line ends are added outside visible_text here and below, so they stay line ends whatever it
    // does with control bytes.
    std::string text = visible_text("download-program --dry-run: " + file + " would define " +
                                    describe_definitions(summary)) +
                       "\n";
    for (const DefinedButton& button : summary.buttons()) {
        text += visible_text("  button " + button.number + ": " + lines_of(button.lines)) +
                at_line(button.line, parts_of(button));
    }
    text += not_listed(summary.button_count(), summary.buttons().size(), "buttons");
    // A block without its end is not stored, so it is told apart from the buttons above; the
    // pointer is null when no block is left open.
    if (const DefinedButton* open = summary.open_block()) {
        text += visible_text("  button " + open->number +
                             ": not stored, its block still open at the end") +
                at_line(open->line);
    }
    for (const DefinedMask& mask : summary.masks())
        text += visible_text("  mask " + mask.text) + at_line(mask.line);
    text += not_listed(summary.mask_count(), summary.masks().size(), "masks");
    for (const DefinedSector& sector : summary.sectors()) {
        std::string mask = sector.mask.empty() ? "no mask" : "mask " + sector.mask;
        text += visible_text("  sector " + sector.number + " under " + mask) + at_line(sector.line);
    }
    return text + not_listed(summary.sector_count(), summary.sectors().size(), "sectors");
}

// The file is checked, and then sent, from a private copy. One that cannot be read whole
// cannot be checked, nor sent whole.
bool surveyed(const std::string& file, ProgramSummary& summary, FileCheck& check, int& status) {
    HoldResult held = hold_button_program();
    // Refused before the survey, so no diagnostics are printed for a program that was not held
    // whole.
    if (held == HoldResult::too_large) {
        status = say_failure(exit_usage, file + ": larger than 1 MiB, more than any button " +
                                             "program; nothing sent");
        return false;
    }
    if (held == HoldResult::held) survey_button_program(program.current_file.get(), summary, check);
    // Asked after the survey, so that a read error met during it also refuses the file, instead of
    // the part read passing for the whole.
    if (!file_read_failed(program.current_file.get())) return true;
    status = say_failure(exit_usage, file + ": read error; nothing sent");
    return false;
}

}  // namespace

// Sets status only when it returns false; on success the caller's value is left as it was.
bool check_program_file(const std::string& file, bool strict, int& status) {
    ProgramSummary summary;
    FileCheck check;
    if (strict) check.count_warnings_as_errors();
    if (!surveyed(file, summary, check, status)) return false;
    // Printed even when the file passes, since warnings alone do not stop a download unless strict
    // is set.
    print_diagnostics(file, check);
    if (check.errors() == 0) return true;
    status = refuse_errors(file, check);
    return false;
}

int dry_run_program(const std::string& file, bool strict) {
    ProgramSummary summary;
    FileCheck check;
    if (strict) check.count_warnings_as_errors();
    int status = exit_done;
    if (!surveyed(file, summary, check, status)) return status;
    report_program_summary(file, summary);
    // The summary is written for a file with errors too, ahead of its diagnostics.
    status = write_human_text(exit_done, summary_text(file, summary));
    print_diagnostics(file, check);
    // Errors in the file outrank the result of writing the summary, which is returned only when
    // there are none.
    return check.errors() == 0 ? status : refuse_errors(file, check);
}

}  // namespace peltra
