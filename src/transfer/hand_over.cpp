#include "transfer/hand_over.h"

#include "frame/frame.h"
#include "platform/screen/screen.h"
#include "terminal/terminal_mode.h"

namespace peltra {

void enter_terminal_after_transfer(bool blank_row24_start) {
    draw_key_hints();
    discard_keys();
    poll_until_key_waiting();  // the key is the first one the terminal handles
    blank_cells(23, 0, 80);
    if (blank_row24_start) blank_cells(24, 0, 40);
    terminal_mode();
}

}  // namespace peltra
