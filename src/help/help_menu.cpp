#include "help/help_menu.h"

namespace peltra {

// The help viewer arrives with the help work; until then F1 returns to the terminal.
void help_menu() {}

}  // namespace peltra
