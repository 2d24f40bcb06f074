// The demo files in samples/ against the device model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvane/device.h"
#include "corvane/test_line.h"

namespace corvane {
namespace {

using testing::Line;

std::string read_sample(const char* name) {
    std::filesystem::path path = std::filesystem::path(PELTRA_SAMPLES_DIR) / name;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SimSamples, TheDemoImageLoadsByEscIAndDumpsBackByteForByte) {
    const std::string image = read_sample("DEMO.CVE");
    ASSERT_EQ(image.back(), '\x1A');
    Line line;
    ASSERT_EQ(line.exchange("\x1b"
                            "I"),
              "I");
    line.exchange("\r");
    // The download sends every byte up to the Ctrl-Z, one answer each; the end record's
    // LF also brings the "Ok".
    const std::string records = image.substr(0, image.size() - 1);
    std::string answers;
    for (char c : records)
        answers += line.exchange(std::string(1, c));
    EXPECT_EQ(answers, records + "\r\nOk\r\n");

    // The upload keeps every record line with its CR LF and adds one Ctrl-Z.
    line.exchange(
        "\x1b"
        "E\r");
    EXPECT_EQ(line.exchange(" ") + "\x1A", image);

    Device direct;
    std::string error;
    ASSERT_TRUE(direct.load_eeprom_hex(image, &error)) << error;
    EXPECT_EQ(direct.eeprom(), line.device.eeprom());
    EXPECT_NE(direct.eeprom(), default_eeprom());
}

}  // namespace
}  // namespace corvane
