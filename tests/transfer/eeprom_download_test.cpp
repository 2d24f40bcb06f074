// The EEPROM dump download, checked against the conversation the device expects: the load
// command, every character paced, CR LF at each line end, the count on row 24, and the
// abort that spoils the record being sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/intel_hex.h"
#include "frame/program_state.h"
#include "platform/base/host.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "support/download_scenario.h"
#include "support/hex_records.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::complete;
using testing::DownloadScenario;
using testing::first_idle_us;
using testing::greeting;
using testing::row_text;
using testing::ScriptedCorvane;
using testing::text_at;
using testing::timeout_message;

const std::string load_command =
    "\x1b"
    "I\r";
const std::string end_record(corvane::end_record);
const std::string aborted = "EEPROM Download Aborted by User";

// A data record of 32 bytes at address, with its checksum.
std::string data_record(unsigned address) {
    std::vector<uint8_t> bytes;
    for (unsigned i = 0; i < 32; ++i)
        bytes.push_back(static_cast<uint8_t>(address / 32 * 7 + i * 13));
    return corvane::format_data_record(static_cast<uint16_t>(address), bytes.data(), bytes.size());
}

std::string image_file(unsigned records) {
    std::string file;
    for (unsigned r = 0; r < records; ++r)
        file += data_record(r * 32) + "\n";
    return file + end_record + "\n";
}

// The field on row 24 as the user sees it: the count ending at column 7, then the total.
std::string count_field(const std::string& count, const std::string& total) {
    std::string field(8 - count.size(), ' ');
    return field + count + " / " + total + "  Bytes Loaded";
}

std::string closing_row(const std::string& count) {
    return testing::padded_row(" " + complete + "  -  " + count + "  Bytes Loaded");
}

struct EepromRun {
    DownloadScenario s;
    std::vector<std::string> fields;  // every state of the count field while it was shown

    void choose(const std::string& file) {
        testing::write_file("IMAGE.CVE", file);
        s.type_file_name("IMAGE.CVE");
    }
    // Runs the download to its closing message; F10 leaves it and then terminal mode.
    void run_to(const std::string& closing) {
        s.press_when_settled(closing, extended_key(scan::f10), [this] { observe(); });
        download_eeprom_file();
    }
    void run(const std::string& file) {
        choose(file);
        run_to(complete);
    }
    void observe() {
        if (text_at(24, 9, 1) != "/") return;
        std::string field = text_at(24, 0, 40);
        field.erase(field.find_last_not_of(' ') + 1);
        if (fields.empty() || fields.back() != field) fields.push_back(field);
    }
    // The conversation after the load command.
    std::string records() {
        std::string sent = s.conversation();
        EXPECT_EQ(sent.substr(0, load_command.size()), load_command);
        return sent.substr(load_command.size());
    }
};

TEST(EepromDownload, ConversationAndScreen) {
    EepromRun run;
    std::string status_rows;
    run.s.type_file_name_noting_title("IMAGE.CVE");
    testing::write_file("IMAGE.CVE", image_file(2));
    run.s.press_when_settled(complete, extended_key(scan::f10), [&] {
        run.observe();
        if (status_rows.empty() && run.s.conversation().size() > 3)
            status_rows = row_text(23) + "\n" + row_text(24);
    });
    download_eeprom_file();

    EXPECT_EQ(run.s.title_row.substr(18, 43), "DownLoad an EEPROM Dump File to the Corvane");
    EXPECT_EQ(run.s.title_colours, std::string(18, '.') + std::string(60, 'W') + "..");

    std::string expected =
        load_command + data_record(0) + "\r\n" + data_record(32) + "\r\n" + end_record + "\r\n";
    EXPECT_EQ(run.s.host.port(1).sent, greeting + expected);
    // ESC 'I' back to back; every later byte after an answer.
    EXPECT_EQ(run.s.sent_at(1), run.s.sent_at(0));
    for (size_t i = 2; i < expected.size(); ++i)
        ASSERT_GE(run.s.sent_at(i) - run.s.sent_at(i - 1), ScriptedCorvane::echo_delay_us) << i;

    EXPECT_EQ(status_rows.substr(0, 20), " DownLoading from : ");
    EXPECT_NE(status_rows.find("IMAGE.CVE"), std::string::npos);
    EXPECT_EQ(status_rows.substr(81 + 65, 14), "<F10> to ABORT");
    EXPECT_EQ(run.fields,
              (std::vector<std::string>{"         / 64  Bytes Loaded", count_field("32", "64"),
                                        count_field("64", "64")}));
    std::string screen = run.s.screen_when_settled(complete);
    EXPECT_EQ(screen.substr(23 * 81, 80), closing_row("64"));
    // The load command's answers are not shown: the first window row is the first record.
    EXPECT_EQ(screen.substr(2 * 81 + 1, 75), data_record(0));
    EXPECT_EQ(screen.substr(3 * 81 + 1, 75), data_record(32));
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(run.s.host.keys_left(), 0u);
}

