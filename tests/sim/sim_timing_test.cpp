// The device model's timing and fault modes: line-speed emulation, reply and storing
// delays, a silent device and one that answers with the wrong byte; and its saved state.
#include <gtest/gtest.h>

#include "corvane/device.h"
#include "corvane/test_line.h"

namespace corvane {
namespace {

using testing::Line;

constexpr char esc = 0x1B;

// Each byte the device sends with the time it becomes available.
std::vector<std::pair<uint64_t, char>> timed_output(Device& device) {
    std::vector<std::pair<uint64_t, char>> out;
    // Moves the clock to each announced time in turn until no output is left. Each step must yield
    // exactly one byte, so this helper suits only a device with a line speed: without one, the CR
    // and LF of an answer fall due at the same moment.
    while (std::optional<uint64_t> due = device.next_output_time()) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(device.take_output(*due, bytes), 1u) << "two bytes due at once";
        for (uint8_t b : bytes)
            out.emplace_back(*due, static_cast<char>(b));
    }
    return out;
}

TEST(SimTiming, WithoutLineSpeedAnswersAreThereAtOnce) {
    Device device;
    // Both bytes of the answer are due at the time of the CR itself, so one call with that same
    // time, 500, must deliver them.
    device.receive('\r', 500);
    std::vector<uint8_t> out;
    EXPECT_EQ(device.take_output(500, out), 2u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "\r\n");
    EXPECT_FALSE(device.next_output_time());
}

TEST(SimTiming, LineSpeedSpacesBytesTenBitsApart) {
    Device device({.line_baud = 1000});  // 10 ms a byte
    // A byte is 10 bits, so 10,000 us at 1000 baud. The CR arrives at 1000 and its CR LF is due at
    // 11,000 and 21,000; the echo of A, received at the same moment, queues behind them until
    // 31,000.
    device.receive('\r', 1000);
    device.receive('A', 1000);  // its echo waits for the line
    auto out = timed_output(device);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], std::make_pair(uint64_t{11000}, '\r'));
    EXPECT_EQ(out[1], std::make_pair(uint64_t{21000}, '\n'));
    EXPECT_EQ(out[2], std::make_pair(uint64_t{31000}, 'A'));
    // A byte received after the line fell idle starts at once.
    device.receive('B', 100000);
    EXPECT_EQ(timed_output(device), (std::vector<std::pair<uint64_t, char>>{{110000, 'B'}}));
    // Nothing is available before its time.
    device.receive('C', 200000);
    std::vector<uint8_t> bytes;
    // The due time is inclusive: one microsecond short of 200,000 + 10,000 gives nothing, the
    // exact time gives the byte.
    EXPECT_EQ(device.take_output(209999, bytes), 0u);
    EXPECT_EQ(device.take_output(210000, bytes), 1u);
}

TEST(SimTiming, AtTheRealLineSpeedTheGreetingTakesFourByteTimes) {
    Device device({.line_baud = 4800});
    for (char c : std::string("\r\x1b\r"))
        device.receive(static_cast<uint8_t>(c), 0);
    auto out = timed_output(device);
    ASSERT_EQ(out.size(), 4u);
    // 40 bits take 8333.3 us. Rounding each byte's 2083.3 us up separately would add up to 8336,
    // so this value also shows that fractions do not accumulate.
    EXPECT_EQ(out.back().first, 8334u);  // 4 x 10 bits at 4800 baud, rounded up
}

