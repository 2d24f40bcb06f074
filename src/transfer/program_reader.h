// The one reader of button program files. It reads a file exactly as the download sends
// it: BTN, MASK and SECTOR recognised outside blocks in any mix of capitals and small
// letters when a space follows, blocks up to their empty line, the characters of a failed
// keyword match going to the device as typed text. What it reads comes out as steps, in
// the order the download sends them, to a handler: the download sends them, the check and
// the dry run look at them, the verify finds the blocks in them. Every problem with the
// file is noted at its line and column. Nothing of the file is held beyond a clause's
// number and mask, so a file of any size is read in bounded memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/text_file.h"
#include "transfer/file_check.h"

namespace peltra {

enum class ProgramEvent {
    outside,        // a character read outside a block, before it is looked at; nothing sent
    typed,          // a character of a failed keyword match: the device gets it as typing
    button_begin,   // "BTN " read: ESC 'B'
    button_number,  // a character of the button number
    button_open,    // the header's ':', sent as '='; text: the number
    content,        // a character of a block line
    line_end,       // the LF that ends a block line: CR
    block_end,      // the empty line that ends a block: CR, and the device stores the button
    mask,           // a MASK clause read whole; text: the mask. Nothing is sent
    sector_begin,   // "SECTOR " and a digit read: ESC 'S'
    sector_byte,    // a byte of the sector command: mask ',' number '=' first ',' second ',' text
    sector_end,     // the end of the sector's line: CR, and the device stores the sector
};

struct ProgramStep {
    ProgramEvent event;
    uint8_t byte = 0;   // of typed, button_number, content and sector_byte
    unsigned line = 0;  // where the clause begins (its keyword); for typed, the character's line
    // The button number (button_open, block_end), the sector number (sector_end) or the
    // mask (mask, sector_end's mask in mask_text), as far as they are kept.
    std::string_view text;
    std::string_view mask_text;
};

class ProgramHandler {
  public:
    virtual ~ProgramHandler() = default;
    // False stops the reading at once.
    virtual bool take(const ProgramStep& step) = 0;
};

// The longest number and mask texts kept for the steps; longer ones are cut, with "..."
// (a longer mask is an error anyway, and no device has numbers that long).
constexpr size_t kept_text_size = 24;

// A byte as the device stores it: small letters become capitals.
inline uint8_t device_capital(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c;
}

// The error of a file without any clause.
extern const char* const no_clause_text;

// The file read from where it stands to its end, or until handler stops it (false then).
// check gets every problem: an error where the download would leave the device half
// loaded or doing what the file did not mean, a warning where the download goes on as
// written but something may not be what the user meant.
bool read_button_program(TextFile* file, ProgramHandler& handler, FileCheck& check);

}  // namespace peltra
