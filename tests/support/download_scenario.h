// Download scenarios: COM1 open on a fake line to a scripted Corvane, a scratch directory
// as the current directory for the files the user names, and helpers for the keys a
// transfer takes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/host.h"
#include "support/fake_host.h"
#include "support/temp_directory.h"

namespace peltra::testing {

// A Corvane scripted after the device's documented answers, as far as the downloads need
// them: the greeting, ESC 'B' definitions with their '-' prompts and "Ok", ESC 'S' with its
// "Ok", and ESC 'I' loads whose record lines are checked at each LF as the device model checks
// them. Answers come after fixed delays, so a test can tell from the send times whether the program
// waited for an answer: an echo comes after echo_delay_us, a '-' prompt after prompt_delay_us.
class ScriptedCorvane : public FarEnd {
  public:
    static constexpr uint64_t echo_delay_us = 1'000;
    static constexpr uint64_t prompt_delay_us = 5'000;
    static constexpr uint64_t storing_delay_us = 20'000;

    // Once this holds for the bytes received so far (the newest included), the device
    // answers nothing more.
    std::function<bool(const std::string& received)> silent_when;
    // False: a definition line of 30 bytes gets no '-' prompt.
    bool prompts_long_lines = true;
    // The answer to the CR of ESC 'I' when the device is ready to load: two lines.
    std::string load_ready_answer = "\r\n\r\n";
    // The answer after the end record's line end, when the load is done.
    std::string load_end_answer = "\r\nOk\r\n";
    // A good record line (without its line end) the device refuses all the same, as a real
    // one whose write failed.
    std::string refused_record;
    // The bytes received, the virtual time at which each arrived, and how many answer
    // bytes the device had produced before it.
    std::string received;
    std::vector<uint64_t> receive_times;
    std::vector<size_t> answered_before;
    // The answer bytes taken from the line so far, in the order they arrived.
    std::string taken;

    void receive(uint8_t byte, uint64_t now_us) override;
    std::optional<uint64_t> next_output_time() const override { return out_.next_output_time(); }
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out) override;

  private:
    enum class Mode { command, escape, number, definition, sector, load_start, load };

    void answer(uint64_t at, const std::string& bytes);
    void in_definition(uint8_t byte, uint64_t now);
    void in_load(uint8_t byte, uint64_t now);

    Mode mode_ = Mode::command;
    size_t line_bytes_ = 0;
    bool first_line_ = true;
    bool continued_ = false;  // the line reached 30 bytes and was prompted for more
    std::string load_line_;
    size_t answered_ = 0;
    ScriptedDevice out_;
};

// The closing messages every download shares.
inline const std::string complete = "DownLoad Complete";
inline const std::string timeout_message = "Response Timeout - Operation Cancelled";
// A wait for a reply may spend one idle moment before it reads the clock for its start.
constexpr uint64_t first_idle_us = (idle_wait_ms + 10) * 1000ull;

class DownloadScenario {
  public:
    DownloadScenario();

    TempDirectory directory;
    FakeHost host;
    ScriptedCorvane corvane;

    // The name typed at the file prompt, then Enter.
    void type_file_name(const std::string& name);
    // The same, noting the title row as the program asks for the name's first key: its
    // text in title_row, and in title_colours a 'W' for each bright white cell, '.' for others.
    void type_file_name_noting_title(const std::string& name);
    std::string title_row, title_colours;
    // Presses key once text is on row 23 (where a transfer shows its closing and time-out
    // messages) and the program has gone on waiting for a moment, so that a discard of the
    // keys typed earlier cannot take it. observe, when given, runs at every look at the
    // keyboard until then.
    void press_when_settled(const std::string& text, BiosKey key,
                            std::function<void()> observe = {});
    // The screen as it stood when the key of press_when_settled(text) was pressed.
    std::string screen_when_settled(const std::string& text) const;
    // Presses key when the program has sent count bytes in all (greeting included).
    void press_after_sent(size_t count, BiosKey key);
    // The virtual time at which text first showed, once a key pressed with
    // press_when_settled has been taken; 0 before.
    uint64_t shown_at(const std::string& text) const;

    // Everything sent after the greeting.
    std::string conversation();
    // The virtual time at which the device received byte index of the conversation.
    uint64_t sent_at(size_t index) const;

  private:
    std::map<std::string, uint64_t> first_shown_;
    std::map<std::string, std::string> settled_screens_;
};

}  // namespace peltra::testing
