// The device model's EEPROM: the dump of ESC 'E', the load of ESC 'I', and Intel HEX
// images given to it directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/device.h"
#include "corvane/intel_hex.h"
#include "corvane/test_line.h"
#include "support/hex_records.h"

namespace corvane {
namespace {

using testing::echoes;
using testing::Line;

constexpr char esc = 0x1B;

int hex(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// The bytes of a record line, checked by hand: upper-case hex, count, checksum.
std::vector<uint8_t> record_bytes(const std::string& line) {
    EXPECT_EQ(line[0], ':');
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
        EXPECT_TRUE(isxdigit(line[i]) && !islower(line[i]) && isxdigit(line[i + 1])) << line;
        bytes.push_back(static_cast<uint8_t>(hex(line[i]) * 16 + hex(line[i + 1])));
    }
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(sum, 0) << "checksum of " << line;
    EXPECT_EQ(bytes.size(), bytes[0] + 5u) << line;
    return bytes;
}

// A record line with a correct checksum.
std::string record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    return peltra::testing::hex_record_line(type, address, data);
}

// The dump as the upload asks for it: ESC 'E', CR, four LFs, a space.
std::string request_dump(Line& line) {
    EXPECT_EQ(line.exchange(std::string{esc} + "E"), "E");
    std::string head = line.exchange("\r");
    EXPECT_EQ(std::count(head.begin(), head.end(), '\n'), 4);
    EXPECT_EQ(head.substr(head.size() - 2), "\r\n");
    return line.exchange(" ");
}

TEST(SimDump, SendsTheWholeEepromAs1024RecordsAndTheEndRecord) {
    Line line;
    std::vector<std::string> lines = split_lines(request_dump(line));
    ASSERT_EQ(lines.size(), 1025u);
    std::vector<uint8_t> image;
    for (size_t i = 0; i < 1024; ++i) {
        std::vector<uint8_t> bytes = record_bytes(lines[i]);
        ASSERT_EQ(bytes.size(), 37u) << lines[i];
        EXPECT_EQ(bytes[1] * 256 + bytes[2], static_cast<int>(i * 32)) << lines[i];
        EXPECT_EQ(bytes[3], 0) << lines[i];
        image.insert(image.end(), bytes.begin() + 4, bytes.end() - 1);
    }
    EXPECT_EQ(lines[1024], ":00000001FF");
    EXPECT_EQ(image, line.device.eeprom());
    // The default pattern names the device and each record's address.
    EXPECT_EQ(std::string(image.begin() + 0x7FE0, image.begin() + 0x7FEC), "CORVANE 7FE0");
    EXPECT_EQ(image[0x7FF0], 0xFF);
    // Nothing follows, and the device is back at its command level.
    EXPECT_EQ(line.exchange(std::string{esc} + "N\r"), "N\r\n12 BUTTONS Ok\r\n");
}

// One digit of the third record changed, as noise changes it: the line keeps its shape, its
// checksum fails; every other line is as the whole dump sends it.
TEST(SimDump, AGarbledDumpSpoilsOnlyTheThirdRecord) {
    Line whole, garbled({.fault = DeviceOptions::Fault::garbled_dump});
    std::vector<std::string> good = split_lines(request_dump(whole));
    std::vector<std::string> lines = split_lines(request_dump(garbled));
    ASSERT_EQ(lines.size(), good.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 2) continue;
        EXPECT_EQ(lines[i], good[i]) << i;
    }
    ASSERT_EQ(lines[2].size(), good[2].size());
    EXPECT_EQ(lines[2].substr(0, 9), good[2].substr(0, 9));
    EXPECT_NE(lines[2][9], good[2][9]);
    EXPECT_EQ(lines[2].substr(10), good[2].substr(10));
}