// A file rewritten on disk after its check, with a bad line and with good records of other
// bytes: the device gets the image that was checked, whole.
TEST(EepromDownload, AFileChangedSinceItsCheckIsSentAsChecked) {
    const std::string file = image_file(300);  // more than the 16 KiB file buffer holds
    const size_t line_chars = data_record(0).size() + 1;
    std::string damaged_line = file, other_bytes = image_file(299) + image_file(1);
    damaged_line[250 * line_chars + 20] = damaged_line[250 * line_chars + 20] == '0' ? '1' : '0';
    other_bytes.replace(0, line_chars, data_record(64) + "\n");
    for (const std::string& changed : {damaged_line, other_bytes}) {
        EepromRun run;
        run.choose(file);
        bool rewritten = false;
        run.s.press_when_settled(complete, extended_key(scan::f10), [&] {
            if (rewritten || run.s.conversation().size() < 100) return;
            testing::write_file("IMAGE.CVE", changed);
            rewritten = true;
        });
        download_eeprom_file();
        std::string sent;
        for (unsigned r = 0; r < 300; ++r)
            sent += data_record(r * 32) + "\r\n";
        EXPECT_TRUE(rewritten);
        EXPECT_EQ(run.records(), sent + end_record + "\r\n");
        EXPECT_EQ(run.s.screen_when_settled(complete).substr(23 * 81, 80), closing_row("9600"));
    }
}

// The end record is refused too when the device does not close the load with its "Ok".
TEST(EepromDownload, ARefusedEndRecordIsNoCompletion) {
    const std::string refused = "Corvane Refused Line 2 of \"IMAGE.CVE\"";
    EepromRun run;
    run.s.corvane.load_end_answer = "\r\nERROR: EEPROM FULL\r\nOk\r\n";
    run.choose(image_file(1));
    run.run_to(refused);
    EXPECT_EQ(run.records(), data_record(0) + "\r\n" + end_record + "\r\n");
    EXPECT_EQ(run.s.screen_when_settled(refused).substr(23 * 81, 80),
              testing::padded_row(" " + refused));
}

