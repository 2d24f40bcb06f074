// What an upload command says, and leaves on the disk, when it does not end in a whole good
// file: the old file it was to replace stays, and the outcome names the part and a device
// that would not stop.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/serial/serial_device.h"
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

}  // namespace
}  // namespace peltra
