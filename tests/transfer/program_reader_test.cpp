// The reader of button program files: the problems it names, at their line and column,
// for files a user could write, and what it says a file defines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"
#include "transfer/program_summary.h"

namespace peltra {
namespace {

// What survey hands back. The problems are the check's kept diagnostics as text, in the check's
// order; the totals, which also count problems beyond those kept, have to be asked of the check
// itself.
struct Surveyed {
    std::vector<std::string> problems;  // "LINE:COLUMN: severity: text"
    ProgramSummary summary;
    FileCheck check;
};

// Puts the bytes in a file of a temporary directory and lets survey_button_program read it, which
// fills the summary and the check. The tests compare these with what the file should give, so
// bytes may hold anything, control characters and a missing last line end included.
Surveyed survey(const std::string& bytes) {
    testing::TempDirectory directory;
    testing::write_file("P.CVX", bytes);
    TextFile* file = open_text_file("P.CVX", OpenMode::read);
    Surveyed surveyed;
    survey_button_program(file, surveyed.summary, surveyed.check);
    // The next character must be the file's first again, or -1 if the file is empty. The cast
    // keeps a byte such as 0xFF at 255; as a signed char it would be -1 and look like the end of
    // the file.
    EXPECT_EQ(read_char(file), bytes.empty() ? -1 : static_cast<uint8_t>(bytes[0]))
        << "the file is rewound";
    // The file is closed before the return, where the temporary directory's object is destroyed.
    close_text_file(file);
    // The file name is passed empty, so the formatted text starts with one leftover character
    // before the line number. Dropping it leaves "2:1: error: ...", the form the expected strings
    // are written in.
    for (const Diagnostic& d : surveyed.check.diagnostics())
        surveyed.problems.push_back(format_diagnostic("", d).substr(1));
    return surveyed;
}

// One file and the complete list of problems it must give, in order. An empty list is a claim too:
// the file must give no problem at all.
struct FaultCase {
    const char* what;
    std::string file;
    std::vector<std::string> problems;
};

TEST(ProgramReader, FaultyProgramsNamedAtTheirPlace) {
    // Expected for files in which nothing counts as a clause. It is placed at 1:1 even when the
    // file is empty and has no first character.
    const std::string no_clause =
        "1:1: error: no BTN, MASK or SECTOR clause: is it a button program?";
    const FaultCase cases[] = {
        {"a good file", "BTN 1:AB\nC\n\nMASK 12:\nSECTOR 3 (1) (2) = T\n", {}},
        {"an empty file", "", {no_clause}},
        {"prose only", "hello world\n", {no_clause}},
        {"keywords without their space, and no number", "BTN:\n\nMASK\tx\n", {no_clause}},
        {"a header without its ':'",
         "MASK 1:\nBTN 4\n",
         {"2:1: error: a BTN header without its ':' on its line"}},
        {"a header cut by the end on its line",
         "MASK 1:\nBTN 4",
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
         {"1:21: error: the control character \"\\x09\" (a tab) in SECTOR 3 would be sent to the "
          "device"}},
        {"a tab in a block",
         "BTN 1:A\tB\n\n",
         {"1:8: error: the control character \"\\x09\" (a tab) in the block of button 1 would be "
          "sent to the device"}},
        {"an ESC in a MASK text, named once",
         "MASK 1\x1b[8m:\nSECTOR 3 (1) (2) = T\nSECTOR 4 (1) (2) = T\n",
         {"1:7: error: the control character \"\\x1B\" in the MASK text would be sent to the "
          "device with each SECTOR under it"}},
        {"an ESC in a sector number",
         "SECTOR 7\x1b[31m (1) (2) = T\n",
         {"1:9: error: the control character \"\\x1B\" in SECTOR 7\x1b would be sent to the "
          "device"}},
        {"a BTN header without its ':' on its line",
         "BTN 2\nFRAME 12000\nSTILL\n\nBTN 3:A\n\n",
         {"1:1: error: a BTN header without its ':' on its line"}},
        {"a BTN header without its ':' up to the end",
         "BTN 2\nFRAME\n",
         {"1:1: error: a BTN header without its ':' on its line"}},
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
        {"a block line past 30 characters is the device's own continuation",
         "BTN 1:" + std::string(31, 'x') + "\n\n",
         {}},
        {"a sector without its values",
         "SECTOR 1 (100) (200) ENTRANCE\nSECTOR 2 (300) (450) = GALLERY\n",
         {"1:1: error: SECTOR 1 is missing its '=' on its line: the download would take it from "
          "the lines after it"}},
        {"a sector without its '(' values",
         "SECTOR 3 = T\nSECTOR 4 (1) (2) = U\n",
         {"1:1: error: SECTOR 3 is missing the '(' of its first value on its line: the "
          "download would take it from the lines after it"}},
        {"a sector number alone on its line",
         "SECTOR 3\n(1) (2) = T\n",
         {"1:1: error: SECTOR 3 is missing the space after its number on its line: the download "
          "would take it from the lines after it"}},
        {"a sector cut short on its line",
         "SECTOR 3 (1) (2) =",
         {"1:1: error: SECTOR 3 is cut short by the end of the file before the space after its "
          "'=': the device would not store it"}},
        {"a sector without a number",
         "SECTOR x (1) (2) = T\n",
         {"1:8: warning: a SECTOR clause without a number that begins with a digit: not sent"}},
    };
    // The whole lists are compared, so an extra problem fails a case as much as a missing one.
    // This matters where one fault could set off others: after "BTN 2" without its ':', the
    // "STILL" two lines down must not be reported as typed text as well.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(survey(c.file).problems, c.problems);
    }
}

// A clause mistyped is text outside blocks to the download: its button is never defined,
// and its letters may go to the device as typing. Each case follows a MASK clause, which
// makes the file a button program; its problems are on line 2.
TEST(ProgramReader, MistypedClausesAreNamedWithWhatTheyResemble) {
    // In "BTM" the B and the T match the keyword and the M fails against the N. What was read
    // after the first letter, "TM", is what goes out, so the warning stands at column 2.
    const std::string typed_tm =
        "2:2: warning: \"TM\" is sent to the device as typed text: \"B\" here does not begin "
        "\"BTN \"";
    // The severity depends on the place and the letters: the capital keywords that begin a line,
    // indented or not, give an error, while "mask12:" in small letters and "BTM 1:" in mid-line
    // give only a warning. A typing warning comes along only when a keyword's letters fail to
    // match. "BTN1:" and "BTNS 4:" match all of BTN and fail where the space is due, which sends
    // nothing, so they give one problem each.
    const FaultCase cases[] = {
        {"a letter changed",
         "BTM 1:PLAY\n\n",
         {"2:1: error: \"BTM 1:\" is not a clause; did you mean \"BTN 1:\"?", typed_tm}},
        {"two letters swapped",
         "MSAK 12:\n",
         {"2:1: error: \"MSAK 12:\" is not a clause; did you mean \"MASK 12:\"?",
          "2:2: warning: \"S\" is sent to the device as typed text: \"M\" here does not begin "
          "\"MASK \""}},
        {"a letter missing",
         "SECTR 3 (1) (2) = T\n",
         {"2:1: error: \"SECTR 3\" is not a clause; did you mean \"SECTOR 3\"?",
          "2:2: warning: \"ECTR\" is sent to the device as typed text: \"S\" here does not begin "
          "\"SECTOR \""}},
        {"a letter more, indented",
         "  BTNS 4:A\n\n",
         {"2:3: error: \"BTNS 4:\" is not a clause; did you mean \"BTN 4:\"?"}},
        {"a keyword joined to its number",
         "BTN1:A\n\n",
         {"2:1: error: \"BTN1:\" is not a clause; did you mean \"BTN 1:\"?"}},
        {"a tab after the keyword",
         "BTN\t1:A\n\n",
         {"2:1: error: \"BTN\\x091:\" (\\x09 is a tab) is not a clause; did you mean \"BTN 1:\"?"}},
        {"a tab after SECTOR",
         "SECTOR\t3 (1) (2) = T\n",
         {"2:1: error: \"SECTOR\\x093\" (\\x09 is a tab) is not a clause; did you mean "
          "\"SECTOR 3\"?"}},
        {"a keyword joined in small letters",
         "mask12:\n",
         {"2:1: warning: \"mask12:\" is not a clause; did you mean \"MASK 12:\"?"}},
        {"mid-line",
         "Go to BTM 1: now\n",
         {"2:7: warning: \"BTM 1:\" is not a clause; did you mean \"BTN 1:\"?",
          "2:8: warning: \"TM\" is sent to the device as typed text: \"B\" here does not begin "
          "\"BTN \""}},
        {"a name with the number in it", "BTN1A\n", {}},
        {"a keyword inside a block is content", "BTN 1:A\nBTN2:\n\n", {}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The MASK line ends with its own LF, so columns in the case's first line are those of the
        // case's text alone.
        EXPECT_EQ(survey("MASK 1:\n" + c.file).problems, c.problems);
    }
}

// Prose outside blocks stays as the download reads it: nothing of it is taken for a clause.
TEST(ProgramReader, ProseIsNoMistypedClause) {
    // Each text comes close to a clause: a word one letter from MASK with a number and a ':', a
    // plural before a number, a longer word that starts with a keyword, letters of a keyword
    // inside another word, and a keyword cut short.
    for (const char* prose : {"Task 1: check the lights", "sectors 2 and 3", "Sectors 2, 3",
                              "BUTTON 5 IS RED", "MASKED 2", "ROBOT 2000", "BT"}) {
        SCOPED_TRACE(prose);
        Surveyed surveyed = survey("MASK 1:\n" + std::string(prose) + "\n");
        EXPECT_EQ(surveyed.check.errors(), 0u);
        // Typing warnings are allowed here, so the list is searched instead of being compared with
        // an empty one: in "BUTTON" the U fails against the T and is sent, which is rightly
        // reported.
        for (const std::string& problem : surveyed.problems)
            EXPECT_EQ(problem.find("not a clause"), std::string::npos) << problem;
    }
}

// Under --strict every warning is an error. The problems come in the order of the file,
// and the menu's check names the first, also where the reader knew it only later (a
// mistyped clause after the typing its letters make).
TEST(ProgramReader, WarningsCountedAsErrorsInTheOrderOfTheFile) {
    testing::TempDirectory directory;
    testing::write_file("P.CVX", "MASK 1:\nBTM 1:\nBTN 7:A\nB");
    TextFile* file = open_text_file("P.CVX", OpenMode::read);
    ProgramSummary summary;
    FileCheck check;
    // Set before the survey, so that it is in force for each problem the reader finds.
    check.count_warnings_as_errors();
    survey_button_program(file, summary, check);
    close_text_file(file);
    EXPECT_EQ(check.warnings(), 0u);
    EXPECT_EQ(check.errors(), 3u) << "the mistyped clause, its typing, the block left open";
    ASSERT_EQ(check.diagnostics().size(), 3u);
    // Line and column are packed into one number to compare places and order at once: 2:1 becomes
    // 201, 2:2 becomes 202 and 3:1 becomes 301. This holds while columns stay below 100.
    std::vector<unsigned> columns;
    for (const Diagnostic& d : check.diagnostics()) {
        EXPECT_EQ(d.severity, Severity::error);
        columns.push_back(d.line * 100 + d.column);
    }
    EXPECT_EQ(columns, (std::vector<unsigned>{201, 202, 301}));
    ASSERT_NE(check.first_error(), nullptr);
    // Column 1 is the mistyped clause. Column 2 would be the typing of "TM", which the reader
    // knows of earlier.
    EXPECT_EQ(check.first_error()->column, 1u);
}

// The bytes of the steps that reach the device, ESC as 'E', CR as '|'.
class SentBytes : public ProgramHandler {
  public:
    // Collects only the three sector events. The others fall to the default and leave nothing in
    // sent, so this handler shows what a SECTOR clause sends and is no record of button blocks or
    // typed text.
    bool take(const ProgramStep& step) override {
        switch (step.event) {
            case ProgramEvent::sector_begin:
                sent += "ES";
                break;
            case ProgramEvent::sector_byte:
                sent += static_cast<char>(step.byte);
                break;
            case ProgramEvent::sector_end:
                sent += '|';
                break;
            default:
                break;
        }
        return true;
    }
    std::string sent;
};

// A file that ends inside a SECTOR clause is refused by its check; read anyway (the
// reading is what a download does), it ends with what came before, and the reading ends.
TEST(ProgramReader, AFileEndingInsideASectorEndsTheReading) {
    // The clause goes out as mask, comma, number, '=', first value, comma, second value, comma,
    // text. No MASK comes before these, so the comma follows the S directly. None of the expected
    // strings ends in '|': the sector_end step must not come for a clause that was cut short.
    struct Case {
        const char* file;
        const char* sent;
    } cases[] = {
        {"SECTOR 12", "ES,12"},
        {"SECTOR 3 (1", "ES,3=1"},
        {"SECTOR 3 (1) (2) =", "ES,3=1,2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::TempDirectory directory;
        testing::write_file("P.CVX", c.file);
        TextFile* file = open_text_file("P.CVX", OpenMode::read);
        SentBytes handler;
        FileCheck check;
        // The reading returns true although the file has a fault: that is reported through the
        // check, which is why the error count is looked at separately below.
        EXPECT_TRUE(read_button_program(file, handler, check));
        close_text_file(file);
        EXPECT_EQ(handler.sent, c.sent);
        EXPECT_EQ(check.errors(), 1u);
    }
}

// A file of any size is read in bounded memory; its problems are all counted and the first
// ones kept.
TEST(ProgramReader, ManyProblemsCountedFirstOnesKept) {
    // The MASK clause keeps the error count at zero, since a file without any clause is an error
    // in itself. The words all stand in one line, so a single line of 20,000 characters is read as
    // well.
    std::string prose = "MASK 1:\n";
    for (int i = 0; i < 5000; ++i)
        prose += "Bob ";  // "o", and the space after the "b"
    Surveyed surveyed = survey(prose);
    // Two failed matches in each of 5000 words make 10,000. The counter goes on past the limit on
    // kept diagnostics, and left_out is the difference between the two.
    EXPECT_EQ(surveyed.check.warnings(), 10000u);
    EXPECT_EQ(surveyed.check.errors(), 0u);
    EXPECT_EQ(surveyed.problems.size(), kept_diagnostics);
    EXPECT_EQ(surveyed.check.left_out(), 10000u - kept_diagnostics);
}

TEST(ProgramReader, SummaryOfWhatAFileDefines) {
    Surveyed surveyed = survey(
        "BTN 0:PLAY\nSHOW\n\nBTN 2:\nFRAME\nSTILL\n\nSECTOR 9 (1) (2) = A\nMASK 12:\n"
        "SECTOR 1 (1) (2) = B\nMASK 678:\nSECTOR 3 (5) (6) = C\nBTN 7:" +
        std::string(31, 'X') + "\n" + std::string(30, 'Y') + "\n" + std::string(61, 'Z') +
        "\n\nBTN 5:OPEN\n");
    const ProgramSummary& summary = surveyed.summary;
    // Three and not four: button 5, whose block never ends, is not among the buttons and is found
    // through open_block instead.
    ASSERT_EQ(summary.buttons().size(), 3u);
    EXPECT_EQ(summary.buttons()[0].long_lines, 0u);
    // Button 7 has lines of 31, 30 and 61 characters, counted from after the ':'. The line of 61
    // passes a multiple of 30 twice but is still one long line.
    EXPECT_EQ(summary.buttons()[2].long_lines, 2u) << "past 30; 30 itself is no long line";
    EXPECT_EQ(summary.buttons()[0].number, "0");
    EXPECT_EQ(summary.buttons()[0].lines, 2u);
    EXPECT_EQ(summary.buttons()[1].number, "2");
    // The empty rest of the header's line counts as the first line, before FRAME and STILL. It
    // does not end the block; only an empty line after it does.
    EXPECT_EQ(summary.buttons()[1].lines, 3u);
    EXPECT_EQ(summary.buttons()[1].line, 4u);
    ASSERT_EQ(summary.masks().size(), 2u);
    EXPECT_EQ(summary.masks()[1].text, "678");
    ASSERT_EQ(summary.sectors().size(), 3u);
    // A sector before the first MASK has an empty mask text; later ones take the text of the
    // latest MASK above them.
    EXPECT_EQ(summary.sectors()[0].mask, "");
    EXPECT_EQ(summary.sectors()[1].mask, "12");
    EXPECT_EQ(summary.sectors()[2].number, "3");
    EXPECT_EQ(summary.sectors()[2].mask, "678");
    ASSERT_NE(summary.open_block(), nullptr);
    EXPECT_EQ(summary.open_block()->number, "5");
    // The numbers are listed in the order of the file and not sorted, so sector 9 comes before 1
    // and 3. The open button 5 is left out of the count and the list.
    EXPECT_EQ(describe_definitions(summary), "3 buttons (0, 2, 7), 2 masks, 3 sectors (9, 1, 3)");
}

}  // namespace
}  // namespace peltra
