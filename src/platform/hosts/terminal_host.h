// The real host: the user's terminal through ncursesw, termios serial devices, the system
// clocks. Waiting blocks in poll() on the terminal and the watched serial line, so an idle
// program costs almost no CPU while a key or a byte still wakes it at once; the wait for the
// answer to a byte just sent is that answer's read, as long as nothing else falls due.
#pragma once

#include "platform/hosts/machine_host.h"
#include "platform/hosts/terminal_session.h"
#include "platform/keys/key_decoder.h"
#include "platform/screen/renderer.h"

namespace peltra {

class TerminalHost : public MachineHost {
  public:
    // Starts the terminal session (see terminal_session.h) and the renderer; anything but
    // started when there is no terminal to run on.
    SessionStart start();

    bool poll_key(BiosKey& key) override;
    bool keys_pending() override;
    void wait_for_input(SerialLine* line, int max_ms) override;
    long wait_for_answer(SerialLine& line, uint8_t* data, size_t size) override;
    void wait_for_room(SerialLine& line, int max_ms) override;
    void screen_changed() override;
    void sleep_us(uint64_t us) override;
    void bell() override;
    void tone(int frequency_hz, int ticks) override;

  private:
    // Moves what the terminal has delivered (up to keys_per_drain keys) into the decoder.
    void drain_terminal();
    void take_terminal_input();
    void end_if_signalled();
    int wait_limit_ms(int max_ms);
    bool poll_input(SerialLine* line, int limit_ms);

    KeyDecoder decoder_;
    Renderer renderer_;
    bool terminal_readable_ = false;
    // Keys decoded when the program last looked (poll_key, keys_pending): a wait ends for
    // keys beyond these, never for these.
    size_t keys_seen_ = 0;
    uint64_t last_drain_us_ = 0;
};

}  // namespace peltra
