#include "transfer/transfers.h"

namespace peltra {

// Arrives with its transfer work; until then the option returns to the menu.
void download_text_file() {}

}  // namespace peltra
