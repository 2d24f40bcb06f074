/*
 * Plays the device's side of an upload conversation and times a test's keys by what the screen
 * shows. Each byte the program sends goes to answer, which keeps the state of the command so far
 * and hands its reply to send, which spreads it over time on the line. The key helpers leave
 * conditions with the host, and screen copies are taken inside those conditions, so they show the
 * moment the key was released.
 */
#include "support/upload_session.h"

#include <algorithm>
#include <memory>

#include "platform/screen/screen.h"

namespace peltra::testing {

UploadCorvane::UploadCorvane() {
    line.on_receive = [this](uint8_t byte, uint64_t now_us, ScriptedDevice&) {
        answer(byte, now_us);
    };
}

void UploadCorvane::send(uint64_t at_us, const std::string& bytes) {
    // A reply due while an earlier one is still going out waits its turn. Three bytes from 2000 at
    // 100 apart free the line at 2300, so a reply due at 2150 starts at 2300.
    at_us = std::max(at_us, line_free_us_);
    for (char c : bytes) {
        line.send_at(at_us, std::string(1, c));
        at_us += byte_us;
    }
    line_free_us_ = at_us;
}

void UploadCorvane::answer(uint8_t byte, uint64_t now_us) {
    uint64_t at = now_us + delay_us;
    if (escape_) {
        escape_ = false;
        if (byte == '\r') {
            send(at, "\r\n");
        } else {
            command_ = static_cast<char>(byte);
            send(at, std::string(1, command_));
        }
    } else if (byte == 0x1B) {
        escape_ = true;
    } else if (byte == '\r') {
        // Plain bytes after the letter leave command_ alone, so ESC, E, x, CR still finds the text
        // for E and arms the dump.
        auto text = after_cr.find(command_);
        send(at, "\r\n" + (text == after_cr.end() ? "" : text->second));
        dump_due_ = command_ == 'E';
        command_ = 0;
    } else if (byte == ' ') {
        // One space uses up the dump; a CR that ends another command also cancels it.
        if (dump_due_) send(at, dump);
        dump_due_ = false;
    } else {
        send(at, std::string(1, static_cast<char>(byte)));
    }
}

ScreenShot ScreenShot::take() {
    ScreenShot shot;
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c)
            shot.cells.push_back(cell_at(r, c));
    }
    return shot;
}

std::string ScreenShot::row(int r) const {
    std::string text;
    for (int c = 0; c < screen_columns; ++c)
        text.push_back(
            static_cast<char>(cells[static_cast<size_t>(r * screen_columns + c)].character));
    return text;
}

uint8_t ScreenShot::attribute(int r, int c) const {
    return cells[static_cast<size_t>(r * screen_columns + c)].attribute;
}

// Text running over a row's end is not found. On failure r is left at screen_rows and c is
// untouched.
bool ScreenShot::find(const std::string& text, int& r, int& c) const {
    for (r = 0; r < screen_rows; ++r) {
        size_t at = row(r).find(text);
        if (at != std::string::npos) {
            c = static_cast<int>(at);
            return true;
        }
    }
    return false;
}

bool ScreenShot::shows(const std::string& text) const {
    int r, c;
    return find(text, r, c);
}

void press_after_transfer(FakeHost& host, BiosKey key, ScreenShot* shot,
                          std::function<bool()> ready) {
    // Shared because the condition outlives this call and its copies must keep one count.
    auto looks = std::make_shared<int>(0);
    host.press_when(
        [looks, shot, ready] {
            // Only the key hints of terminal mode offer the capture.
            if (text_at(24, 40, 22) != "<F5> - Turn Capture ON") return false;
            // The first nine looks fail without asking ready; from the tenth on it decides.
            if (++*looks < 10 || (ready && !ready())) return false;
            if (shot) *shot = ScreenShot::take();
            return true;
        },
        key);
}

void leave_download(FakeHost& host) {
    press_after_transfer(host, f10, nullptr, [] {
        return row_text(23).find("DownLoad Complete") != std::string::npos;
    });
}

void press_at_time_out(FakeHost& host, ScreenShot& shot) {
    host.press_when(
        [&shot] {
            // Overwritten at each look, so the last copy is the one with the message.
            shot = ScreenShot::take();
            return shot.shows("Response Timeout");
        },
        ordinary_key('x'));
}

std::string message_row(const std::string& text) {
    return padded_row(" " + text);
}

void UploadTest::type_noting(ScreenShot& shot, const std::string& text,
                             const std::string& shown_first) {
    // text must not be empty: its first character waits for the condition and the rest follows.
    host.press_when(
        [&shot, shown_first] {
            if (!screen_shows(shown_first)) return false;
            shot = ScreenShot::take();
            return true;
        },
        ordinary_key(static_cast<uint8_t>(text[0])));
    host.type(text.substr(1));
}

void UploadTest::leave_at_end(const std::string& shown_at_end) {
    press_after_transfer(host, f10, &end_screen,
                         [shown_at_end] { return screen_shows(shown_at_end); });
}

}  // namespace peltra::testing
