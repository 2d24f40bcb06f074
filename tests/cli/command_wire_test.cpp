// The commands against the device model: each puts on the line exactly the bytes its menu
// option puts there for the same file and device, and an upload writes the same file.
#include <gtest/gtest.h>

#include <string>

#include "cli/command_line.h"
#include "platform/serial/port_paths.h"
#include "support/device_far_end.h"
#include "support/port_fixture.h"
#include "support/run_command.h"
#include "support/temp_directory.h"
#include "support/upload_session.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::DeviceFarEnd;
using testing::FakeHost;
using testing::press_after_transfer;
using testing::read_file;

struct CommandWireTest : ::testing::Test {
    testing::TempDirectory directory;

    // The menu option run with typed at its prompts, to its end and back out of the
    // terminal; the bytes it sent.
    std::string sent_by_menu(void (*transfer)(), const std::string& typed, DeviceFarEnd& model) {
        FakeHost host;
        open_com1(host, model);
        host.type(typed);
        press_after_transfer(host, testing::f10);
        transfer();
        EXPECT_EQ(host.keys_left(), 0u);
        return host.port(1).sent;
    }

    // The command of words; the bytes it sent. status gets its exit status.
    std::string sent_by_command(std::vector<std::string> words, DeviceFarEnd& model, int& status) {
        FakeHost host;
        host.port(1).far_end = &model;
        status = testing::run_command(std::move(words));
        return host.port(1).sent;
    }

    void copy_sample(const std::string& name) {
        testing::write_file(name, read_file(std::string(PELTRA_SAMPLES_DIR) + "/" + name));
    }

    // Both models given the sample button program first, by the command.
    void program(DeviceFarEnd& a, DeviceFarEnd& b) {
        copy_sample("DEMO.CVX");
        int status;
        sent_by_command({"download-program", "DEMO.CVX"}, a, status);
        ASSERT_EQ(status, 0);
        sent_by_command({"download-program", "DEMO.CVX"}, b, status);
        ASSERT_EQ(status, 0);
    }
};

TEST_F(CommandWireTest, Downloads) {
    struct Case {
        const char* command;
        const char* sample;
        void (*transfer)();
    } cases[] = {
        {"download-program", "DEMO.CVX", download_text_file},
        {"download-eeprom", "DEMO.CVE", download_eeprom_file},
    };
    for (const Case& c : cases) {
        copy_sample(c.sample);
        DeviceFarEnd by_menu, by_command;
        std::string menu = sent_by_menu(c.transfer, std::string(c.sample) + "\r", by_menu);
        int status;
        EXPECT_EQ(sent_by_command({c.command, c.sample}, by_command, status), menu) << c.command;
        EXPECT_EQ(status, 0) << c.command;
        EXPECT_GT(menu.size(), 200u) << c.command;
        EXPECT_TRUE(by_command.device.same_memory(by_menu.device)) << c.command;
        EXPECT_FALSE(by_command.device.same_memory(DeviceFarEnd().device)) << c.command;
    }
}

// A file rewritten once its check is done (as the device hears its first byte), with an ESC
// and a button of its own: the device gets what was checked, as from the file unchanged.
TEST_F(CommandWireTest, DownloadsSendWhatWasChecked) {
    struct RewritingFarEnd : DeviceFarEnd {
        std::string file, changed;
        void receive(uint8_t byte, uint64_t now_us) override {
            if (!changed.empty()) testing::write_file(file, changed);
            changed.clear();
            DeviceFarEnd::receive(byte, now_us);
        }
    };
    const struct {
        const char* command;
        const char* sample;
        std::string changed;
    } cases[] = {
        {"download-program", "DEMO.CVX",
         "BTN 1:\n\x1b"
         "B1=EVIL\n\n"},
        {"download-eeprom", "DEMO.CVE", ":0100000055AA\n:00000001FF\n"},
    };
    for (const auto& c : cases) {
        copy_sample(c.sample);
        DeviceFarEnd unchanged;
        RewritingFarEnd rewritten;
        rewritten.file = c.sample;
        rewritten.changed = c.changed;
        int status;
        std::string expected = sent_by_command({c.command, c.sample}, unchanged, status);
        EXPECT_EQ(sent_by_command({c.command, c.sample}, rewritten, status), expected) << c.command;
        EXPECT_EQ(read_file(c.sample), c.changed) << c.command;
        EXPECT_EQ(status, 0) << c.command;
        EXPECT_TRUE(rewritten.device.same_memory(unchanged.device)) << c.command;
    }
}

