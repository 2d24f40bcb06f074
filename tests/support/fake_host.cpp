/*
 * Drives the program under test from one virtual clock that its waits and sleeps move forward.
 * Keys are handed out strictly in queue order, some held back by a condition, while bytes travel
 * between an open line and the far end through the port they share. A wait jumps to the nearest
 * event within its reach, and the time since the last progress decides when the run has stalled.
 * The screen helpers at the end read the platform's cells, so they see what the program has drawn.
 */
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"

namespace peltra::testing {

namespace {

class FakeLine : public SerialLine {
  public:
    FakeLine(FakePort& port, FakeHost& host) : port_(port), host_(host) { port_.is_open = true; }
    ~FakeLine() override { port_.is_open = false; }

    SerialStatus set_line_option(int option, int value) override {
        port_.line_options.emplace_back(option, value);
        return SerialStatus::done;
    }

    // Once unplugged, a line stays gone, as a closed device file does.
    bool gone() const override {
        // Latched here because away() turns false again at back_at_us: the program must open the
        // port anew to reach the returned device.
        gone_ = gone_ || host_.away(port_);
        return gone_;
    }

    size_t read_some(uint8_t* data, size_t size) override {
        if (gone() || port_.far_end == nullptr) return 0;
        std::vector<uint8_t> out;
        // The far end is asked only once the inbox is empty. What does not fit in size stays in
        // the inbox for the next call: 5 due bytes read with size 3 come out as 3, then 2.
        if (inbox_.empty()) port_.far_end->take_output(host_.now(), out);
        inbox_.insert(inbox_.end(), out.begin(), out.end());
        size_t n = std::min(size, inbox_.size());
        std::copy_n(inbox_.begin(), n, data);
        inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    bool write_byte(uint8_t byte) override {
        if (gone_ || port_.refuse_writes || host_.now() < port_.refuse_writes_until_us) {
            return false;
        }
        port_.sent.push_back(static_cast<char>(byte));
        if (port_.far_end) port_.far_end->receive(byte, host_.now());
        return true;
    }

  private:
    FakePort& port_;
    FakeHost& host_;
    std::deque<uint8_t> inbox_;
    mutable bool gone_ = false;
};

}  // namespace

void ScriptedDevice::send_at(uint64_t at_us, const std::string& bytes) {
    for (char c : bytes) {
        Pending p{at_us, static_cast<uint8_t>(c)};
        // Finds the first entry later than at_us, which keeps the queue sorted by time and equal
        // times in the order queued: with entries at 100 and 200, a new one at 100 goes between
        // them.
        auto later = std::upper_bound(pending_.begin(), pending_.end(), at_us,
                                      [](uint64_t t, const Pending& q) { return t < q.at_us; });
        pending_.insert(later, p);
    }
}

void ScriptedDevice::receive(uint8_t byte, uint64_t now_us) {
    if (on_receive) on_receive(byte, now_us, *this);
}

std::optional<uint64_t> ScriptedDevice::next_output_time() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.front().at_us;
}

size_t ScriptedDevice::take_output(uint64_t now_us, std::vector<uint8_t>& out) {
    size_t n = 0;
    while (!pending_.empty() && pending_.front().at_us <= now_us) {
        out.push_back(pending_.front().byte);
        pending_.pop_front();
        ++n;
    }
    return n;
}

FakeHost::FakeHost() {
    install_host(this);
    reset_program();
}

// The lines the ports hold speak to this host: they go with it.
FakeHost::~FakeHost() {
    reset_program();
    install_host(nullptr);
}

void FakeHost::type(const std::string& text) {
    for (char c : text)
        press(ordinary_key(static_cast<uint8_t>(c)));
}

void FakeHost::press(BiosKey key) {
    keys_.push_back({key, nullptr, std::nullopt});
}

void FakeHost::press_when(std::function<bool()> condition, BiosKey key) {
    keys_.push_back({key, std::move(condition), std::nullopt});
}

void FakeHost::press_at(uint64_t at_us, BiosKey key) {
    // The time is stored beside the condition so that keys_pending can tell such a key from one
    // that press or press_when queued.
    keys_.push_back({key, [this, at_us] { return now_us_ >= at_us; }, at_us});
}

void FakeHost::press_when_shown(const std::string& text, BiosKey key) {
    press_when([text] { return screen_shows(text); }, key);
}

std::unique_ptr<SerialLine> FakeHost::open_serial(int number, SerialRefusal& refusal) {
    FakePort& p = port(number);
    ++p.open_tries;
    if (!p.present || p.is_open || away(p)) {
        refusal = p.is_open ? SerialRefusal::open_here : p.refusal;
        return nullptr;
    }
    ++p.opens;
    refusal = SerialRefusal::none;
    return std::make_unique<FakeLine>(p, *this);
}

bool FakeHost::poll_key(BiosKey& key) {
    if (keys_.empty()) return false;
    if (keys_.front().condition && !keys_.front().condition()) return false;
    key = keys_.front().key;
    keys_.pop_front();
    last_progress_us_ = now_us_;
    return true;
}

bool FakeHost::keys_pending() {
    if (keys_.empty() || !keys_.front().typed_at_us || now_us_ < *keys_.front().typed_at_us) {
        return false;
    }
    // A program that waits blocks at the second look at the latest.
    constexpr unsigned spinning_looks = 1000;
    // The 1001st look in a row throws. Only wait_for_input and sleep_us start the count again;
    // taking a key does not.
    if (++pending_looks_without_wait_ > spinning_looks) {
        throw ProgramStalled("the program spins while a typed key waits\n" + screen_text());
    }
    return true;
}

std::optional<uint64_t> FakeHost::next_device_output() const {
    std::optional<uint64_t> next;
    for (const FakePort& p : ports_) {
        if (!p.is_open || p.far_end == nullptr) continue;
        auto t = p.far_end->next_output_time();
        if (t && (!next || *t < *next)) next = t;
    }
    return next;
}

void FakeHost::advance_to(uint64_t us) {
    now_us_ = std::max(now_us_, us);
    if (now_us_ - last_progress_us_ > stall_limit_us) {
        throw ProgramStalled("the program waits with nothing left to happen; keys left: " +
                             std::to_string(keys_.size()) + "\n" + screen_text());
    }
}

void FakeHost::wait_for_input(SerialLine*, int max_ms) {
    pending_looks_without_wait_ = 0;
    auto next = next_device_output();
    // Output already due ends the wait with the clock unmoved, so the program can read it at once.
    if (next && *next <= now_us_) return;
    // Like the real host, a wait ends just after the clock's next second.
    uint64_t next_second = (now_us_ / 1'000'000 + 1) * 1'000'000;
    uint64_t until = std::min(now_us_ + static_cast<uint64_t>(max_ms) * 1000, next_second);
    if (next && *next < until) {
        until = *next;
        // An arriving byte counts as progress; reaching max_ms or the next second does not, so
        // idle waits add up towards the stall limit.
        last_progress_us_ = until;
    }
    advance_to(until);
}

void FakeHost::wait_for_room(SerialLine& line, int max_ms) {
    uint64_t until = now_us_ + static_cast<uint64_t>(max_ms) * 1000;
    for (const FakePort& p : ports_) {
        // Room appears when a timed refusal ends; refuse_writes alone offers no such moment, so
        // the wait then runs to max_ms or the next output.
        if (p.is_open && p.refuse_writes_until_us > now_us_) {
            until = std::min(until, p.refuse_writes_until_us);
        }
    }
    auto next = next_device_output();
    if (line.gone() || (next && *next <= now_us_)) return;
    if (next) until = std::min(until, *next);
    advance_to(until);
}

void FakeHost::sleep_us(uint64_t us) {
    pending_looks_without_wait_ = 0;
    // Set to the end of the sleep before the clock moves, so a sleep longer than stall_limit_us
    // does not count as a stall.
    last_progress_us_ = now_us_ + us;
    advance_to(now_us_ + us);
}

void FakeHost::tone(int frequency_hz, int ticks) {
    tones.push_back({frequency_hz, ticks, now_us_});
}

std::string padded_row(const std::string& text) {
    // text must be no longer than screen_columns: the subtraction is unsigned and would wrap to a
    // huge count.
    return text + std::string(screen_columns - text.size(), ' ');
}

std::string row_text(int row) {
    std::string text;
    for (int c = 0; c < screen_columns; ++c)
        text.push_back(static_cast<char>(cell_at(row, c).character));
    return text;
}

std::string screen_text() {
    std::string text;
    for (int r = 0; r < screen_rows; ++r)
        text += row_text(r) + "\n";
    return text;
}

bool screen_shows(const std::string& text) {
    for (int r = 0; r < screen_rows; ++r) {
        if (row_text(r).find(text) != std::string::npos) return true;
    }
    return false;
}

uint8_t attribute_at(int row, int column) {
    return cell_at(row, column).attribute;
}

std::string text_at(int row, int column, int count) {
    return row_text(row).substr(column, count);
}

void expect_cursor_at(int row, int column) {
    int cursor_row, cursor_column;
    get_cursor(cursor_row, cursor_column);
    EXPECT_EQ(cursor_row, row);
    EXPECT_EQ(cursor_column, column);
}

void expect_terminal_key_hints() {
    EXPECT_EQ(text_at(24, 0, 11), "<F1> - HELP");
    EXPECT_EQ(text_at(24, 40, 23), "<F5> - Turn Capture ON ");
    EXPECT_EQ(text_at(24, 65, 13), "<F10> to EXIT");
}

void expect_terminal_key_row() {
    // 11 characters and 29 blanks put the capture hint at column 40, three blanks after it put the
    // exit hint at 65, and two more fill the row to 80.
    EXPECT_EQ(row_text(24),
              "<F1> - HELP" + std::string(29, ' ') + "<F5> - Turn Capture ON   <F10> to EXIT  ");
}

}  // namespace peltra::testing
