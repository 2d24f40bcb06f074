// The Corvane controller as a pure state machine: fed the bytes it receives with the time
// they arrive, it yields the bytes it sends with the times they become available. No I/O.
//
// Conversation, byte by byte:
// - Command level: printable bytes are echoed (a user sees his typing only through the
//   device); CR answers CR LF; a space at the start of a line is ignored and not echoed,
//   so that a sender stopping a listing with spaces finds the device silent at last.
// - ESC and a letter is a command; ESC and anything else answers CR LF, so the greeting
//   CR ESC CR yields two line feeds. An ESC at any point abandons the command in progress.
// - ESC 'B' n '=' defines button n (every content byte echoed, CR LF '-' after the 30th
//   byte of a line and at each line end, an empty line ends it with CR LF "Ok");
//   ESC 'B' n '?' CR lists it; ESC 'S' defines a sector; ESC 'N' CR reports the number of
//   buttons; ESC 'M' CR lists everything; ESC 'E' CR and a space dump the EEPROM; ESC 'I' CR
//   loads Intel HEX records into it.
// - A space stops a listing or dump in progress.
// - Every fault is answered with CR LF, "ERROR: " and its name in capitals, CR LF and "Ok",
//   so that a sender awaiting the 'k' goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/contents.h"
#include "corvane/output_line.h"

namespace corvane {

struct DeviceOptions {
    int buttons = 12;
    uint32_t line_baud = 0;             // 0: no line-speed emulation; else 10 bits per byte
    uint64_t reply_delay_us = 0;        // delay before each answer ("slow" fault mode)
    uint64_t storing_delay_us = 20000;  // before the "Ok" that ends a button / sector definition
    // short-line: the first button stored with two lines or more keeps its second line
    // without its last byte, as a worn memory cell would (for a read-back verify).
    enum class Fault { none, silent, wrong_echo, garbled_dump, short_line } fault = Fault::none;
    // An EEPROM cell that a load cannot change (a worn-out cell), to test a read-back
    // verify; -1: none.
    int32_t stuck_address = -1;
    // The Nth good data record of each load (from 1) is answered with the error line, as a
    // device that cannot write it would answer; 0: none.
    uint32_t refused_record = 0;
    // A byte counts as sent only once taken with take_output, so that a space also stops
    // listing bytes that are due but still waiting (corvane-sim: the reader sets the pace).
    bool cancel_untaken = false;
};

class Device {
  public:
    explicit Device(DeviceOptions options = {});

    // Feeds one byte that arrived at now_us (microseconds, any monotonic origin).
    void receive(uint8_t byte, uint64_t now_us);
    // Time at which the next pending output byte becomes available, nullopt when none.
    std::optional<uint64_t> next_output_time() const;
    // Appends to out every pending byte available at or before now_us, removing them;
    // returns the count.
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out);
    // The same, at most max_bytes of them.
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out, size_t max_bytes);
    // Forgets every byte not yet taken (the far end of the line went away at now_us): a dump
    // or listing stops there, and the line is free for the next answer at once.
    void discard_output(uint64_t now_us);

    const std::vector<uint8_t>& eeprom() const { return eeprom_; }  // 32 KiB
    // Data records written into the EEPROM by loads since the start: what a load costs the
    // EEPROM in wear.
    uint64_t records_written() const { return records_written_; }
    // Sets the EEPROM from an Intel HEX text; unchanged (and error set) on a fault.
    bool load_eeprom_hex(std::string_view intel_hex, std::string* error);

    int button_count() const { return contents_.button_count(); }
    const Contents& contents() const { return contents_; }
    // Direct set-up of buttons and sectors (tests, saved state); see Contents.
    Contents& contents() { return contents_; }
    // Exactly what ESC 'M' CR sends after the CR's own CR LF.
    std::string listing() const { return contents_.listing(); }
    // Same buttons, sectors and EEPROM.
    bool same_memory(const Device& other) const;

    // The memory (buttons, sectors, EEPROM) as text, and back. A damaged text leaves the
    // device unchanged and error names the line and the fault.
    std::string state_text() const;
    bool load_state_text(std::string_view text, std::string* error);

  private:
    enum class Mode {
        command,
        escape,
        button_number,
        button_query,
        definition,
        sector,
        await_cr,
        dump_wait,
        load
    };

    void at_command_level(uint8_t byte, uint64_t now);
    void after_escape(uint8_t byte, uint64_t now);
    void in_button_number(uint8_t byte, uint64_t now);
    void in_button_query(uint8_t byte, uint64_t now);
    void in_definition(uint8_t byte, uint64_t now);
    void in_sector(uint8_t byte, uint64_t now);
    void in_await_cr(uint8_t byte, uint64_t now);
    void in_dump_wait(uint8_t byte, uint64_t now);
    void in_load(uint8_t byte, uint64_t now);

    void collect_field(uint8_t byte, uint64_t now, size_t limit);
    int field_button() const;
    void start_definition();
    void end_definition_line(uint64_t now);
    void finish_definition(uint64_t now);
    ButtonLines worn(ButtonLines lines);
    void run_command(uint64_t now);
    void check_load_line(uint64_t now);
    std::string dump_text() const;
    void to_command_level();

    void answer(std::string_view bytes, uint64_t now, bool cancellable = false);
    void answer_stored(std::string_view bytes, uint64_t now);
    void echo(uint8_t byte, uint64_t now);
    std::string error_answer(std::string_view fault, bool line_end_after_ok) const;

    DeviceOptions options_;
    OutputLine line_;
    Contents contents_;
    std::vector<uint8_t> eeprom_;

    Mode mode_ = Mode::command;
    bool at_line_start_ = true;
    char command_ = 0;         // the letter awaiting its CR
    std::string field_;        // bytes after the command letter (number, sector fields)
    std::string field_fault_;  // the first fault in them, empty when none

    int defined_button_ = -1;      // -1: the number given was not a button
    bool line_shortened_ = false;  // the short-line fault has struck
    ButtonLines new_lines_;
    std::string new_line_;
    size_t line_bytes_ = 0;    // bytes received in the current line
    size_t since_prompt_ = 0;  // bytes since the line start or the last '-' prompt
    bool too_long_ = false;

    std::string load_line_;
    uint32_t load_records_ = 0;  // good data records of the load in progress
    uint64_t records_written_ = 0;
};

// The default EEPROM: each 32-byte record reads "CORVANE " and its address in hex, then
// counts up from the record's number.
std::vector<uint8_t> default_eeprom();

}  // namespace corvane