// No button program comes near a megabyte: a larger file is refused before the port opens.
TEST_F(CommandWireTest, AButtonProgramPastOneMebibyteIsRefused) {
    std::string program = "BTN 1:\nA\n\n";
    testing::write_file("BIG.CVX", program + std::string((1u << 20) - program.size() + 1, '\n'));
    DeviceFarEnd model;
    int status;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sent_by_command({"download-program", "BIG.CVX"}, model, status), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "peltra: BIG.CVX: larger than 1 MiB, more than any button program; nothing sent\n");
    EXPECT_EQ(status, 2);
    testing::write_file("BIG.CVX", program + std::string((1u << 20) - program.size(), '\n'));
    EXPECT_NE(sent_by_command({"download-program", "BIG.CVX"}, model, status), "");
    EXPECT_EQ(status, 0);
}

TEST_F(CommandWireTest, UploadAllButtons) {
    DeviceFarEnd by_menu, by_command;
    program(by_menu, by_command);
    std::string menu = sent_by_menu(upload_buttons, "\rMENU.CVX\r", by_menu);
    int status;
    EXPECT_EQ(sent_by_command({"upload-buttons", "CMD.CVX"}, by_command, status), menu);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("CMD.CVX"), read_file("MENU.CVX"));
    EXPECT_NE(read_file("CMD.CVX").find("BTN 0:"), std::string::npos);
}

TEST_F(CommandWireTest, UploadOneButtonAsTyped) {
    DeviceFarEnd by_menu, by_command;
    program(by_menu, by_command);
    std::string menu = sent_by_menu(upload_buttons, "02\rMENU.CVX\r", by_menu);
    int status;
    EXPECT_EQ(sent_by_command({"upload-buttons", "CMD.CVX", "--button", "02"}, by_command, status),
              menu);
    EXPECT_EQ(status, 0);
    EXPECT_NE(menu.find("\x1b"
                        "B02?\r"),
              std::string::npos);
    EXPECT_EQ(read_file("CMD.CVX"), read_file("MENU.CVX"));
}

TEST_F(CommandWireTest, UploadEeprom) {
    DeviceFarEnd by_menu, by_command;
    std::string menu = sent_by_menu(upload_eeprom, "MENU.CVE\r", by_menu);
    int status;
    EXPECT_EQ(sent_by_command({"upload-eeprom", "CMD.CVE"}, by_command, status), menu);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("CMD.CVE"), read_file("MENU.CVE"));
    EXPECT_EQ(read_file("CMD.CVE").size(), 1024u * 77 + 13 + 1);
}

// A dump with a bad record is saved as it came, and the command fails saying so.
TEST_F(CommandWireTest, UploadEepromWithABadRecordFails) {
    DeviceFarEnd whole, garbled({.fault = corvane::DeviceOptions::Fault::garbled_dump});
    int status;
    sent_by_command({"upload-eeprom", "GOOD.CVE"}, whole, status);
    ASSERT_EQ(status, 0);
    ::testing::internal::CaptureStderr();
    sent_by_command({"upload-eeprom", "BAD.CVE"}, garbled, status);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "peltra: upload-eeprom: saved 32736 bytes of EEPROM from " +
                        std::string(serial_port_path(1)) +
                        ", with 1 bad record kept as received; BAD.CVE was not written, what "
                        "came is in BAD.CVE.part\n");
    EXPECT_FALSE(testing::file_exists("BAD.CVE"));
    std::string good = read_file("GOOD.CVE"), bad = read_file("BAD.CVE.part");
    ASSERT_EQ(bad.size(), good.size());
    size_t third_record_data = 2 * 77 + 9;
    EXPECT_NE(bad[third_record_data], good[third_record_data]);
    bad[third_record_data] = good[third_record_data];
    EXPECT_EQ(bad, good);
}

// The verify is the download's bytes, then a greeting and the upload's request, and spaces
// once the image's last record has come.
TEST_F(CommandWireTest, VerifyReadsBackWithTheUploadConversation) {
    testing::write_file("SMALL.CVE",
                        ":100000000102030405060708090A0B0C0D0E0F1068\r\n:00000001FF\r\n");
    DeviceFarEnd by_menu, by_command;
    std::string menu = sent_by_menu(download_eeprom_file, "SMALL.CVE\r", by_menu);
    int status;
    std::string command =
        sent_by_command({"download-eeprom", "SMALL.CVE", "--verify"}, by_command, status);
    EXPECT_EQ(status, 0);
    ASSERT_GT(command.size(), menu.size());
    EXPECT_EQ(command.substr(0, menu.size()), menu);
    std::string read_back = command.substr(menu.size());
    ASSERT_GE(read_back.size(), 7u);
    EXPECT_EQ(read_back.substr(0, 7), testing::greeting +
                                          "\x1b"
                                          "E\r ");
    EXPECT_EQ(read_back.substr(7), std::string(read_back.size() - 7, ' '));
}

}  // namespace
}  // namespace peltra
