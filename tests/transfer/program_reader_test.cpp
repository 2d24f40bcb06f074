// The reader of button program files: the problems it names, at their line and column,
// for files a user could write, and what it says a file defines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"
#include "transfer/program_summary.h"

namespace peltra {
namespace {

struct Surveyed {
    std::vector<std::string> problems;  // "LINE:COLUMN: severity: text"
    ProgramSummary summary;
    FileCheck check;
};

Surveyed survey(const std::string& bytes) {
    testing::TempDirectory directory;
    testing::write_file("P.CVX", bytes);
    TextFile* file = open_text_file("P.CVX", OpenMode::read);
    Surveyed surveyed;
    survey_button_program(file, surveyed.summary, surveyed.check);
    EXPECT_EQ(read_char(file), bytes.empty() ? -1 : static_cast<uint8_t>(bytes[0]))
        << "the file is rewound";
    close_text_file(file);
    for (const Diagnostic& d : surveyed.check.diagnostics())
        surveyed.problems.push_back(format_diagnostic("", d).substr(1));
    return surveyed;
}

struct FaultCase {
    const char* what;
    std::string file;
    std::vector<std::string> problems;
};

TEST(ProgramReader, FaultyProgramsNamedAtTheirPlace) {
    const std::string no_clause =
        "1:1: error: no BTN, MASK or SECTOR clause: is it a button program?";
    const FaultCase cases[] = {
        {"a good file", "BTN 1:AB\nC\n\nMASK 12:\nSECTOR 3 (1) (2) = T\n", {}},
        {"an empty file", "", {no_clause}},
        {"prose only", "hello world\n", {no_clause}},
        {"keywords without their space", "BTN7:\n\nMASK\tx\n", {no_clause}},
        {"a header without its ':'",
         "MASK 1:\nBTN 4\n",
         {"2:1: error: a BTN header without its ':' before the end of the file"}},
        {"a number that is not digits",
         "BTN 1a:X\n\n",
         {"1:6: error: the button number \"1a\" is not digits"}},
        {"a header without a number",
         "BTN :X\n\n",
         {"1:5: error: a BTN header without a button number"}},
        {"a mask beginning with a letter",
         "MASK X12:\nSECTOR 3 (1) (2) = T\n",
         {"1:6: error: a MASK text that does not begin with a digit: the MASK cannot be read",
          "2:1: error: this SECTOR comes under the MASK of line 1, which cannot be read: it would "
          "be filed under the mask before it"}},
        {"each sector under it, up to the next good MASK",
         "MASK 12\nSECTOR 3 (1) (2) = T\nSECTOR 4 (1) (2) = T\nMASK 5:\nSECTOR 6 (1) (2) = T\n",
         {"1:8: error: a MASK text without its ':' on its line: the MASK cannot be read",
          "2:1: error: this SECTOR comes under the MASK of line 1, which cannot be read: it would "
          "be filed under the mask before it",
          "3:1: error: this SECTOR comes under the MASK of line 1, which cannot be read: it would "
          "be filed under the mask before it"}},
        {"a mask longer than the device takes",
         "MASK 123456:\n",
         {"1:1: error: the MASK text \"123456\" is longer than the 5 characters the device takes: "
          "the MASK cannot be read"}},
        {"a mask cut by the end of the file",
         "MASK 12",
         {"1:1: error: a MASK clause without its ':' before the end of the file: the MASK cannot "
          "be read"}},
        {"an ESC in a block",
         "BTN 1:A\x1b"
         "B3\n\n",
         {"1:8: error: the control character \"\\x1B\" in the block of button 1 would be sent to "
          "the device"}},
        {"a lone CR in a block",
         "BTN 1:A\rB\n\n",
         {"1:8: error: the control character \"\\r\" in the block of button 1 would be sent to "
          "the device"}},
        {"a tab in a sector",
         "SECTOR 3 (1) (2) = A\tB\n",
         {"1:21: error: the control character \"\\x09\" in SECTOR 3 would be sent to the device"}},
        {"an ESC as typed text",
         "MASK 1:\nB\x1b\n",
         {"2:2: warning: \"\\x1B\" is sent to the device as typed text: \"B\" here does not begin "
          "\"BTN \"",
          "2:2: error: the control character \"\\x1B\" would be sent to the device as typed text"}},
        {"typed text",
         "MASK 1:\nBob. SECTION",
         {"2:2: warning: \"o\" is sent to the device as typed text: \"B\" here does not begin "
          "\"BTN \"",
          "2:4: warning: \".\" is sent to the device as typed text: \"b\" here does not begin "
          "\"BTN \"",
          "2:7: warning: \"ECTI\" is sent to the device as typed text: \"S\" here does not "
          "begin \"SECTOR \""}},
        {"a block open at the end",
         "BTN 2:A\nB",
         {"1:1: warning: the block of button 2 is still open at the end of the file: without the "
          "empty line that ends it, the device does not store it"}},
        {"a block line past 30 characters",
         "BTN 1:" + std::string(31, 'x') + "\n\n",
         {"1:37: warning: a line of button 1 longer than 30 characters: the device takes it in "
          "parts of 30"}},
        {"a sector without its values",
         "SECTOR 3 = T\nSECTOR 4 (1) (2) = U\n",
         {"1:1: warning: SECTOR 3 is missing the '(' of its first value on its line: the "
          "download takes it from the lines after it"}},
        {"a sector without its '='",
         "SECTOR 3 (1) (2) T\n",
         {"1:1: warning: SECTOR 3 is missing its '=' on its line: the download takes it from the "
          "lines after it",
          "1:1: warning: SECTOR 3 is cut short by the end of the file before its '=': the device "
          "does not store it"}},
        {"a sector without a number",
         "SECTOR x (1) (2) = T\n",
         {"1:8: warning: a SECTOR clause without a number that begins with a digit: not sent"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(survey(c.file).problems, c.problems);
    }
}

// A file of any size is read in bounded memory; its problems are all counted and the first
// ones kept.
TEST(ProgramReader, ManyProblemsCountedFirstOnesKept) {
    std::string prose = "MASK 1:\n";
    for (int i = 0; i < 5000; ++i)
        prose += "Bob ";  // "o", and the space after the "b"
    Surveyed surveyed = survey(prose);
    EXPECT_EQ(surveyed.check.warnings(), 10000u);
    EXPECT_EQ(surveyed.check.errors(), 0u);
    EXPECT_EQ(surveyed.problems.size(), kept_diagnostics);
    EXPECT_EQ(surveyed.check.left_out(), 10000u - kept_diagnostics);
}

TEST(ProgramReader, SummaryOfWhatAFileDefines) {
    Surveyed surveyed = survey(
        "BTN 0:PLAY\nSHOW\n\nBTN 2:\nFRAME\nSTILL\n\nSECTOR 9 (1) (2) = A\nMASK 12:\n"
        "SECTOR 1 (1) (2) = B\nMASK 678:\nSECTOR 3 (5) (6) = C\nBTN 5:OPEN\n");
    const ProgramSummary& summary = surveyed.summary;
    ASSERT_EQ(summary.buttons().size(), 2u);
    EXPECT_EQ(summary.buttons()[0].number, "0");
    EXPECT_EQ(summary.buttons()[0].lines, 2u);
    EXPECT_EQ(summary.buttons()[1].number, "2");
    EXPECT_EQ(summary.buttons()[1].lines, 3u);
    EXPECT_EQ(summary.buttons()[1].line, 4u);
    ASSERT_EQ(summary.masks().size(), 2u);
    EXPECT_EQ(summary.masks()[1].text, "678");
    ASSERT_EQ(summary.sectors().size(), 3u);
    EXPECT_EQ(summary.sectors()[0].mask, "");
    EXPECT_EQ(summary.sectors()[1].mask, "12");
    EXPECT_EQ(summary.sectors()[2].number, "3");
    EXPECT_EQ(summary.sectors()[2].mask, "678");
    ASSERT_NE(summary.open_block(), nullptr);
    EXPECT_EQ(summary.open_block()->number, "5");
    EXPECT_EQ(describe_definitions(summary), "2 buttons (0, 2), 2 masks, 3 sectors (9, 1, 3)");
}

}  // namespace
}  // namespace peltra