TEST(SimDump, ASpaceStopsItAndTheStopSequenceFindsTheDeviceSilent) {
    Line line({.line_baud = 4800});
    EXPECT_EQ(line.exchange(std::string{esc} + "E"), "E");
    line.exchange("\r");
    line.device.receive(' ', line.now);
    std::vector<uint8_t> received;
    line.now += 100'000;  // 0.1 s: about 48 bytes at 4800 baud
    line.device.take_output(line.now, received);
    EXPECT_GE(received.size(), 47u);
    EXPECT_LE(received.size(), 49u);
    line.device.receive(' ', line.now);
    EXPECT_EQ(line.drain(), "");
    // Further spaces of the stop sequence are not echoed either.
    EXPECT_EQ(line.exchange("  "), "");
    EXPECT_EQ(line.exchange(std::string{esc} + "N\r"), "N\r\n12 BUTTONS Ok\r\n");
}

TEST(SimDump, ANonSpaceInsteadOfTheStartingSpaceDropsTheDump) {
    Line line;
    line.exchange(std::string{esc} + "E\r");
    EXPECT_EQ(line.exchange("x"), "x");
    EXPECT_EQ(line.exchange(" "), " ");  // an ordinary echo, no dump
}

// The load as a download sends it: ESC 'I' back to back, CR, then every byte paced.
void start_load(Line& line) {
    ASSERT_EQ(line.exchange(std::string{esc} + "I"), "I");
    std::string ready = line.exchange("\r");
    ASSERT_EQ(std::count(ready.begin(), ready.end(), '\n'), 2);
    ASSERT_EQ(ready.back(), '\n');
}

TEST(SimLoad, EchoesEveryByteAndWritesGoodRecords) {
    Line line;
    start_load(line);
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xA0 + i);
    const std::string first = record(0, 0x0100, data) + "\r\n";
    EXPECT_EQ(line.paced(first), echoes(first));
    const std::string second = record(0, 0x7FF0, {1, 2, 3}) + "\r\n";
    EXPECT_EQ(line.paced(second), echoes(second));
    const std::string end = ":00000001FF\r\n";
    std::vector<std::string> expected = echoes(end);
    expected.back() += "\r\nOk\r\n";
    EXPECT_EQ(line.paced(end), expected);

    std::vector<uint8_t> image = default_eeprom();
    std::copy(data.begin(), data.end(), image.begin() + 0x100);
    image[0x7FF0] = 1;
    image[0x7FF1] = 2;
    image[0x7FF2] = 3;
    EXPECT_EQ(line.device.eeprom(), image);
    EXPECT_EQ(line.device.records_written(), 2u) << "the end record writes nothing";
    // The load has ended: bytes are command-level echoes again, a CR answers CR LF.
    EXPECT_EQ(line.exchange("\r"), "\r\n");
}

TEST(SimLoad, AStuckByteKeepsItsValueThroughALoad) {
    DeviceOptions options;
    options.stuck_address = 0x0102;
    Line line(options);
    start_load(line);
    const std::string written = record(0, 0x0100, {0x11, 0x22, 0x33, 0x44}) + "\r\n";
    line.paced(written);
    line.paced(":00000001FF\r\n");
    std::vector<uint8_t> image = default_eeprom();
    image[0x100] = 0x11;
    image[0x101] = 0x22;
    image[0x103] = 0x44;
    EXPECT_EQ(line.device.eeprom(), image);
}

