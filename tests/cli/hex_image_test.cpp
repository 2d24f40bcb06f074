/*
 * Checks how a hex dump's text becomes a memory image and how two such images are compared. The
 * tests build their records with the project's own formatter, so checksums are right unless a line
 * is spoiled on purpose. They pass the text to read_dump_image, then look at the image or hand a
 * pair to compare_images, file first and device second.
 */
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
    // The blank line between records must not stop the reading. Bytes counted are 3 + 2 = 5, and
    // the highest address is that of the second record's last byte, 0x7FFE + 1.
    std::string text = record(0x0000, {1, 2, 3}) + "\r\n\r\n" + record(0x7FFE, {0xAA, 0xBB}) +
                       "\r\n" + end + "\r\n" + record(0x0100, {9}) + "\r\n\x1A";
    HexImage image = read_dump_image(text);
    EXPECT_EQ(image.byte_count, 5u);
    EXPECT_EQ(image.highest, 0x7FFFu);
    EXPECT_EQ(image.bytes[0x0002], 3);
    EXPECT_EQ(image.bytes[0x7FFF], 0xBB);
    EXPECT_EQ(image.bytes[0x0003], -1);
    EXPECT_EQ(image.bytes[0x0100], -1) << "after the end record";
}

// A dump's damaged or cut lines, which its upload has counted, leave their bytes unknown.
TEST(HexImage, BadLinesOfADumpAreLeftOut) {
    // The last record is cut to six characters, inside its address field, so only the two whole
    // records count: 2 + 2 = 4 bytes.
    std::string text = record(0x0000, {7, 8}) + "\r\nNOISE\r\n" + record(0x0002, {9, 10}) + "\r\n" +
                       record(0x0004, {11, 12}).substr(0, 6);
    HexImage image = read_dump_image(text);
    EXPECT_EQ(image.byte_count, 4u);
    EXPECT_EQ(image.bytes[0x0003], 10);
    EXPECT_EQ(image.bytes[0x0004], -1);
}

TEST(HexImage, DifferencesNamedByAddressWithBothBytes) {
    HexImage file = read_dump_image(record(0x0040, {1, 2, 3, 4, 5, 6, 7, 8}));
    HexImage device = read_dump_image(record(0x0040, {1, 0x20, 3, 0x40, 0x50, 0x60, 0x70}));
    VerifyResult result = compare_images(file, device);
    EXPECT_EQ(result.compared, 8u);
    // Offsets 1, 3, 4, 5 and 6 differ and offset 7 is absent from the device, which makes six. The
    // text names the first five only, so 0x0047 is counted but not listed.
    EXPECT_EQ(result.different, 6u);
    EXPECT_EQ(result.first_differences,
              "0x0041: file 02, device 20; 0x0043: file 04, device 40; "
              "0x0044: file 05, device 50; 0x0045: file 06, device 60; "
              "0x0046: file 07, device 70");
}

TEST(HexImage, AByteTheDeviceDidNotSendDiffers) {
    VerifyResult result = compare_images(read_dump_image(record(0x0000, {1, 2})),
                                         read_dump_image(record(0x0000, {1})));
    EXPECT_EQ(result.different, 1u);
    EXPECT_EQ(result.first_differences, "0x0001: file 02, device --");
}

TEST(HexImage, AllAgree) {
    HexImage file = read_dump_image(record(0x1000, {0xDE, 0xAD}));
    VerifyResult result = compare_images(file, file);
    EXPECT_EQ(result.compared, 2u);
    EXPECT_EQ(result.different, 0u);
    EXPECT_EQ(result.first_differences, "");
}

}  // namespace
}  // namespace peltra
