#include "cli/program_command.h"

#include <cstdio>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/file_report.h"
#include "cli/json_report.h"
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

void print_summary(const std::string& file, const ProgramSummary& summary) {
    std::fprintf(human_output(), "download-program --dry-run: %s would define %s\n", file.c_str(),
                 describe_definitions(summary).c_str());
    for (const DefinedButton& button : summary.buttons()) {
        std::fprintf(human_output(), "  button %s: %s (line %u)\n", button.number.c_str(),
                     lines_of(button.lines).c_str(), button.line);
    }
    if (const DefinedButton* open = summary.open_block()) {
        std::fprintf(human_output(),
                     "  button %s: not stored, its block still open at the end (line %u)\n",
                     open->number.c_str(), open->line);
    }
    for (const DefinedMask& mask : summary.masks())
        std::fprintf(human_output(), "  mask %s (line %u)\n", mask.text.c_str(), mask.line);
    for (const DefinedSector& sector : summary.sectors()) {
        std::string mask = sector.mask.empty() ? "no mask" : "mask " + sector.mask;
        std::fprintf(human_output(), "  sector %s under %s (line %u)\n", sector.number.c_str(),
                     mask.c_str(), sector.line);
    }
    std::fflush(human_output());
    report_program_summary(file, summary);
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
    print_summary(file, summary);
    print_diagnostics(file, check);
    return check.errors() == 0 ? exit_done : refuse_errors(file, check);
}

}  // namespace peltra
