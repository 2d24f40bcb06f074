/*
 * Turns the screen into rows of text without trailing blanks, the same form for live, noted and
 * expected screens so that they compare directly. Noted screens are kept untrimmed and trimmed
 * when asked for.
 */
#include "support/screen_snapshot.h"

#include "platform/screen/screen.h"

namespace peltra::testing {

namespace {

constexpr char none[] = "<no screen noted>";

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows)
        text += trimmed(row) + "\n";
    return text;
}

std::vector<std::string> screen_rows_now() {
    std::vector<std::string> rows;
    for (int r = 0; r < screen_rows; ++r)
        rows.push_back(row_text(r));
    return rows;
}

}  // namespace

std::string trimmed(std::string text) {
    // For an all-blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string trimmed_screen() {
    return joined(screen_rows_now());
}

std::string golden_screen(const std::vector<std::pair<int, std::string>>& rows) {
    std::vector<std::string> screen(screen_rows);
    for (const auto& [row, text] : rows)
        screen[row] = text;
    return joined(screen);
}

void ScreenNotes::note_then_press(BiosKey key) {
    // The condition serves as a hook: it holds at once, so poll_key calls it once per key, when
    // the key reaches the front.
    host_.press_when(
        [this] {
            screens_.push_back(screen_rows_now());
            return true;
        },
        key);
}

std::string ScreenNotes::screen(size_t index) const {
    return index < screens_.size() ? joined(screens_[index]) : none;
}

std::string ScreenNotes::row(size_t index, int row) const {
    return index < screens_.size() ? trimmed(screens_[index][row]) : none;
}

}  // namespace peltra::testing
