/*
 * Lists the matching files, asks for one by direction and leaves it open in program.current_file
 * with the shared buffer attached.
 */
#include "files/transfer_file.h"

#include <cstdio>

#include "files/directory_browser.h"
#include "files/file_prompts.h"
#include "frame/program_state.h"
#include "platform/files/text_file.h"

namespace peltra {

bool choose_transfer_file(const char* extension, FileDirection direction, SourceCheck check) {
    // Set first, because directory_browser lists by it and the prompts complete names with it.
    snprintf(program.default_extension, sizeof program.default_extension, "%s", extension);
    directory_browser(true);
    bool chosen =
        direction == FileDirection::source ? source_file_prompt(check) : destination_file_prompt();
    if (!chosen) return false;
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    return true;
}

}  // namespace peltra
