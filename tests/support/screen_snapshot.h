// Golden screens and screens noted in the middle of a scenario.
//
// A golden screen is the expected 80 x 25 text, written as the rows that hold text. Screens
// are compared as 25 lines without trailing blanks, so a failure shows a line-by-line
// difference.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/host.h"
#include "support/fake_host.h"

namespace peltra::testing {

// text without its trailing blanks.
std::string trimmed(std::string text);
// The screen as it stands now.
std::string trimmed_screen();
// The expected screen: {row, text} for the rows that hold text, every other row blank.
std::string golden_screen(const std::vector<std::pair<int, std::string>>& rows);

// Screens as they stood when the program looked for given keys.
class ScreenNotes {
  public:
    explicit ScreenNotes(FakeHost& host) : host_(host) {}
    // Scripts key, noting the screen at the moment the program looks for it.
    void note_then_press(BiosKey key);
    size_t size() const { return screens_.size(); }
    void clear() { screens_.clear(); }
    // Noted screen number index (as trimmed_screen gives it), or one row of it without
    // its trailing blanks; "<no screen noted>" when there is no such screen.
    std::string screen(size_t index) const;
    std::string row(size_t index, int row) const;

  private:
    FakeHost& host_;
    std::vector<std::vector<std::string>> screens_;
};

}  // namespace peltra::testing
