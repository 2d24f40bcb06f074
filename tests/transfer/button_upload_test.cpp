#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvane/device.h"
#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "support/device_far_end.h"
#include "support/fake_host.h"
#include "support/file_size_limit.h"
#include "support/temp_directory.h"
#include "support/upload_session.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::bright_white;
using testing::DeviceFarEnd;
using testing::f10;
using testing::FakeHost;
using testing::file_exists;
using testing::greeting;
using testing::leave_download;
using testing::message_row;
using testing::open_com1;
using testing::padded_row;
using testing::press_after_transfer;
using testing::press_at_time_out;
using testing::read_file;
using testing::ScreenShot;
using testing::window_colours;
using testing::WithUploadCorvane;
using testing::write_file;

const std::string count_request = "\x1bN\r";
const std::string all_buttons_request = "\x1bM\r";

// What the file holds of a listing the device sends: CR bytes dropped up to the first
// 'k', kept after it, up to the LF; each LF stored as CR LF.
std::string stored_listing(const std::string& received) {
    std::string file;
    bool after_k = false;
    for (char c : received) {
        if (c == '\n') {
            file += "\r\n";
            if (after_k) break;
        } else if (c != '\r' || after_k) {
            file += c;
        }
        if (c == 'k') after_k = true;
    }
    return file;
}

struct ButtonUploadTest : testing::UploadTest {
    ScreenShot entry_screen;  // as the last entry line was typed

    // The button entries (the last one valid), each ended by Return, then the file name,
    // then F10 at the end of the upload (once the screen shows shown_at_end), which terminal
    // mode takes for its way out.
    void answer_prompts(const std::vector<std::string>& entries, const std::string& file = "OUT",
                        const std::string& shown_at_end = "") {
        for (size_t i = 0; i + 1 < entries.size(); ++i)
            host.type(entries[i] + "\r");
        type_noting(entry_screen, entries.back() + "\r", "Select Button #");
        host.type(file + "\r");
        leave_at_end(shown_at_end);
    }
};

struct ScriptedButtonUpload : WithUploadCorvane<ButtonUploadTest> {
    ScriptedButtonUpload() { device.after_cr['N'] = "12 buttons Ok\r\n"; }
};

TEST_F(ScriptedButtonUpload, OneButtonListedIntoTheFile) {
    device.after_cr['B'] = "BTN 5:\r\nLINE ONE\r\nLINE TWO\r\n\r\nOk\r\nAFTER";
    answer_prompts({"5"}, "OUT", "AFTER");
    upload_buttons();

    EXPECT_EQ(entry_screen.text(2, 17, 45), "UpLoad Corvane Button Contents to a Text File");
    EXPECT_EQ(entry_screen.text(9, 16, 47), "Corvane is Configured for 12 Buttons ( 0 - 11 )");
    EXPECT_EQ(sent(), greeting + count_request + "\033B5?\r");
    // The device's answers to the request are not stored; the line with the 'k' keeps its
    // CR, so it ends CR CR LF.
    EXPECT_EQ(read_file("OUT.CVX"), "\r\nBTN 5:\r\nLINE ONE\r\nLINE TWO\r\n\r\nOk\r\r\n");
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete"));
    EXPECT_TRUE(host.tones.empty());
    EXPECT_FALSE(program.capture_on);
}

TEST_F(ScriptedButtonUpload, ListingShownBrightAndBytesAfterTheLineFeedShownPlainNotStored) {
    device.after_cr['M'] = "BTN 0:\r\nA\r\n\r\nOk\r\nAFTER";
    answer_prompts({""}, "OUT", "AFTER");
    upload_buttons();

    EXPECT_EQ(sent(), greeting + count_request + all_buttons_request);
    EXPECT_EQ(read_file("OUT.CVX"), "\r\nBTN 0:\r\nA\r\n\r\nOk\r\r\n");
    int row, column;
    ASSERT_TRUE(end_screen.find("BTN 0:", row, column));
    EXPECT_EQ(end_screen.attribute(row, column), bright_white);
    EXPECT_EQ(end_screen.text(row + 3, column, 2), "Ok");
    EXPECT_EQ(end_screen.attribute(row + 3, column + 1), bright_white);
    EXPECT_EQ(end_screen.text(row + 4, column, 5), "AFTER");
    EXPECT_EQ(end_screen.attribute(row + 4, column), window_colours);
}

