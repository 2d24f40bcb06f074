// The choice of the file a transfer or a capture reads or writes.
#pragma once

#include "files/file_prompts.h"

namespace peltra {

enum class FileDirection { source, destination };

// Sets default_extension, lists the default directory with it, asks for the file and
// gives it the file buffer. False when no file was chosen (the caller returns to the menu).
// A source is taken only once check (when given) finds nothing wrong with it.
bool choose_transfer_file(const char* extension, FileDirection direction,
                          SourceCheck check = nullptr);

}  // namespace peltra
