/*
 * Runs the whole-file check ahead of a download and words what would be sent. The check passes
 * each record to a callback as it is read, its problems are printed next, and only then is the
 * verdict taken, so the user sees the diagnostics before the outcome line. Summary, held and image
 * are filled on the way, even for a file that is then refused; status is written only on refusal.
 */
#include "cli/eeprom_check.h"

#include <cstdio>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/file_report.h"
#include "frame/program_state.h"
#include "platform/files/text_file.h"
#include "transfer/eeprom_sending.h"

namespace peltra {

namespace {

std::string address_text(uint32_t address) {
    char text[12];
    // At least four digits: 0x40 gives "0x0040". Eight digits, the most a uint32_t needs, still
    // fit with the prefix and the terminator.
    std::snprintf(text, sizeof text, "0x%04X", address);
    return text;
}

std::string counted(unsigned count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

bool eeprom_file_checked(const std::string& file, bool strict, ImageSummary& summary,
                         HeldImage& held, HexImage* image, int& status) {
    FileCheck check;
    // Must come before the reading, since errors() below decides alone whether the file passes.
    if (strict) check.count_warnings_as_errors();
    summary = check_image_file(check, held, [image](const ImageRecord& record) {
        if (image != nullptr) take_record(record, *image);
    });
    print_diagnostics(file, check);
    // Asked before the error count: a file cut short by a read error may show no error in the part
    // that was read.
    if (file_read_failed(program.current_file.get())) {
        status = say_failure(exit_usage, file + ": read error; nothing sent");
        return false;
    }
    if (check.errors() == 0) return true;
    status =
        say_failure(exit_usage, file + ": " + counted(check.errors(), "error") + "; nothing sent");
    return false;
}

std::vector<std::string> image_summary_lines(const std::string& file, const ImageSummary& summary) {
    std::string text = file + ": " + std::to_string(summary.data_bytes) + " data bytes in " +
                       counted(summary.records, "record");
    // Without records there is no lowest or highest address to name.
    if (summary.records > 0) {
        text += " from " + address_text(summary.lowest) + " to " + address_text(summary.highest);
    }
    std::vector<std::string> lines = {text + ", then the end record"};
    for (size_t type = 0; type < std::size(summary.not_sent); ++type) {
        if (summary.not_sent[type] == 0) continue;
        const NotSentKind& kind = not_sent_kind(type);
        lines.push_back(file + ": not sent: " + counted(summary.not_sent[type], kind.what) + " (" +
                        kind.why + ")");
    }
    if (summary.empty_lines > 0)
        lines.push_back(file + ": not sent: " + counted(summary.empty_lines, "empty line"));
    if (summary.text_after_end) lines.push_back(file + ": not sent: the text after the end record");
    return lines;
}

}  // namespace peltra
