// A refusal: the device's error line where an echo or "Ok" was due. The device answers a
// line it will not take with CR LF, "ERROR: " and the fault, CR LF and "Ok", and goes back
// to its command level; whatever is sent after that would be taken as typing. A transfer
// that meets one stops at once and reports it, never as done.
#pragma once

#include <cstdint>
#include <string>

namespace peltra {

struct Refusal {
    unsigned line = 0;  // the line of the file being sent that the device refused (from 1)
    std::string said;   // the device's error line, as "ERROR: BAD CHECKSUM"
};

// Takes the rest of the device's answer once a reply (first) was not the one due: the
// replies up to the 'k' of the "Ok" that ends it, each within 3 seconds, a bounded number
// of them. said gets the printable text before the "Ok", trimmed ("ERROR: NO SUCH
// BUTTON"). False on a time-out, already handled; said then holds what came.
bool take_refusal(int16_t first, std::string& said);

// Row 23 on the full screen: that the Corvane refused the line, with the file's name as
// the prompt took it, in place of the closing message the transfer would have shown.
void show_refusal(const Refusal& refusal);

}  // namespace peltra
