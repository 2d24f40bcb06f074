// What a whole-file check before a download finds: errors, which stop the download before
// its first byte (the device would be left half loaded), and warnings, which do not. Each
// is placed at the file's line and column, so that it can be told in the form compilers
// use and editors jump to: FILE:LINE:COLUMN: error: text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peltra {

enum class Severity { warning, error };

struct Diagnostic {
    unsigned line = 0;    // from 1
    unsigned column = 0;  // from 1, in bytes of the line
    Severity severity = Severity::error;
    std::string text;
};

// A file of any size can have any number of problems; the first kept_diagnostics are
// kept, all are counted.
constexpr size_t kept_diagnostics = 200;

class FileCheck {
  public:
    // For scripts that want a clean file: every warning added after this is an error.
    void count_warnings_as_errors() { strict_ = true; }
    void add(unsigned line, unsigned column, Severity severity, std::string text);

    // In the order of the file: a reader may only know what a place was once it has read
    // past it.
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
    unsigned errors() const { return errors_; }
    unsigned warnings() const { return warnings_; }
    // The error placed first in the file, or nullptr when there is none.
    const Diagnostic* first_error() const { return first_error_ ? &*first_error_ : nullptr; }
    // How many were counted but not kept.
    unsigned left_out() const { return errors_ + warnings_ - diagnostics_.size(); }

  private:
    std::vector<Diagnostic> diagnostics_;
    std::optional<Diagnostic> first_error_;
    unsigned errors_ = 0;
    unsigned warnings_ = 0;
    bool strict_ = false;
};

// One more character of a text kept for the messages: up to room characters, then "..."
// once, so that a text without end costs no memory.
void keep_bounded(std::string& text, int c, size_t room);

// Text of a file as a message quotes it, in double quotes: line ends as \n and \r, quotes
// and backslashes escaped, the rest as visible_text shows it.
std::string quoted_file_text(std::string_view text);

// "FILE:LINE:COLUMN: error: text" (or "warning:"), with no line end.
std::string format_diagnostic(const std::string& file, const Diagnostic& diagnostic);

// Where a reader is in a text file: the line and column of the character read last.
// Columns count the bytes of the line, as editors place a quickfix column.
class TextPosition {
  public:
    // Notes one character read (end_of_file is not a character).
    void advance(int c);
    unsigned line() const { return line_; }
    unsigned column() const { return column_; }

  private:
    unsigned line_ = 1;
    unsigned column_ = 0;
    bool after_line_feed_ = false;
};

}  // namespace peltra
