#include "files/transfer_file.h"

#include <cstdio>

#include "files/directory_browser.h"
#include "files/file_prompts.h"
#include "frame/program_state.h"
#include "platform/files/text_file.h"

namespace peltra {

bool choose_transfer_file(const char* extension, FileDirection direction, SourceCheck check) {
    snprintf(default_extension, sizeof default_extension, "%s", extension);
    directory_browser(true);
    current_file =
        direction == FileDirection::source ? source_file_prompt(check) : destination_file_prompt();
    if (current_file == nullptr) return false;
    set_file_buffer(current_file, file_buffer, file_buffer_size);
    return true;
}

}  // namespace peltra
