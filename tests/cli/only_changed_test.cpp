// download-eeprom and download-program with --only-changed against the device model: what
// the device is sent once it has been read, what it writes, and what the command says.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "corvane/intel_hex.h"
#include "platform/serial/port_paths.h"
#include "support/device_far_end.h"
#include "support/run_command.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::DeviceFarEnd;
using testing::FakeHost;

// Marks where writing to the EEPROM begins in the sent bytes; loaded() cuts there, which keeps the
// read that comes before it out of the comparison.
const std::string load_command =
    "\x1b"
    "I\r";

std::vector<std::string> sample_lines() {
    std::string text = testing::read_file(std::string(PELTRA_SAMPLES_DIR) + "/DEMO.CVE");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The record of a line with its first data byte turned over.
std::string changed_record(const std::string& line) {
    // The address is the four hex digits after the colon and the two-digit length.
    auto address = static_cast<uint16_t>(std::stoul(line.substr(3, 4), nullptr, 16));
    std::vector<uint8_t> bytes;
    // Data starts at column 9, after colon, length, address and type. The bound at + 2 < size
    // stops short of the last two digits, the checksum, which must not be taken for data.
    for (size_t at = 9; at + 2 < line.size(); at += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16)));
    // Turning over all eight bits gives a different value whatever the byte was. The line must be
    // a data record with at least one byte, since bytes[0] is not checked; the formatter then
    // works out a matching checksum.
    bytes[0] ^= 0xFF;
    return corvane::format_data_record(address, bytes.data(), bytes.size());
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

struct Outcome {
    int status;
    std::string said;  // stdout and stderr
    std::string sent;  // every byte that went to the device
};

// The command against model; F10 (SIGINT as the command host gives it) once interrupt_when
// holds for what has been sent.
Outcome run(std::vector<std::string> words, DeviceFarEnd& model,
            std::function<bool(const std::string&)> interrupt_when = {}) {
    // The host is new for each run, so sent holds this run's bytes only. The model belongs to the
    // caller and keeps its memory from one run to the next.
    FakeHost host;
    host.port(1).far_end = &model;
    bool interrupted = false;
    // An empty std::function throws when called, so the key press is set up only if a condition
    // was given. The condition's result is also stored in interrupted, which is how the signal
    // callback below comes to report SIGINT.
    if (interrupt_when) {
        host.press_when([&] { return interrupted = interrupt_when(host.port(1).sent); },
                        testing::f10);
    }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = testing::run_command(std::move(words), [&] { return interrupted ? SIGINT : 0; });
    // All of stdout comes before all of stderr, whatever order they were written in.
    std::string said = ::testing::internal::GetCapturedStdout();
    said += ::testing::internal::GetCapturedStderr();
    return {status, said, host.port(1).sent};
}

// What was sent from the load command on; empty when there was none.
std::string loaded(const std::string& sent) {
    // The search runs from the back, so the text after the last load command is returned. The
    // result is also empty when that command was sent and nothing followed it.
    size_t at = sent.rfind(load_command);
    return at == std::string::npos ? "" : sent.substr(at + load_command.size());
}

// Keeps lines as the unaltered sample, which is both the content of DEMO.CVE and the base for what
// the device holds. Tests name records by their index in it.
struct EepromOnlyChanged : ::testing::Test {
    testing::TempDirectory directory;
    std::vector<std::string> lines = sample_lines();
    std::string port = serial_port_path(1);

    void SetUp() override { testing::write_file("DEMO.CVE", joined(lines)); }

    // The device holding the sample but for the records given, which it holds otherwise.
    void hold_sample_but(DeviceFarEnd& model, std::vector<size_t> records) {
        // The changes go into a copy, so lines still matches the file on disk.
        std::vector<std::string> held = lines;
        for (size_t record : records)
            held[record] = changed_record(lines[record]);
        // Filling the device this way does not add to records_written(), which the tests expect to
        // count the command's own writes only. A failed ASSERT here leaves this helper but not the
        // test that called it.
        std::string error;
        ASSERT_TRUE(model.device.load_eeprom_hex(joined(held), &error)) << error;
    }
};

TEST_F(EepromOnlyChanged, OnlyTheDifferingRecordsAreSent) {
    // The second device holds the unaltered sample and is the reference for the final memory:
    // sending two records must leave the first one equal to it.
    DeviceFarEnd model, whole;
    hold_sample_but(model, {5, 900});
    hold_sample_but(whole, {});
    Outcome outcome = run({"download-eeprom", "DEMO.CVE", "--only-changed"}, model);
    EXPECT_EQ(outcome.status, 0) << outcome.said;
    EXPECT_EQ(loaded(outcome.sent), lines[5] + "\r\n" + lines[900] + "\r\n:00000001FF\r\n");
    EXPECT_EQ(model.device.records_written(), 2u);
    EXPECT_EQ(model.device.eeprom(), whole.device.eeprom());
    const std::string said =
        "download-eeprom: DEMO.CVE: 2 of 1,024 records differed and were sent; 1,022 already on "
        "the Corvane (";
    // Only the text up to the opening parenthesis is compared; what follows it is left open.
    EXPECT_EQ(outcome.said.substr(0, said.size()), said);
    // The read comes first, with the upload's conversation.
    EXPECT_LT(outcome.sent.find("\x1b"
                                "E\r "),
              outcome.sent.find(load_command));
}

TEST_F(EepromOnlyChanged, AnImageAlreadyThereSendsNoRecord) {
    DeviceFarEnd model;
    hold_sample_but(model, {});
    Outcome outcome = run({"download-eeprom", "DEMO.CVE", "--only-changed", "--verify"}, model);
    EXPECT_EQ(outcome.status, 0) << outcome.said;
    EXPECT_EQ(loaded(outcome.sent), "");
    EXPECT_EQ(model.device.records_written(), 0u);
    const std::string said =
        "download-eeprom: DEMO.CVE is already on the Corvane: 1,024 records the same, none sent (";
    EXPECT_EQ(outcome.said.substr(0, said.size()), said);
}

