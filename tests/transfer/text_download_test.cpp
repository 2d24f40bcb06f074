// The button program download, checked against the conversation the device expects: the
// bytes that cross the line, which answer each byte waited for, and the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/program_state.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/windows.h"
#include "support/download_scenario.h"
#include "transfer/button_program.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::complete;
using testing::DownloadScenario;
using testing::first_idle_us;
using testing::greeting;
using testing::padded_row;
using testing::row_text;
using testing::ScriptedCorvane;
using testing::text_at;
using testing::timeout_message;

const std::string esc = "\x1b";
const std::string aborted = "Text Download Aborted by User";

// An expected conversation with the wait before each byte marked in front of it:
//   (nothing)  the previous byte's echo was awaited, and no more;
//   ^          sent back to back with the previous byte, no wait at all;
//   |          a '-' prompt was awaited;
//   *          an "Ok" was awaited.
struct Expected {
    std::string bytes;
    std::string waits;  // one mark per byte: 'e', '^', '|' or '*'
};

Expected expect(const std::string& marked) {
    Expected e;
    char wait = 'e';
    for (char c : marked) {
        if (c == '^' || c == '|' || c == '*') {
            wait = c;
            continue;
        }
        e.bytes.push_back(c);
        e.waits.push_back(wait);
        wait = 'e';
    }
    return e;
}

void expect_waits(DownloadScenario& s, const Expected& e) {
    for (size_t i = 1; i < e.waits.size(); ++i) {
        uint64_t gap = s.sent_at(i) - s.sent_at(i - 1);
        SCOPED_TRACE("byte " + std::to_string(i) + " gap " + std::to_string(gap));
        switch (e.waits[i]) {
            case '^':
                EXPECT_EQ(gap, 0u);
                break;
            case 'e':
                EXPECT_GE(gap, ScriptedCorvane::echo_delay_us);
                EXPECT_LT(gap, ScriptedCorvane::prompt_delay_us);
                break;
            case '|':
                EXPECT_GE(gap, ScriptedCorvane::prompt_delay_us);
                EXPECT_LT(gap, ScriptedCorvane::storing_delay_us);
                break;
            case '*':
                EXPECT_GE(gap, ScriptedCorvane::storing_delay_us);
                break;
        }
    }
}

// The file, and its name typed at the prompt.
void choose_file(DownloadScenario& s, const std::string& file) {
    testing::write_file("PROG.CVX", file);
    s.type_file_name("PROG.CVX");
}

// Runs the download to its closing message; the key that leaves the message is F10, which
// then also leaves terminal mode.
void run_to(DownloadScenario& s, const std::string& closing) {
    s.press_when_settled(closing, extended_key(scan::f10));
    download_text_file();
}

void run_download(DownloadScenario& s, const std::string& file) {
    choose_file(s, file);
    run_to(s, complete);
}

void expect_conversation(DownloadScenario& s, const std::string& marked) {
    Expected e = expect(marked);
    EXPECT_EQ(s.host.port(1).sent.substr(0, greeting.size()), greeting);
    ASSERT_EQ(s.conversation(), e.bytes);
    expect_waits(s, e);
}

uint64_t closing_delay(DownloadScenario& s, const std::string& closing) {
    return s.shown_at(closing) - s.sent_at(s.conversation().size() - 1);
}

struct FileCase {
    const char* what;
    std::string file;
    std::string marked;  // the expected conversation, waits marked
};

// Each case's file downloaded afresh and its conversation checked; more, if given, then
// looks further at the case's scenario.
void expect_file_cases(std::span<const FileCase> cases,
                       const std::function<void(DownloadScenario&, const FileCase&)>& more = {}) {
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        run_download(s, c.file);
        expect_conversation(s, c.marked);
        if (more) more(s, c);
    }
}

