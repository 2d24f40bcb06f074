// The test host: scripted keys, a virtual clock, a recording speaker and fake serial
// ports whose far end a test provides. The virtual clock moves only when the program
// would otherwise wait (nothing waiting, a sleep, a tone), so a 30-second time-out runs in
// milliseconds and gives the same result every run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/host.h"
#include "platform/keys/keyboard.h"

namespace peltra::testing {

// Thrown when the program waits with nothing left to happen: no key left to type (or the
// next key's condition never comes true) and no byte on its way for a long virtual time.
// A scenario may end on it on purpose.
struct ProgramStalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The device at the far end of a fake line.
class FarEnd {
  public:
    virtual ~FarEnd() = default;
    virtual void receive(uint8_t byte, uint64_t now_us) = 0;
    virtual std::optional<uint64_t> next_output_time() const = 0;
    virtual size_t take_output(uint64_t now_us, std::vector<uint8_t>& out) = 0;
};

// A far end a test scripts by hand: bytes queued at given times, and a rule that may answer
// each received byte.
class ScriptedDevice : public FarEnd {
  public:
    // Queues bytes to arrive at at_us (all at once).
    void send_at(uint64_t at_us, const std::string& bytes);
    // Called for every byte the program sends; may call send_at to answer.
    std::function<void(uint8_t byte, uint64_t now_us, ScriptedDevice& self)> on_receive;

    void receive(uint8_t byte, uint64_t now_us) override;
    std::optional<uint64_t> next_output_time() const override;
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out) override;

  private:
    struct Pending {
        uint64_t at_us;
        uint8_t byte;
    };
    std::deque<Pending> pending_;
};

struct FakePort {
    bool present = true;  // false: open_serial fails with refusal
    // What open_serial gives when the port is absent.
    SerialRefusal refusal = SerialRefusal::no_such_device;
    FarEnd* far_end = nullptr;  // null: a silent line
    bool refuse_writes = false;
    uint64_t refuse_writes_until_us = 0;  // the line takes nothing before then
    // The device unplugged from away_from_us until back_at_us: an open line reports gone,
    // and the port does not open meanwhile.
    uint64_t away_from_us = UINT64_MAX;
    uint64_t back_at_us = UINT64_MAX;
    bool is_open = false;
    int opens = 0;
    int open_tries = 0;                             // refused ones too
    std::vector<std::pair<int, int>> line_options;  // (option, value) as set
    std::string sent;                               // every byte the program sent
};

struct Tone {
    int frequency_hz;
    int ticks;
    uint64_t at_us;
};

class FakeHost : public Host {
  public:
    // Installs itself as the host and puts the platform and the program state back to
    // their start.
    FakeHost();
    ~FakeHost() override;

    // Keys. A key with a condition is not typed until the condition holds.
    void type(const std::string& text);
    void press(BiosKey key);
    void press_when(std::function<bool()> condition, BiosKey key);
    // Types key at the virtual moment at_us, as a user would: from then on it waits for the
    // program to take it (keys_pending), and the program's waits must not spin meanwhile.
    void press_at(uint64_t at_us, BiosKey key);
    // Types key once the screen shows text anywhere.
    void press_when_shown(const std::string& text, BiosKey key);
    size_t keys_left() const { return keys_.size(); }

    FakePort& port(int number) { return ports_[number - 1]; }
    // True while port's device is unplugged (see FakePort).
    bool away(const FakePort& port) const {
        return now_us_ >= port.away_from_us && now_us_ < port.back_at_us;
    }

    uint64_t now() const { return now_us_; }
    // Moves the virtual clock (the host's monotonic clock), also to where inside a second a
    // run starts.
    void set_time(uint64_t us) { now_us_ = us; }

    std::vector<Tone> tones;
    int bells = 0;
    // How long the program may wait with nothing left to happen before ProgramStalled.
    uint64_t stall_limit_us = 600'000'000;

    // Host
    uint64_t monotonic_us() override { return now_us_; }
    std::unique_ptr<SerialLine> open_serial(int port, SerialRefusal& refusal) override;
    bool poll_key(BiosKey& key) override;
    // True for a key of press_at whose moment has come. A program that asks this again and
    // again without ever waiting spins while the key waits: ProgramStalled.
    bool keys_pending() override;
    void wait_for_input(SerialLine* line, int max_ms) override;
    void wait_for_room(SerialLine& line, int max_ms) override;
    void screen_changed() override {}
    void sleep_us(uint64_t us) override;
    void bell() override { ++bells; }
    void tone(int frequency_hz, int ticks) override;

  private:
    struct ScriptedKey {
        BiosKey key;
        std::function<bool()> condition;
        std::optional<uint64_t> typed_at_us;  // a key of press_at
    };
    std::optional<uint64_t> next_device_output() const;
    void advance_to(uint64_t us);

    uint64_t now_us_ = 500'000;
    uint64_t last_progress_us_ = 0;
    unsigned pending_looks_without_wait_ = 0;
    std::deque<ScriptedKey> keys_;
    FakePort ports_[2];
};

// The function keys most scenarios press: help, capture, and the way out.
inline const BiosKey f1 = extended_key(scan::f1);
inline const BiosKey f5 = extended_key(scan::f5);
inline const BiosKey f10 = extended_key(scan::f10);

// The colours of titles and of the text in a port window.
constexpr uint8_t bright_white = 0x0F;
constexpr uint8_t window_colours = 0x07;

// What the program sends first to wake the device.
inline const std::string greeting = "\r\x1b\r";

// Screen inspection.
std::string row_text(int row);
// text and then blanks to the end of a screen row.
std::string padded_row(const std::string& text);
std::string screen_text();
bool screen_shows(const std::string& text);
uint8_t attribute_at(int row, int column);
// The text of row from column on, count characters.
std::string text_at(int row, int column, int count);
void expect_cursor_at(int row, int column);
// Terminal mode's key hints on the bottom row: each at its column, or the whole row.
void expect_terminal_key_hints();
void expect_terminal_key_row();

}  // namespace peltra::testing
