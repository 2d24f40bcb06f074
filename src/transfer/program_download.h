// The conversation of a button program download: the reader's steps (program_reader.h)
// sent to the device, each byte after the answer to the one before (link_pacing.h), and
// every answer read. A clause's answers are its echo (letters in either case: the device
// stores capitals), the '-' that asks for more of a line and the "Ok" that stores it;
// anything else is the device's refusal, which ends the download at once.
#pragma once

#include <set>
#include <string>

#include "link/device_refusal.h"
#include "link/transfer_frame.h"
#include "platform/files/text_file.h"
#include "transfer/program_summary.h"

namespace peltra {

struct ProgramDownload {
    ProgramSummary stored;  // what the device has stored: the buttons and sectors it took
    Refusal refusal;        // when the download ended refused
    // Blocks not to send (the device holds them already), by the line of their BTN.
    std::set<unsigned> left_out;
    unsigned left_out_buttons = 0;  // the buttons those blocks define
};

// Sends current_file from where it stands to its end. F10 is looked at after each clause
// the device stored and at each character read outside a block; the clause in progress is
// finished first. A time-out has been handled when it comes back (file closed, message
// shown, key taken).
TransferEnd send_button_program(ProgramDownload& download);

// No button program comes near a megabyte; a file past this is refused rather than copied.
constexpr size_t largest_button_program = size_t{1} << 20;

// current_file taken into a private copy (hold_in_memory), so that the check that comes
// next and the download read the same text.
HoldResult hold_button_program();

// The check of the menu's file prompt: empty when current_file can be sent, else the start
// of the row-22 message that names the first error's line.
std::string button_program_problem();

}  // namespace peltra