// With --verify, the whole image is read back once the changed records are in.
TEST_F(EepromOnlyChanged, VerifyReadsBackTheWholeImage) {
    // Record 1023 is the last of the 1,024. One record is written, yet the verify must report all
    // 32,768 bytes.
    DeviceFarEnd model;
    hold_sample_but(model, {1023});
    Outcome outcome = run({"download-eeprom", "DEMO.CVE", "--only-changed", "--verify"}, model);
    EXPECT_EQ(outcome.status, 0) << outcome.said;
    EXPECT_NE(outcome.said.find("; verified 32768 bytes"), std::string::npos) << outcome.said;
    EXPECT_EQ(model.device.records_written(), 1u);
}

// Each way the command fails: the status, what it says, and what the device wrote.
TEST_F(EepromOnlyChanged, FailuresWriteNothingMoreThanTheyMust) {
    // An empty said_start or said_end matches any output, and an empty interrupt_when lets the
    // command run to its end.
    struct Case {
        const char* what;
        corvane::DeviceOptions options;
        std::function<bool(const std::string&)> interrupt_when;
        std::string said_start, said_end;
        uint64_t written;
    };
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x1b escape.
    auto dumping = [](const std::string& sent) {
        return sent.find(
                   "\x1b"
                   "E\r ") != std::string::npos;
    };
    // More than 20 characters after the load command is partway into the first changed record, so
    // this case expects no record written.
    auto loading = [](const std::string& sent) { return loaded(sent).size() > 20; };
    const Case cases[] = {
        {"a refused record among the changed ones",
         {.refused_record = 2},
         {},
         "peltra: the Corvane refused line 901 of DEMO.CVE: ",
         "",
         1},
        {"a damaged dump",
         {.fault = corvane::DeviceOptions::Fault::garbled_dump},
         {},
         "peltra: the EEPROM of the device on " + port +
             " came back with 1 damaged record; nothing written\n",
         "",
         0},
        {"SIGINT during the read",
         {},
         dumping,
         "peltra: the read of the EEPROM interrupted by SIGINT after ",
         "; nothing written\n",
         0},
        {"SIGINT during the writes",
         {},
         loading,
         "peltra: download-eeprom interrupted by SIGINT after ",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each case starts the count of written records at zero.
        DeviceFarEnd model(c.options);
        hold_sample_but(model, {5, 900});
        Outcome outcome =
            run({"download-eeprom", "DEMO.CVE", "--only-changed"}, model, c.interrupt_when);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.said.substr(0, c.said_start.size()), c.said_start) << outcome.said;
        // Guards the subtraction below: with output shorter than said_end the unsigned difference
        // would wrap, and substr would throw.
        ASSERT_GE(outcome.said.size(), c.said_end.size());
        EXPECT_EQ(outcome.said.substr(outcome.said.size() - c.said_end.size()), c.said_end);
        EXPECT_EQ(model.device.records_written(), c.written);
    }
}

// Buttons equal on the device are not sent; masks and sectors always are.
TEST(ProgramOnlyChanged, ButtonsEqualAndDiffering) {
    testing::TempDirectory directory;
    DeviceFarEnd model;
    // Button 1 is SAME here and same in the new file, so a difference in letter case alone must
    // not cause it to be sent. Button 2 differs, and button 3 is not on the device yet.
    testing::write_file("OLD.CVX", "BTN 1:\nSAME\n\nBTN 2:\nOLD\n\n");
    ASSERT_EQ(run({"download-program", "OLD.CVX"}, model).status, 0);
    testing::write_file("NEW.CVX",
                        "BTN 1:\nsame\n\nBTN 2:\nNEW\n\nBTN 3:\nTHIRD\n\nMASK 12:\n"
                        "SECTOR 3 (1) (2) = T\n");
    Outcome outcome = run({"download-program", "NEW.CVX", "--only-changed", "--verify"}, model);
    EXPECT_EQ(outcome.status, 0) << outcome.said;
    for (const char* definition : {"B2=", "B3=", "S12,3=1,2,T"})
        EXPECT_NE(outcome.sent.find(definition), std::string::npos) << definition;
    EXPECT_EQ(outcome.sent.find("B1="), std::string::npos) << "button 1 is on the device";
    // Each button is asked for before the first definition goes out. A listing that was never sent
    // gives npos, the largest value, and fails the comparison too.
    for (const char* listing : {"B1?\r", "B2?\r", "B3?\r"})
        EXPECT_LT(outcome.sent.find(listing), outcome.sent.find("B2=")) << listing;
    const std::string said =
        "download-program: NEW.CVX: 2 of 3 buttons differed and were sent; 1 already on the "
        "Corvane (";
    EXPECT_EQ(outcome.said.substr(0, said.size()), said);
    // Two buttons are verified, the two that were sent, unlike the EEPROM's verify, which covers
    // the whole image.
    EXPECT_NE(outcome.said.find("; masks and sectors, which are not read back, sent as always: 1 "
                                "mask, 1 sector; verified 2 buttons"),
              std::string::npos)
        << outcome.said;
    // A second device takes the full program without the option. Equal memory shows that leaving
    // out button 1 gave the same result as sending everything.
    DeviceFarEnd fresh;
    ASSERT_EQ(run({"download-program", "NEW.CVX"}, fresh).status, 0);
    EXPECT_TRUE(model.device.same_memory(fresh.device));
}

}  // namespace
}  // namespace peltra
