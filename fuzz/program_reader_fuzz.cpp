// Random button program files through the reader that the check, the dry run, the download
// and the verify share, with nothing sent. The reader must end, read in bounded memory,
// place every problem inside the file, and say the same of the same file every time (the
// check and the download must read alike). AddressSanitizer watches the memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_directory.h"
#include "transfer/program_summary.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "program reader fuzz: %s\n", what);
    std::abort();
}

unsigned line_count(const std::string& file) {
    unsigned lines = 1;
    for (char c : file)
        lines += c == '\n';
    return lines;
}

struct Reading {
    peltra::ProgramSummary summary;
    peltra::FileCheck check;
};

void survey(peltra::TextFile* file, Reading& reading) {
    peltra::survey_button_program(file, reading.summary, reading.check);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static peltra::testing::TempDirectory directory;
    const std::string file(reinterpret_cast<const char*>(data), size);
    peltra::testing::write_file("FUZZ.CVX", file);
    peltra::TextFile* text = peltra::open_text_file("FUZZ.CVX", peltra::OpenMode::read);
    if (text == nullptr) fail("the file does not open");
    Reading first, second;
    survey(text, first);
    survey(text, second);
    peltra::close_text_file(text);

    unsigned lines = line_count(file);
    for (const peltra::Diagnostic& d : first.check.diagnostics()) {
        if (d.line < 1 || d.line > lines || d.column < 1) fail("a problem placed outside the file");
    }
    if (first.check.diagnostics().size() > peltra::kept_diagnostics) fail("too many kept");
    if (first.check.errors() != second.check.errors() ||
        first.check.warnings() != second.check.warnings() ||
        peltra::describe_definitions(first.summary) !=
            peltra::describe_definitions(second.summary)) {
        fail("two readings of one file differ");
    }
    unsigned clauses =
        first.summary.button_count() + first.summary.mask_count() + first.summary.sector_count();
    if (clauses > size / 4) fail("more clauses than the file can hold");
    return 0;
}
