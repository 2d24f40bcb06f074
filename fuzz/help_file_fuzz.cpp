// Random help files through the help viewer, with random keys, on the test host's
// virtual clock. Each input is:
//   byte 0     the number of keys n;
//   n bytes    the keys: 0-127 the character itself, 128 PgUp, 129 F10, 130 F1,
//              others the character with the high bit cleared;
//   the rest   the file cv_help.txt.
// After the random keys F10 is pressed until the viewer returns: it must return (a wait
// with nothing left to happen is a hang), with the file closed, and never touch memory it
// should not (AddressSanitizer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/program_state.h"
#include "help/help_menu.h"
#include "platform/keys/keyboard.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "support/temp_directory.h"

namespace {

using peltra::BiosKey;
using peltra::extended_key;
using peltra::ordinary_key;

// F10 leaves a topic for the index, and the index for the terminal; the end-of-topic and
// no-help prompts take any key.
constexpr int closing_f10s = 4;

BiosKey key_for(uint8_t byte) {
    if (byte == 128) return extended_key(peltra::scan::page_up);
    if (byte == 129) return extended_key(peltra::scan::f10);
    if (byte == 130) return extended_key(peltra::scan::f1);
    return ordinary_key(byte & 0x7F ? byte & 0x7F : ' ');
}

void fail(const char* what) {
    std::fprintf(stderr, "help file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static peltra::testing::TempDirectory directory;
    if (size < 1) return 0;
    size_t keys = data[0];
    if (size < 1 + keys) return 0;
    peltra::testing::write_file(
        "cv_help.txt",
        std::string(reinterpret_cast<const char*>(data) + 1 + keys, size - 1 - keys));

    peltra::testing::FakeHost host;
    peltra::testing::ScriptedDevice silent;
    if (!peltra::testing::open_fake_port(host, 1, silent)) fail("the port did not open");
    for (size_t i = 0; i < keys; ++i)
        host.press(key_for(data[1 + i]));
    for (int i = 0; i < closing_f10s; ++i)
        host.press(extended_key(peltra::scan::f10));
    try {
        peltra::help_menu();
    } catch (const peltra::testing::ProgramStalled&) {
        fail("the viewer never returned");
    }
    if (peltra::program.current_file) fail("the help file was left open");
    return 0;
}
