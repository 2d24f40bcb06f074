/*
 * Counts the problems of a file check, keeps a bounded list of them in file order, and builds the
 * text and positions their messages show. Severity is settled first, then the counts and the first
 * error, and only then does the bound apply, so both stay right for problems that are not kept.
 */
#include "transfer/file_check.h"

#include <algorithm>

#include "platform/base/cp437.h"

namespace peltra {

namespace {

bool placed_before(const Diagnostic& a, const Diagnostic& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

}  // namespace

void FileCheck::add(unsigned line, unsigned column, Severity severity, std::string text) {
    if (strict_) severity = Severity::error;
    Diagnostic diagnostic{line, column, severity, std::move(text)};
    if (severity == Severity::error) {
        ++errors_;
        // Problems may come out of file order, so a later call can displace the first error; at
        // equal places the earlier call's stays.
        if (!first_error_ || placed_before(diagnostic, *first_error_)) first_error_ = diagnostic;
    } else {
        ++warnings_;
    }
    if (diagnostics_.size() == kept_diagnostics) return;
    // Of problems at the same place, the one added first stays first.
    auto at = std::upper_bound(diagnostics_.begin(), diagnostics_.end(), diagnostic, placed_before);
    diagnostics_.insert(at, std::move(diagnostic));
}

void keep_bounded(std::string& text, int c, size_t room) {
    if (text.size() < room) {
        text += static_cast<char>(c);
    } else if (text.size() == room) {
        // The dots take the text past room, so neither branch runs again.
        text += "...";
    }
}

std::string quoted_file_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    std::string quoted(1, '"');
    quoted += visible_text(out);
    return quoted += '"';
}

std::string format_diagnostic(const std::string& file, const Diagnostic& diagnostic) {
    return file + ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) +
           (diagnostic.severity == Severity::error ? ": error: " : ": warning: ") + diagnostic.text;
}

// A line feed belongs to the line it ends; the next character starts the next line.
void TextPosition::advance(int c) {
    if (c < 0) return;
    // For "A", LF, "B" the positions are 1:1, 1:2 and 2:1.
    if (after_line_feed_) {
        ++line_;
        column_ = 0;
    }
    ++column_;
    after_line_feed_ = c == '\n';
}

}  // namespace peltra
