// Random button program files through the whole text download, against the device model
// on the test host's virtual clock. Each input is:
//   byte 0     the device falls silent from conversation byte 4 x n on (255: never);
//   byte 1     F10 is pressed once 4 x n bytes have been sent (255: no key);
//   the rest   the file.
// The download must end (the test host reports a program that waits with nothing left to
// happen), send no more than the file can account for, send nothing after a time-out, and
// never touch memory it should not (AddressSanitizer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/host.h"
#include "platform/keys/keyboard.h"
#include "support/device_far_end.h"
#include "support/download_scenario.h"
#include "support/temp_directory.h"
#include "transfer/transfers.h"

namespace {

using peltra::testing::DeviceFarEnd;
using peltra::testing::DownloadScenario;
using peltra::testing::greeting;
using peltra::testing::row_text;

constexpr uint8_t never = 255;

// The model at 4800 baud, which stops answering (and hears nothing more) once it has
// received silent_from bytes.
class FallingSilent : public peltra::testing::FarEnd {
  public:
    explicit FallingSilent(size_t silent_from) : silent_from_(silent_from) {}
    void receive(uint8_t byte, uint64_t now_us) override {
        if (++received_ <= silent_from_) model_.receive(byte, now_us);
    }
    std::optional<uint64_t> next_output_time() const override {
        return silent() ? std::nullopt : model_.next_output_time();
    }
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out) override {
        return silent() ? 0 : model_.take_output(now_us, out);
    }

  private:
    bool silent() const { return received_ >= silent_from_; }
    size_t silent_from_;
    size_t received_ = 0;
    DeviceFarEnd model_{corvane::DeviceOptions{.line_baud = 4800}};
};

void fail(const char* what, size_t value, size_t limit) {
    std::fprintf(stderr, "text download fuzz: %s (%zu, limit %zu)\n", what, value, limit);
    std::abort();
}

// A file with errors is refused at the prompt, which then asks for another (F10 leaves
// it); any other file ends with a closing message on row 23.
bool refused_at_the_prompt() {
    return row_text(22).find("Try Again") != std::string::npos;
}

bool closing_shown() {
    std::string row = row_text(23);
    return refused_at_the_prompt() || row.find("DownLoad Complete") != std::string::npos ||
           row.find("Corvane Refused Line") != std::string::npos ||
           row.find("Text Download Aborted by User") != std::string::npos ||
           row.find("Response Timeout - Operation Cancelled") != std::string::npos;
}

// Every file character goes out at most once, and the bytes that stand for no character
// come with keywords at least eight characters long: ESC 'B' with "BTN " and ':', or
// ESC 'S', the mask (up to 5 characters) and the CR of a SECTOR line cut by the end of the
// file with "SECTOR " and a digit.
size_t bound_for(size_t file_size) {
    constexpr size_t longest_mask = 5;
    return greeting.size() + file_size + (file_size / 8 + 1) * (longest_mask + 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t silence = data[0], key_at = data[1];
    const std::string file(reinterpret_cast<const char*>(data) + 2, size - 2);

    DownloadScenario s;
    FallingSilent device(silence == never ? SIZE_MAX : greeting.size() + 4u * silence);
    s.host.port(1).far_end = &device;
    peltra::testing::write_file("FUZZ.CVX", file);
    s.type_file_name("FUZZ.CVX");
    if (key_at != never) {
        size_t count = greeting.size() + 4u * key_at;
        s.host.press_when(
            [&s, count] { return s.host.port(1).sent.size() >= count || closing_shown(); },
            peltra::extended_key(peltra::scan::f10));
    }
    // The closing key comes a moment after the message, past the frame's discard of keys.
    size_t sent_at_time_out = 0;
    uint64_t first_seen = 0;
    s.host.press_when(
        [&] {
            if (!closing_shown()) return false;
            if (first_seen == 0) {
                first_seen = s.host.now();
                if (row_text(23).find("Response Timeout") != std::string::npos)
                    sent_at_time_out = s.host.port(1).sent.size();
            }
            return s.host.now() >= first_seen + (peltra::idle_wait_ms + 50) * 1000ull;
        },
        peltra::extended_key(peltra::scan::f10));

    try {
        peltra::download_text_file();
    } catch (const peltra::testing::ProgramStalled& stalled) {
        std::fprintf(stderr, "%s\n", stalled.what());
        fail("the download never ended", 0, 0);
    }

    size_t sent = s.host.port(1).sent.size();
    if (sent > bound_for(file.size()))
        fail("more bytes sent than the file holds", sent, bound_for(file.size()));
    if (sent_at_time_out != 0 && sent != sent_at_time_out)
        fail("bytes sent after a time-out", sent, sent_at_time_out);
    return 0;
}
