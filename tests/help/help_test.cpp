/*
 * Drives the help screens with scripted keys and compares what stood on the screen each time a key
 * was asked for. A test writes small help files into a temporary working directory, queues its
 * keys, runs help to its end and only then examines the recorded screens. Keys must therefore all
 * be queued before help starts, with enough of them to leave it again. Keys queued through
 * press_noting or type_noting record a screen just before they act, while host.press and host.type
 * record nothing, so indexes into screens count the noted keys only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "help/help_menu.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "shell/menu.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "support/temp_directory.h"
#include "terminal/terminal_mode.h"

namespace peltra {
namespace {

using testing::expect_terminal_key_hints;
using testing::f1;
using testing::f10;
using testing::f5;
using testing::padded_row;
using testing::read_file;
using testing::row_text;
using testing::screen_shows;
using testing::TempDirectory;
using testing::text_at;
using testing::write_file;

const BiosKey f2 = extended_key(scan::f2);
const BiosKey f3 = extended_key(scan::f3);
const BiosKey f4 = extended_key(scan::f4);
const BiosKey page_up = extended_key(scan::page_up);
const BiosKey enter = ordinary_key('\r');

// A screen as it stood when the program asked for a key.
struct Screen {
    std::vector<std::string> rows;
    // Raw character codes by row and column, for checks on bytes above 0x7F that are made cell by
    // cell.
    std::vector<std::vector<uint8_t>> characters;
    int cursor_row = 0, cursor_column = 0;
    bool cursor_shown = false;

    const std::string& row(int r) const { return rows[static_cast<size_t>(r)]; }
    // Row and column count from 0; the result is shorter than n if the row ends first.
    std::string at(int r, int c, size_t n) const {
        return row(r).substr(static_cast<size_t>(c), n);
    }
};

Screen take_screen() {
    Screen s;
    for (int r = 0; r < screen_rows; ++r) {
        s.rows.push_back(row_text(r));
        std::vector<uint8_t> cells;
        for (int c = 0; c < screen_columns; ++c)
            cells.push_back(cell_at(r, c).character);
        s.characters.push_back(cells);
    }
    get_cursor(s.cursor_row, s.cursor_column);
    s.cursor_shown = !cursor_hidden();
    return s;
}

// A topic of the given pages; each page holds one line naming its topic and number.
std::string topic(const std::string& marker, int pages) {
    // A break line goes between pages but not after the last, so topic("A", 3) has two: "\A", "A
    // page 0", "`", "A page 1", "`", "A page 2".
    std::string text = "\\" + marker + "\n";
    for (int k = 0; k < pages; ++k) {
        if (k > 0) text += "`\n";
        text += marker + " page " + std::to_string(k) + "\n";
    }
    return text;
}

// The empty first line matches row 0, where the program's title stands, so "TOPICS" is expected on
// row 1 and " A  Alpha" on row 2.
const std::string index_text = "\nTOPICS\n A  Alpha\n";

// COM1 open with a scripted device; help runs in a fresh working directory.
struct HelpTest : testing::OpenPortTest {
    TempDirectory directory;
    // One entry per noted key, in the order the keys were taken; entry i is the screen that key i
    // answered, not the one it led to.
    std::vector<Screen> screens;

    // Types key once the program asks for one, remembering the screen at that moment.
    void press_noting(BiosKey key) {
        // The condition returns true at once, so the key is never held back; it serves only as a
        // hook that runs when the program asks for input. It captures this, which holds because
        // the fixture outlives the run of help.
        host.press_when(
            [this] {
                screens.push_back(take_screen());
                return true;
            },
            key);
    }
    void type_noting(const std::string& text) {
        for (char c : text)
            press_noting(ordinary_key(static_cast<uint8_t>(c)));
    }
    // Leftover keys would mean help ended earlier than the script expected, and a current_file
    // still set would mean the help file was not closed on the way out.
    void run_help() {
        help_menu();
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_EQ(program.current_file, nullptr);
    }
    size_t beeps() const { return host.tones.size(); }
};

TEST_F(HelpTest, NoHelpFileShowsTheMessageAndPollsTheDeviceUntilAKey) {
    device.send_at(host.now() + 3'000'000, "late");
    // The key is held back until the device has no output left to deliver. The message screen must
    // therefore keep polling the port while it waits, or the key would never come.
    host.press_when([this] { return !device.next_output_time(); }, ordinary_key('x'));
    help_menu();
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(text_at(0, 1, 17), "   PELTRA   V1.02");
    EXPECT_EQ(text_at(10, 10, 40), "No HELP Files Found in Default Directory");
    EXPECT_EQ(text_at(12, 12, 21), "Press Any Key to EXIT");
    for (int r : {8, 16, 22, 24})
        EXPECT_EQ(row_text(r), padded_row("")) << r;
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(HelpTest, OnlyTheLdV4200FileOpensItsIndexAtOnceWithTwoCharacterCodes) {
    write_file("cv42help.txt",
               "\nLD-V4200 TOPICS\n PL  Play\n\\PX\nwrong: PX\n\\XL\nwrong: XL\n" + topic("PL", 1));
    type_noting("p");                 // shown in capitals, the code not complete yet
    type_noting("l");                 // "PL": the topic
    press_noting(ordinary_key(' '));  // leaves the topic
    press_noting(f10);                // at the index again: leaves help
    run_help();
    ASSERT_EQ(screens.size(), 4u);
    const Screen& index = screens[0];
    EXPECT_EQ(index.at(0, 1, 17), "   PELTRA   V1.02");
    EXPECT_EQ(index.row(1), padded_row("LD-V4200 TOPICS"));
    EXPECT_EQ(index.row(2), padded_row(" PL  Play"));
    EXPECT_EQ(index.row(3), padded_row(""));  // nothing after the first backslash line
    EXPECT_EQ(index.row(8), padded_row(""));  // no subject menu
    EXPECT_EQ(index.row(16), padded_row(""));
    EXPECT_EQ(index.row(22), padded_row(std::string(20, ' ') + "Make Selection : "));
    EXPECT_EQ(index.row(24), padded_row(std::string(65, ' ') + "<F10> to EXIT"));
    EXPECT_EQ(index.cursor_row, 22);
    // The prompt starts at column 20 and is 17 characters long, so the code is typed from column
    // 37.
    EXPECT_EQ(index.cursor_column, 37);
    EXPECT_TRUE(index.cursor_shown);
    EXPECT_EQ(screens[1].at(22, 37, 3), "P  ");
    EXPECT_EQ(screens[2].row(2), padded_row("PL page 0"));
    EXPECT_EQ(screens[2].row(24), padded_row("No More HELP on this Topic - Press Any Key to EXIT"));
    EXPECT_EQ(screens[3].row(1), padded_row("LD-V4200 TOPICS"));
    EXPECT_EQ(screens[3].row(22), index.row(22));  // the code blanked again
    EXPECT_FALSE(screen_shows("wrong"));
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(HelpTest, TwoFilesAreListedOnRowsEightAndNineAndAbsentSubjectsBeep) {
    write_file("cv_help.txt", "\nCORVANE\n" + topic("A", 1));
    // Two files are needed to get the subject menu; with one file, help goes straight to its
    // index.
    write_file("cv60help.txt", "\nLD-V6000\n" + topic("A", 1));
    device.send_at(host.now() + 1000, "Q");
    press_noting(f2);  // absent
    host.press(f3);    // absent
    host.type("a");    // an ordinary key
    host.press(f5);    // no subject
    host.press(f4);
    press_noting(f10);  // at the LD-V6000 index
    run_help();
    const Screen& menu = screens[0];
    EXPECT_EQ(menu.at(5, 10, 43), "HELP Files Available in Default Directory :");
    EXPECT_EQ(menu.row(8),
              padded_row(std::string(15, ' ') + "<F1> - Corvane Programming and Commands"));
    EXPECT_EQ(menu.row(9), padded_row(std::string(15, ' ') +
                                      "<F4> - Pioneer LD-V6000 Videodisc Player Commands"));
    EXPECT_EQ(menu.row(10), padded_row(""));
    // Every hint whole, "<F10> to EXIT" clear of the LD-V6000 one.
    EXPECT_EQ(menu.row(24), padded_row("<F1> - Corvane" + std::string(34, ' ') + "<F4> - LD-V6000" +
                                       "  <F10> to EXIT"));
    EXPECT_EQ(menu.at(16, 20, 17), "Select Subject : ");
    EXPECT_EQ(menu.cursor_row, 16);
    EXPECT_EQ(menu.cursor_column, 37);
    EXPECT_TRUE(menu.cursor_shown);
    // One beep each for F2, F3, "a" and F5; F4 names a subject that is present and is silent.
    EXPECT_EQ(beeps(), 4u);
    EXPECT_EQ(screens[1].row(1), padded_row("LD-V6000"));
    // The subject prompt and the selection prompt wait without polling the port.
    EXPECT_TRUE(device.next_output_time().has_value());
    EXPECT_EQ(poll_port(), 'Q');
}

TEST_F(HelpTest, TheFirstSubjectOfTwoOpensWithF1) {
    write_file("cv_help.txt", "\nCORVANE\n" + topic("A", 1));
    write_file("cv20help.txt", "\nLD-V2000\n" + topic("A", 1));
    // Not noted, so screens[0] is already the index that F1 opened and the subject menu is not
    // recorded.
    host.press(f1);
    press_noting(f10);
    run_help();
    EXPECT_EQ(screens[0].row(1), padded_row("CORVANE"));
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(HelpTest, F10AtTheSubjectPromptLeavesHelp) {
    write_file("cv20help.txt", "\n" + topic("A", 1));
    write_file("cv42help.txt", "\n" + topic("AA", 1));
    press_noting(f10);
    run_help();
    // The list rows fill from row 8 with the subjects present, so LD-V2000 takes the row that
    // Corvane has when its file exists.
    EXPECT_EQ(screens[0].row(8), padded_row(std::string(15, ' ') +
                                            "<F2> - Pioneer LD-V2000 Videodisc Player Commands"));
    EXPECT_EQ(screens[0].row(9), padded_row(std::string(15, ' ') +
                                            "<F3> - Pioneer LD-V4200 Videodisc Player Commands"));
    // The bottom hints do not close up as the list does: each subject keeps its own column. With
    // <F1> absent, its 16 columns stay blank, <F2> stands at 16, <F3> at 32, and 18 spaces carry
    // <F10> to column 65.
    EXPECT_EQ(screens[0].row(24),
              padded_row(std::string(16, ' ') + "<F2> - LD-V2000" + " " + "<F3> - LD-V4200" +
                         std::string(18, ' ') + "<F10> to EXIT"));
}

TEST_F(HelpTest, HelpFileNamesAreFoundWhateverTheirCase) {
    // The other tests use lower-case names; on a file system that tells case apart, this one is
    // found only if the search ignores case.
    write_file("CV_HELP.TXT", "\nUPPER CASE NAME\n" + topic("A", 1));
    press_noting(f10);
    run_help();
    EXPECT_EQ(screens[0].row(1), padded_row("UPPER CASE NAME"));
}

TEST_F(HelpTest, OneCharacterCodesInCapitalsAndUnknownCodesBeep) {
    write_file("cv_help.txt", index_text + topic("A", 1) + topic("b", 1));
    type_noting("z");  // no such topic
    // The typed letter is turned into a capital before the lookup, so a marker in lower case
    // cannot be reached from the keyboard.
    type_noting("b");  // markers are compared exactly: "B" is not "b"
    type_noting("a");
    press_noting(enter);  // leaves the topic
    press_noting(f10);
    run_help();
    ASSERT_EQ(screens.size(), 5u);
    // Screens 1 and 2 were taken just after "z" and "b" were refused: the code is blanked, the
    // cursor is back at column 37 and the index is still up.
    for (int i : {1, 2}) {
        EXPECT_EQ(screens[static_cast<size_t>(i)].at(22, 37, 3), "   ") << i;
        EXPECT_EQ(screens[static_cast<size_t>(i)].cursor_column, 37) << i;
        EXPECT_EQ(screens[static_cast<size_t>(i)].row(1), padded_row("TOPICS")) << i;
    }
    EXPECT_EQ(screens[3].row(2), padded_row("A page 0"));
    EXPECT_EQ(beeps(), 2u);
}

TEST_F(HelpTest, TwoCharacterCodesRefuseReturnAndExtendedKeys) {
    write_file("cv42help.txt", "\nINDEX\n" + topic("PL", 1));
    host.press(enter);  // refused as the first character
    host.press(f2);     // refused
    host.type("p");
    host.press(f2);       // refused as the second character
    // The noted keys start here, so screens[0] is the prompt before this Return and screens[1] the
    // one after it.
    press_noting(enter);  // refused: the code starts again, "P" stays shown
    type_noting("p");
    type_noting("l");
    press_noting(f10);  // leaves the topic (at its end-of-topic prompt: any key)
    press_noting(f10);
    run_help();
    EXPECT_EQ(screens[1].at(22, 37, 3), "P  ");
    // The display and the code part ways here: the new "p" is drawn after the old "P", but counts
    // as a first character. Had the code not started again, "PP" would be complete and unknown;
    // instead the "l" that follows completes PL.
    EXPECT_EQ(screens[2].at(22, 37, 3), "PP ");
    EXPECT_EQ(screens[3].row(2), padded_row("PL page 0"));
    // Two refusals as the first character, then F2 and Return after the "p", make four; finding PL
    // adds none.
    EXPECT_EQ(beeps(), 4u);
}

TEST_F(HelpTest, F10InATopicReturnsToTheIndexAndF10AtTheSelectionLeaves) {
    write_file("cv_help.txt", index_text + topic("A", 3));
    host.type("a");
    // The same key acts by where it is pressed: inside a topic it goes back one level, to the
    // index, and only at the index does it end help.
    press_noting(f10);  // on page 0, at the page-break prompt
    press_noting(f10);  // at the index
    run_help();
    EXPECT_EQ(screens[0].row(2), padded_row("A page 0"));
    EXPECT_EQ(screens[0].row(24),
              padded_row("Any Key for More HELP" + std::string(44, ' ') + "<F10> to Exit"));
    EXPECT_EQ(screens[1].row(1), padded_row("TOPICS"));
    EXPECT_EQ(screens[1].at(22, 20, 17), "Make Selection : ");
}

TEST_F(HelpTest, IndexWithoutABackslashLineIsShownToTheEnd) {
    // The last line has no newline and must still be shown. The lone backtick is a page break only
    // inside a topic; in the index it is ordinary text.
    write_file("cv_help.txt", "\nONE\nTWO\n`\nTHREE");
    type_noting("a");  // no topic at all
    press_noting(f10);
    run_help();
    // Both screens must match, since the unknown code "A" beeps and leaves the index as it was.
    for (const Screen& s : screens) {
        EXPECT_EQ(s.row(1), padded_row("ONE"));
        EXPECT_EQ(s.row(2), padded_row("TWO"));
        EXPECT_EQ(s.row(3), padded_row("`"));
        EXPECT_EQ(s.row(4), padded_row("THREE"));
    }
    EXPECT_EQ(beeps(), 1u);
}

TEST_F(HelpTest, TopicWithoutPageBreaksEndsAtTheNextMarker) {
    write_file("cv_help.txt", index_text + "\\A\nfirst\nsecond\n" + topic("B", 2));
    host.type("a");
    // This one page is also the end of the topic, where a key that cannot page back leaves. At a
    // page-break prompt on page 0, PgUp beeps too but the prompt stays.
    press_noting(page_up);  // on page 0: a beep, and the topic is left
    press_noting(f10);
    run_help();
    const Screen& page = screens[0];
    EXPECT_EQ(page.at(0, 1, 17), "   PELTRA   V1.02");
    EXPECT_EQ(page.row(1), padded_row(""));
    EXPECT_EQ(page.row(2), padded_row("first"));
    EXPECT_EQ(page.row(3), padded_row("second"));
    // The line after "second" is the marker of topic B; neither it nor B's text may appear on A's
    // page.
    EXPECT_EQ(page.row(4), padded_row(""));
    EXPECT_EQ(page.row(24), padded_row("No More HELP on this Topic - Press Any Key to EXIT"));
    EXPECT_EQ(screens[1].row(1), padded_row("TOPICS"));
    EXPECT_EQ(beeps(), 1u);
}

TEST_F(HelpTest, ThreePagesForwardAndBack) {
    // Topic B follows so that the last page of A has to end at a marker and not at the end of the
    // file.
    write_file("cv_help.txt", index_text + topic("A", 3) + topic("B", 1));
    host.type("a");
    press_noting(page_up);  // page 0: beep, the prompt again
    press_noting(ordinary_key(' '));
    press_noting(ordinary_key(' '));
    press_noting(page_up);  // page 2, at the end of the topic: back to page 1
    press_noting(page_up);  // page 1: back to page 0
    press_noting(ordinary_key('x'));
    press_noting(ordinary_key('x'));
    press_noting(ordinary_key('x'));  // page 2 again: the topic is left
    press_noting(f10);
    run_help();
    // The page on show at each noted key, with -1 for the index. The first PgUp leaves page 0 in
    // place, hence 0 twice; two spaces reach 2, two PgUps return to 0, and the "x" keys go forward
    // again until the third one leaves.
    const std::vector<int> pages = {0, 0, 1, 2, 1, 0, 1, 2, -1};
    ASSERT_EQ(screens.size(), pages.size());
    const std::string more = "Any Key for More HELP";
    const std::string previous = "<PgUp> for Previous Page";
    const std::string exit = "<F10> to Exit";
    for (size_t i = 0; i < pages.size(); ++i) {
        const Screen& s = screens[i];
        if (pages[i] < 0) {
            EXPECT_EQ(s.row(1), padded_row("TOPICS"));
            continue;
        }
        EXPECT_EQ(s.row(2), padded_row("A page " + std::to_string(pages[i]))) << i;
        EXPECT_EQ(s.row(3), padded_row("")) << i;
        if (pages[i] == 0) {
            EXPECT_EQ(s.row(24), padded_row(more + std::string(44, ' ') + exit)) << i;
        } else if (pages[i] == 1) {
            // The middle page offers all three choices: 21 + 9 puts <PgUp> at column 30, and its
            // 24 characters plus 11 spaces put <F10> at column 65.
            EXPECT_EQ(s.row(24), padded_row(more + std::string(9, ' ') + previous +
                                            std::string(11, ' ') + exit))
                << i;
        } else {
            // The end prompt is 50 characters long, so <PgUp> moves to column 55 and the row ends
            // at 79 with no <F10> hint; any key but PgUp leaves from here.
            EXPECT_EQ(s.row(24), padded_row("No More HELP on this Topic - Press Any Key to EXIT" +
                                            std::string(5, ' ') + previous))
                << i;
        }
    }
    EXPECT_EQ(beeps(), 1u);
}

TEST_F(HelpTest, PageBreakAsTheLastLineGivesAnEmptyLastPage) {
    // The break line itself starts a page, even with no text after it, so page 0 may not claim to
    // be the end of the topic.
    write_file("cv_help.txt", index_text + "\\A\nonly\n`\n");
    host.type("a");
    press_noting(ordinary_key(' '));
    press_noting(ordinary_key(' '));
    press_noting(f10);
    run_help();
    EXPECT_EQ(screens[0].row(2), padded_row("only"));
    EXPECT_EQ(screens[0].at(24, 0, 21), "Any Key for More HELP");
    // Rows 1 to 23 must all be blank, which also shows that "only" was cleared from the page
    // before.
    for (int r = 1; r < 24; ++r)
        EXPECT_EQ(screens[1].row(r), padded_row("")) << r;
    EXPECT_EQ(screens[1].row(24),
              padded_row("No More HELP on this Topic - Press Any Key to EXIT     "
                         "<PgUp> for Previous Page"));
}

TEST_F(HelpTest, TwentyFivePagesToTheEndAndBackToTheStart) {
    write_file("cv_help.txt", index_text + topic("A", 25));
    host.type("a");
    // 24 steps forward from page 0 reach page 24, the last of the 25, and 24 steps back reach page
    // 0 again.
    for (int k = 0; k < 24; ++k)
        press_noting(ordinary_key(' '));
    for (int k = 0; k < 24; ++k)
        press_noting(page_up);
    press_noting(page_up);  // page 0: beep, the prompt again
    press_noting(f10);
    press_noting(f10);
    run_help();
    // 24 spaces, 24 PgUps, one more PgUp on page 0 and two F10s make 51 noted keys.
    ASSERT_EQ(screens.size(), 51u);
    for (size_t i = 0; i < 49; ++i) {
        // The page number climbs to 24 and then falls: screen 24 shows page 24, screen 25 page 23,
        // and screen 48 page 0.
        int page = i <= 24 ? static_cast<int>(i) : 48 - static_cast<int>(i);
        EXPECT_EQ(screens[i].row(2), padded_row("A page " + std::to_string(page))) << i;
    }
    EXPECT_EQ(screens[24].at(24, 0, 10), "No More HE");
    EXPECT_EQ(screens[48].row(24),
              padded_row("Any Key for More HELP" + std::string(44, ' ') + "<F10> to Exit"));
    EXPECT_EQ(screens[49].row(2), padded_row("A page 0"));
    EXPECT_EQ(screens[50].row(1), padded_row("TOPICS"));
    EXPECT_EQ(beeps(), 1u);
}

TEST_F(HelpTest, LongLinesTabsAndHighBytesStayInTheirRows) {
    std::string eighty(80, '8');
    std::string hundred = std::string(80, 'h') + std::string(20, 'H');
    std::string high;
    // The counter is an int because a one-byte counter could never exceed 0xFF, and the loop would
    // not end.
    for (int b = 0x80; b <= 0xFF; ++b)
        high.push_back(static_cast<char>(b));
    // The lines end in carriage return and newline here, and the carriage returns must leave no
    // mark on the rows.
    write_file("cv_help.txt", index_text + "\\A\r\n" + eighty + "\r\nnext\r\n" + hundred +
                                  "\r\na\tb\tc\r\n" + high + "\r\nlast\r\n");
    host.type("a");
    press_noting(f10);
    press_noting(f10);
    run_help();
    const Screen& s = screens[0];
    EXPECT_EQ(s.row(2), eighty);
    EXPECT_EQ(s.row(3), padded_row("next"));  // no empty row after an exactly full one
    // A line longer than the screen runs on to the next row: 80 characters on row 4, the other 20
    // on row 5.
    EXPECT_EQ(s.row(4), std::string(80, 'h'));
    EXPECT_EQ(s.row(5), padded_row(std::string(20, 'H')));
    // Tabs advance to the next multiple of 8, so "b" stands at column 8 and "c" at column 16.
    EXPECT_EQ(s.row(6), padded_row("a       b       c"));
    for (int b = 0x80; b <= 0xFF; ++b) {
        int cell = b - 0x80;
        // The 128 codes start on row 7 and wrap after 80 cells: 0x80 is at row 7, column 0, 0xD0
        // at row 8, column 0, and 0xFF at row 8, column 47.
        EXPECT_EQ(s.characters[7 + static_cast<size_t>(cell / 80)][static_cast<size_t>(cell % 80)],
                  b);
    }
    EXPECT_EQ(s.row(8).substr(48), std::string(32, ' '));
    EXPECT_EQ(s.row(9), padded_row("last"));
    EXPECT_EQ(s.at(0, 1, 17), "   PELTRA   V1.02");
    EXPECT_EQ(s.row(24), padded_row("No More HELP on this Topic - Press Any Key to EXIT"));
}

// The sample help file, split by its own markers: the topic codes and each topic's pages.
struct SampleTopic {
    char code;
    std::vector<std::vector<std::string>> pages;
};

// Works out the expected pages from the file text alone, independently of the help code under
// test. Lines before the first marker belong to the index and are dropped.
std::vector<SampleTopic> sample_topics(const std::string& text) {
    std::vector<SampleTopic> topics;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("\\")) {
            // Takes a single character as the code, which suits a one-character file like
            // cv_help.txt. The topic starts with one empty page, so that pages.back() is valid for
            // the very next line.
            topics.push_back({line[1], {{}}});
        } else if (!topics.empty() && line.starts_with("`")) {
            topics.back().pages.emplace_back();
        } else if (!topics.empty()) {
            topics.back().pages.back().push_back(line);
        }
    }
    return topics;
}

TEST_F(HelpTest, TheSampleHelpFilePagesThroughEveryTopic) {
    std::string text = read_file(PELTRA_SAMPLES_DIR "/cv_help.txt");
    write_file("cv_help.txt", text);
    std::vector<SampleTopic> topics = sample_topics(text);
    // With the check on longest below, this keeps the test meaningful: a sample with few or short
    // topics would leave paging barely tried.
    ASSERT_GE(topics.size(), 8u);
    size_t longest = 0;
    for (const SampleTopic& t : topics) {
        longest = std::max(longest, t.pages.size());
        host.type(std::string(1, t.code));
        // One space per page: each moves on to the next page, and the one on the last page leaves
        // the topic. A topic of 3 pages takes 3 spaces and ends back at the index, ready for the
        // next code.
        for (size_t k = 0; k < t.pages.size(); ++k)
            press_noting(ordinary_key(' '));
    }
    press_noting(f10);
    run_help();
    EXPECT_GE(longest, 3u);
    size_t shown = 0;
    for (const SampleTopic& t : topics) {
        for (size_t k = 0; k < t.pages.size(); ++k) {
            // The codes were typed without noting, so screens holds just the pages in file order,
            // then the final index; shown runs on across topics.
            const Screen& s = screens[shown++];
            EXPECT_EQ(s.at(0, 1, 17), "   PELTRA   V1.02") << t.code << k;
            EXPECT_EQ(s.row(1), padded_row("")) << t.code << k;
            const std::vector<std::string>& page = t.pages[k];
            // Page text starts on row 2, so 21 lines reach row 22 and stay clear of the prompt on
            // row 24.
            ASSERT_LE(page.size(), 21u) << t.code << k;
            for (size_t i = 0; i < page.size(); ++i)
                EXPECT_EQ(s.row(2 + static_cast<int>(i)), padded_row(page[i])) << t.code << k;
            std::string prompt =
                k + 1 < t.pages.size() ? "Any Key for More HELP" : "No More HELP on this Topic";
            EXPECT_EQ(s.at(24, 0, prompt.size()), prompt) << t.code << k;
        }
    }
    const Screen& index = screens[shown];
    EXPECT_EQ(index.at(0, 1, 17), "   PELTRA   V1.02");
    EXPECT_EQ(index.at(22, 20, 17), "Make Selection : ");
    // An unknown code would beep, so silence means that each topic in the sample was found by its
    // code.
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(HelpTest, F1InTerminalModeOpensHelpAndReturnsToTheTerminal) {
    write_file("cv_help.txt", index_text + topic("A", 1));
    create_port_window(1);
    show_port_window();
    host.press(f1);
    press_noting(f10);  // at the help index
    // The checks sit in the key's condition because they must run while terminal mode is still up:
    // the key is asked for after help has closed, and the F10 it delivers then ends terminal mode.
    host.press_when(
        [] {
            expect_terminal_key_hints();
            EXPECT_EQ(cell_at(1, 0).character, 0xDA);  // the port window's frame
            return true;
        },
        f10);
    terminal_mode();
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(screens[0].row(1), padded_row("TOPICS"));
}

}  // namespace
}  // namespace peltra
