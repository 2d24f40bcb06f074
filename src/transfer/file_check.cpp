#include "transfer/file_check.h"

namespace peltra {

void FileCheck::add(unsigned line, unsigned column, Severity severity, std::string text) {
    Diagnostic diagnostic{line, column, severity, std::move(text)};
    if (severity == Severity::error && errors_++ == 0) first_error_ = diagnostic;
    if (severity == Severity::warning) ++warnings_;
    if (diagnostics_.size() < kept_diagnostics) diagnostics_.push_back(std::move(diagnostic));
}

std::string format_diagnostic(const std::string& file, const Diagnostic& diagnostic) {
    return file + ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) +
           (diagnostic.severity == Severity::error ? ": error: " : ": warning: ") + diagnostic.text;
}

// A line feed belongs to the line it ends; the next character starts the next line.
void TextPosition::advance(int c) {
    if (c < 0) return;
    if (after_line_feed_) {
        ++line_;
        column_ = 0;
    }
    ++column_;
    after_line_feed_ = c == '\n';
}

}  // namespace peltra
