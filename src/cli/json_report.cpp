/*
 * Builds the JSON events of a command and writes each as one line through emit, which does nothing
 * until start_json_report has run, so callers need not ask first. One shared report object carries
 * the port, phase, byte count and noted outcome from the calls that learn them to the later events
 * that show them. A phase must begin before its progress is reported, and note_outcome must come
 * before report_outcome. A failed write is remembered there too, and turns the final status into
 * exit_usage.
 */
#include "cli/json_report.h"

#include <nlohmann/json.hpp>

#include "cli/command_output.h"
#include "cli/exit_status.h"

namespace peltra {

namespace {

using json = nlohmann::ordered_json;

constexpr uint64_t progress_interval_us = 250'000;  // four a second

// What the events of one command share; one command runs in a process.
struct Report {
    bool on = false;
    bool failed = false;  // a report could not be written
    std::string port;
    std::string phase;
    uint64_t total = 0;
    uint64_t transferred = 0;  // what the send or the receive has done; a verify's not counted
    uint64_t reported_us = 0;
    // False until the phase has sent its first event, which therefore goes out without waiting for
    // the interval.
    bool reported = false;
    uint64_t start_us = 0;
    std::string status;
    std::string said;
    unsigned line = 0;
};

Report report;

// An indent of -1 keeps the event on one line, as JSON Lines needs. The replace handler matters
// for file names and device texts: with the library's default one, dump throws on invalid UTF-8.
void emit(const json& event) {
    if (!report.on) return;
    std::string text = event.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    if (write_standard_output(exit_done, text) != exit_done) report.failed = true;
}

// An event for which no port was noted carries null, not an empty string.
json port_value() {
    return report.port.empty() ? json(nullptr) : json(report.port);
}

}  // namespace

void start_json_report(uint64_t now_us) {
    report.on = true;
    report.start_us = now_us;
    send_human_text_to_stderr();
}

bool json_report_on() {
    return report.on;
}

int json_report_status(int exit_status) {
    return report.failed ? exit_usage : exit_status;
}

// The line comes without its line feed, which is added here. A failed write counts against the
// final status just as one of emit's does.
void report_line(const std::string& line) {
    if (report.on && write_standard_output(exit_done, line + "\n") != exit_done)
        report.failed = true;
}

void report_diagnostic(const std::string& file, const Diagnostic& diagnostic) {
    emit({{"event", "diagnostic"},
          {"file", file},
          {"line", diagnostic.line},
          {"column", diagnostic.column},
          {"severity", diagnostic.severity == Severity::error ? "error" : "warning"},
          {"text", diagnostic.text}});
}

void report_diagnostics_left_out(const std::string& file, unsigned count) {
    emit({{"event", "diagnostics_left_out"}, {"file", file}, {"count", count}});
}

void report_program_summary(const std::string& file, const ProgramSummary& summary) {
    json buttons = json::array(), masks = json::array(), sectors = json::array();
    for (const DefinedButton& button : summary.buttons())
        buttons.push_back(
            {{"button", button.number}, {"lines", button.lines}, {"line", button.line}});
    for (const DefinedMask& mask : summary.masks())
        masks.push_back({{"mask", mask.text}, {"line", mask.line}});
    for (const DefinedSector& sector : summary.sectors()) {
        sectors.push_back({{"sector", sector.number},
                           {"mask", sector.mask.empty() ? json(nullptr) : json(sector.mask)},
                           {"line", sector.line}});
    }
    json event = {{"event", "summary"}, {"command", "download-program"},
                  {"file", file},       {"buttons", buttons},
                  {"masks", masks},     {"sectors", sectors}};
    // The key is there only when a block was left open, so its presence alone tells a reader of
    // the report.
    if (const DefinedButton* open = summary.open_block())
        event["open_block"] = {{"button", open->number}, {"line", open->line}};
    emit(event);
}

void report_image_summary(const std::string& file, const ImageSummary& summary) {
    json event = {{"event", "summary"},
                  {"command", "download-eeprom"},
                  {"file", file},
                  {"data_bytes", summary.data_bytes},
                  {"records", summary.records},
                  {"empty_lines", summary.empty_lines},
                  {"text_after_end", summary.text_after_end}};
    // An image without records gets no address keys, since 0 would read as a real address.
    if (summary.records > 0) {
        event["lowest"] = summary.lowest;
        event["highest"] = summary.highest;
    }
    // Zero counts stay in, so that the position in the array is the record type: the third number
    // belongs to type 2.
    json not_sent = json::array();
    for (size_t type = 0; type < std::size(summary.not_sent); ++type)
        not_sent.push_back(summary.not_sent[type]);
    event["not_sent_by_type"] = not_sent;
    emit(event);
}

void report_port_entry(const SerialPortEntry& entry, const std::string& state) {
    emit({{"event", "port"},
          {"port", entry.path},
          {"com", entry.com},
          {"device", entry.device},
          {"driver", entry.driver},
          {"usb", entry.usb_id},
          {"manufacturer", entry.manufacturer},
          {"product", entry.product},
          {"serial", entry.serial},
          {"state", state}});
}

void note_report_port(const std::string& port) {
    report.port = port;
}

// Sends a first event with 0 done at once, because reported is cleared. For any phase but
// "verifying" this also sets transferred back to 0.
void report_progress_begin(const std::string& phase, uint64_t total, uint64_t now_us) {
    report.phase = phase;
    report.total = total;
    report.reported = false;
    report_progress(0, now_us, false);
}

void report_progress(uint64_t done, uint64_t now_us, bool last) {
    if (!report.on || report.phase.empty()) return;
    // Stored before the interval is tested, so the outcome's byte count is right even when the
    // latest progress event was held back. A verify leaves the send's count standing.
    if (report.phase != "verifying") report.transferred = done;
    // After an event at 1,000,000 us, a call at 1,200,000 is dropped and one at 1,250,000 goes
    // out. The interval counts from the last event sent, not from the last call.
    if (!last && report.reported && now_us - report.reported_us < progress_interval_us) return;
    report.reported = true;
    report.reported_us = now_us;
    emit({{"event", "progress"},
          {"port", port_value()},
          {"phase", report.phase},
          {"done", done},
          {"total", report.total == 0 ? json(nullptr) : json(report.total)}});
}

// Replaces all three values together, so a later note without said or line also clears those of an
// earlier one.
void note_outcome(const char* status, const std::string& said, unsigned line) {
    report.status = status;
    report.said = said;
    report.line = line;
}

int report_outcome(int exit_status, bool interrupted, const std::string& text, uint64_t now_us) {
    // The order decides: an interruption hides everything else, and success hides a word noted
    // earlier. A noted "in use" wins over the general words; without a note, exit_usage gives
    // "file problem" and exit_device_failed gives "failed".
    std::string status = interrupted                 ? "interrupted"
                         : exit_status == exit_done  ? "done"
                         : !report.status.empty()    ? report.status
                         : exit_status == exit_usage ? "file problem"
                                                     : "failed";
    // The event shows the status passed in, while the return value may still become exit_usage if
    // writing this very event fails. now_us must come from the clock that start_json_report was
    // given.
    json event = {{"event", "outcome"},
                  {"port", port_value()},
                  {"status", status},
                  {"exit_status", exit_status},
                  {"bytes", report.transferred},
                  {"seconds", static_cast<double>(now_us - report.start_us) / 1e6},
                  {"text", text}};
    if (status == "refused") {
        event["said"] = report.said;
        if (report.line > 0) event["line"] = report.line;
    }
    emit(event);
    return json_report_status(exit_status);
}

}  // namespace peltra
