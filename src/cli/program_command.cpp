#include "cli/program_command.h"

#include <string>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/file_report.h"
#include "frame/program_state.h"
#include "platform/files/text_file.h"
#include "transfer/program_summary.h"

namespace peltra {

namespace {

std::string lines_of(unsigned count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

int refuse_errors(const std::string& file, const FileCheck& check) {
    return say_failure(exit_usage, file + ": not sent: " + std::to_string(check.errors()) +
                                       (check.errors() == 1 ? " error" : " errors"));
}

std::string summary_text(const std::string& file, const ProgramSummary& summary) {
    std::string text = "download-program --dry-run: " + file + " would define " +
                       describe_definitions(summary) + "\n";
    for (const DefinedButton& button : summary.buttons()) {
        text += "  button " + button.number + ": " + lines_of(button.lines) + " (line " +
                std::to_string(button.line) + ")\n";
    }
    if (const DefinedButton* open = summary.open_block()) {
        text += "  button " + open->number +
                ": not stored, its block still open at the end (line " +
                std::to_string(open->line) + ")\n";
    }
    for (const DefinedMask& mask : summary.masks())
        text += "  mask " + mask.text + " (line " + std::to_string(mask.line) + ")\n";
    for (const DefinedSector& sector : summary.sectors()) {
        std::string mask = sector.mask.empty() ? "no mask" : "mask " + sector.mask;
        text += "  sector " + sector.number + " under " + mask + " (line " +
                std::to_string(sector.line) + ")\n";
    }
    return text;
}

// A file that cannot be read whole cannot be checked, nor sent whole.
bool surveyed(const std::string& file, ProgramSummary& summary, FileCheck& check, int& status) {
    survey_button_program(program.current_file.get(), summary, check);
    if (!file_read_failed(program.current_file.get())) return true;
    status = say_failure(exit_usage, file + ": read error; nothing sent");
    return false;
}

}  // namespace

bool check_program_file(const std::string& file, int& status) {
    ProgramSummary summary;
    FileCheck check;
    if (!surveyed(file, summary, check, status)) return false;
    print_diagnostics(file, check);
    if (check.errors() == 0) return true;
    status = refuse_errors(file, check);
    return false;
}

int dry_run_program(const std::string& file) {
    ProgramSummary summary;
    FileCheck check;
    int status = exit_done;
    if (!surveyed(file, summary, check, status)) return status;
    status = write_standard_output(exit_done, summary_text(file, summary));
    print_diagnostics(file, check);
    return check.errors() == 0 ? status : refuse_errors(file, check);
}

}  // namespace peltra
