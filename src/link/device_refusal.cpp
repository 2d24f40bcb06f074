/*
 * Collects the device's answer to a refused line, one reply at a time, into a short text for the
 * caller, and shows which line of the selected file was refused.
 */
#include "link/device_refusal.h"

#include "frame/default_directory.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

constexpr int16_t refusal_limit = 3;
constexpr size_t longest_said = 76;

// Replies are signed, so bytes from 0x80 up, widened to negative values, fail the lower bound.
bool printable(int16_t reply) {
    return reply >= 0x20 && reply < 0x7F;
}

// The device's words without the line ends around them and without the closing "O".
std::string trimmed(std::string said) {
    if (!said.empty() && said.back() == 'O') said.pop_back();
    size_t start = said.find_first_not_of(' ');
    size_t end = said.find_last_not_of(' ');
    return start == std::string::npos ? "" : said.substr(start, end - start + 1);
}

}  // namespace

bool take_refusal(int16_t first, std::string& said) {
    said.clear();
    std::string text;
    ReplyAwait await(refusal_limit);
    // The caller has already taken the first reply, so it is handled before any is awaited. The
    // letter k ends the answer and is not stored: "Bad line", CR, LF, "Ok" collects "Bad line O",
    // which trimmed makes "Bad line".
    for (int16_t reply = first; reply != 'k'; reply = await.next()) {
        if (reply == 0) {
            // A zero reply ends the collecting early; what came so far is still handed over.
            said = trimmed(text);
            return false;
        }
        if (reply == '\r' || reply == '\n') {
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else if (printable(reply) && text.size() < longest_said) {
            text += static_cast<char>(reply);
        }
    }
    said = trimmed(text);
    return true;
}

void show_refusal(const Refusal& refusal) {
    blank_cells(23, 0, screen_columns);
    std::string before = "Corvane Refused Line " + std::to_string(refusal.line) + " of \"";
    write_fitted(23, 1, before.c_str(), program.selected_file_name, "\"");
}

}  // namespace peltra
