#include "cli/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace peltra {
namespace {

TEST(ProgressText, FiguresOfAKnownTotal) {
    struct Case {
        uint64_t done, total, elapsed_us;
        const char* text;
    } cases[] = {
        {0, 78861, 0, "sending  0 / 78861 bytes    0%"},
        {0, 78861, 50'000, "sending  0 / 78861 bytes    0%"},
        {16500, 78861, 1'000'000, "sending  16500 / 78861 bytes   20%  16.5 kB/s  0:04 left"},
        {500, 2000, 2'000'000, "sending  500 / 2000 bytes   25%  250 B/s  0:06 left"},
        {480, 78861, 1'000'000, "sending  480 / 78861 bytes    0%  480 B/s  2:43 left"},
        {78861, 78861, 4'000'000, "sending  78861 / 78861 bytes  100%  19.7 kB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_text("sending", c.done, c.total, c.elapsed_us), c.text);
    }
}

TEST(ProgressText, WithoutATotalNoPercentNorTimeLeft) {
    EXPECT_EQ(progress_text("receiving", 3200, 0, 2'000'000), "receiving  3200 bytes  1.6 kB/s");
}

struct ProgressLineTest : ::testing::Test {
    std::vector<std::string> written;
    ProgressLine terminal_line{[this](const std::string& s) { written.push_back(s); }, true};
};

TEST_F(ProgressLineTest, RedrawnInPlaceAtMostTenTimesASecond) {
    terminal_line.begin("sending", 1000, 0);
    for (uint64_t ms = 1; ms <= 1000; ++ms)
        terminal_line.update(ms, ms * 1000);
    // The first drawing at the start, then one every 100 ms.
    ASSERT_EQ(written.size(), 11u);
    for (const std::string& text : written)
        EXPECT_EQ(text.substr(0, 1), "\r");
    EXPECT_EQ(written[1], "\rsending  100 / 1000 bytes   10%  1.0 kB/s  0:01 left");
}

TEST_F(ProgressLineTest, TheFinalLineStaysWithItsLineEnd) {
    terminal_line.begin("receiving", 0, 0);
    terminal_line.update(123456, 1'000'000);
    terminal_line.finish(32, 2'000'000);
    ASSERT_EQ(written.size(), 4u);
    // The shorter final text covers what the longer one left on the line.
    EXPECT_EQ(written[2], "\rreceiving  32 bytes  16 B/s        ");
    EXPECT_EQ(written[3], "\n");
    terminal_line.update(64, 3'000'000);
    EXPECT_EQ(written.size(), 4u);
}

// The line never reaches a terminal's last column, whatever its width: the figures at its
// end go first, then the front of the text, so the bytes done stay in sight.
TEST(ProgressText, FittedToTheTerminal) {
    const std::string full = "sending  16500 / 78861 bytes   20%  16.5 kB/s  0:04 left";
    struct Case {
        int width;
        const char* text;
    } cases[] = {
        {0, "sending  16500 / 78861 bytes   20%  16.5 kB/s  0:04 left"},
        {80, "sending  16500 / 78861 bytes   20%  16.5 kB/s  0:04 left"},
        {57, "sending  16500 / 78861 bytes   20%  16.5 kB/s  0:04 left"},
        {56, "sending  16500 / 78861 bytes   20%  16.5 kB/s"},
        {40, "sending  16500 / 78861 bytes   20%"},
        {34, "sending  16500 / 78861 bytes"},
        {20, "...00 / 78861 bytes"},
        {5, "...s"},
        {3, "es"},
        {1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitted_progress(full, c.width), c.text) << c.width;
}

// The width is asked at every drawing: a window made narrower during a transfer gets lines
// that fit it, blanks included.
TEST(ProgressLine, FollowsTheTerminalsWidth) {
    std::vector<std::string> written;
    int width = 80;
    ProgressLine line([&](const std::string& s) { written.push_back(s); }, true,
                      [&width] { return width; });
    line.begin("sending", 78861, 0);
    line.update(16500, 1'000'000);
    width = 40;
    line.update(33000, 2'000'000);
    line.finish(78861, 4'000'000);
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[1], "\rsending  16500 / 78861 bytes   20%  16.5 kB/s  0:04 left");
    EXPECT_EQ(written[2], "\rsending  33000 / 78861 bytes   41%     ");
    EXPECT_EQ(written[3], "\rsending  78861 / 78861 bytes  100%");
    for (const std::string& text : written)
        EXPECT_EQ(text.find('\n'), text == "\n" ? 0 : std::string::npos);
}

TEST(ProgressLine, NothingWhenNotATerminal) {
    std::vector<std::string> written;
    ProgressLine line([&](const std::string& s) { written.push_back(s); }, false);
    line.begin("sending", 1000, 0);
    line.update(500, 500'000);
    line.finish(1000, 1'000'000);
    EXPECT_TRUE(written.empty());
}

}  // namespace
}  // namespace peltra
