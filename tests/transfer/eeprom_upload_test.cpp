/*
 * Runs uploads of the EEPROM from the device into a file and checks the file left on disk, the
 * message on row 23 and what was sent to the device. Each test sets everything up first, the dump
 * or device model, the typed file name and the key presses, because upload_eeprom() runs the whole
 * exchange in one call. Key presses wait for a condition on the screen, and those conditions also
 * take the screenshots of states that are gone by the end. Scripted dumps give damaged, cut or
 * endless data; the tests with a device model use its own dump at 4800 baud.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/device.h"
#include "corvane/intel_hex.h"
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
using testing::greeting;
using testing::leave_download;
using testing::message_row;
using testing::open_com1;
using testing::press_after_transfer;
using testing::read_file;
using testing::ScreenShot;
using testing::text_at;
using testing::window_colours;
using testing::WithUploadCorvane;

// ESC, E and CR ask for the dump, and the space answers the device's PRESS SPACE. Tests compare
// this with everything sent, so a key that leaks to the device makes them fail.
const std::string dump_request = "\033E\r ";
// Held as a std::string so that it can be joined with + to line ends and other text.
const std::string end_record(corvane::end_record);

// An Intel HEX data record, in capitals, without its line end.
std::string data_record(unsigned address, const std::vector<uint8_t>& data) {
    return corvane::format_data_record(static_cast<uint16_t>(address), data.data(), data.size());
}

// The lines of a whole image, 32 bytes each.
std::vector<std::string> image_records(const std::vector<uint8_t>& image) {
    // The image size has to be a multiple of 32, since each step copies a full 32 bytes. The
    // record at index n starts at address n * 32, which the tests use to pick records.
    std::vector<std::string> records;
    for (size_t at = 0; at < image.size(); at += 32) {
        records.push_back(
            data_record(static_cast<unsigned>(at),
                        std::vector<uint8_t>(image.begin() + at, image.begin() + at + 32)));
    }
    return records;
}

// Each byte is its block number plus its place in the block, modulo 256: block 1 starts with 01
// and block 255 with FF. Neighbouring blocks thus differ in data, and a record stored twice or
// skipped can be told.
std::vector<uint8_t> counting_image() {
    std::vector<uint8_t> image(corvane::eeprom_size);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i / 32 + i % 32);
    return image;
}

// The last record gets its line end too, so the end record can be put straight after the result.
std::string lines(const std::vector<std::string>& records, const char* end) {
    std::string text;
    for (const auto& record : records)
        text += record + end;
    return text;
}

// Adds the typing of the file name to the shared upload fixture. Names are given without an
// extension, and the tests find the file as name.CVE.
struct EepromUploadTest : testing::UploadTest {
    ScreenShot prompt_screen;  // as the file name was typed

    void type_file_name(const std::string& file = "OUT") {
        type_noting(prompt_screen, file + "\r");
    }
};

struct ScriptedEepromUpload : WithUploadCorvane<EepromUploadTest> {
    ScriptedEepromUpload() {
        // What the device says before the dump is the same for these tests, so it is set once
        // here. Each test fills in only device.dump, before it starts the upload.
        device.after_cr['E'] = "EEPROM CONTENTS\r\n32768 BYTES\r\nPRESS SPACE\r\n";
    }
};

TEST_F(ScriptedEepromUpload, WholeDumpStoredCountedAndShownByRecordStarts) {
    std::vector<std::string> records = image_records(counting_image());
    // AFTER follows the end record to show where the upload stops: it must appear on the screen
    // but not in the file.
    device.dump = lines(records, "\r\n") + end_record + "\r\nAFTER";
    type_file_name();
    ScreenShot first_count;
    host.press_when(  // a key other than F10 is dropped and the dump goes on
        [&] {
            // The space after the 32 keeps the condition from matching 320 or another longer
            // count. The screenshot is taken here because the count moves on with the next record.
            if (text_at(24, 3, 19) != "Bytes Written : 32 ") return false;
            first_count = ScreenShot::take();
            return true;
        },
        ordinary_key('x'));
    leave_at_end("AFTER");
    upload_eeprom();

    EXPECT_EQ(prompt_screen.text(2, 22, 36), "UpLoad Corvane EEPROM Dump to a File");
    EXPECT_EQ(prompt_screen.attribute(2, 22), bright_white);
    EXPECT_EQ(first_count.text(24, 65, 14), "<F10> to ABORT");
    EXPECT_EQ(first_count.text(23, 1, 15), "UpLoading to : ");
    // Also shows that the 'x' typed during the dump did not reach the device.
    EXPECT_EQ(sent(), greeting + dump_request);
    EXPECT_EQ(read_file("OUT.CVE"), lines(records, "\r\n") + end_record + "\r\n\x1a");
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete  -  32768  Bytes Written"));

    int row, column;
    // The find gives the row and column that the checks below build on, so they make no sense if
    // it fails.
    ASSERT_TRUE(end_screen.find(end_record, row, column));
    EXPECT_EQ(end_screen.attribute(row, column), bright_white);
    EXPECT_EQ(end_screen.attribute(row, column + 10), bright_white);
    // Of a data record only the length and the address are shown, with a space after them. The
    // last record starts at 0x8000 - 0x20 = 0x7FE0.
    EXPECT_EQ(end_screen.text(row - 1, column, 8), ":207FE0 ");
    EXPECT_EQ(end_screen.attribute(row - 1, column), bright_white);
    EXPECT_EQ(end_screen.attribute(row - 1, column + 6), bright_white);
    EXPECT_EQ(end_screen.text(row + 1, column, 5), "AFTER");
    // The bright white is for records only; what comes after the end record is back in the
    // window's own colours.
    EXPECT_EQ(end_screen.attribute(row + 1, column), window_colours);
}

// Every line is checked as it ends. The file keeps what came, line for line; the bytes
// counted are those of good data records, and a bad line is never called complete.
TEST_F(ScriptedEepromUpload, BadRecordsAreKeptAsReceivedAndCounted) {
    std::vector<std::string> records = image_records(counting_image());
    std::string bad_checksum = records[1];
    // Character 9 is the first digit of the first data byte. Record 1 starts with 01, which
    // becomes 11, while the checksum stays as it was.
    bad_checksum[9] = bad_checksum[9] == '0' ? '1' : '0';
    std::string cut = records[2].substr(0, 40);
    // The three bad lines are the changed one, the one cut to 40 of its 75 characters and the 2000
    // N's. The empty line at the start is kept in the file but not counted as bad. Records 0 and 3
    // are good and give the 64 bytes.
    device.dump = "\r\n" + records[0] + "\r\n" + bad_checksum + "\r\n" + cut + "\r\n" +
                  std::string(2000, 'N') + "\r\n" + records[3] + "\r\n" + end_record + "\r\n";
    type_file_name();
    leave_at_end();
    upload_eeprom();

    EXPECT_EQ(read_file("OUT.CVE"), device.dump + "\x1a");
    EXPECT_EQ(
        end_screen.row(23),
        message_row("UpLoad Finished  -  64  Good Bytes  -  3  Bad Records Kept As Received"));
}

// A length field starting with '0' (fewer than 16 bytes) is taken for the end record; not
// being one, it is a bad record.
TEST_F(ScriptedEepromUpload, ShortRecordEndsTheDump) {
    std::vector<std::string> records = image_records(counting_image());
    // Eight data bytes give a length field of 08, whose leading '0' is what ends the dump.
    std::string short_record = data_record(0x20, {1, 2, 3, 4, 5, 6, 7, 8});
    device.dump =
        records[0] + "\r\n" + short_record + "\r\n" + records[2] + "\r\n" + end_record + "\r\n";
    type_file_name();
    // Record 2 comes after the dump has ended, so it is shown as plain text and is missing from
    // the file.
    leave_at_end(records[2].substr(0, 60));
    upload_eeprom();

    // The end-of-file mark is written although the last line was bad: the dump did end, unlike one
    // that breaks off in silence.
    EXPECT_EQ(read_file("OUT.CVE"), records[0] + "\r\n" + short_record + "\r\n\x1a");
    EXPECT_EQ(end_screen.row(23),
              message_row("UpLoad Finished  -  32  Good Bytes  -  1  Bad Record Kept As Received"));
    int row, column;
    ASSERT_TRUE(end_screen.find(records[2].substr(0, 60), row, column));
    EXPECT_EQ(end_screen.attribute(row, column), window_colours);
    EXPECT_EQ(end_screen.attribute(row, column + 20), window_colours);
}

TEST_F(ScriptedEepromUpload, SilenceDuringTheDumpKeepsWhatCameWithoutEndMark) {
    std::string record = image_records(counting_image())[0];
    // The device stops in the middle of a record's address. These five characters are kept too,
    // without a line end or an end-of-file mark added.
    device.dump = record + "\r\n:2000";
    type_file_name();
    host.press_when_shown("Response Timeout - Operation Cancelled", ordinary_key('x'));
    upload_eeprom();

    EXPECT_EQ(read_file("OUT.CVE"), record + "\r\n:2000");
    // Capture must be off again after a timeout, or later terminal text could still go to the
    // file.
    EXPECT_FALSE(program.capture_on);
    EXPECT_EQ(host.keys_left(), 0u);
    // The 'x' only answers the timeout message and is not sent on.
    EXPECT_EQ(sent(), greeting + dump_request);
}

// A backup over the last good one that the device does not finish: the old file stays whole,
// and what came is kept beside it under the name row 23 gives.
TEST_F(ScriptedEepromUpload, OverwriteThatTimesOutKeepsTheOldFile) {
    std::string old = lines(image_records(counting_image()), "\r\n") + end_record + "\r\n\x1a";
    testing::write_file("KEEP.CVE", old);
    // Filled with 0x55 and so different from the old file, which makes any new byte in KEEP.CVE
    // show.
    std::string record = image_records(std::vector<uint8_t>(corvane::eeprom_size, 0x55))[0];
    device.dump = record + "\r\n:2000";
    type_file_name("KEEP");
    host.press_when_shown("Already Exists", ordinary_key('O'));
    ScreenShot timed_out;
    testing::press_at_time_out(host, timed_out);
    upload_eeprom();

    // The old file is compared in full, end-of-file mark included, while the part kept beside it
    // has no such mark.
    EXPECT_EQ(read_file("KEEP.CVE"), old);
    EXPECT_EQ(read_file("KEEP.CVE.part"), record + "\r\n:2000");
    EXPECT_EQ(timed_out.row(23),
              testing::padded_row(
                  "Response Timeout - Operation Cancelled  -  Part Kept in \"KEEP.CVE.part\""));
    EXPECT_EQ(host.keys_left(), 0u);
}

// An Overwrite that does not end in a whole good dump (F10, a damaged record) leaves the
// last good backup as it was; what came is kept beside it, named on row 23.
TEST_F(ScriptedEepromUpload, OverwriteNotEndingInAGoodDumpKeepsTheOldFile) {
    std::string old = lines(image_records(counting_image()), "\r\n") + end_record + "\r\n\x1a";
    // Two records are enough here: the count of 64 that triggers F10 is reached when both are in.
    std::vector<std::string> records = image_records(std::vector<uint8_t>(64, 0x55));
    std::string damaged = records[1];
    damaged[9] = damaged[9] == '0' ? '1' : '0';
    // The abort flag tells whether F10 is pressed; kept is what the .part file must hold, or must
    // begin with after an abort.
    struct Case {
        std::string dump;
        bool abort;
        std::string kept, message;
    };
    // The 40000 N's keep the line busy while F10 is handled. In the second row the damaged byte
    // goes from 55 to 05, and the end record still arrives, so the part kept ends in the
    // end-of-file mark.
    const std::vector<Case> cases = {
        {lines(records, "\r\n") + std::string(40000, 'N'), true, records[0] + "\r\n" + records[1],
         "EEPROM Upload Aborted by User  -  Part Kept in \"KEEP.CVE.part\""},
        {records[0] + "\r\n" + damaged + "\r\n" + end_record + "\r\n", false,
         records[0] + "\r\n" + damaged + "\r\n" + end_record + "\r\n\x1a",
         "UpLoad Finished  -  1  Bad Record  -  Part Kept in \"KEEP.CVE.part\""},
    };
    for (const Case& c : cases) {
        // Both files are put back to the same start for each case, so a part left by the case
        // before cannot pass for this one's.
        testing::write_file("KEEP.CVE", old);
        std::filesystem::remove("KEEP.CVE.part");
        device.dump = c.dump;
        type_file_name("KEEP");
        host.press_when_shown("Already Exists", ordinary_key('O'));
        if (c.abort) host.press_when([] { return text_at(24, 19, 3) == "64 "; }, f10);
        leave_at_end();
        upload_eeprom();

        EXPECT_EQ(read_file("KEEP.CVE"), old);
        std::string kept = read_file("KEEP.CVE.part");
        // After an abort only the beginning is compared, since how many N's were stored before F10
        // took effect is not fixed. Without an abort the whole part has to match.
        EXPECT_EQ(c.abort ? kept.substr(0, c.kept.size()) : kept, c.kept) << c.message;
        EXPECT_EQ(end_screen.row(23), message_row(c.message));
    }
}

// A device that goes on sending after F10 is given up on after 10 seconds, and row 23 says
// so.
TEST_F(ScriptedEepromUpload, AbortOnALineThatNeverFallsSilentSaysSo) {
    std::vector<std::string> records = image_records(std::vector<uint8_t>(64, 0x55));
    // The N's have to go on arriving for longer than the 10 seconds of waiting, or the line would
    // fall silent and give the plain abort message.
    device.dump = lines(records, "\r\n") + std::string(200'000, 'N');
    type_file_name();
    uint64_t aborted_at = 0;
    host.press_when(
        [&] {
            // Set on each look at the screen, so what stays is the time of the look that found 64
            // and pressed F10.
            aborted_at = host.now();
            return text_at(24, 19, 3) == "64 ";
        },
        f10);
    leave_at_end("Aborted");
    upload_eeprom();

    // The host's clock counts microseconds. The second allowed on either side leaves room for the
    // steps around the wait itself.
    double stopping = static_cast<double>(host.now() - aborted_at) / 1'000'000;
    EXPECT_GT(stopping, 9.0);
    EXPECT_LT(stopping, 11.0);
    EXPECT_EQ(end_screen.row(23), message_row("EEPROM Upload Aborted by User  -  Corvane Did "
                                              "Not Fall Silent"));
    EXPECT_EQ(read_file("OUT.CVE").substr(0, 10), records[0].substr(0, 10));
}

// The file takes a few buffers' worth and then refuses, as a full disk or the file-size
// limit makes it.
TEST_F(ScriptedEepromUpload, FailedWriteIsReportedNotCompleted) {
    // The limit must be below the size of the dump, 1024 lines of 77 characters and the end
    // record, about 78 KB, so that a write fails part of the way through.
    testing::FileSizeLimit limit(3 * file_buffer_size);
    device.dump = lines(image_records(counting_image()), "\r\n") + end_record + "\r\nAFTER";
    type_file_name("full");
    leave_at_end("AFTER");
    upload_eeprom();

    EXPECT_EQ(end_screen.row(23), message_row("Write Error - \"full.CVE\" is Incomplete"));
    EXPECT_FALSE(end_screen.shows("UpLoad Complete"));
    // The dump is still read to its end after the failed write, so the text that follows it
    // reaches the screen.
    EXPECT_TRUE(end_screen.shows("AFTER"));
    EXPECT_FALSE(program.capture_on);
}

// Every line a data record of 32 bytes with a good checksum, in address order, holding
// the device's image; then the end record and one end-of-file mark.
TEST_F(EepromUploadTest, DeviceModelImageComesBackWhole) {
    // The model sends its own EEPROM contents, so the test takes the file apart itself instead of
    // comparing it with a prepared text.
    DeviceFarEnd model(corvane::DeviceOptions{.line_baud = 4800});
    open_com1(host, model);
    type_file_name();
    leave_at_end();
    upload_eeprom();

    std::string file = read_file("OUT.CVE");
    std::vector<uint8_t> image;
    size_t at = 0;
    for (unsigned address = 0; address < corvane::eeprom_size; address += 32) {
        size_t end = file.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = file.substr(at, end - at);
        // ':' and two digits for each of 37 bytes: length, two of address, type, 32 of data and
        // checksum. It is an ASSERT because the fixed positions used below depend on it.
        ASSERT_EQ(line.size(), 1u + 2 * (5 + 32)) << line;
        unsigned sum = 0;
        std::vector<uint8_t> bytes;
        // Starts past the ':' and takes two digits at a time. The checksum is added as well, which
        // makes the low byte of the sum 0 in a good record.
        for (size_t i = 1; i < line.size(); i += 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
            sum += bytes.back();
        }
        EXPECT_EQ(sum & 0xFF, 0u) << line;
        EXPECT_EQ(bytes[0], 32u);
        // The address is stored high byte first: 7F E0 gives 0x7F * 256 + 0xE0 = 0x7FE0.
        EXPECT_EQ(bytes[1] * 256u + bytes[2], address);
        EXPECT_EQ(bytes[3], 0u);
        // Leaves out the four bytes before the data and the checksum after it, so image grows by
        // exactly 32 bytes a line.
        image.insert(image.end(), bytes.begin() + 4, bytes.end() - 1);
        at = end + 2;
    }
    EXPECT_EQ(image, model.device.eeprom());
    // After 1024 records, at stands just behind the last data line, so a doubled end record or
    // mark would be seen here.
    EXPECT_EQ(file.substr(at), end_record + "\r\n\x1a");
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete  -  32768  Bytes Written"));
}

// F10 while the device is still sending at 4800 baud.
TEST_F(EepromUploadTest, AbortClosesTheFileSilencesTheDeviceAndShowsLaterBytesPlainly) {
    DeviceFarEnd model(corvane::DeviceOptions{.line_baud = 4800});
    open_com1(host, model);
    type_file_name();
    // 320 bytes are ten records, far from the 32768 of a full dump, so the device still has most
    // of it to send.
    host.press_when([] { return text_at(24, 19, 4) == "320 "; }, f10);
    ScreenShot aborted;
    press_after_transfer(host, ordinary_key('z'), &aborted);  // terminal mode sends it
    ScreenShot echoed;
    host.press_when(
        [&] {
            echoed = ScreenShot::take();
            return echoed.shows("z");
        },
        f10);
    upload_eeprom();

    // An ASSERT, as the next line cuts this many characters off the front.
    ASSERT_EQ(sent().substr(0, greeting.size() + dump_request.size()), greeting + dump_request);
    std::string after = sent().substr(greeting.size() + dump_request.size());
    EXPECT_GE(after.size(), 2u);
    // The first character that is not a space is also the last one: after the request came only
    // spaces, at least one of them, and then the 'z' typed in terminal mode.
    EXPECT_EQ(after.find_first_not_of(' '), after.size() - 1) << after;
    EXPECT_EQ(after.back(), 'z');

    std::string stored = read_file("OUT.CVE");
    std::string whole = lines(image_records(model.device.eeprom()), "\r\n");
    // Ten times the 75 characters of a record without its line end is 750, a lower bound for the
    // ten records counted when F10 was pressed.
    EXPECT_GE(stored.size(), whole.find("\r\n") * 10);
    EXPECT_LT(stored.size(), whole.size());
    // What was stored is an unbroken beginning of the full dump, wherever the abort cut it.
    EXPECT_EQ(whole.substr(0, stored.size()), stored);  // no end-of-file mark either

    EXPECT_EQ(aborted.row(23), message_row("EEPROM Upload Aborted by User"));
    int row, column;
    ASSERT_TRUE(echoed.find("z", row, column));
    EXPECT_EQ(echoed.attribute(row, column), window_colours);
}

// An image uploaded from one device and downloaded into a fresh one comes back equal.
TEST_F(EepromUploadTest, RoundTripThroughTheDeviceModel) {
    DeviceFarEnd first(corvane::DeviceOptions{.line_baud = 4800});
    std::string error;
    // Loads a known image first, so the upload carries data that a fresh device does not hold.
    ASSERT_TRUE(first.device.load_eeprom_hex(
        lines(image_records(counting_image()), "\r\n") + end_record + "\r\n", &error))
        << error;
    open_com1(host, first);
    type_file_name();
    leave_at_end();
    upload_eeprom();
    EXPECT_EQ(end_screen.row(23), message_row("UpLoad Complete  -  32768  Bytes Written"));

    DeviceFarEnd second(corvane::DeviceOptions{.line_baud = 4800});
    // If the fresh device already held this image, the comparison at the end would prove nothing.
    ASSERT_NE(second.device.eeprom(), first.device.eeprom());
    // The second device takes the place of the first on the same port, so the program carries on
    // with its port open as before.
    host.port(1).far_end = &second;
    // Queued before the download starts, like the other keys. Here the name is given with its
    // extension.
    host.type("OUT.CVE\r");
    leave_download(host);
    download_eeprom_file();
    // A key left over would mean that the download did not get through all its prompts.
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(second.device.eeprom(), first.device.eeprom());
}

}  // namespace
}  // namespace peltra
