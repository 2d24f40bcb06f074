// The awaits of the transfers against a device that answers the greeting and then never
// stops talking (no line feed, no 'k', none of the letters awaited), as a wrong line speed
// or a jammed line does: F10 ends each await through the time-out path, and so does an
// await that has taken a few thousand bytes without the one it waits for.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "link/link_pacing.h"
#include "platform/keys/keyboard.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "support/temp_directory.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::f10;
using testing::FakeHost;
using testing::greeting;
using testing::row_text;
using testing::screen_shows;
using testing::TempDirectory;

const std::string timeout_message = "Response Timeout - Operation Cancelled";

// Answers the first talk_after bytes it receives as the device would (a CR with CR LF, so
// the greeting gets its two line feeds; an ESC with nothing; any other byte with itself);
// from the next one on it sends '#' at the pace of a 4800-baud line and answers nothing
// more. It stops after talk_for bytes, far beyond any limit of the program, so that a
// program with no way out ends by its time-out instead of running for ever.
class Talker : public testing::FarEnd {
  public:
    static constexpr uint64_t byte_us = 2083;
    static constexpr size_t talk_for = 5 * await_reply_limit;
    size_t talk_after = 0;
    size_t talked = 0;  // '#' bytes taken from the line so far

    void receive(uint8_t byte, uint64_t now_us) override {
        if (++received_ > talk_after) {
            if (!talk_from_) talk_from_ = now_us + byte_us;
            return;
        }
        if (byte == 0x1b) return;
        echo_ += byte == '\r' ? "\r\n" : std::string(1, static_cast<char>(byte));
        echo_at_ = now_us + 1000;
    }
    std::optional<uint64_t> next_output_time() const override {
        if (!echo_.empty()) return echo_at_;
        if (talk_from_ && talked < talk_for) return *talk_from_ + talked * byte_us;
        return std::nullopt;
    }
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out) override {
        size_t n = 0;
        if (!echo_.empty() && echo_at_ <= now_us) {
            out.insert(out.end(), echo_.begin(), echo_.end());
            n = echo_.size();
            echo_.clear();
        }
        for (; talk_from_ && talked < talk_for && *talk_from_ + talked * byte_us <= now_us;
             ++talked, ++n)
            out.push_back('#');
        return n;
    }

  private:
    size_t received_ = 0;
    std::string echo_;
    uint64_t echo_at_ = 0;
    std::optional<uint64_t> talk_from_;
};

struct TrapCase {
    const char* name;
    std::function<void()> transfer;
    const char* file_name;  // the file named at the prompt (with its extension), or empty
    const char* file_text;  // its text, for a download
    std::string request;    // what is sent after the greeting, up to the endless await
    size_t talk_after;      // bytes of the request the device answers before it talks
};

void PrintTo(const TrapCase& c, std::ostream* out) {
    *out << c.name;
}

// clang-format off
const TrapCase trap_cases[] = {
    {"CountRequest", upload_buttons, "", "", "\x1bN", 1},
    {"DumpRequest", upload_eeprom, "OUT.CVE", "", "\x1b" "E\r", 1},
    {"LoadCommand", download_eeprom_file, "IMG.CVE", ":00000001FF\n", "\x1bI\r", 1},
    {"BlockLineEnd", download_text_file, "P.CVX", "BTN 1:A\n\n", "\x1b" "B1=A\r", 5},
};
// clang-format on

struct TransferWaitTest : ::testing::TestWithParam<TrapCase> {
    TempDirectory directory;
    FakeHost host;
    Talker talker;
    size_t talked_at_message = 0;

    void SetUp() override {
        const TrapCase& c = GetParam();
        talker.talk_after = greeting.size() + c.talk_after;
        ASSERT_TRUE(testing::open_com1(host, talker));
        if (*c.file_text != '\0') testing::write_file(c.file_name, c.file_text);
        if (*c.file_name != '\0') host.type(std::string(c.file_name) + "\r");
    }

    void leave_time_out_message() {
        host.press_when(
            [this] {
                if (row_text(23).find(timeout_message) != 0) return false;
                talked_at_message = talker.talked;
                return true;
            },
            ordinary_key('x'));
    }

    void expect_ended_by_time_out_path() {
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_EQ(host.port(1).sent, greeting + GetParam().request);
    }
};

TEST_P(TransferWaitTest, F10EndsTheAwaitThroughTheTimeOutPath) {
    constexpr size_t talked_before_f10 = 10;
    host.press_when([this] { return talker.talked >= talked_before_f10; }, f10);
    leave_time_out_message();
    GetParam().transfer();
    expect_ended_by_time_out_path();
    // F10 counts once the await has taken more than any working answer holds.
    EXPECT_GE(talked_at_message, answer_reply_count);
    EXPECT_LE(talked_at_message, answer_reply_count + 1);
}

TEST_P(TransferWaitTest, AwaitGivesUpAfterAFewThousandBytes) {
    leave_time_out_message();
    GetParam().transfer();
    expect_ended_by_time_out_path();
    // The dump and the load take one reply after their letter before the endless await.
    EXPECT_GE(talked_at_message, await_reply_limit);
    EXPECT_LE(talked_at_message, await_reply_limit + 1);
}

INSTANTIATE_TEST_SUITE_P(EndlessAwaits, TransferWaitTest, ::testing::ValuesIn(trap_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace peltra
