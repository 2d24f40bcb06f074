// The device model's conversations, byte by byte, as the program conducts them: the
// greeting, the command level, and the button, sector, count and listing commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "corvane/device.h"
#include "corvane/test_line.h"

namespace corvane {
namespace {

using testing::echoes;
using testing::Line;
using Answers = std::vector<std::string>;

constexpr char esc = 0x1B;

size_t line_feeds(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

TEST(SimGreeting, CrEscCrAnswersTwoLineFeedsFromEveryResumableState) {
    // Where a broken-off transfer can leave the device; the greeting must still find it.
    const std::vector<std::string> states = {
        "",                                      // fresh
        "AB",                                    // a half-typed command-level line
        std::string{esc},                        // a lone ESC
        std::string{esc} + "B12",                // a half-typed button number
        std::string{esc} + "B3=ABC",             // inside a definition
        std::string{esc} + "I\r:2000",           // inside an EEPROM load
        std::string{esc} + "E\r",                // a dump waiting for its space
        std::string{esc} + "S12345,3=1,2,TEXT",  // a half-typed sector
    };
    for (const std::string& state : states) {
        Line line;
        line.exchange(state);
        std::string answer = line.exchange("\r\x1b\r");
        EXPECT_EQ(line_feeds(answer), 2u) << "after " << ::testing::PrintToString(state);
        // And the device is ready for a command afterwards.
        EXPECT_EQ(line.exchange(std::string{esc} + "N\r"), "N\r\n12 BUTTONS Ok\r\n");
    }
}

TEST(SimCommandLevel, EchoesPrintablesAndIgnoresASpaceAtTheLineStart) {
    Line line;
    EXPECT_EQ(line.paced(" hi there"), Answers({"", "h", "i", " ", "t", "h", "e", "r", "e"}));
    EXPECT_EQ(line.exchange("\r"), "\r\n");
    EXPECT_EQ(line.exchange("   "), "");  // the stop sequence's spaces find it silent
    EXPECT_EQ(line.exchange(std::string("\x01\x7f\x80\xff\n\0", 6)), "");
    EXPECT_EQ(line.exchange("x "), "x ");
}

TEST(SimCommandLevel, EscapeAndANonLetterAnswersCrLf) {
    Line line;
    EXPECT_EQ(line.exchange(std::string{esc} + "\r"), "\r\n");
    EXPECT_EQ(line.exchange(std::string{esc} + "5"), "\r\n");
    EXPECT_EQ(line.exchange(std::string{esc} + " "), "\r\n");
}

// ESC 'B' n '=' as a download sends it: ESC and 'B' back to back, then paced bytes.
void start_button(Line& line, const std::string& number) {
    ASSERT_EQ(line.exchange(std::string{esc} + "B"), "B");
    ASSERT_EQ(line.paced(number + "="), echoes(number + "="));
}

TEST(SimButton, DefinitionEchoesContentPromptsAtLineEndsAndEndsWithOk) {
    Line line;
    start_button(line, "3");
    EXPECT_EQ(line.paced("PLAY 1"), echoes("PLAY 1"));
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    EXPECT_EQ(line.paced("STOP"), echoes("STOP"));
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    uint64_t sent_at = line.now;
    EXPECT_EQ(line.exchange("\r"), "\r\nOk");
    EXPECT_GE(line.now, sent_at + 20000);  // the storing delay
    EXPECT_EQ(line.device.contents().buttons().at(3), ButtonLines({"PLAY 1", "STOP"}));
}

TEST(SimButton, ASixtyFiveByteLineGetsAPromptAfterEveryThirtyBytes) {
    Line line;
    start_button(line, "0");
    std::string text;
    for (int i = 0; i < 65; ++i)
        text += static_cast<char>('a' + i % 26);
    Answers answers = line.paced(text);
    for (char& c : text)
        c = static_cast<char>(std::toupper(c));
    Answers expected = echoes(text);  // stored and echoed as capitals
    expected[29] += "\r\n-";
    expected[59] += "\r\n-";
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    EXPECT_EQ(line.exchange("\r"), "\r\nOk");
    EXPECT_EQ(line.device.contents().buttons().at(0), ButtonLines({text}));
}

TEST(SimButton, CrRightAfterAThirtyByteContinuationDoesNotEndTheButton) {
    Line line;
    start_button(line, "1");
    const std::string thirty(30, 'X');
    Answers answers = line.paced(thirty);
    EXPECT_EQ(answers.back(), "X\r\n-");
    EXPECT_EQ(line.exchange("\r"), "\r\n-");  // the line ends; the button goes on
    EXPECT_EQ(line.paced("Y"), echoes("Y"));
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    EXPECT_EQ(line.exchange("\r"), "\r\nOk");
    EXPECT_EQ(line.device.contents().buttons().at(1), ButtonLines({thirty, "Y"}));
}

TEST(SimButton, AnEmptyFirstLineIsKeptAndDoesNotEndTheButton) {
    Line line;
    start_button(line, "4");
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    EXPECT_EQ(line.paced("GO"), echoes("GO"));
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    EXPECT_EQ(line.exchange("\r"), "\r\nOk");
    EXPECT_EQ(line.device.contents().buttons().at(4), ButtonLines({"", "GO"}));

    start_button(line, "5");  // a block that is nothing but its empty header line
    EXPECT_EQ(line.exchange("\r"), "\r\n-");
    EXPECT_EQ(line.exchange("\r"), "\r\nOk");
    EXPECT_EQ(line.device.contents().buttons().at(5), ButtonLines({""}));
}

TEST(SimButton, ABadNumberKeepsThePacingAndEndsWithAnErrorAndOk) {
    for (const std::string number : {"12", "99999", "", "A"}) {
        Line line;
        start_button(line, number);
        EXPECT_EQ(line.paced("ABC"), echoes("ABC"));
        EXPECT_EQ(line.exchange("\r"), "\r\n-");
        EXPECT_EQ(line.exchange("\r"), "\r\nERROR: NO SUCH BUTTON\r\nOk") << number;
        EXPECT_TRUE(line.device.contents().buttons().empty());
    }
}

TEST(SimButton, ContentThatIsNotTextIsAnsweredButNeverWithANul) {
    Line line;
    start_button(line, "2");
    EXPECT_EQ(line.paced(std::string("A\0\tB", 4)), Answers({"A", "?", "?", "B"}));
    EXPECT_EQ(line.exchange("\r\r"), "\r\n-\r\nOk");
    EXPECT_EQ(line.device.contents().buttons().at(2), ButtonLines({"AB"}));
}

TEST(SimButton, AnAbandonedDefinitionKeepsTheOldProgram) {
    Line line;
    start_button(line, "2");
    line.exchange("OLD\r\r");
    start_button(line, "2");
    line.exchange("NEW\r");
    line.exchange(std::string{esc} + "\r");
    EXPECT_EQ(line.device.contents().buttons().at(2), ButtonLines({"OLD"}));
}

// ESC 'S' as a download sends it: ESC 'S' back to back, then paced fields, then the CR.
TEST(SimSector, FieldsAreEchoedAndTheCrStoresWithOk) {
    Line line;
    EXPECT_EQ(line.exchange(std::string{esc} + "S"), "S");
    const std::string fields = "12345,7=10,20,Hello sector";
    Answers answers = line.paced(fields);
    EXPECT_EQ(answers, echoes("12345,7=10,20,HELLO SECTOR"));
    uint64_t sent_at = line.now;
    EXPECT_EQ(line.exchange("\r"), "\r\nOk");
    EXPECT_GE(line.now, sent_at + 20000);
    EXPECT_EQ(line.device.contents().sectors(),
              std::vector<Sector>({{"12345", 7, "10", "20", "HELLO SECTOR"}}));
}

TEST(SimSector, BadFieldsAreAnsweredWithAnErrorAndOk) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12345,7=10,20", "SECTOR FIELDS MISSING"},
        {"12345,X=10,20,T", "BAD SECTOR NUMBER"},
        {"A1,7=10,20,T", "BAD MASK"},
        {"123456,7=10,20,T", "BAD MASK"},
        {"1,7=123456789,20,T", "BAD SECTOR VALUE"},
        {"1,7=1,2," + std::string(61, 'T'), "SECTOR TEXT TOO LONG"},
        {"1,7=1,2,A\x01", "CONTROL BYTE"},
    };
    for (const auto& [fields, fault] : cases) {
        Line line;
        line.exchange(std::string{esc} + "S" + fields);
        EXPECT_EQ(line.exchange("\r"), "\r\nERROR: " + fault + "\r\nOk") << fields;
        EXPECT_TRUE(line.device.contents().sectors().empty());
    }
}

TEST(SimCount, EscNAnswersTheButtonCountAsTheUploadReadsIt) {
    Line line;
    EXPECT_EQ(line.exchange(std::string{esc} + "N"), "N");
    std::string answer = line.exchange("\r");
    EXPECT_EQ(answer, "\r\n12 BUTTONS Ok\r\n");
    // Read as the upload does: up to the LF, digits up to a space, then up to the 'k'.
    size_t digits = answer.find('\n') + 1;
    size_t space = answer.find(' ', digits);
    EXPECT_EQ(answer.substr(digits, space - digits), "12");
    EXPECT_EQ(answer.find('k'), answer.size() - 3);

    Line seven({.buttons = 7});
    EXPECT_EQ(seven.exchange(std::string{esc} + "N\r"), "N\r\n7 BUTTONS Ok\r\n");
}

// What a download of this button program sends:
//   BTN 0:PLAY 100-200
//   stop
//   <empty>
//   BTN 11:
//   SAY HELLO
//   <empty>
//   SECTOR 2 (5) (6) = before any mask
//   MASK 12345:
//   SECTOR 10 (1) (2) = ten
//   SECTOR 3 (30) (40) = three  is ok
//   MASK 2:
//   SECTOR 1 () (0) =
void download_sample_program(Line& line) {
    start_button(line, "0");
    line.paced("PLAY 100-200");
    line.exchange("\r");
    line.paced("stop");
    line.exchange("\r");
    line.exchange("\r");
    start_button(line, "11");
    line.exchange("\r");
    line.paced("SAY HELLO");
    line.exchange("\r");
    line.exchange("\r");
    for (const std::string fields :
         {",2=5,6,before any mask", "12345,10=1,2,ten", "12345,3=30,40,three  is ok", "2,1=,0,"}) {
        line.exchange(std::string{esc} + "S");
        line.paced(fields);
        ASSERT_EQ(line.exchange("\r"), "\r\nOk") << fields;
    }
}

const char* const sample_listing =
    "BTN 0:PLAY 100-200\r\n"
    "STOP\r\n"
    "\r\n"
    "BTN 11:\r\n"
    "SAY HELLO\r\n"
    "\r\n"
    "SECTOR 2 (5) (6) = BEFORE ANY MASK\r\n"
    "MASK 12345:\r\n"
    "SECTOR 3 (30) (40) = THREE  IS OK\r\n"
    "SECTOR 10 (1) (2) = TEN\r\n"
    "MASK 2:\r\n"
    "SECTOR 1 () (0) = \r\n"
    "Ok\r\n";

TEST(SimListing, EscMListsEverythingInTheDownloadFormat) {
    Line line;
    download_sample_program(line);
    // The upload: ESC, then 'M' and CR paced.
    line.exchange(std::string{esc});
    EXPECT_EQ(line.exchange("M"), "M");
    EXPECT_EQ(line.exchange("\r"), std::string("\r\n") + sample_listing);
    EXPECT_EQ(line.device.listing(), sample_listing);
    // The only small 'k' is the one of the closing "Ok".
    std::string listing = line.device.listing();
    EXPECT_EQ(std::count(listing.begin(), listing.end(), 'k'), 1);
}

TEST(SimListing, TheListingDownloadedAgainGivesTheSameMemory) {
    Line first;
    download_sample_program(first);
    // The same program as the listing would send it back: button lines as listed, sectors
    // read from "SECTOR n (a) (b) = text" with the masks of the MASK lines.
    Line second;
    start_button(second, "11");
    second.exchange("\r");
    second.paced("SAY HELLO");
    second.exchange("\r\r");
    start_button(second, "0");
    second.paced("PLAY 100-200");
    second.exchange("\r");
    second.paced("STOP");
    second.exchange("\r\r");
    for (const std::string fields :
         {",2=5,6,BEFORE ANY MASK", "12345,3=30,40,THREE  IS OK", "12345,10=1,2,TEN", "2,1=,0,"}) {
        second.exchange(std::string{esc} + "S" + fields + "\r");
    }
    EXPECT_TRUE(first.device.same_memory(second.device));
    EXPECT_EQ(second.device.listing(), sample_listing);
}

TEST(SimListing, OneButtonIsListedWithEscBNumberQuestionMark) {
    Line line;
    download_sample_program(line);
    // The upload of one button: ESC 'B' back to back, then each byte paced.
    EXPECT_EQ(line.exchange(std::string{esc} + "B"), "B");
    EXPECT_EQ(line.paced("011?"), echoes("011?"));
    EXPECT_EQ(line.exchange("\r"), "\r\nBTN 11:\r\nSAY HELLO\r\n\r\nOk\r\n");
    EXPECT_EQ(line.exchange(std::string{esc} + "B5?\r"), "B5?\r\nOk\r\n");
    EXPECT_EQ(line.exchange(std::string{esc} + "B12?\r"),
              "B12?\r\nERROR: NO SUCH BUTTON\r\nOk\r\n");
}

TEST(SimListing, AnEmptyDeviceListsOnlyOk) {
    Line line;
    EXPECT_EQ(line.exchange(std::string{esc} + "M\r"), "M\r\nOk\r\n");
}

TEST(SimBadInput, UnknownCommandsAndStrayBytesGetAnErrorAndOk) {
    Line line;
    EXPECT_EQ(line.exchange(std::string{esc} + "Q"), "Q\r\nERROR: UNKNOWN COMMAND\r\nOk\r\n");
    EXPECT_EQ(line.exchange(std::string{esc} + "N5\r"), "N5\r\nERROR: UNEXPECTED INPUT\r\nOk\r\n");
    EXPECT_EQ(line.exchange(std::string{esc} + "m\r"), "M\r\nOk\r\n");  // small letters too
    EXPECT_EQ(line.exchange(std::string{esc} + "B7\r"), "B7\r\n");      // dropped at its CR
}

TEST(SimBadInput, RandomJunkNeverStopsTheModel) {
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        Line line;
        std::string junk;
        for (int i = 0; i < 400; ++i)
            junk += static_cast<char>(random() & 0xFF);
        line.exchange(junk);
        line.exchange(std::string{esc} + "\r");
        EXPECT_EQ(line.exchange(std::string{esc} + "N\r"), "N\r\n12 BUTTONS Ok\r\n");
        std::string listing = line.device.listing();
        EXPECT_EQ(std::count(listing.begin(), listing.end(), 'k'), 1);
    }
}

}  // namespace
}  // namespace corvane