TEST(SimLoad, ABadLineEndsTheLoadWithAnErrorLineAndOk) {
    const std::string good = record(0, 0x0000, {0x55, 0x66});  // :020000005566..
    std::string bad_checksum = good;
    bad_checksum.back() = bad_checksum.back() == '0' ? '1' : '0';
    std::string long_line = ":" + std::string(600, '0');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {bad_checksum, "BAD CHECKSUM"},
        {":020000", "RECORD TOO SHORT"},
        {":0200000055", "WRONG RECORD LENGTH"},
        {":02000000556G3E", "NOT A HEX DIGIT"},
        {":0200000055 643", "NOT A HEX DIGIT"},
        {"020000005566", "NOT A RECORD"},
        {":03000000556644", "WRONG RECORD LENGTH"},
        {long_line, "RECORD TOO LONG"},
        {record(0, 0x7FFF, {1, 2}), "ADDRESS OUT OF RANGE"},
        {record(4, 0x0000, {0, 1}), "UNKNOWN RECORD TYPE"},
    };
    for (const auto& [text, fault] : cases) {
        Line line;
        start_load(line);
        const std::string sent = text + "\r\n";
        std::vector<std::string> answers = line.paced(sent);
        std::vector<std::string> expected = echoes(sent);
        expected.back() += "\r\nERROR: " + fault + "\r\nOk\r\n";
        EXPECT_EQ(answers, expected) << text;
        EXPECT_EQ(line.device.eeprom(), default_eeprom()) << text;
        EXPECT_EQ(line.device.records_written(), 0u) << text;
        EXPECT_EQ(line.exchange(":0"), ":0");  // command level: a plain echo
    }
}

TEST(SimLoad, TheAbortOfADownloadGetsItsOkAfterTheSpoiledLine) {
    // The download's abort: the rest of the line back to back with its last character
    // lowered by one, CR LF, then one further file byte per reply until the 'k'.
    Line line;
    start_load(line);
    std::string good = record(0, 0x0020, {9, 9, 9, 9});
    line.paced(good.substr(0, 5));
    std::string rest = good.substr(5);
    rest.back() = static_cast<char>(rest.back() - 1);
    std::string answer = line.exchange(rest + "\r\n");
    EXPECT_EQ(answer, rest + "\r\n\r\nERROR: BAD CHECKSUM\r\nOk\r\n");
}

TEST(SimLoad, EmptyLinesAreSkipped) {
    Line line;
    start_load(line);
    EXPECT_EQ(line.paced("\r\n"), echoes("\r\n"));
    EXPECT_EQ(line.exchange(":00000001FF\r\n"), ":00000001FF\r\n\r\nOk\r\n");
}

TEST(SimHexImage, AGoodImageWithCtrlZIsLoaded) {
    Device device;
    std::string text = record(0, 0x0000, {0xDE, 0xAD}) + "\r\n" + record(0, 0x7FFE, {0xBE, 0xEF}) +
                       "\r\n:00000001FF\r\n\x1A";
    std::string error;
    ASSERT_TRUE(device.load_eeprom_hex(text, &error)) << error;
    EXPECT_EQ(device.eeprom()[0], 0xDE);
    EXPECT_EQ(device.eeprom()[1], 0xAD);
    EXPECT_EQ(device.eeprom()[0x7FFF], 0xEF);
    EXPECT_EQ(device.eeprom()[2], default_eeprom()[2]);
}

TEST(SimHexImage, AFaultLeavesTheEepromUnchangedAndNamesTheLine) {
    const std::string good = record(0, 0x0000, {0x11}) + "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {good + ":0100000011EF\n:00000001FF\n", "line 2: BAD CHECKSUM"},
        {good + ":01000000\n:00000001FF\n", "line 2: RECORD TOO SHORT"},
        {good + ":01000000XXEE\n:00000001FF\n", "line 2: NOT A HEX DIGIT"},
        {good, "no end record (:00000001FF)"},
    };
    for (const auto& [text, message] : cases) {
        Device device;
        std::string error;
        EXPECT_FALSE(device.load_eeprom_hex(text, &error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(device.eeprom(), default_eeprom());
    }
}

TEST(SimHexImage, TheDumpLoadsBackIntoAnotherDevice) {
    Line line;
    line.device.load_eeprom_hex(record(0, 0x1234, {1, 2, 3, 4, 5}) + "\n:00000001FF\n", nullptr);
    std::string dump = request_dump(line);
    Device other;
    std::string error;
    ASSERT_TRUE(other.load_eeprom_hex(dump, &error)) << error;
    EXPECT_TRUE(other.same_memory(line.device));
}

}  // namespace
}  // namespace corvane
