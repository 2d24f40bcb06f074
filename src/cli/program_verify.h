// The verify of a button program download: each button the device stored is listed back
// with the conversation of upload-buttons --button N and compared, line by line, with the
// file's block as the device lists it (capitals; a line the device took in parts of 30 is
// one line). Masks and sectors are not read back.
#pragma once

#include <string>

#include "link/transfer_frame.h"
#include "transfer/program_summary.h"

namespace peltra {

struct ProgramVerifyResult {
    unsigned buttons = 0;           // read back and compared
    unsigned differences = 0;       // lines that differ, are missing or are more
    std::string first_differences;  // as `button 2, line 2: file "CD", device "C"`
};

// Greets the device again, then reads back the buttons of stored (the last block of each
// number), each compared with its block in the file at path. complete: result holds the
// comparison; aborted: F10 (a signal) ended it first.
TransferEnd verify_program(const std::string& path, const ProgramSummary& stored,
                           ProgramVerifyResult& result);

}  // namespace peltra
