#include "terminal/capture.h"

namespace peltra {

// The capture arrives with the capture work; until then F5 returns to the terminal.
void capture_to_file() {}

}  // namespace peltra
