// The verify of a button program download: each button the device stored is listed back
// with the conversation of upload-buttons --button N and compared, line by line, with the
// file's block as the device lists it (capitals; a line the device took in parts of 30 is
// one line). Masks and sectors are not read back.
#pragma once

#include <set>
#include <string>

#include "link/transfer_frame.h"
#include "platform/files/text_file.h"
#include "transfer/program_summary.h"

namespace peltra {

struct ProgramVerifyResult {
    unsigned buttons = 0;           // read back and compared
    unsigned differences = 0;       // lines that differ, are missing or are more
    std::string first_differences;  // as `button 2, line 2: file "CD", device "C"`
};

// Greets the device again, then reads back the buttons of stored (the last block of each
// number), each compared with its block in file (the copy that was checked and sent).
// complete: result holds the comparison; aborted: F10 (a signal) ended it first.
TransferEnd verify_program(TextFile* file, const ProgramSummary& stored,
                           ProgramVerifyResult& result);

// --only-changed: the same reading back before the download, of the buttons file defines;
// the numbers whose block the device holds already go into unchanged, compared counts them
// all.
TransferEnd unchanged_buttons(TextFile* file, const ProgramSummary& defined,
                              std::set<unsigned long>& unchanged, unsigned& compared);

// A button number's value: the device took only numbers of digits below its count of
// buttons, so "007" and "7" are one button.
unsigned long number_value(const std::string& number);

}  // namespace peltra