TEST(TextDownload, KeywordsOutsideABlock) {
    const FileCase cases[] = {
        {"capitals", "BTN 7:\n\n", esc + "^B7=\r|\r"},
        {"small letters", "btn 7:\n\n", esc + "^B7=\r|\r"},
        {"mixed", "bTn 7:\n\n", esc + "^B7=\r|\r"},
        {"number right after", "BTN7:\n\n", ""},
        {"tab after", "BTN\t7:\n\n", ""},
        {"failed matches send what they read", "Bob.", "o^."},
        {"failed at the space", "Sector,", ""},
        {"a failed letter goes out as read", "BOX", "O"},
        {"letters before the failure too", "SECTION", "E^C^T^I"},
        {"read characters are not looked at again", "SBTN 7:\n\n", "B"},
        {"file ends during the letters", "xyz BT", "T"},
        {"file ends before the space", "MASK", ""},
        {"a MASK clause sends nothing", "MASK 12:", ""},
        {"other text is skipped", "hello, world\n\n", ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        run_download(s, c.file);
        std::string marked = c.marked;
        // The first byte's wait is measured from the greeting; marks start at the second.
        if (!marked.empty() && marked[0] == '^') marked.erase(0, 1);
        expect_conversation(s, marked);
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
}

TEST(TextDownload, FailedMatchesAreNotAwaited) {
    DownloadScenario s;
    s.corvane.silent_when = [](const std::string& received) {
        return received.size() > greeting.size();
    };
    run_download(s, "Bob.BOX");
    EXPECT_EQ(s.conversation(), "o.O");
    EXPECT_EQ(s.sent_at(2), s.sent_at(0));
    EXPECT_EQ(s.host.keys_left(), 0u);
}

TEST(TextDownload, BlockConversationScreenAndPortWindow) {
    DownloadScenario s;
    s.type_file_name_noting_title("PROG.CVX");
    std::string status_rows;
    s.press_when_settled(complete, extended_key(scan::f10), [&] {
        if (status_rows.empty() && s.conversation().size() > 0)
            status_rows = row_text(23) + "\n" + row_text(24);
    });
    testing::write_file("PROG.CVX", "BTN 12:AB\nC\n\nBTN 3:D\n\n");
    download_text_file();

    EXPECT_EQ(s.title_row.substr(22, 35), "DownLoad a Text File to the Corvane");
    EXPECT_EQ(s.title_colours, std::string(22, '.') + std::string(40, 'W') + std::string(18, '.'));

    expect_conversation(s, esc + "^B12=AB\r|C\r|\r*" + esc + "^B3=D\r|\r");
    EXPECT_GE(closing_delay(s, complete), ScriptedCorvane::storing_delay_us);

    EXPECT_EQ(status_rows.substr(0, 20), " DownLoading from : ");
    EXPECT_NE(status_rows.find("PROG.CVX"), std::string::npos);
    EXPECT_EQ(status_rows.substr(81, 80), std::string(65, ' ') + "<F10> to ABORT ");

    // The device's answers in the port window, each "Ok" followed by the program's CR LF.
    std::string screen = s.screen_when_settled(complete);
    auto window_row = [&](int row) { return screen.substr((2 + row) * 81 + 1, 10); };
    EXPECT_EQ(window_row(0), "B12=AB    ");
    EXPECT_EQ(window_row(1), "-C        ");
    EXPECT_EQ(window_row(2), "-         ");
    EXPECT_EQ(window_row(3), "Ok        ");
    EXPECT_EQ(window_row(4), "B3=D      ");
    EXPECT_EQ(window_row(5), "-         ");
    EXPECT_EQ(window_row(6), "Ok        ");
    int row, column;
    window_cursor(current_port_window, row, column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(screen.substr(23 * 81, 80), " " + complete + std::string(62, ' '));
    EXPECT_EQ(s.host.keys_left(), 0u);
    EXPECT_EQ(current_file, nullptr);
}

TEST(TextDownload, LongLinesStopEvery30Characters) {
    const std::string a30(30, 'a'), b30(30, 'b');
    const FileCase cases[] = {
        {"65 characters", "BTN 1:" + a30 + b30 + "ccccc\n\n",
         esc + "^B1=" + a30 + "|" + b30 + "|ccccc\r|\r"},
        {"exactly 30: the CR takes a new '-'", "BTN 1:" + a30 + "\nX\n\n",
         esc + "^B1=" + a30 + "|\r|X\r|\r"},
        // The prompt that follows the '-' is then taken for the CR's '-'.
        {"the 30th is already a '-'", "BTN 1:" + a30.substr(1) + "-Z\n\n",
         esc + "^B1=" + a30.substr(1) + "-Z\r\r"},
        {"a later line counts from its first character", "BTN 1:X\n" + a30 + "Y\n\n",
         esc + "^B1=X\r|" + a30 + "|Y\r|\r"},
    };
    expect_file_cases(cases);
}

TEST(TextDownload, BlockCutShortByTheEndOfTheFile) {
    {
        SCOPED_TRACE("last line without its LF: no CR, no 'k'");
        DownloadScenario s;
        run_download(s, "BTN 1:AB\nCD");
        expect_conversation(s, esc + "^B1=AB\r|CD");
        EXPECT_LT(closing_delay(s, complete), ScriptedCorvane::prompt_delay_us);
    }
    {
        SCOPED_TRACE("last line with its LF: CR and its '-', then nothing");
        DownloadScenario s;
        run_download(s, "BTN 1:AB\n");
        expect_conversation(s, esc + "^B1=AB\r");
        EXPECT_GE(closing_delay(s, complete), ScriptedCorvane::prompt_delay_us);
        EXPECT_LT(closing_delay(s, complete), ScriptedCorvane::storing_delay_us);
    }
}

TEST(TextDownload, KeysDuringTheDownload) {
    const std::string file = "BTN 1:AB\nCD\n\nBTN 2:EF\n\n";
    const std::string whole = esc + "^B1=AB\r|CD\r|\r*" + esc + "^B2=EF\r|\r";
    {
        SCOPED_TRACE("F10 during a block takes effect after its 'k'");
        DownloadScenario s;
        choose_file(s, file);
        s.press_after_sent(greeting.size() + 7, extended_key(scan::f10));  // after the 'C'
        run_to(s, aborted);
        expect_conversation(s, esc + "^B1=AB\r|CD\r|\r");
        EXPECT_GE(closing_delay(s, aborted), ScriptedCorvane::storing_delay_us);
        EXPECT_EQ(s.screen_when_settled(aborted).substr(23 * 81, 80),
                  " " + aborted + std::string(50, ' '));
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
    {
        SCOPED_TRACE("another key during a block is dropped");
        DownloadScenario s;
        choose_file(s, file);
        s.press_after_sent(greeting.size() + 7, ordinary_key('x'));
        run_to(s, complete);
        expect_conversation(s, whole);
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
    {
        SCOPED_TRACE("F10 while a keyword's letters match fails that match only");
        DownloadScenario s;
        choose_file(s, file);
        s.host.press(extended_key(scan::f10));
        run_to(s, complete);
        // "N 1:AB..." is then ordinary text, where the B of AB starts a match that fails at
        // the LF and sends it; the second block still goes. (The device echoes that LF, and
        // the echo is taken as the answer to a later byte: only the bytes are compared.)
        EXPECT_EQ(s.conversation(), "\n" + esc + "B2=EF\r\r");
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
    {
        SCOPED_TRACE("another key while letters match is dropped");
        DownloadScenario s;
        choose_file(s, file);
        s.host.press(ordinary_key('x'));
        run_to(s, complete);
        expect_conversation(s, whole);
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
}

TEST(TextDownload, MaskAndSectorClauses) {
    const FileCase cases[] = {
        {"a full SECTOR line", "MASK 12:\nSECTOR 7 first(A1) second(B2) = TEXT HERE\n",
         esc + "^S12,7=A1,B2,TEXT HERE\r"},
        {"any text between the parts", "SECTOR 42 name (10) x (20) y=z TEXT\n",
         esc + "^S,42=10,20,TEXT\r"},
        {"before any MASK: no mask", "SECTOR 3 (1) (2) = T\n", esc + "^S,3=1,2,T\r"},
        {"the latest MASK counts", "MASK 9:\nMASK 77:\nSECTOR 3 (1) (2) = T\n",
         esc + "^S77,3=1,2,T\r"},
        {"SECTOR number not a digit", "SECTOR A3 (1) (2) = T\n", ""},
        {"two sectors", "SECTOR 1 (1) (2) = T\nSECTOR 2 (3) (4) = U\n",
         esc + "^S,1=1,2,T\r*" + esc + "^S,2=3,4,U\r"},
        {"last line without LF still defines the sector", "SECTOR 3 (1) (2) = T",
         esc + "^S,3=1,2,T\r"},
    };
    expect_file_cases(cases, [](DownloadScenario& s, const FileCase& c) {
        if (!c.marked.empty()) {
            EXPECT_GE(closing_delay(s, complete), ScriptedCorvane::storing_delay_us);
        }
    });
}

// A mask text goes out whole: the device refuses what it cannot take. After a MASK clause
// that cannot be read, no SECTOR clause goes out until the next readable MASK (the mask
// before it would put them in the wrong place), and the closing line counts the clauses
// skipped.
TEST(TextDownload, MaskClausesSentWholeOrTheirSectorsHeldBack) {
    const std::string skipped = " Skipped After an Unreadable MASK";
    struct MaskCase {
        const char* what;
        std::string file;
        std::string marked;
        std::string closing;
    };
    const MaskCase cases[] = {
        {"longer than the device takes", "MASK 1234567:\nSECTOR 3 (1) (2) = T\n",
         esc + "^S1234567,3=1,2,T\r", complete},
        {"a letter first", "MASK 9:\nMASK X12:\nSECTOR 3 (1) (2) = T\nSECTOR 4 (5) (6) = U\n", "",
         "DownLoad Finished - 3 Clauses" + skipped},
        {"until the next readable MASK",
         "MASK X1:\nSECTOR 3 (1) (2) = T\nMASK 4:\nSECTOR 5 (1) (2) = U\n", esc + "^S4,5=1,2,U\r",
         "DownLoad Finished - 2 Clauses" + skipped},
        {"a line end before the ':'", "MASK 12\nSECTOR 3 (1) (2) = T\n", "",
         "DownLoad Finished - 2 Clauses" + skipped},
        {"too long to hold",
         "MASK " + std::string(mask_text_size + 1, '1') + ":\nSECTOR 3 (1) (2) = T\n", "",
         "DownLoad Finished - 2 Clauses" + skipped},
        {"the longest held",
         "MASK " + std::string(mask_text_size, '1') + ":\nSECTOR 3 (1) (2) = T\n",
         esc + "^S" + std::string(mask_text_size, '1') + ",3=1,2,T\r", complete},
        {"an unreadable MASK alone", "MASK X:\nBTN 1:A\n\n", esc + "^B1=A\r|\r",
         "DownLoad Finished - 1 Clause" + skipped},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        choose_file(s, c.file);
        run_to(s, c.closing);
        expect_conversation(s, c.marked);
        EXPECT_EQ(s.screen_when_settled(c.closing).substr(23 * 81, 80),
                  padded_row(" " + c.closing));
    }
}

TEST(TextDownload, FileEndingInsideAHeaderOrClauseEndsTheDownload) {
    const FileCase cases[] = {
        {"BTN header", "BTN 4", esc + "^B4"},
        {"MASK clause", "MASK 12", ""},
        {"SECTOR number", "SECTOR 12", esc + "^S,12"},
        {"first value", "SECTOR 3 (1", esc + "^S,3=1"},
        {"before the text", "SECTOR 3 (1) (2) =", esc + "^S,3=1,2,"},
    };
    expect_file_cases(cases, [](DownloadScenario& s, const FileCase& c) {
        if (!c.marked.empty()) {
            EXPECT_LT(closing_delay(s, complete), ScriptedCorvane::prompt_delay_us);
        }
        EXPECT_EQ(s.host.keys_left(), 0u);
    });
}

// A time-out ends the download: the message after the limit, the file closed, the port
// window off the screen, back to the menu after a key (no terminal mode), nothing more
// sent after the unanswered byte.
void expect_time_out(DownloadScenario& s, const std::string& file, size_t last_sent,
                     int limit_seconds) {
    choose_file(s, file);
    s.press_when_settled(timeout_message, ordinary_key(' '));
    download_text_file();

    ASSERT_EQ(s.conversation().size(), last_sent + 1) << "nothing more is sent";
    uint64_t waited = s.shown_at(timeout_message) - s.sent_at(last_sent);
    EXPECT_GT(waited, (limit_seconds - 1) * 1'000'000ull);
    EXPECT_LE(waited, limit_seconds * 1'000'000ull + first_idle_us);
    std::string screen = s.screen_when_settled(timeout_message);
    EXPECT_EQ(screen.substr(23 * 81, 38), timeout_message);
    EXPECT_EQ(current_file, nullptr);
    EXPECT_FALSE(window_shown(current_port_window));
    EXPECT_EQ(s.host.keys_left(), 0u);
}

TEST(TextDownload, SilentDeviceAtEveryKindOfWait) {
    struct Case {
        const char* what;
        std::string file;
        size_t last_sent;  // the byte of the conversation whose answer never comes
        int limit_seconds;
    };
    const std::string block = "BTN 1:A\n\n";
    const std::string sector = "SECTOR 3 (1) (2) = T\n";  // ESC S , 3 = 1 , 2 , T CR
    const Case cases[] = {
        {"header: reply to 'B'", block, 1, 2},  {"header: number", block, 2, 2},
        {"header: '='", block, 3, 2},           {"block: content", block, 4, 10},
        {"block: line end", block, 5, 10},      {"block: 'k' after the empty line", block, 6, 30},
        {"sector: reply to 'S'", sector, 1, 2}, {"sector: number", sector, 3, 2},
        {"sector: text", sector, 9, 2},         {"sector: 'k'", sector, 10, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        size_t silent_after = greeting.size() + c.last_sent;
        s.corvane.silent_when = [silent_after](const std::string& received) {
            return received.size() > silent_after;
        };
        expect_time_out(s, c.file, c.last_sent, c.limit_seconds);
    }
    {
        SCOPED_TRACE("block: the '-' after 30 characters");
        DownloadScenario s;
        s.corvane.prompts_long_lines = false;
        expect_time_out(s, "BTN 1:" + std::string(31, 'a') + "\n\n", 33, 10);
    }
}

// A source that cannot be read to its end (here: the program's own memory, whose first
// read fails) does not end with "DownLoad Complete". (An EEPROM image is read whole before
// anything is sent: eeprom_download_test.)
TEST(Downloads, ReadErrorIsReportedNotCompleted) {
    struct Case {
        const char* name;
        void (*download)();
    };
    for (Case c : {Case{"BAD.CVX", download_text_file}}) {
        SCOPED_TRACE(c.name);
        DownloadScenario s;
        std::filesystem::create_symlink("/proc/self/mem", c.name);
        s.type_file_name(c.name);
        std::string message = std::string("Read Error - \"") + c.name + "\" Not Fully Sent";
        s.press_when_settled(message, extended_key(scan::f10));
        c.download();
        std::string screen = s.screen_when_settled(message);
        EXPECT_NE(screen.find(" " + message + " "), std::string::npos) << screen;
        EXPECT_EQ(screen.find(complete), std::string::npos) << screen;
    }
}

}  // namespace
}  // namespace peltra
