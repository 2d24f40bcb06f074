// Random bytes into the Corvane model, as a sender on the line or a user at a terminal
// would type them, byte 0 choosing what is fed:
//   0  the conversation: each byte arrives one millisecond after the last; then the
//      greeting CR ESC CR must still get its two line feeds, whatever state the bytes
//      left the device in, and the memory must survive its own state text;
//   1  a state file (corvane-sim --state) and 2 an Intel HEX image (--eeprom): parsed or
//      refused, never a crash, and a refused one leaves the device as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/device.h"

namespace {

constexpr uint64_t byte_step_us = 1000;
// Everything the device could still have to say: a whole EEPROM dump and a listing.
constexpr size_t output_limit = 4u << 20;

void fail(const char* what) {
    std::fprintf(stderr, "corvane device fuzz: %s\n", what);
    std::abort();
}

// Takes everything the device sends from now on, moving the clock to each byte's time.
std::string drain(corvane::Device& device, uint64_t& now_us) {
    std::vector<uint8_t> out;
    while (auto next = device.next_output_time()) {
        if (*next > now_us) now_us = *next;
        device.take_output(now_us, out);
        if (out.size() > output_limit) fail("the device never falls silent");
    }
    return std::string(out.begin(), out.end());
}

void converse(std::string_view bytes) {
    corvane::Device device;
    uint64_t now_us = 0;
    std::vector<uint8_t> out;
    for (uint8_t byte : bytes) {
        device.receive(byte, now_us);
        now_us += byte_step_us;
        out.clear();
        device.take_output(now_us, out);
    }
    drain(device, now_us);
    for (uint8_t byte : {'\r', '\x1b', '\r'})
        device.receive(byte, now_us);
    std::string answer = drain(device, now_us);
    size_t line_feeds = 0;
    for (char c : answer)
        line_feeds += c == '\n';
    if (line_feeds < 2) fail("the greeting got fewer than two line feeds");

    corvane::Device copy;
    std::string error;
    if (!copy.load_state_text(device.state_text(), &error)) fail(error.c_str());
    if (!copy.same_memory(device)) fail("the state text does not give the same memory");
}

void load(uint8_t kind, std::string_view text) {
    corvane::Device device, untouched;
    std::string error;
    bool loaded =
        kind == 1 ? device.load_state_text(text, &error) : device.load_eeprom_hex(text, &error);
    if (!loaded && !device.same_memory(untouched)) fail("a refused file changed the memory");
    if (!loaded && error.empty()) fail("a refused file without a reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 3 == 0) {
        converse(rest);
    } else {
        load(data[0] % 3, rest);
    }
    return 0;
}
