// What an EEPROM download sends, held from the file's check on: the records and characters
// that go out, and which line the device's refusal names.
#include "transfer/held_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hex_records.h"

namespace peltra {
namespace {

using testing::hex_record_line;

std::string data(uint16_t address, size_t count, uint8_t from = 0) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(from + i));
    return hex_record_line(0x00, address, bytes);
}

const std::string end = ":00000001FF";

HeldImage hold(const std::string& file) {
    FileCheck check;
    EepromImageReader reader(TextCharacters(file), check);
    HeldImage image;
    ImageRecord record;
    while (reader.next(record))
        image.take(record);
    EXPECT_EQ(check.errors(), 0u);
    return image;
}

std::string sent(HeldImage& image) {
    ImageText text(image);
    std::string characters;
    for (int c = text.next(); c != -1; c = text.next())
        characters += static_cast<char>(c);
    EXPECT_EQ(text.next(), -1) << "and again";
    return characters;
}

// The records as the device gets them: those the file's check read, once per block.
TEST(HeldImage, RecordsSent) {
    struct Case {
        const char* what;
        std::string file;
        std::string sent;
    };
    const Case cases[] = {
        {"records of 16 bytes join in their block",
         data(0x0000, 16) + "\n" + data(0x0010, 16, 16) + "\n" + data(0x0020, 8) + "\n" + end +
             "\n",
         data(0x0000, 32) + "\n" + data(0x0020, 8) + "\n" + end + "\n"},
        {"a record across a block's end is two, in the file's order",
         data(0x0100, 32) + "\n" + data(0x0010, 32) + "\n" + end + "\n",
         data(0x0100, 32) + "\n" + data(0x0010, 16) + "\n" + data(0x0020, 16, 16) + "\n" + end +
             "\n"},
        {"the later bytes of an overlap stay, sent once",
         data(0x0000, 16) + "\n" + data(0x0008, 4, 0x80) + "\n" + end + "\n",
         hex_record_line(0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 0x80, 0x81, 0x82, 0x83, 12, 13, 14, 15}) +
             "\n" + end + "\n"},
        {"a gap in a block makes two records",
         data(0x0000, 4) + "\n" + data(0x0008, 4) + "\n" + end + "\n",
         data(0x0000, 4) + "\n" + data(0x0008, 4) + "\n" + end + "\n"},
        {"an image without data", end + "\n", end + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldImage image = hold(c.file);
        EXPECT_EQ(sent(image), c.sent);
    }
}

// However many records a file holds, the image is the device's address space: a file that
// writes one block a hundred thousand times sends it once.
TEST(HeldImage, BoundedByTheAddressSpace) {
    HeldImage image;
    ImageRecord record;
    record.address = 0x0040;
    record.data.assign(32, 0);
    for (unsigned line = 1; line <= 100'000; ++line) {
        record.line = line;
        record.data[0] = static_cast<uint8_t>(line);
        image.take(record);
    }
    EXPECT_EQ(image.blocks().size(), 1u);
    EXPECT_EQ(image.data_bytes(), 32u);
    ImageRecord given;
    ASSERT_TRUE(image.next(given));
    EXPECT_EQ(given.line, 100'000u);
    EXPECT_EQ(given.data[0], static_cast<uint8_t>(100'000));
}

// Only the blocks kept are sent, with the end record.
TEST(HeldImage, KeepsOnlyTheBlocksAsked) {
    HeldImage image = hold(data(0x0000, 32) + "\n" + data(0x0020, 32) + "\n" + data(0x0040, 8) +
                           "\n" + end + "\n");
    image.keep_blocks([](uint16_t block) { return block != 1; });
    EXPECT_EQ(image.data_bytes(), 40u);
    EXPECT_EQ(sent(image), data(0x0000, 32) + "\n" + data(0x0040, 8) + "\n" + end + "\n");
    image = hold(data(0x0000, 32) + "\n" + end + "\n");
    image.keep_blocks([](uint16_t) { return false; });
    EXPECT_EQ(image.blocks().size(), 0u);
    EXPECT_EQ(sent(image), end + "\n");
}

// The characters that go out, and which record the device refuses when the answer to one
// of them is not its echo.
TEST(HeldImage, CharactersAndTheLineARefusalNames) {
    HeldImage image = hold(data(0x0000, 2) + "\n" + data(0x0004, 3, 9) + "\n\n" + end + "\n");
    ImageText text(image);
    std::string characters;
    std::vector<unsigned> refused;
    for (int c = text.next(); c != -1; c = text.next()) {
        characters += static_cast<char>(c);
        refused.push_back(text.refused_line());
    }
    EXPECT_EQ(characters, data(0x0000, 2) + "\n" + data(0x0004, 3, 9) + "\n" + end + "\n");
    size_t second = data(0x0000, 2).size() + 1, third = second + data(0x0004, 3, 9).size() + 1;
    EXPECT_EQ(refused[0], 1u);
    EXPECT_EQ(refused[second - 1], 1u) << "the first record's line end";
    EXPECT_EQ(refused[second], 1u)
        << "the answer to a record's first character judges the one before";
    EXPECT_EQ(refused[second + 1], 2u);
    EXPECT_EQ(refused[third], 2u);
    EXPECT_EQ(refused[third + 1], 4u);
}

}  // namespace
}  // namespace peltra
