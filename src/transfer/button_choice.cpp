#include "transfer/button_choice.h"

#include <cstdint>

#include "files/console_line.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

constexpr int16_t count_limit = 2;  // seconds for each reply of the count exchange
constexpr int16_t highest_count = INT16_MAX;
constexpr int16_t lowest_count = INT16_MIN;

// button_count x 10 + (reply - '0'), held within the 16-bit range: a device that sends
// many digits, or other bytes, before the space gets a count pinned at a bound instead of
// an overflow. A negative or zero count then refuses every entry but Return.
int16_t add_count_digit(int16_t count, int16_t reply) {
    int32_t value = int32_t{count} * 10 + (reply - '0');
    if (value > highest_count) return highest_count;
    if (value < lowest_count) return lowest_count;
    return static_cast<int16_t>(value);
}

}  // namespace

// The value stops growing once it is out of range, so no length of entry can overflow it.
bool parse_button_number(const char* entry, int16_t button_count, int16_t& selected) {
    int32_t value = 0;
    for (const char* c = entry; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        if (value < button_count) value = value * 10 + (*c - '0');
    }
    if (value >= button_count) return false;
    selected = static_cast<int16_t>(value);
    return true;
}

bool request_button_count(int16_t& button_count) {
    program.screen_echo_off = true;
    send_byte(esc);
    send_byte('N');
    if (!await_reply('N', count_limit)) return false;
    send_byte(cr);
    if (!await_reply(lf, count_limit)) return false;
    button_count = 0;
    ReplyAwait digits(count_limit);
    for (;;) {
        int16_t reply = digits.next();
        if (reply == 0) return false;
        if (reply == ' ') break;
        button_count = add_count_digit(button_count, reply);
    }
    write_at(9, 16, "Corvane is Configured for %i Buttons ( 0 - %i )", button_count,
             button_count - 1);
    return await_reply('k', count_limit) && await_reply(lf, count_limit);
}

int16_t choose_button(int16_t button_count, char (&entry)[button_entry_size]) {
    for (;;) {
        show_underline_cursor();
        blank_cells(12, 0, screen_columns);
        set_cursor(12, 17);
        int length = read_console_line("Select Button # or <Return> for All Buttons : ", entry,
                                       button_entry_size);
        if (length == 0) return all_buttons;
        int16_t selected;
        if (parse_button_number(entry, button_count, selected)) return selected;
        error_beep();
    }
}

}  // namespace peltra