TEST_F(ScriptedButtonUpload, FirstSmallKEndsTheListingEvenInsideAButtonsText) {
    device.after_cr['M'] = "BTN 1:\r\nblink twice\r\nBTN 2:\r\nX\r\n\r\nOk\r\n";
    answer_prompts({""}, "OUT", "Ok");
    upload_buttons();

    EXPECT_EQ(read_file("OUT.CVX"), "\r\nBTN 1:\r\nblink twice\r\r\n");
    int row, column;
    ASSERT_TRUE(end_screen.find("BTN 2:", row, column));
    EXPECT_EQ(end_screen.attribute(row, column), window_colours);
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete"));
}

struct AcceptedEntry {
    const char* typed;
    const char* request;  // what follows the count request on the line
};

struct AcceptedEntries : ScriptedButtonUpload, ::testing::WithParamInterface<AcceptedEntry> {};

TEST_P(AcceptedEntries, SentAsTyped) {
    device.after_cr['B'] = device.after_cr['M'] = "Ok\r\n";
    answer_prompts({GetParam().typed});
    upload_buttons();
    EXPECT_EQ(sent(), greeting + count_request + GetParam().request);
    EXPECT_TRUE(host.tones.empty());
    EXPECT_EQ(read_file("OUT.CVX"), "\r\nOk\r\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Buttons0To11OrAll, AcceptedEntries,
    ::testing::Values(AcceptedEntry{"0", "\033B0?\r"}, AcceptedEntry{"11", "\033B11?\r"},
                      AcceptedEntry{"007", "\033B007?\r"}, AcceptedEntry{"", "\033M\r"}),
    [](const auto& entry) { return "Entry" + std::string(entry.param.typed); });

TEST_F(ScriptedButtonUpload, RefusedEntriesBeepAndAskAgainOnABlankedRow) {
    device.after_cr['B'] = "Ok\r\n";
    answer_prompts({"12", "100", " 1", "+1", "-1", "3"});
    upload_buttons();

    ASSERT_EQ(host.tones.size(), 5u);
    for (const auto& tone : host.tones) {
        EXPECT_EQ(tone.frequency_hz, 450);
        EXPECT_EQ(tone.ticks, 9);
    }
    EXPECT_EQ(entry_screen.row(12),
              std::string(17, ' ') +
                  "Select Button # or <Return> for All Buttons : " + std::string(17, ' '));
    EXPECT_EQ(sent(), greeting + count_request + "\033B3?\r");
}

TEST_F(ScriptedButtonUpload, CountOfManyDigitsIsPinnedAtTheLargest16BitValue) {
    device.after_cr['N'] = "99999999999 buttons Ok\r\n";
    device.after_cr['B'] = "Ok\r\n";
    answer_prompts({"32767", "32766"});
    upload_buttons();

    EXPECT_EQ(entry_screen.text(9, 16, 53),
              "Corvane is Configured for 32767 Buttons ( 0 - 32766 )");
    EXPECT_EQ(host.tones.size(), 1u);
    EXPECT_EQ(sent(), greeting + count_request + "\033B32766?\r");
}

TEST_F(ScriptedButtonUpload, CountBelowOneRefusesEveryNumber) {
    device.after_cr['N'] = "-5 buttons Ok\r\n";  // '-' taken as a digit of value -3
    device.after_cr['M'] = "Ok\r\n";
    answer_prompts({"0", ""});
    upload_buttons();

    EXPECT_EQ(entry_screen.text(9, 16, 49), "Corvane is Configured for -25 Buttons ( 0 - -26 )");
    EXPECT_EQ(host.tones.size(), 1u);
    EXPECT_EQ(sent(), greeting + count_request + all_buttons_request);
}

TEST_F(ScriptedButtonUpload, SilenceDuringTheListingKeepsWhatCameAndReturns) {
    device.after_cr['M'] = "BTN 0:\r\nA";
    host.type("\rOUT\r");
    host.press_when_shown("Response Timeout - Operation Cancelled", ordinary_key('x'));
    upload_buttons();

    EXPECT_EQ(read_file("OUT.CVX"), "\r\nBTN 0:\r\nA");
    EXPECT_FALSE(program.capture_on);
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(sent(), greeting + count_request + all_buttons_request);
}

// Overwrite keeps the old file until the upload ends: one that completes takes its place;
// after a time-out or a failed write the old file stays, and what came is kept beside it
// under the name row 23 gives.
TEST_F(ScriptedButtonUpload, OverwriteKeepsTheOldFileUnlessTheUploadCompletes) {
    struct Case {
        std::string listing;  // what the device sends after ESC 'M' CR
        size_t size_limit;    // 0 for none
        std::string old_file_after, part, row23;
    };
    const std::string whole = "BTN 0:\r\nA\r\n\r\nOk\r\nAFTER";
    const std::vector<Case> cases = {
        {whole, 0, "\r\nBTN 0:\r\nA\r\n\r\nOk\r\r\n", "", message_row("UpLoad Complete")},
        {"BTN 0:\r\nA", 0, "old", "\r\nBTN 0:\r\nA",
         padded_row("Response Timeout - Operation Cancelled  -  Part Kept in \"OLD.CVX.part\"")},
        {whole, 4, "old", "\r\nBT", message_row("Write Error - \"OLD.CVX.part\" is Incomplete")},
    };
    for (const Case& c : cases) {
        write_file("OLD.CVX", "old");
        std::optional<testing::FileSizeLimit> limit;
        if (c.size_limit > 0) limit.emplace(c.size_limit);
        device.after_cr['M'] = c.listing;
        host.type("\rOLD\r");
        host.press_when_shown("Already Exists", ordinary_key('o'));
        ScreenShot timed_out;
        if (c.listing == whole) {
            leave_at_end("AFTER");
        } else {
            press_at_time_out(host, timed_out);
        }
        upload_buttons();
        limit.reset();
        const ScreenShot& last = c.listing == whole ? end_screen : timed_out;

        EXPECT_EQ(last.row(23), c.row23) << c.listing;
        EXPECT_EQ(read_file("OLD.CVX"), c.old_file_after) << c.listing;
        EXPECT_EQ(file_exists("OLD.CVX.part"), !c.part.empty()) << c.listing;
        if (!c.part.empty()) {
            EXPECT_EQ(read_file("OLD.CVX.part"), c.part) << c.listing;
        }
        EXPECT_EQ(host.keys_left(), 0u);
        std::filesystem::remove("OLD.CVX.part");
    }
}

// F10 during an Overwrite: the old file stays, and what came is kept beside it.
TEST_F(ScriptedButtonUpload, AnAbortedOverwriteKeepsTheOldFile) {
    write_file("OLD.CVX", "old");
    device.after_cr['M'] = "BTN 0:\r\nA\r\n" + std::string(2000, 'N');
    host.type("\rOLD\r");
    host.press_when_shown("Already Exists", ordinary_key('o'));
    host.press_when_shown("NNNN", f10);
    ScreenShot aborted;
    press_after_transfer(host, f10, &aborted);
    upload_buttons();

    EXPECT_EQ(aborted.row(23),
              message_row("Text Upload Aborted by User  -  Part Kept in \"OLD.CVX.part\""));
    EXPECT_EQ(read_file("OLD.CVX"), "old");
    EXPECT_EQ(read_file("OLD.CVX.part").substr(0, 15), "\r\nBTN 0:\r\nA\r\nNN");
    EXPECT_EQ(host.keys_left(), 0u);
}

// A file that takes nothing (past the file-size limit, as on a full disk). A long name is
// shortened at its front so that the message stays on its row.
struct FullDisk {
    std::string typed;
    std::string message_row;
};

struct FailedWrite : ScriptedButtonUpload, ::testing::WithParamInterface<FullDisk> {};

TEST_P(FailedWrite, IsReportedNotCompleted) {
    testing::FileSizeLimit limit(0);
    device.after_cr['M'] = "BTN 0:\r\nA\r\n\r\nOk\r\nAFTER";
    host.type("\r" + GetParam().typed + "\r");
    leave_at_end("AFTER");
    upload_buttons();

    EXPECT_EQ(end_screen.row(23), GetParam().message_row);
    EXPECT_FALSE(end_screen.shows("UpLoad Complete"));
    EXPECT_TRUE(end_screen.shows("AFTER"));
    EXPECT_FALSE(program.capture_on);
}

INSTANTIATE_TEST_SUITE_P(
    ShortAndLongNames, FailedWrite,
    ::testing::Values(FullDisk{"full", message_row("Write Error - \"full.CVX\" is Incomplete")},
                      FullDisk{std::string(60, 'L'), " Write Error - \"..." + std::string(42, 'L') +
                                                         ".CVX\" is Incomplete"}),
    [](const auto& name) { return name.param.typed.size() < 10 ? "Short" : "Long"; });

void program_buttons(corvane::Device& device) {
    for (int button = 0; button < 12; ++button) {
        std::string error;
        std::string n = std::to_string(button);
        EXPECT_TRUE(device.contents().set_button(
            button, {"", "PLAY " + n + "00", "STILL", "SEARCH " + n + "500"}, &error))
            << error;
    }
}

TEST_F(ButtonUploadTest, AllButtonsOfTheDeviceModel) {
    DeviceFarEnd model(corvane::DeviceOptions{.line_baud = 4800});
    program_buttons(model.device);
    open_com1(host, model);
    answer_prompts({""});
    upload_buttons();

    EXPECT_EQ(read_file("OUT.CVX"), stored_listing("\r\n" + model.device.listing()));
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete"));
}

// F10 while the device is still sending at 4800 baud.
TEST_F(ButtonUploadTest, AbortSilencesTheDeviceAndKeepsWhatCame) {
    DeviceFarEnd model(corvane::DeviceOptions{.line_baud = 4800});
    program_buttons(model.device);
    open_com1(host, model);
    host.type("\rOUT\r");
    host.press_when_shown("BTN 3:", f10);
    ScreenShot aborted;
    press_after_transfer(host, ordinary_key('z'), &aborted);  // terminal mode sends it
    ScreenShot echoed;
    host.press_when(
        [&] {
            int row, column;
            echoed = ScreenShot::take();
            return echoed.find("Ok", row, column) && echoed.text(row + 1, column, 1) == "z";
        },
        f10);
    upload_buttons();

    std::string before = greeting + count_request + all_buttons_request;
    ASSERT_EQ(sent().substr(0, before.size()), before);
    std::string after = sent().substr(before.size());
    EXPECT_GE(after.size(), 2u);
    EXPECT_EQ(after.find_first_not_of(' '), after.size() - 1) << after;
    EXPECT_EQ(after.back(), 'z');

    std::string stored = read_file("OUT.CVX");
    std::string whole = stored_listing("\r\n" + model.device.listing());
    EXPECT_LT(stored.size(), whole.size());
    EXPECT_EQ(whole.substr(0, stored.size()), stored);
    EXPECT_NE(stored.find("BTN 3:"), std::string::npos);

    EXPECT_EQ(aborted.row(23), message_row("Text Upload Aborted by User"));
    EXPECT_FALSE(aborted.shows("UpLoad Complete"));
    int row, column;
    ASSERT_TRUE(echoed.find("Ok", row, column));
    EXPECT_EQ(echoed.attribute(row + 1, column), window_colours);
}

// A button program with a first line on the BTN line and without, a 30-byte line, masks
// and sectors.
const std::string button_program =
    "BTN 0:PLAY 1200-1500\n"
    "SHOW WELCOME\n"
    "\n"
    "BTN 4:\n"
    "SEARCH 4500\n"
    "SHOW A LINE OF EXACTLY 30 BYTE\n"
    "STILL\n"
    "\n"
    "BTN 11:STOP\n"
    "\n"
    "MASK 12345:\n"
    "SECTOR 1 (100) (200) = ENTRANCE HALL\n"
    "SECTOR 2 (300) (450) = GALLERY\n"
    "MASK 678:\n"
    "SECTOR 3 (500) (650) = GARDEN VIEW\n";

// A program downloaded into the device, uploaded from it, and the upload downloaded into
// a fresh device: both devices hold the same buttons, masks and sectors.
TEST_F(ButtonUploadTest, RoundTripThroughTheDeviceModel) {
    testing::write_file("PROG.CVX", button_program);
    DeviceFarEnd first;
    open_com1(host, first);
    host.type("PROG.CVX\r");
    leave_download(host);
    download_text_file();
    ASSERT_EQ(first.device.contents().buttons().size(), 3u);
    ASSERT_EQ(first.device.contents().sectors().size(), 3u);

    answer_prompts({""}, "BACK");
    upload_buttons();
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete"));

    DeviceFarEnd second;
    host.port(1).far_end = &second;
    host.type("BACK.CVX\r");
    leave_download(host);
    download_text_file();
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(second.device.contents(), first.device.contents());
    EXPECT_TRUE(second.device.same_memory(first.device));
}

}  // namespace
}  // namespace peltra