TEST(EepromDownload, CountsUpToTheTotalInStepsOf32) {
    EepromRun run;
    run.run(image_file(1024));
    std::vector<std::string> expected{"         / 32768  Bytes Loaded"};
    for (unsigned count = 32; count <= 32768; count += 32)
        expected.push_back(count_field(std::to_string(count), "32768"));
    EXPECT_EQ(run.fields, expected);
    EXPECT_EQ(run.s.screen_when_settled(complete).substr(23 * 81, 80), closing_row("32768"));
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What other tools write goes out as the device writes it itself, and the counts are the
// data bytes sent.
TEST(EepromDownload, WhatTheFileHolds) {
    std::vector<uint8_t> first(16), second(16);
    for (uint8_t i = 0; i < 16; ++i) {
        first[i] = i;
        second[i] = static_cast<uint8_t>(16 + i);
    }
    std::vector<uint8_t> both(first);
    both.insert(both.end(), second.begin(), second.end());
    const std::string joined = corvane::format_data_record(0, both.data(), both.size());
    struct Case {
        const char* what;
        std::string file;
        std::string sent;  // after the load command
        std::vector<std::string> counts;
        std::string total;
    };
    const Case cases[] = {
        {"16-byte records with a base of 0 and a start address, small letters, LF ends",
         testing::hex_record_line(4, 0, {0, 0}) + "\n" +
             lower(testing::hex_record_line(0, 0, first)) + "\n" +
             testing::hex_record_line(0, 16, second) + "\n" +
             testing::hex_record_line(5, 0, {0, 0, 0, 0}) + "\n" + end_record + "\n",
         joined + "\r\n" + end_record + "\r\n",
         {"32"},
         "32"},
        {"CR LF in the file, a short last record",
         data_record(0) + "\r\n" + testing::hex_record_line(0, 32, first) + "\r\n" + end_record,
         data_record(0) + "\r\n" + testing::hex_record_line(0, 32, first) + "\r\n" + end_record +
             "\r\n",
         {"32", "48"},
         "48"},
        {"nothing after the end record, an ESC command least of all",
         end_record +
             "\n\x1b"
             "B3=HACKED\n\n" +
             data_record(0) + "\n",
         end_record + "\r\n",
         {},
         "0"},
        {"Ctrl-Z ends the file",
         data_record(0) + "\n" + end_record + "\n\x1a" + data_record(32),
         data_record(0) + "\r\n" + end_record + "\r\n",
         {"32"},
         "32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EepromRun run;
        run.run(c.file);
        EXPECT_EQ(run.records(), c.sent);
        std::vector<std::string> expected{std::string(9, ' ') + "/ " + c.total + "  Bytes Loaded"};
        for (const std::string& count : c.counts)
            expected.push_back(count_field(count, c.total));
        EXPECT_EQ(run.fields, expected);
        EXPECT_EQ(run.s.screen_when_settled(complete).substr(23 * 81, 80), closing_row(c.total));
    }
}

// A file with an error is refused at the prompt, its line named, before anything is sent.
TEST(EepromDownload, AFileWithAnErrorIsRefusedAtThePrompt) {
    std::string damaged = data_record(64);
    damaged[20] = damaged[20] == '0' ? '1' : '0';
    const std::string damaged_file =
        data_record(0) + "\n" + data_record(32) + "\n" + damaged + "\n" + end_record + "\n";
    struct Case {
        const char* what;
        std::string file;
        std::string words;
        std::string name = "IMAGE.CVE";
    };
    const Case cases[] = {
        {"a damaged record", damaged_file, "Bad Checksum in Line 3 of"},
        {"a damaged record, the cause left out for a long name", damaged_file,
         "Bad Record in Line 3 of", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.CVE"},
        {"srec_cat's base record for data past the EEPROM",
         testing::hex_record_line(4, 0, {0, 1}) + "\n" + data_record(0) + "\n" + end_record + "\n",
         "Data Past 0x7FFF in Line 2 of"},
        {"data at 0x9000", data_record(0x9000) + "\n" + end_record + "\n",
         "Data Past 0x7FFF in Line 1 of"},
        {"a byte order mark", "\xEF\xBB\xBF" + data_record(0) + "\n" + end_record + "\n",
         "Byte Order Mark in Line 1 of"},
        {"CR line ends", data_record(0) + "\r" + end_record + "\r", "CR Line Ends in Line 1 of"},
        {"no end record", data_record(0) + "\n", "No End Record in"},
        // The program's own memory, whose first read fails.
        {"a file that cannot be read", "", "Read Error in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadScenario s;
        if (c.words == "Read Error in")
            std::filesystem::create_symlink("/proc/self/mem", c.name);
        else
            testing::write_file(c.name, c.file);
        s.type_file_name(c.name);
        std::string row22;
        s.host.press_when(
            [&] {
                row22 = row_text(22);
                return row22.find("Try Again") != std::string::npos;
            },
            ordinary_key('\r'));  // an empty name leaves the prompt
        download_eeprom_file();
        EXPECT_EQ(row22,
                  testing::padded_row("        " + c.words + "  \"" + c.name + "\"  -  Try Again"));
        EXPECT_EQ(s.conversation(), "") << "nothing but the greeting";
        EXPECT_EQ(program.current_file, nullptr);
    }
}

// The device's error line where an echo was due: the download ends at once, and row 23
// names the record it refused.
TEST(EepromDownload, ARefusedRecordEndsTheDownload) {
    // The device refuses a record after its line end.
    const std::string beyond = data_record(64);
    const std::string file = data_record(0) + "\n" + data_record(32) + "\n" + beyond + "\n" +
                             data_record(96) + "\n" + end_record + "\n";
    const std::string refused = "Corvane Refused Line 3 of \"IMAGE.CVE\"";
    EepromRun run;
    run.s.corvane.refused_record = beyond;
    run.choose(file);
    run.run_to(refused);
    // Up to the refused record's line end, and the first character of the next line, whose
    // answer was the error line.
    EXPECT_EQ(run.records(), data_record(0) + "\r\n" + data_record(32) + "\r\n" + beyond + "\r\n:");
    std::string screen = run.s.screen_when_settled(refused);
    EXPECT_EQ(screen.substr(23 * 81, 80), testing::padded_row(" " + refused));
    EXPECT_FALSE(testing::screen_shows(complete));
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(run.s.host.keys_left(), 0u);
}

struct AbortCase {
    const char* what;
    std::string file;
    size_t sent_before_key;  // records bytes sent when F10 is pressed
    std::string burst;       // sent back to back once F10 is found
    std::string rest;        // the file's characters after the burst, sent one per reply
};

void check_abort(const AbortCase& c) {
    SCOPED_TRACE(c.what);
    EepromRun run;
    run.choose(c.file);
    run.s.press_after_sent(greeting.size() + load_command.size() + c.sent_before_key,
                           extended_key(scan::f10));
    run.run_to(aborted);

    std::string records = run.records();
    ASSERT_GE(records.size(), c.sent_before_key + c.burst.size());
    EXPECT_EQ(records.substr(c.sent_before_key, c.burst.size()), c.burst);
    size_t burst_start = load_command.size() + c.sent_before_key;
    for (size_t i = 1; i < c.burst.size(); ++i)
        EXPECT_EQ(run.s.sent_at(burst_start + i), run.s.sent_at(burst_start)) << i;

    // Then one file character per answer, up to and including the answer that is the 'k'.
    size_t answered = run.s.corvane.answered_before[greeting.size() + burst_start];
    std::string answers = run.s.corvane.taken.substr(answered);
    size_t k = answers.find('k');
    ASSERT_NE(k, std::string::npos);
    std::string after = records.substr(c.sent_before_key + c.burst.size());
    EXPECT_EQ(after, c.rest.substr(0, std::min(k + 1, c.rest.size())));

    std::string screen = run.s.screen_when_settled(aborted);
    EXPECT_EQ(screen.substr(23 * 81, 80), testing::padded_row(aborted));
    EXPECT_FALSE(testing::screen_shows(complete));
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(run.s.host.keys_left(), 0u);
}

std::string lowered_last(std::string text) {
    text.back() = static_cast<char>(text.back() - 1);
    return text;
}

TEST(EepromDownload, AbortSpoilsTheRecordBeingSent) {
    const std::string r0 = data_record(0), r1 = data_record(32), r2 = data_record(64);
    const std::string file = r0 + "\n" + r1 + "\n" + r2 + "\n" + end_record + "\n";
    const size_t line = r0.size() + 2;  // a record and its CR LF as sent
    const AbortCase cases[] = {
        {"F10 in mid-record", file, line + 10, lowered_last(r1.substr(10)) + "\r\n",
         r2 + "\n" + end_record + "\n"},
        // The line just read is whole: it goes as it is, and the next one is spoiled.
        {"F10 at a line end", file, r0.size(), "\r\n" + lowered_last(r1) + "\r\n",
         r2 + "\n" + end_record + "\n"},
        {"F10 in the end record", r0 + "\n" + end_record + "\n", line + 5,
         lowered_last(end_record.substr(5)) + "\r\n", ""},
    };
    for (const AbortCase& c : cases)
        check_abort(c);
}

TEST(EepromDownload, AnotherKeyIsDropped) {
    EepromRun run;
    run.choose(image_file(3));
    run.s.press_after_sent(greeting.size() + load_command.size() + 100, ordinary_key('x'));
    run.run_to(complete);
    EXPECT_EQ(run.records(), data_record(0) + "\r\n" + data_record(32) + "\r\n" + data_record(64) +
                                 "\r\n" + end_record + "\r\n");
    EXPECT_EQ(run.s.host.keys_left(), 0u);
}

TEST(EepromDownload, SilentDeviceAtEveryKindOfWait) {
    struct Case {
        const char* what;
        size_t last_sent;  // the byte of the conversation whose answer never comes
        int limit_seconds;
    };
    const size_t cr_at = load_command.size() + data_record(0).size();
    const Case cases[] = {
        {"load command: reply to 'I'", 1, 3},   {"load command: the line feeds", 2, 3},
        {"a record character", 3, 2},           {"the CR of a line end", cr_at, 2},
        {"the LF of a line end", cr_at + 1, 2},
    };
    const std::string file = image_file(1);
    auto check = [&](DownloadScenario& s, size_t last_sent, int limit_seconds) {
        ASSERT_EQ(s.conversation().size(), last_sent + 1) << "nothing more is sent";
        uint64_t waited = s.shown_at(timeout_message) - s.sent_at(last_sent);
        EXPECT_GT(waited, (limit_seconds - 1) * 1'000'000ull);
        EXPECT_LE(waited, limit_seconds * 1'000'000ull + first_idle_us);
        EXPECT_EQ(s.screen_when_settled(timeout_message).substr(23 * 81, 38), timeout_message);
        EXPECT_EQ(program.current_file, nullptr);
        EXPECT_FALSE(window_shown(program.current_port_window));
        EXPECT_EQ(s.host.keys_left(), 0u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EepromRun run;
        size_t silent_after = greeting.size() + c.last_sent;
        run.s.corvane.silent_when = [silent_after](const std::string& received) {
            return received.size() > silent_after;
        };
        run.choose(file);
        run.s.press_when_settled(timeout_message, ordinary_key(' '));
        download_eeprom_file();
        check(run.s, c.last_sent, c.limit_seconds);
    }
    // Answers that stop short of the one awaited.
    struct Short {
        const char* what;
        std::string ready_answer, end_answer;
        size_t last_sent;
    };
    const Short shorts[] = {
        {"load command: only one line feed", "\r\n", "\r\nOk\r\n", 2},
        {"no \"Ok\" after the end record", "\r\n\r\n", "",
         load_command.size() + data_record(0).size() + 2 + end_record.size() + 1},
    };
    for (const Short& c : shorts) {
        SCOPED_TRACE(c.what);
        EepromRun run;
        run.s.corvane.load_ready_answer = c.ready_answer;
        run.s.corvane.load_end_answer = c.end_answer;
        run.choose(file);
        run.s.press_when_settled(timeout_message, ordinary_key(' '));
        download_eeprom_file();
        check(run.s, c.last_sent, 3);
    }
    {
        SCOPED_TRACE("after an abort");
        EepromRun run;
        size_t before_key = load_command.size() + 10;
        run.s.corvane.silent_when = [before_key](const std::string& received) {
            return received.size() > greeting.size() + before_key;
        };
        run.choose(file);
        run.s.press_after_sent(greeting.size() + before_key, extended_key(scan::f10));
        run.s.press_when_settled(timeout_message, ordinary_key(' '));
        download_eeprom_file();
        // The rest of the record and CR LF go out at once; then the wait for the 'k'.
        size_t burst_end = before_key + (data_record(0).size() - 10) + 2;
        check(run.s, burst_end - 1, 30);
    }
}

}  // namespace
}  // namespace peltra
