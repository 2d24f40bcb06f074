/*
 * Plays the device's side of a download and drives the program's side with timed keys. Each byte
 * the program sends is logged, then moves a small state machine that queues its answers at fixed
 * delays; the program collects them through take_output. The scenario connects COM1 to that device
 * and hands the host keys with conditions on the screen or on the bytes sent, which are tested as
 * the program looks for a key. Times and screens noted by those conditions can be read back
 * afterwards, so press_when_settled has to be set up for a text before shown_at or
 * screen_when_settled can report on it.
 */
#include "support/download_scenario.h"

#include <cstdlib>

#include "corvane/intel_hex.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "platform/base/host.h"
#include "platform/keys/keyboard.h"
#include "support/port_fixture.h"

namespace peltra::testing {

namespace {

// Longer than one idle moment, so the frame's discard of keys is over before the key comes.
constexpr uint64_t settle_us = (idle_wait_ms + 50) * 1000ull;

}  // namespace

size_t ScriptedCorvane::take_output(uint64_t now_us, std::vector<uint8_t>& out) {
    size_t start = out.size();
    size_t count = out_.take_output(now_us, out);
    // The caller's vector may already hold bytes, so only the part added by this call goes into
    // the log.
    taken.append(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    return count;
}

void ScriptedCorvane::answer(uint64_t at, const std::string& bytes) {
    out_.send_at(at, bytes);
    // Counted when queued, not when the program takes it, so the count includes bytes still on
    // their way; taken holds those that have arrived.
    answered_ += bytes.size();
}

void ScriptedCorvane::receive(uint8_t byte, uint64_t now) {
    received.push_back(static_cast<char>(byte));
    receive_times.push_back(now);
    answered_before.push_back(answered_);
    // The logs above are filled first, so bytes sent to a silent device are still recorded. The
    // condition is asked afresh for each byte and must stay true for the silence to last;
    // meanwhile the mode stands still.
    if (silent_when && silent_when(received)) return;
    std::string echo(1, static_cast<char>(byte));
    switch (mode_) {
        case Mode::command:
            if (byte == esc) {
                mode_ = Mode::escape;
            } else {
                answer(now + echo_delay_us, byte == cr ? "\r\n" : echo);
            }
            return;
        case Mode::escape:
            mode_ = byte == 'B'   ? Mode::number
                    : byte == 'S' ? Mode::sector
                    : byte == 'I' ? Mode::load_start
                                  : Mode::command;
            answer(now + echo_delay_us, mode_ == Mode::command ? "\r\n" : echo);
            return;
        case Mode::number:
            answer(now + echo_delay_us, echo);
            if (byte == '=') {
                mode_ = Mode::definition;
                line_bytes_ = 0;
                // An empty first line is allowed, so the CR check needs to know that no line has
                // ended yet.
                first_line_ = true;
                continued_ = false;
            }
            return;
        case Mode::definition:
            in_definition(byte, now);
            return;
        case Mode::sector:
            if (byte == cr) {
                answer(now + storing_delay_us, "\r\nOk");
                mode_ = Mode::command;
            } else {
                answer(now + echo_delay_us, echo);
            }
            return;
        case Mode::load_start:
            if (byte == cr) {
                answer(now + echo_delay_us, load_ready_answer);
                mode_ = Mode::load;
                load_line_.clear();
            }
            return;
        case Mode::load:
            in_load(byte, now);
            return;
    }
}

void ScriptedCorvane::in_definition(uint8_t byte, uint64_t now) {
    if (byte == cr) {
        // An empty line ends the definition unless it is the first or follows an automatic prompt.
        // With A, CR, CR the first CR finds one byte and prompts, the second finds none and
        // stores. After exactly 30 bytes the first CR only prompts, and a second one is needed.
        if (line_bytes_ == 0 && !first_line_ && !continued_) {
            answer(now + storing_delay_us, "\r\nOk");
            mode_ = Mode::command;
            return;
        }
        answer(now + prompt_delay_us, "\r\n-");
        line_bytes_ = 0;
        first_line_ = false;
        continued_ = false;
        return;
    }
    answer(now + echo_delay_us, std::string(1, static_cast<char>(byte)));
    continued_ = false;
    if (++line_bytes_ == 30) {
        // Without the prompt the count still restarts and the line still counts as continued, so
        // only the answer differs.
        if (prompts_long_lines) answer(now + prompt_delay_us, "\r\n-");
        line_bytes_ = 0;
        continued_ = true;
    }
}

void ScriptedCorvane::in_load(uint8_t byte, uint64_t now) {
    answer(now + echo_delay_us, std::string(1, static_cast<char>(byte)));
    if (byte == cr) return;
    if (byte != lf) {
        load_line_.push_back(static_cast<char>(byte));
        return;
    }
    // The swap empties the buffer for the next record before any of the returns below.
    std::string line;
    line.swap(load_line_);
    if (line.empty()) return;
    corvane::HexFault fault;
    std::optional<corvane::HexRecord> record = corvane::parse_hex_record(line, fault);
    // The verdict follows the line feed's echo at once, before any byte of the next line.
    if (!record) {
        answer(now + echo_delay_us, "\r\nERROR: BAD RECORD\r\nOk\r\n");
        // A refused line ends the load, so whatever the program still sends is taken as
        // command-level bytes.
        mode_ = Mode::command;
    } else if (line == refused_record) {
        answer(now + echo_delay_us, "\r\nERROR: EEPROM WRITE FAILED\r\nOk\r\n");
        mode_ = Mode::command;
    } else if (record->type == 1) {
        answer(now + echo_delay_us, load_end_answer);
        mode_ = Mode::command;
    }
}

DownloadScenario::DownloadScenario() {
    if (!open_com1(host, corvane)) std::abort();
}

void DownloadScenario::type_file_name(const std::string& name) {
    host.type(name + "\r");
}

void DownloadScenario::type_file_name_noting_title(const std::string& name) {
    host.press_when(
        [this] {
            // Runs when the program looks for its first key, before any of the name can change the
            // screen. The colours are appended, so a second call would add another 80 cells. The
            // name must not be empty.
            title_row = row_text(2);
            for (int c = 0; c < 80; ++c)
                title_colours.push_back(attribute_at(2, c) == 0x0F ? 'W' : '.');
            return true;
        },
        ordinary_key(static_cast<uint8_t>(name[0])));
    type_file_name(name.substr(1));
}

void DownloadScenario::press_when_settled(const std::string& text, BiosKey key,
                                          std::function<void()> observe) {
    host.press_when(
        [this, text, observe] {
            if (observe) observe();
            if (row_text(23).find(text) == std::string::npos) return false;
            // emplace keeps the time of the first sighting, even if the text disappears in
            // between. A second request for the same text therefore finds the old time and does
            // not wait to settle again.
            auto [first, fresh] = first_shown_.emplace(text, host.now());
            if (fresh || host.now() < first->second + settle_us) return false;
            settled_screens_[text] = screen_text();
            return true;
        },
        key);
}

std::string DownloadScenario::screen_when_settled(const std::string& text) const {
    auto found = settled_screens_.find(text);
    return found == settled_screens_.end() ? std::string() : found->second;
}

void DownloadScenario::press_after_sent(size_t count, BiosKey key) {
    // At least, not exactly: several bytes may go out between two looks at the keyboard.
    host.press_when([this, count] { return host.port(1).sent.size() >= count; }, key);
}

uint64_t DownloadScenario::shown_at(const std::string& text) const {
    auto found = first_shown_.find(text);
    return found == first_shown_.end() ? 0 : found->second;
}

std::string DownloadScenario::conversation() {
    const std::string& sent = host.port(1).sent;
    return sent.substr(0, greeting.size()) == greeting ? sent.substr(greeting.size()) : sent;
}

uint64_t DownloadScenario::sent_at(size_t index) const {
    // Skips the greeting unconditionally, so the index matches conversation() only if the greeting
    // was sent in full. An index past the last byte received throws.
    return corvane.receive_times.at(greeting.size() + index);
}

}  // namespace peltra::testing