TEST(SimTiming, ReplyDelayAndStoringDelay) {
    Line line({.reply_delay_us = 3'000'000, .storing_delay_us = 50'000});
    line.now = 0;
    line.device.receive('x', 0);
    EXPECT_EQ(line.device.next_output_time(), 3'000'000u);
    line.drain();
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows: written in one piece, B1 would become part of it.
    line.exchange(
        "\x1b"
        "B1=A\r");
    // With the clock set here the sum is plain: 4,000,000 for the CR on an empty line that ends
    // the definition, 3,000,000 reply delay, 50,000 for storing. Even the CR LF before the Ok
    // waits for both.
    line.now = 4'000'000;
    line.device.receive('\r', line.now);
    EXPECT_EQ(line.device.next_output_time(), 7'050'000u);  // after both delays
    EXPECT_EQ(line.drain(), "\r\nOk");
}

TEST(SimFaults, ASilentDeviceNeverAnswersButStillStores) {
    Line line({.fault = DeviceOptions::Fault::silent});
    EXPECT_EQ(line.exchange("\r\x1b\r"), "");
    EXPECT_EQ(line.exchange("\x1b"
                            "B2=SILENT\r\r"),
              "");
    EXPECT_EQ(line.exchange("\x1b"
                            "E\r "),
              "");
    EXPECT_EQ(line.device.contents().buttons().at(2), ButtonLines({"SILENT"}));
}

TEST(SimFaults, AWrongEchoReplacesEveryEchoButNotTheAnswers) {
    Line line({.fault = DeviceOptions::Fault::wrong_echo});
    EXPECT_EQ(line.exchange("\r\x1b\r"), "\r\n\r\n");
    // The wrong echo is # for other bytes but * for # itself, which would otherwise come back
    // correct.
    EXPECT_EQ(line.exchange("ab#"), "##*");
    EXPECT_EQ(line.exchange(std::string{esc} + "N\r"), "#\r\n12 BUTTONS Ok\r\n");
    // ESC has no echo, so B1= gives three marks. The thirtieth Z fills the line and brings the
    // prompt without a CR.
    EXPECT_EQ(line.exchange(std::string{esc} + "B1=" + std::string(30, 'Z')),
              "###" + std::string(30, '#') + "\r\n-");
    // The first CR closes the line continued past 30 bytes and is prompted again, although nothing
    // was typed after the prompt; the second ends the definition.
    EXPECT_EQ(line.exchange("\r\r"), "\r\n-\r\nOk");
}

// The echoes are right; only what is stored is wrong: the first button stored with two
// lines or more loses the last byte of its second line, once.
TEST(SimFaults, AShortLineIsStoredWrongOnce) {
    Line line({.fault = DeviceOptions::Fault::short_line});
    // One line is too few to trigger the fault, so button 1 stays whole and the fault is left for
    // button 2; button 3 then shows that it is spent.
    line.exchange(std::string{esc} + "B1=A\r\r");
    EXPECT_EQ(line.exchange(std::string{esc} + "B2=AB\rCD\r\r"), "B2=AB\r\n-CD\r\n-\r\nOk");
    line.exchange(std::string{esc} + "B3=EF\rGH\r\r");
    const auto& buttons = line.device.contents().buttons();
    EXPECT_EQ(buttons.at(1), ButtonLines{"A"});
    EXPECT_EQ(buttons.at(2), (ButtonLines{"AB", "C"}));
    EXPECT_EQ(buttons.at(3), (ButtonLines{"EF", "GH"}));
}

TEST(SimFaults, ASpaceDuringAnAnswerThatIsNoListingIsAnOrdinaryByte) {
    // The line speed matters: without it the whole answer would be available at once, and the
    // space could not arrive during it.
    Line line({.line_baud = 4800});
    for (char c : std::string("\x1b"
                              "N\r"))
        line.device.receive(static_cast<uint8_t>(c), line.now);
    line.device.receive(' ', line.now);  // the count is still on its way
    EXPECT_EQ(line.drain(), "N\r\n12 BUTTONS Ok\r\n");
}

TEST(SimState, SavedStateLoadsIntoAnEqualDevice) {
    Line line;
    line.exchange(
        "\x1b"
        "B0=\rFIRST LINE EMPTY\r\r");
    // 45 bytes run past the 30 at which the device prompts by itself, so the saved state includes
    // a continued line as well as a short one.
    line.exchange(
        "\x1b"
        "B7=" +
        std::string(45, 'Q') + "\rX\r\r");
    line.exchange(
        "\x1b"
        "S,1=2,3,NO MASK\r\x1b"
        "S12,4=,,\r");
    line.device.load_eeprom_hex(":0300100001020300\n:00000001FF\n", nullptr);
    Device copy;
    std::string error;
    ASSERT_TRUE(copy.load_state_text(line.device.state_text(), &error)) << error;
    EXPECT_TRUE(copy.same_memory(line.device));
    EXPECT_EQ(copy.listing(), line.device.listing());
}

TEST(SimState, ADamagedStateIsRefusedAndNamed) {
    Device original;
    original.contents().set_button(1, {"KEEP"}, nullptr);
    const std::string good = original.state_text();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "state line 0: the file ends before its EEPROM"},
        {"SOMETHING ELSE\n", "state line 1: not a corvane-sim state file"},
        {"CORVANE STATE 1\n|LOOSE\n", "state line 2: a button line outside a button"},
        {"CORVANE STATE 1\nBTN 40\n|X\nEEPROM\n", "state line 4: NO SUCH BUTTON"},
        {"CORVANE STATE 1\nBTN x\n", "state line 2: bad button number"},
        {"CORVANE STATE 1\nWHAT\n", "state line 2: unknown line"},
        {good.substr(0, good.find(":00000001FF")),
         "state line 4: EEPROM section, no end record (:00000001FF)"},
    };
    for (const auto& [text, message] : cases) {
        Device device;
        // With one button set beforehand, a refused load that emptied the device would show as a
        // count of 0.
        device.contents().set_button(2, {"BEFORE"}, nullptr);
        std::string error;
        EXPECT_FALSE(device.load_state_text(text, &error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(device.contents().buttons().size(), 1u);
    }
}

}  // namespace
}  // namespace corvane
