// The conversation of a button program download: the clauses of a button program file
// turned into device commands. Every byte waits for the device's answer (link_pacing.h);
// a time-out has been handled (file closed, message shown, key taken) when a step reports
// it, and nothing more may be sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/file_characters.h"

namespace peltra {

enum class DownloadStep { go_on, aborted, timed_out };

// The longest mask text held. The device takes masks of up to 5 characters and refuses
// longer ones itself; a text longer than this cannot be held, so it cannot be read.
constexpr size_t mask_text_size = 64;

struct TextDownload {
    FileCharacters file;
    bool in_button_block = false;
    uint16_t line_count = 0;  // characters since the line start or the last 30-character stop
    char mask_text[mask_text_size + 1] = "";  // empty until the file's first MASK clause
    // After a MASK clause that cannot be read, until the next one that can: its SECTOR
    // clauses are not sent, since the mask before it would put them in the wrong place.
    bool mask_unreadable = false;
    unsigned skipped_clauses = 0;  // MASK clauses not read and SECTOR clauses not sent
};

// Reads current_file to its end, an abort by F10 or a time-out. A file that ends inside a
// block, a BTN header or a clause ends the download there, without any closing byte.
DownloadStep send_button_program(TextDownload& download);

// After "BTN ": ESC 'B', the button number, '=' in place of the ':'; the block begins.
DownloadStep send_button_header(TextDownload& download);
// One character read inside a block: content, a line end, or the empty line that ends
// the block. aborted when F10 was waiting once the device had stored the block.
DownloadStep send_block_character(TextDownload& download, int c);

// After "MASK ": the text up to the ':' becomes mask_text, whole, when it begins with a
// digit, ends on its line and fits mask_text_size. Otherwise the clause cannot be read: its
// first character is dropped when it is not a digit (the rest is read as ordinary text),
// else the text up to the ':' or the line end; mask_unreadable is set. Nothing is sent.
void read_mask_clause(TextDownload& download);
// After "SECTOR ": ESC 'S' mask ',' number '=' first ',' second ',' text CR, then the
// device's "Ok". Nothing is sent when the number does not begin with a digit; nor, after an
// unreadable MASK clause, for the whole line, which counts as a skipped clause.
DownloadStep send_sector_command(TextDownload& download);

// The CR that closes a definition, then the device's "Ok" once it has stored it (up to 30 s).
// The "Ok" leaves its line open in the port window, so the next answer is put on a line of
// its own. False on a time-out.
bool store_definition();

}  // namespace peltra
