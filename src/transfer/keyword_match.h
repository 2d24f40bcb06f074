// The keywords of a button program file: BTN, MASK and SECTOR, in any mix of capitals and
// small letters, each only when a space follows it at once.
#pragma once

#include "transfer/file_characters.h"

namespace peltra {

// Called after the keyword's first letter has been read. True when the next characters of
// the file are the letters of keyword_tail (capitals, e.g. "TN"; small letters match too)
// followed by a space.
//
// A match that fails on a character that is not the next letter sends every character it
// read, that one included, to the device at once and unpaced; the device answers them
// like typing at its command level and the download does not wait for that. A match that
// fails at the space sends nothing. While letters match, a waiting F10 fails the match
// (nothing is sent, the download goes on) and any other waiting key is dropped.
bool match_keyword(FileCharacters& file, const char* keyword_tail);

}  // namespace peltra
