#include "cli/hex_image.h"

#include <gtest/gtest.h>

#include <string>

#include "corvane/intel_hex.h"

namespace peltra {
namespace {

std::string record(uint16_t address, std::initializer_list<uint8_t> data) {
    return corvane::format_data_record(address, data.begin(), data.size());
}

const std::string end = std::string(corvane::end_record);

TEST(HexImage, DataRecordsPutTheirBytesAtTheirAddresses) {
    std::string text = record(0x0000, {1, 2, 3}) + "\r\n\r\n" + record(0x7FFE, {0xAA, 0xBB}) +
                       "\r\n" + end + "\r\n" + record(0x0100, {9}) + "\r\n\x1A";
    HexImage image;
    std::string error;
    ASSERT_TRUE(parse_hex_records(text, false, image, error)) << error;
    EXPECT_EQ(image.byte_count, 5u);
    EXPECT_EQ(image.highest, 0x7FFFu);
    EXPECT_EQ(image.bytes[0x0002], 3);
    EXPECT_EQ(image.bytes[0x7FFF], 0xBB);
    EXPECT_EQ(image.bytes[0x0003], -1);
    EXPECT_EQ(image.bytes[0x0100], -1) << "after the end record";
}

TEST(HexImage, BadLinesAreNamed) {
    std::string good = record(0x0010, {0x41, 0x42});
    std::string bad_checksum = good.substr(0, good.size() - 1) + (good.back() == '0' ? "1" : "0");
    struct Case {
        std::string line;
    } cases[] = {
        {bad_checksum},
        {"X" + good.substr(1)},
        {good.substr(0, good.size() - 2)},
        {":02001002414G" + good.substr(13)},
        {":0000000300FD"},
        {":01000001AA54"},    // an end record with data
        {":02FFFF00AABB9B"},  // past the 64 KiB the addresses reach
    };
    for (const Case& c : cases) {
        HexImage image;
        std::string error;
        EXPECT_FALSE(parse_hex_records(good + "\n" + c.line + "\n", false, image, error)) << c.line;
        EXPECT_EQ(error, "line 2 is not a good Intel HEX record") << c.line;
    }
}

// A dump's damaged or cut lines, which its upload has counted, leave their bytes unknown.
TEST(HexImage, BadLinesOfADumpAreLeftOut) {
    std::string text = record(0x0000, {7, 8}) + "\r\nNOISE\r\n" + record(0x0002, {9, 10}) + "\r\n" +
                       record(0x0004, {11, 12}).substr(0, 6);
    HexImage image;
    std::string error;
    EXPECT_FALSE(parse_hex_records(text, false, image, error));
    ASSERT_TRUE(parse_hex_records(text, true, image, error)) << error;
    EXPECT_EQ(image.byte_count, 4u);
    EXPECT_EQ(image.bytes[0x0003], 10);
    EXPECT_EQ(image.bytes[0x0004], -1);
}

TEST(HexImage, DifferencesNamedByAddressWithBothBytes) {
    HexImage file, device;
    std::string error;
    ASSERT_TRUE(parse_hex_records(record(0x0040, {1, 2, 3, 4, 5, 6, 7, 8}), false, file, error));
    ASSERT_TRUE(parse_hex_records(record(0x0040, {1, 0x20, 3, 0x40, 0x50, 0x60, 0x70}), false,
                                  device, error));
    VerifyResult result = compare_images(file, device);
    EXPECT_EQ(result.compared, 8u);
    EXPECT_EQ(result.different, 6u);
    EXPECT_EQ(result.first_differences,
              "0x0041: file 02, device 20; 0x0043: file 04, device 40; "
              "0x0044: file 05, device 50; 0x0045: file 06, device 60; "
              "0x0046: file 07, device 70");
}

TEST(HexImage, AByteTheDeviceDidNotSendDiffers) {
    HexImage file, device;
    std::string error;
    ASSERT_TRUE(parse_hex_records(record(0x0000, {1, 2}), false, file, error));
    ASSERT_TRUE(parse_hex_records(record(0x0000, {1}), false, device, error));
    VerifyResult result = compare_images(file, device);
    EXPECT_EQ(result.different, 1u);
    EXPECT_EQ(result.first_differences, "0x0001: file 02, device --");
}

TEST(HexImage, AllAgree) {
    HexImage file;
    std::string error;
    ASSERT_TRUE(parse_hex_records(record(0x1000, {0xDE, 0xAD}), false, file, error));
    VerifyResult result = compare_images(file, file);
    EXPECT_EQ(result.compared, 2u);
    EXPECT_EQ(result.different, 0u);
    EXPECT_EQ(result.first_differences, "");
}

}  // namespace
}  // namespace peltra
