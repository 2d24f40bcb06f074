// The commands' reports for programs (--json): JSON Lines on stdout, one object an event,
// each with "event" naming it; the human text then goes to stderr. Strings are always
// valid UTF-8: a byte that is not becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ports/port_list.h"
#include "transfer/eeprom_image.h"
#include "transfer/file_check.h"
#include "transfer/program_summary.h"

namespace peltra {

// --json was given: from now on the reports go out, and human text goes to stderr. The
// outcome's seconds count from now_us.
void start_json_report(uint64_t now_us);
bool json_report_on();

// exit_status, or exit_usage when a report could not be written.
int json_report_status(int exit_status);

// One line as it is, a whole event (a child's, relayed by the parent of several ports).
void report_line(const std::string& line);

void report_diagnostic(const std::string& file, const Diagnostic& diagnostic);
void report_diagnostics_left_out(const std::string& file, unsigned count);
void report_program_summary(const std::string& file, const ProgramSummary& summary);
void report_image_summary(const std::string& file, const ImageSummary& summary);
void report_port_entry(const SerialPortEntry& entry, const std::string& state);

// The port the command uses, as given, for the progress and outcome events.
void note_report_port(const std::string& port);
// A piece of work begins: its phase ("sending", "verifying", "receiving") and its total
// in bytes (0 when unknown).
void report_progress_begin(const std::string& phase, uint64_t total, uint64_t now_us);
// At most four a second, except the last of a phase, which always goes.
void report_progress(uint64_t done, uint64_t now_us, bool last);

// How the command is ending, when it is not done: a word for its outcome ("refused",
// "time-out", "in use", ...), with the device's own words and the file's line where it
// refused. The last noted wins.
void note_outcome(const char* status, const std::string& said = "", unsigned line = 0);
// The outcome event, with the bytes the send or the receive got to (a verify's reading back
// not counted); returns exit_status, or exit_usage when a report could not be written.
// text is the human outcome line.
int report_outcome(int exit_status, bool interrupted, const std::string& text, uint64_t now_us);

}  // namespace peltra
