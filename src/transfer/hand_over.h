// How a transfer that ran to its end or was aborted hands over to the terminal.
#pragma once

namespace peltra {

// The end of a completed or aborted transfer, after its closing message: the terminal's key
// hints, the keys typed so far dropped, a wait for a key while polling (the key is left for
// the terminal), row 23 blanked (and the first 40 cells of row 24 when blank_row24_start),
// then terminal mode.
void enter_terminal_after_transfer(bool blank_row24_start);

}  // namespace peltra
