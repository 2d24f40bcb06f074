// What an upload command says, and leaves on the disk: a file under its name only when the
// upload is whole and good; else the old file it was to replace stays, nothing takes the
// name of a new one, and the outcome names the part and a device that would not stop.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/serial/serial_device.h"
#include "support/device_far_end.h"
#include "support/fake_host.h"
#include "support/run_command.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::read_file;
using testing::ScriptedDevice;

const std::string record =
    ":20000000555555555555555555555555555555555555555555555555555555555555555540";

// A device that answers the greeting and the dump request, then sends one record and
// after it noise_bytes of noise, a byte every 100 us (600,000 of them: a minute, which
// spaces do not stop), then falls silent.
struct DumpingDevice {
    ScriptedDevice line;
    explicit DumpingDevice(size_t noise_bytes) {
        line.on_receive = [this, noise_bytes](uint8_t byte, uint64_t now, ScriptedDevice& self) {
            if (byte == '\r') self.send_at(now + 1000, "\r\n\n\n\n");
            if (byte == 'E') self.send_at(now + 1000, "E");
            if (byte != ' ' || dumping_) return;
            dumping_ = true;
            std::string noise = record + "\r\n" + std::string(noise_bytes, 'N');
            for (size_t i = 0; i < noise.size(); ++i)
                self.send_at(now + 1000 + 100 * i, noise.substr(i, 1));
        };
    }

  private:
    bool dumping_ = false;
};

