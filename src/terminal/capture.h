// Capture of received data to a file, started by F5 in terminal mode.
#pragma once

namespace peltra {

void capture_to_file();

}  // namespace peltra
