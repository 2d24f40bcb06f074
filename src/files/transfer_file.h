// The choice of the file a transfer or a capture reads or writes.
#pragma once

namespace peltra {

enum class FileDirection { source, destination };

// Sets default_extension, lists the default directory with it, asks for the file and
// gives it the file buffer. False when no file was chosen (the caller returns to the menu).
bool choose_transfer_file(const char* extension, FileDirection direction);

}  // namespace peltra
