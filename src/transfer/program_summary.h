// What a button program defines, as the reader's steps show it: its buttons with their
// line counts, its masks, its sectors with their masks. The dry run tells it, the download
// counts with it what the device took, the verify reads back the buttons it names.
#pragma once

#include <string>
#include <vector>

#include "platform/files/text_file.h"
#include "transfer/file_check.h"
#include "transfer/program_reader.h"

namespace peltra {

struct DefinedButton {
    std::string number;
    unsigned lines = 0;  // the device's lines: the header line and each line after it
    unsigned line = 0;   // of the file, where its BTN stands
    // Lines past the 30 characters the device takes at once: sent in parts, as it asks.
    unsigned long_lines = 0;
};
struct DefinedMask {
    std::string text;
    unsigned line = 0;
};
struct DefinedSector {
    std::string number;
    std::string mask;  // empty before the file's first MASK clause
    unsigned line = 0;
};

// A file may define any number of clauses; the first kept_definitions of each kind are
// kept, all are counted. No device has more buttons than that.
constexpr size_t kept_definitions = 10000;

class ProgramSummary {
  public:
    // Notes a step once it has been taken (by the device, for the download).
    void note(const ProgramStep& step);

    const std::vector<DefinedButton>& buttons() const { return buttons_; }
    const std::vector<DefinedMask>& masks() const { return masks_; }
    const std::vector<DefinedSector>& sectors() const { return sectors_; }
    unsigned button_count() const { return button_count_; }
    unsigned mask_count() const { return mask_count_; }
    unsigned sector_count() const { return sector_count_; }
    // The block begun and not ended: at the end of the file, one the device never stores.
    const DefinedButton* open_block() const { return block_open_ ? &block_ : nullptr; }
    // The last button or sector stored, as "sector 15 (line 40)"; empty when none.
    const std::string& last_stored() const { return last_stored_; }

  private:
    std::vector<DefinedButton> buttons_;
    std::vector<DefinedMask> masks_;
    std::vector<DefinedSector> sectors_;
    unsigned button_count_ = 0, mask_count_ = 0, sector_count_ = 0;
    DefinedButton block_;
    bool block_open_ = false;
    unsigned line_length_ = 0;  // of the block's line being read
    std::string last_stored_;
};

// "4 buttons (0, 1, 2, 11), 2 masks, 3 sectors", the first numbers of each named.
std::string describe_definitions(const ProgramSummary& summary);

// Reads the whole of file (from its start) for its summary and its problems, then goes
// back to its start.
void survey_button_program(TextFile* file, ProgramSummary& summary, FileCheck& check);

}  // namespace peltra
