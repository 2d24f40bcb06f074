// Pacing of the conversation with the device: every byte sent waits for the device's
// answer, with a time-out in whole seconds (of a clock that no one steps: clock.h).
#pragma once

#include <cstdint>

namespace peltra {

// The greeting: sends CR ESC CR and waits up to 2 seconds for two line feeds. True when
// they came (screen_echo_off is then clear); false, telling nobody, when they did not
// (screen_echo_off is then left set).
bool greet_device();
// The greeting, and when the device did not answer, the message and a key. screen_echo_off
// is clear on both exits.
bool wake_device();

// One reply from the device within limit seconds: the byte (sign-extended as poll_port
// gives it, never 0), or 0 after a time-out, when the time-out has been handled: the
// current file closed and, on the full screen, the message shown, a key taken, the port
// window hidden. A limit of N ends more than N-1 and at most N seconds after the start
// reading.
int16_t wait_reply(int16_t limit_seconds);

// Ends a transfer the way a time-out does (the file closed, the message, a key, the port
// window hidden): for a device that keeps talking past anything it could have to say.
void end_as_timed_out();

// send_byte, then one wait_reply; false on a time-out (already handled).
bool paced_send(uint8_t byte, int16_t limit_seconds);

// An await: replies taken one after another until the one the transfer waits for, each
// within the limit afresh. A device that keeps talking without ever sending that one (a
// wrong line speed, a jammed line) would renew the limit for ever, so an await ends, by the
// time-out path of wait_reply, on F10 once it has taken more than answer_reply_count
// replies, and by itself after await_reply_limit of them. No answer of a working device
// comes near answer_reply_count, so while the device answers as it should, F10 keeps the
// meaning its transfer gives it (the abort at a block's end or during the sending). A
// waiting key other than F10 is left for whoever reads keys next (the button entry after
// the count request, for one).
constexpr unsigned answer_reply_count = 128;
constexpr unsigned await_reply_limit = 4096;
class ReplyAwait {
  public:
    explicit ReplyAwait(int16_t limit_seconds) : limit_seconds_(limit_seconds) {}
    // The next reply, or 0 once the await has ended: the time-out has then been handled.
    int16_t next();

  private:
    int16_t limit_seconds_;
    unsigned taken_ = 0;
};

// Replies through a ReplyAwait until one is expected; other bytes are dropped. False when
// the await ended (already handled).
bool await_reply(uint8_t expected, int16_t limit_seconds);

// Silences a sending device: a space, the received bytes discarded, a pause of
// pause_count steps, and again while bytes came in during the pause. True once a whole
// pause passed in silence. A line that never falls silent (a jammed device, noise on an
// open line) would hold the program for ever: after stop_sequence_limit_seconds, counted
// as every time-out is, it gives up and returns false, for the caller to say so.
constexpr int16_t stop_sequence_limit_seconds = 10;
bool stop_sequence(unsigned pause_count);

// Prints at the cursor the full path of the file the last file prompt opened.
void show_file_path();

}  // namespace peltra
