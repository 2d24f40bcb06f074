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

constexpr size_t mask_text_size = 5;

struct TextDownload {
    FileCharacters file;
    bool in_button_block = false;
    uint16_t line_count = 0;  // characters since the line start or the last 30-character stop
    char mask_text[mask_text_size + 1] = "";  // empty until the file's first MASK clause
};

// Reads current_file to its end, an abort by F10 or a time-out. A file that ends inside a
// block, a BTN header or a clause ends the download there, without any closing byte.
DownloadStep send_button_program();

// After "BTN ": ESC 'B', the button number, '=' in place of the ':'; the block begins.
DownloadStep send_button_header(TextDownload& download);
// One character read inside a block: content, a line end, or the empty line that ends
// the block. aborted when F10 was waiting once the device had stored the block.
DownloadStep send_block_character(TextDownload& download, int c);

// After "MASK ": the text up to the ':' becomes mask_text (its first 5 characters) when it
// begins with a digit; otherwise its first character is dropped. Nothing is sent.
void read_mask_clause(TextDownload& download);
// After "SECTOR ": ESC 'S' mask ',' number '=' first ',' second ',' text CR, then the
// device's "Ok". Nothing is sent when the number does not begin with a digit.
DownloadStep send_sector_command(TextDownload& download);

// The CR that closes a definition, then the device's "Ok" once it has stored it (up to 30 s).
// The "Ok" leaves its line open in the port window, so the next answer is put on a line of
// its own. False on a time-out.
bool store_definition();

}  // namespace peltra
