// What the upload scenarios share: COM1 open as start-up leaves it, a hand-scripted
// device that answers the way the transfers' conversations say, and the key that ends
// the wait at the end of a transfer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "support/temp_directory.h"

namespace peltra::testing {

// A device scripted by hand. CR answers CR LF; ESC and CR answer CR LF (so the greeting
// gets its two line feeds); ESC and a letter answer the letter, and the CR that follows
// answers CR LF and then the text given for that letter in after_cr. A space is never
// echoed; after ESC 'E' CR it starts the dump text. Every other byte is echoed. Each
// answer starts delay_us after the byte that asked for it, its bytes byte_us apart, as a
// line delivers them (a long answer arriving all at once would overflow the receive queue,
// which no real line can do).
struct UploadCorvane {
    UploadCorvane();
    ScriptedDevice line;
    std::map<char, std::string> after_cr;
    std::string dump;
    uint64_t delay_us = 2000;
    uint64_t byte_us = 100;

  private:
    void answer(uint8_t byte, uint64_t now_us);
    void send(uint64_t at_us, const std::string& bytes);
    uint64_t line_free_us_ = 0;
    bool escape_ = false;
    char command_ = 0;
    bool dump_due_ = false;
};

// The screen as it stood at one moment: text and colours.
struct ScreenShot {
    static ScreenShot take();
    std::string row(int row) const;
    std::string text(int row, int column, int count) const {
        return this->row(row).substr(column, count);
    }
    uint8_t attribute(int row, int column) const;
    // The first place where text appears; false when it does not.
    bool find(const std::string& text, int& row, int& column) const;
    bool shows(const std::string& text) const;

    std::vector<Cell> cells;
};

// Presses key during the wait for a key that ends a transfer: once the terminal's key hints
// are on the screen, the keys typed before have been dropped and the wait has looked for a
// key a few times, and ready (if given) holds. screen, if given, gets the screen as it was
// then. The key is the first one terminal mode handles.
void press_after_transfer(FakeHost& host, BiosKey key, ScreenShot* shot = nullptr,
                          std::function<bool()> ready = {});

// F10 once a download's closing message is on row 23; terminal mode takes it.
void leave_download(FakeHost& host);

// A key once a time-out's message is on the screen, which shot keeps as it was then.
void press_at_time_out(FakeHost& host, ScreenShot& shot);

// Row 23 holding a closing message from column 1.
std::string message_row(const std::string& text);

// An upload in a scratch folder, the screen kept as the key that ends it was typed.
struct UploadTest : ::testing::Test {
    TempDirectory directory;
    FakeHost host;
    ScreenShot end_screen;

    // F10 at the end of the upload, once the screen shows shown_at_end; terminal mode then
    // takes it for its way out.
    void leave_at_end(const std::string& shown_at_end = "");
    // Types text; shot gets the screen as the program asks for its first key, once the
    // screen shows shown_first (the program also looks for F10 before its prompts ask).
    void type_noting(ScreenShot& shot, const std::string& text,
                     const std::string& shown_first = "");
    const std::string& sent() { return host.port(1).sent; }
};

// An upload fixture with the hand-scripted device on COM1.
template <class Fixture>
struct WithUploadCorvane : Fixture {
    UploadCorvane device;
    WithUploadCorvane() { open_com1(this->host, device.line); }
};

}  // namespace peltra::testing
