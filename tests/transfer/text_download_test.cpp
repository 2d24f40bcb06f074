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
#include "platform/base/host.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/windows.h"
#include "support/device_far_end.h"
#include "support/download_scenario.h"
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
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_FALSE(window_shown(program.current_port_window));
    EXPECT_EQ(s.host.keys_left(), 0u);
}

TEST(TextDownload, KeywordsOutsideABlock) {
    const FileCase cases[] = {
        {"capitals", "BTN 7:\n\n", esc + "^B7=\r|\r"},
        {"small letters", "btn 7:\n\n", esc + "^B7=\r|\r"},
        {"mixed", "bTn 7:\n\n", esc + "^B7=\r|\r"},
        {"number right after, in small letters", "btn7:\n\n", ""},
        {"tab after, mid-line", "x BTN\t7:\n\n", ""},
        {"failed matches send what they read", "Bob.", "o^."},
        {"failed at the space", "Sector,", ""},
        {"a failed letter goes out as read", "BOX", "O"},
        {"letters before the failure too", "SECTION", "E^C^T^I"},
        {"read characters are not looked at again", "x SBTN 7:\n\n", "B"},
        {"file ends during the letters", "xyz BT", "T"},
        {"file ends before the space", "MASK", ""},
        {"a MASK clause sends nothing", "MASK 12:", ""},
        {"other text is skipped", "hello, world\n\n", ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        // A MASK clause first, which sends nothing, makes each a button program.
        run_download(s, "MASK 1:\n" + c.file);
        std::string marked = c.marked;
        // The first byte's wait is measured from the greeting; marks start at the second.
        if (!marked.empty() && marked[0] == '^') marked.erase(0, 1);
        expect_conversation(s, marked);
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
}

// Typed text goes out back to back, and is answered before the next clause begins and
// before the download is called complete: a silent device ends it in the time-out.
TEST(TextDownload, FailedMatchesAreNotAwaitedButAnswered) {
    DownloadScenario s;
    s.corvane.silent_when = [](const std::string& received) {
        return received.size() > greeting.size();
    };
    expect_time_out(s, "MASK 1:\nBob.BOX", 2, 2);
    EXPECT_EQ(s.conversation(), "o.O");
    EXPECT_EQ(s.sent_at(2), s.sent_at(0));
}

// The answers to typed text are taken as what they are before the next clause's first byte,
// so none of them is taken for one of the clause's answers.
TEST(TextDownload, TypedTextAnsweredBeforeTheNextClause) {
    const FileCase cases[] = {
        {"before a block", "MASK 1:\nBox\nBTN 7:A\n\n", "o" + esc + "^B7=A\r|\r"},
        {"before a sector", "MASK 1:\nSECTION\nSECTOR 3 (1) (2) = T\n",
         "E^C^T^I" + esc + "^S1,3=1,2,T\r"},
        {"a CR is answered by CR LF", "MASK 1:\nB\rBTN 7:A\n\n", "\r" + esc + "^B7=A\r|\r"},
    };
    expect_file_cases(cases);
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
    window_cursor(program.current_port_window, row, column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(screen.substr(23 * 81, 80), " " + complete + std::string(62, ' '));
    EXPECT_EQ(s.host.keys_left(), 0u);
    EXPECT_EQ(program.current_file, nullptr);
}

TEST(TextDownload, LongLinesStopEvery30Characters) {
    const std::string a30(30, 'a'), b30(30, 'b');
    const FileCase cases[] = {
        {"65 characters", "BTN 1:" + a30 + b30 + "ccccc\n\n",
         esc + "^B1=" + a30 + "|" + b30 + "|ccccc\r|\r"},
        {"exactly 30: the CR takes a new '-'", "BTN 1:" + a30 + "\nX\n\n",
         esc + "^B1=" + a30 + "|\r|X\r|\r"},
        // Its echo is not the prompt that follows it: that is awaited as for any other.
        {"the 30th is a '-'", "BTN 1:" + a30.substr(1) + "-Z\n\n",
         esc + "^B1=" + a30.substr(1) + "-|Z\r|\r"},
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
        SCOPED_TRACE("F10 at a character read outside a block: nothing more is read");
        DownloadScenario s;
        choose_file(s, "Text first. " + file);
        s.host.press(extended_key(scan::f10));
        run_to(s, aborted);
        EXPECT_EQ(s.conversation(), "");
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
    {
        SCOPED_TRACE("F10 during a SECTOR takes effect after its 'k'");
        DownloadScenario s;
        choose_file(s, "SECTOR 3 (1) (2) = T\nSECTOR 4 (1) (2) = U\n");
        s.press_after_sent(greeting.size() + 4, extended_key(scan::f10));
        run_to(s, aborted);
        expect_conversation(s, esc + "^S,3=1,2,T\r");
        EXPECT_GE(closing_delay(s, aborted), ScriptedCorvane::storing_delay_us);
    }
    {
        SCOPED_TRACE("another key outside a block is dropped");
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

// A file with errors is refused at the prompt before anything of it is sent: the prompt
// names the first error's line and asks for another file.
TEST(TextDownload, FileWithErrorsRefusedAtThePrompt) {
    struct RefusedCase {
        const char* what;
        std::string file;
        std::string message;  // row 22, from column 8
    };
    const RefusedCase cases[] = {
        {"no clause", "Bob.", "Not a Button Program -  \"PROG.CVX\"  -  Try Again"},
        {"a mask beginning with a letter", "MASK 9:\nMASK X12:\nSECTOR 3 (1) (2) = T\n",
         "Error in Line 2 of  \"PROG.CVX\"  -  Try Again"},
        {"a mask longer than 5", "MASK 123456:\nSECTOR 3 (1) (2) = T\n",
         "Error in Line 1 of  \"PROG.CVX\"  -  Try Again"},
        {"a line end before the mask's ':'", "BTN 1:A\n\nMASK 12\nSECTOR 3 (1) (2) = T\n",
         "Error in Line 3 of  \"PROG.CVX\"  -  Try Again"},
        {"a header cut by the end", "BTN 1:A\n\nBTN 4",
         "Error in Line 3 of  \"PROG.CVX\"  -  Try Again"},
        {"an ESC in a block",
         "BTN 1:A\x1b"
         "B3\n\n",
         "Error in Line 1 of  \"PROG.CVX\"  -  Try Again"},
        {"a mistyped keyword", "BTN 1:A\n\nBTM 2:B\n\n",
         "Error in Line 3 of  \"PROG.CVX\"  -  Try Again"},
        {"a keyword joined to its number", "BTN 1:A\n\nBTN2:B\n\n",
         "Error in Line 3 of  \"PROG.CVX\"  -  Try Again"},
        {"a tab after the keyword", "BTN 1:A\n\nBTN\t2:B\n\n",
         "Error in Line 3 of  \"PROG.CVX\"  -  Try Again"},
        {"a SECTOR without its '=' on its line",
         "MASK 1:\nSECTOR 1 (100) (200) ENTRANCE\nSECTOR 2 (300) (450) = GALLERY\n",
         "Error in Line 2 of  \"PROG.CVX\"  -  Try Again"},
        {"a SECTOR cut short by the end of the file", "SECTOR 3 (1",
         "Error in Line 1 of  \"PROG.CVX\"  -  Try Again"},
        {"more than a megabyte", "BTN 1:A\n\n" + std::string(1u << 20, '\n'),
         "Over 1 MiB, Not a Button Program -  \"PROG.CVX\"  -  Try Again"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        choose_file(s, c.file);
        std::string row;
        s.host.press_when(
            [&] {
                if (row_text(22).find("Try Again") == std::string::npos) return false;
                row = row_text(22);
                return true;
            },
            ordinary_key('\r'));
        download_text_file();
        EXPECT_EQ(row, padded_row(std::string(8, ' ') + c.message));
        EXPECT_EQ(s.conversation(), "");
        EXPECT_EQ(program.current_file, nullptr);
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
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
// read fails) is refused at the prompt by the button program's check, before anything is
// sent. (An EEPROM image is read whole before anything is sent too: eeprom_download_test.)
TEST(Downloads, ReadErrorIsReportedNotCompleted) {
    DownloadScenario s;
    std::filesystem::create_symlink("/proc/self/mem", "BAD.CVX");
    s.type_file_name("BAD.CVX");
    std::string row;
    s.host.press_when(
        [&] {
            row = row_text(22);
            return row.find("Try Again") != std::string::npos;
        },
        ordinary_key('\r'));
    download_text_file();
    EXPECT_EQ(row, padded_row(std::string(8, ' ') + "Can't Read  \"BAD.CVX\"  -  Try Again"));
    EXPECT_EQ(s.conversation(), "");
}

// A file rewritten while it is sent, past what the file buffer holds: the device gets the
// file that was checked, to its end.
TEST(TextDownload, AFileChangedSinceItsCheckIsSentAsChecked) {
    std::string file;
    for (int block = 0; block < 400; ++block)
        file += "BTN 1:" + std::string(40, static_cast<char>('A' + block % 26)) + "\n\n";
    std::string unchanged;
    {
        DownloadScenario s;
        run_download(s, file);
        unchanged = s.conversation();
    }
    DownloadScenario s;
    choose_file(s, file);
    bool rewritten = false;
    s.press_when_settled(complete, extended_key(scan::f10), [&] {
        if (rewritten || s.conversation().size() < 100) return;
        testing::write_file("PROG.CVX", "BTN 2:EVIL\x1b\n\n");
        rewritten = true;
    });
    download_text_file();
    EXPECT_TRUE(rewritten);
    EXPECT_GT(unchanged.size(), 16'000u);
    EXPECT_EQ(s.conversation(), unchanged);
}

// Against the device model: a button the device does not have is refused at the CR that
// closes its block; the download ends there, row 23 names the file's line, and nothing
// more is sent.
TEST(TextDownload, RefusedButtonEndsTheDownload) {
    DownloadScenario s;
    testing::DeviceFarEnd device;
    s.host.port(1).far_end = &device;
    choose_file(s, "BTN 1:A\n\nBTN 99:B\n\nBTN 2:C\n\n");
    const std::string refused = "Corvane Refused Line 3 of \"PROG.CVX\"";
    run_to(s, refused);
    EXPECT_EQ(s.conversation(), esc + "B1=A\r\r" + esc + "B99=B\r\r");
    EXPECT_EQ(s.screen_when_settled(refused).substr(23 * 81, 80), padded_row(" " + refused));
    EXPECT_EQ(device.device.contents().buttons().size(), 1u);
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(s.host.keys_left(), 0u);
}

// 33 KiB of prose before the first block, at 4800 baud: every character of a failed match
// reaches the device, also while the line takes nothing for a moment, none is taken for the
// block's answers, and the block is stored.
TEST(TextDownload, LongProseBeforeTheFirstBlock) {
    DownloadScenario s;
    testing::DeviceFarEnd device({.line_baud = 4800});
    s.host.port(1).far_end = &device;
    std::string prose, typed;
    for (int i = 0; i < 1800; ++i) {
        prose += "Some Big Men Sing. ";
        typed += "oeiei";  // S-o, m-e, B-i, M-e, S-i
    }
    choose_file(s, prose + "\nBTN 1:A\n\n");
    // For a moment in the middle the line takes nothing, as when its buffer is full: the
    // typed text waits for it. (The key that marks the moment is dropped by the download.)
    s.host.press_when(
        [&s] {
            if (s.host.port(1).sent.size() < greeting.size() + 3000) return false;
            s.host.port(1).refuse_writes_until_us = s.host.now() + 500'000;
            return true;
        },
        ordinary_key('x'));
    run_to(s, complete);
    EXPECT_TRUE(s.conversation() == typed + esc + "B1=A\r\r") << s.conversation().size();
    ASSERT_EQ(device.device.contents().buttons().count(1), 1u);
    EXPECT_EQ(device.device.contents().buttons().at(1), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace peltra