// SIGINT (as the command host gives it: F10) once the first record is in.
TEST(UploadOutcome, AnInterruptedReplacementKeepsTheOldFileAndSaysTheDeviceWentOn) {
    testing::TempDirectory directory;
    FakeHost host;
    DumpingDevice device(600'000);
    host.port(1).far_end = &device.line;
    testing::write_file("OLD.CVE", "the last good backup\r\n");
    bool interrupted = false;
    host.press_when(
        [&] {
            interrupted = testing::file_exists("OLD.CVE.part") && host.now() > 2'000'000;
            return interrupted;
        },
        testing::f10);
    ::testing::internal::CaptureStderr();
    int status = testing::run_command({"upload-eeprom", "OLD.CVE", "--force"},
                                      [&] { return interrupted ? SIGINT : 0; });
    std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    const std::string start = "peltra: upload of OLD.CVE interrupted by SIGINT after ";
    const std::string end =
        " bytes; the device was still sending 10 s after it was told to stop; OLD.CVE is as it "
        "was, what came is in OLD.CVE.part\n";
    ASSERT_GT(said.size(), start.size() + end.size()) << said;
    EXPECT_EQ(said.substr(0, start.size()), start);
    EXPECT_EQ(said.substr(said.size() - end.size()), end);
    EXPECT_EQ(read_file("OLD.CVE"), "the last good backup\r\n");
    EXPECT_NE(read_file("OLD.CVE.part").find(record + "\r\n"), std::string::npos);
}

// A path longer than any name the menu's prompts take is named whole: the part kept
// beside the old file after a time-out.
TEST(UploadOutcome, APartIsNamedWholeWhateverTheLengthOfItsPath) {
    testing::TempDirectory directory;
    FakeHost host;
    DumpingDevice device(0);
    host.port(1).far_end = &device.line;
    const std::string folder(120, 'f');
    testing::make_directory(folder);
    const std::string file = folder + "/OLD.CVE";
    testing::write_file(file, "old");
    ::testing::internal::CaptureStderr();
    int status = testing::run_command({"upload-eeprom", file, "--force"});
    std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    const std::string end = "; " + file + " is as it was, what came is in " + file + ".part\n";
    ASSERT_GT(said.size(), end.size()) << said;
    EXPECT_EQ(said.substr(said.size() - end.size()), end);
    EXPECT_EQ(read_file(file), "old");
    EXPECT_NE(read_file(file + ".part").find(record + "\r\n"), std::string::npos);
}

// Every problem with the destination is found before the port is opened; the message names
// its cause, and nothing is left behind.
TEST(UploadOutcome, ADestinationThatCannotBeWrittenIsRefusedBeforeThePortOpens) {
    testing::TempDirectory directory;
    FakeHost host;
    testing::DeviceFarEnd device;
    host.port(1).far_end = &device;
    std::filesystem::create_symlink("gone/away/E.CVE", "LINK.CVE");
    testing::write_file("TAKEN.CVE.part", "");
    for (int number = 2; number <= 99; ++number)
        testing::write_file("TAKEN.CVE.part" + std::to_string(number), "");
    testing::write_file("OLD.CVE", "old");
    struct Case {
        std::vector<std::string> words;
        std::string said;
    } cases[] = {
        {{"upload-eeprom", "LINK.CVE"}, "LINK.CVE: its folder gone/away does not exist"},
        {{"upload-buttons", "nowhere/B.CVX"}, "nowhere/B.CVX: its folder nowhere does not exist"},
        {{"upload-eeprom", "TAKEN.CVE"},
         "TAKEN.CVE: no part can be made beside it: TAKEN.CVE.part to TAKEN.CVE.part99 are "
         "all taken"},
        {{"upload-eeprom", "OLD.CVE"}, "OLD.CVE: exists (--force replaces it)"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        int status = testing::run_command(c.words);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "peltra: " + c.said + "\n");
        EXPECT_EQ(status, 2) << c.said;
    }
    EXPECT_EQ(host.port(1).open_tries, 0);
    EXPECT_EQ(host.port(1).sent, "");
    EXPECT_FALSE(testing::file_exists("TAKEN.CVE"));
    EXPECT_FALSE(testing::file_exists("OLD.CVE.part"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2 + 99);
}

// Without --force as with it: what a time-out cut short is no file under FILE's name.
TEST(UploadOutcome, AnUploadCutShortLeavesNoFileUnderItsName) {
    testing::TempDirectory directory;
    FakeHost host;
    DumpingDevice device(0);
    host.port(1).far_end = &device.line;
    ::testing::internal::CaptureStderr();
    int status = testing::run_command({"upload-eeprom", "E.CVE"});
    std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    const std::string end = "; E.CVE was not written, what came is in E.CVE.part\n";
    ASSERT_GT(said.size(), end.size()) << said;
    EXPECT_EQ(said.substr(said.size() - end.size()), end);
    EXPECT_FALSE(testing::file_exists("E.CVE"));
    EXPECT_NE(read_file("E.CVE.part").find(record + "\r\n"), std::string::npos);
}

// Without --force a file that appears under FILE's name while the dump comes in is the
// user's: the whole dump stays in the part.
TEST(UploadOutcome, AFileThatAppearsMeanwhileIsNeverReplacedWithoutForce) {
    testing::TempDirectory directory;
    FakeHost host;
    testing::DeviceFarEnd device;
    host.port(1).far_end = &device;
    host.press_when(
        [] {
            if (testing::file_exists("E.CVE.part") && !testing::file_exists("E.CVE"))
                testing::write_file("E.CVE", "someone else's");
            return false;
        },
        testing::f10);
    ::testing::internal::CaptureStderr();
    int status = testing::run_command({"upload-eeprom", "E.CVE"});

    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "peltra: E.CVE appeared meanwhile and was not replaced (--force replaces it); what "
              "came is in E.CVE.part\n");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(read_file("E.CVE"), "someone else's");
    std::string part = read_file("E.CVE.part");
    EXPECT_EQ(part.substr(part.size() - 14), ":00000001FF\r\n\x1a");
}

// A button the device does not define is no upload; a device that defines none is a fact,
// said and saved.
TEST(UploadOutcome, AButtonTheDeviceDoesNotDefineIsNoSuccess) {
    testing::TempDirectory directory;
    FakeHost host;
    testing::DeviceFarEnd device;
    host.port(1).far_end = &device;
    ::testing::internal::CaptureStderr();
    int status = testing::run_command({"upload-buttons", "B.CVX", "--button", "5"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "peltra: button 5 is not defined on the Corvane\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 0);

    ::testing::internal::CaptureStdout();
    status = testing::run_command({"upload-buttons", "ALL.CVX"});
    std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said.rfind("upload-buttons: the Corvane defines no button; saved its listing (", 0),
              0u)
        << said;
    EXPECT_NE(read_file("ALL.CVX").find("Ok"), std::string::npos);
}

}  // namespace
}  // namespace peltra
