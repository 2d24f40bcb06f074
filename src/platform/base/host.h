// The host: everything the platform layer needs from the machine it runs on.
//
// Principles of operation. The program is one polled loop, as it was on the PC: it asks
// "is a key waiting?", "is a byte waiting?", "what time is it?" over and over. Those
// answers come from the host. Two hosts exist: the real one (an ncurses terminal, termios
// serial devices, the system clock) and the test one (scripted keys, an in-process far end
// of the line, a virtual clock). Only a host touches the terminal, the serial devices or
// the clock; the file services use the file system directly.
//
// Waiting. When the program finds nothing waiting, the platform calls wait_for_input().
// The real host draws the screen (unless a byte just sent is likely to be answered within
// the draw interval: then the drawing waits for the answer's changes) and blocks in poll()
// on the terminal and the serial descriptor for a few milliseconds, so a loop that would spin costs
// almost no CPU, while a key or byte still wakes it at once. Just after a byte was sent, when
// its answer is likely close, the wait is the read of that answer itself (wait_for_answer). The
// test host advances its virtual clock instead.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

#include "platform/base/serial_status.h"

namespace peltra {

// A key as the PC BIOS reports it: character code (0 for an extended key) and scan code.
struct BiosKey {
    uint8_t character = 0;
    uint8_t scan_code = 0;
    bool operator==(const BiosKey&) const = default;
};

// One open serial device. Created by Host::open_serial, closed by destruction
// (which drops DTR and RTS and releases the port).
class SerialLine {
  public:
    virtual ~SerialLine() = default;
    // Applies a line option of the serial kit (1 speed code, 2 parity, 3 data bits code,
    // 4 stop bits, 9 CTS handshake); done when applied, failure when refused.
    [[nodiscard]] virtual SerialStatus set_line_option(int option, int value) = 0;
    // Takes up to size bytes that have arrived, without blocking; returns how many.
    virtual size_t read_some(uint8_t* data, size_t size) = 0;
    // Hands one byte to the line without blocking; false when it was not taken.
    virtual bool write_byte(uint8_t byte) = 0;
    // True once the device has gone away (unplugged, hung up): nothing will cross again. A
    // network line's refusal() then says closed_by_server when the server closed the
    // connection cleanly, which may be its way of handing the port to another client.
    virtual bool gone() const = 0;

    // A line across the network is opened in steps (name lookup, connect, negotiation)
    // that this moves on without blocking: true once the line carries bytes. A failed step
    // leaves it gone(), with refusal() saying why (none when no reason is known).
    virtual bool ready() { return true; }
    [[nodiscard]] virtual SerialRefusal refusal() const { return SerialRefusal::none; }
    // Gives up opening the line (the user's F10, a signal to a command): it is gone, and its
    // refusal says which step was given up.
    virtual void abandon() {}

    // The descriptor a wait watches for the line, or -1 for none at the moment, and the
    // poll() events it waits for there; note_poll_events takes what poll() said of them.
    virtual int wait_descriptor() const { return -1; }
    virtual short wait_events() const;
    virtual void note_poll_events(short) {}
    // True once after bytes were written: an answer may be on its way. sent() tells the
    // same without taking it.
    virtual bool take_sent() { return false; }
    virtual bool sent() const { return false; }

    // Waits for bytes by reading them, as a bare client does: one system call where a poll
    // and a read would be two, which is what a paced byte's time is made of. Blocks until
    // bytes arrive (up to size taken), read_wait_limit_ms pass, or a signal comes; returns
    // how many were taken, or -1 when this line cannot wait so at the moment (the caller
    // then polls its descriptor). Keys are not watched meanwhile.
    virtual long read_waiting(uint8_t*, size_t) { return -1; }
};

// The longest a line's read_waiting blocks: a terminal device times a read in tenths of a
// second, and this is the shortest it gives.
constexpr int read_wait_limit_ms = 100;

// How long one idle moment (see wait_for_input) may block at most, in milliseconds.
constexpr int idle_wait_ms = 250;

class Host {
  public:
    virtual ~Host() = default;

    // A monotonic clock in microseconds: the clock of every time-out, throttle and pause.
    // Unlike the calendar clock, no one steps it (NTP, the user, a resume from suspend),
    // so a step can neither hang a wait nor cut it short.
    virtual uint64_t monotonic_us() = 0;

    // Opens COM port 1 or 2. On failure returns null with refusal saying why.
    [[nodiscard]] virtual std::unique_ptr<SerialLine> open_serial(int port,
                                                                  SerialRefusal& refusal) = 0;

    // Takes the next key the user has typed, without blocking; false when none.
    virtual bool poll_key(BiosKey& key) = 0;
    // True when a key has been typed that poll_key would give; takes nothing.
    virtual bool keys_pending() = 0;

    // Called when the program found nothing waiting that it would take (see the idle moment in
    // serial.cpp): brings the screen up to date (or, just after a byte was sent, within the draw
    // interval) and blocks until new input may be there (a key typed since the program last looked,
    // a serial byte) or max_ms pass. Keys typed before and still waiting do not end it. line is the
    // open serial line to watch, or null.
    virtual void wait_for_input(SerialLine* line, int max_ms) = 0;
    // Called just after a byte went out on line with nothing received queued, when its
    // answer is likely close: waits for it by reading it into data (see read_waiting) when
    // nothing else may fall due meanwhile (a drawing, a key typed, the clock's next second,
    // an escape sequence's end). Returns the bytes read, or -1 when it did not wait: the
    // caller then waits as at any other moment (wait_for_input).
    virtual long wait_for_answer(SerialLine&, uint8_t*, size_t) { return -1; }
    // Called when line would not take a byte: brings the screen up to date and blocks
    // until the line may take one, a byte has arrived on it, or max_ms pass. Keys are not
    // looked at: they wait their turn behind the byte.
    virtual void wait_for_room(SerialLine& line, int max_ms) = 0;

    // The screen grid changed; the host may draw it now if enough time has passed.
    virtual void screen_changed() = 0;

    // Sleeps (nothing is polled meanwhile); the screen is drawn first.
    virtual void sleep_us(uint64_t us) = 0;
    // Rings the terminal bell once (no wait): a BEL written to the screen.
    virtual void bell() = 0;
    // Starts a speaker tone of the given frequency and length (no wait); a terminal can
    // only ring its bell for it.
    virtual void tone(int frequency_hz, int ticks) = 0;
};

// The host that the platform layer uses; installed once by main() or by a test.
Host& host();
void install_host(Host* h);

}  // namespace peltra
