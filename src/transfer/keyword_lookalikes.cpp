/*
 * Watches a program's characters for words that nearly form a clause keyword with its number, and
 * reports them with the spelling probably meant. Each character moves a small state machine from
 * word to gap to number; whatever does not fit drops the candidate, and the character after the
 * number settles it. Text not marked as outside is never searched, but it does end a number
 * already begun. A report is an error or a warning depending on the word's case and its place on
 * the line.
 */
#include "transfer/keyword_lookalikes.h"

#include <string_view>

#include "transfer/program_reader.h"

namespace peltra {

namespace {

// All in capitals, which same_letters relies on: it raises only the word's letters.
constexpr std::string_view keywords[] = {"BTN", "MASK", "SECTOR"};
// One letter more than the longest keyword; a longer word is no lookalike.
constexpr size_t longest_word = 7;
// Room for the gap and the number as a message quotes them.
constexpr size_t kept_gap = 4, kept_number = 12;

bool is_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_blank(int c) {
    return c == ' ' || c == '\t';
}

char capital(char c) {
    return static_cast<char>(device_capital(static_cast<uint8_t>(c)));
}

bool all_capitals(std::string_view word) {
    for (char c : word) {
        if (c != capital(c)) return false;
    }
    return true;
}

bool same_letters(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (capital(word[i]) != keyword[i]) return false;
    }
    return true;
}

// A letter changed, two neighbours swapped, one left out or one added.
bool one_letter_away(std::string_view word, std::string_view keyword) {
    if (word == keyword) return false;
    if (word.size() == keyword.size()) {
        size_t first = 0;
        // Needs no bound: the words are equally long and differ, so a mismatch comes before the
        // end.
        while (word[first] == keyword[first])
            ++first;
        size_t rest = first + 1;
        if (word.substr(rest) == keyword.substr(rest)) return true;
        // The swap: "MSAK" differs from "MASK" at index 1, its S and A are the keyword's A and S
        // crossed, and the K after them agrees.
        return rest < word.size() && word[first] == keyword[rest] && word[rest] == keyword[first] &&
               word.substr(rest + 1) == keyword.substr(rest + 1);
    }
    std::string_view shorter = word.size() < keyword.size() ? word : keyword;
    std::string_view longer = word.size() < keyword.size() ? keyword : word;
    if (longer.size() != shorter.size() + 1) return false;
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    // Skips the extra letter of the longer word: "SECTR" and "SECTOR" part at index 4, and "R" is
    // left of both.
    return shorter.substr(i) == longer.substr(i + 1);
}

}  // namespace

void KeywordLookalikes::take(int c, bool outside, unsigned line, unsigned column) {
    if (!outside || c < 0) {
        // A number cut off here, also by the end of the file, is still judged, without a colon; a
        // word or gap without a number is dropped.
        if (phase_ == Phase::number) finish(false);
        phase_ = Phase::between;
    } else {
        // Comes before the test for a new word, so that a letter that ends a gap or follows a
        // number's separator can start the next candidate: in "X BTN1" the B drops X and begins
        // BTN.
        look_at(c);
        if (phase_ == Phase::between && is_letter(c) && !after_alphanumeric_)
            begin_word(c, line, column);
    }
    // Set only after the test above, which needs to know about the character before this one; thus
    // the rest of an overlong word does not start a candidate.
    after_alphanumeric_ = is_letter(c) || is_digit(c);
    if (c == '\n') {
        line_blank_ = true;
    } else if (!is_blank(c)) {
        line_blank_ = false;
    }
}

void KeywordLookalikes::begin_word(int c, unsigned line, unsigned column) {
    phase_ = Phase::word;
    word_.assign(1, static_cast<char>(c));
    gap_.clear();
    number_.clear();
    // line_blank_ does not yet count this letter, so it tells whether only blanks came before it
    // on the line.
    word_at_line_start_ = line_blank_;
    line_ = line;
    column_ = column;
}

// The word, the blanks after it, then the number; anything else ends the look.
void KeywordLookalikes::look_at(int c) {
    switch (phase_) {
        case Phase::between:
            return;
        case Phase::word:
            // An eighth letter falls through to the end of the function and drops the word.
            if (is_letter(c) && word_.size() < longest_word) {
                word_ += static_cast<char>(c);
                return;
            }
            break;
        case Phase::gap:
            break;
        case Phase::number:
            if (is_digit(c)) {
                keep_bounded(number_, c, kept_number);
                return;
            }
            // "BTN1A" is a name of something else.
            if (!is_letter(c)) finish(c == ':');
            phase_ = Phase::between;
            return;
    }
    if (is_blank(c)) {
        phase_ = Phase::gap;
        keep_bounded(gap_, c, kept_gap);
    } else if (is_digit(c)) {
        phase_ = Phase::number;
        keep_bounded(number_, c, kept_number);
    } else {
        phase_ = Phase::between;
    }
}

void KeywordLookalikes::finish(bool colon) {
    bool tab = gap_.find('\t') != std::string::npos;
    bool capitals = all_capitals(word_);
    for (std::string_view keyword : keywords) {
        // The right letters in any case, but with no gap or with a tab in it: "BTN1:" is reported
        // as meaning "BTN 1:". With plain blanks between, the word is left alone.
        bool joined = same_letters(word_, keyword) && (gap_.empty() || tab);
        // Asked of capitals only, and only with a gap: "MSAK 3:" is reported, "msak 3:" is not.
        bool misspelt = capitals && !gap_.empty() && one_letter_away(word_, keyword);
        if (!joined && !misspelt) continue;
        std::string meant = std::string(keyword) + " " + number_ + (keyword == "SECTOR" ? "" : ":");
        std::string text = quoted_file_text(word_ + gap_ + number_ + (colon ? ":" : "")) +
                           (tab ? " (\\x09 is a tab)" : "") + " is not a clause; did you mean \"" +
                           meant + "\"?";
        bool error = capitals && word_at_line_start_;
        check_.add(line_, column_, error ? Severity::error : Severity::warning, std::move(text));
        // One report for a word, from the first keyword that fits.
        return;
    }
}

}  // namespace peltra
