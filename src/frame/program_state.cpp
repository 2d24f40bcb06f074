#include "frame/program_state.h"

#include "platform/hosts/platform_state.h"

namespace peltra {

ProgramState program;

// The program's state goes first: an open file is closed while its buffer is still there.
void reset_program() {
    program = ProgramState{};
    reset_platform();
}

}  // namespace peltra
