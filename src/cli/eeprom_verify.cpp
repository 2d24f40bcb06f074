#include "cli/eeprom_verify.h"

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "platform/base/host.h"
#include "platform/files/text_file.h"
#include "transfer/eeprom_dump.h"

namespace peltra {

namespace {

constexpr uint64_t quiet_us = 300'000;
constexpr uint64_t longest_answer_us = 3'000'000;

// The load ends when the end record's line feed has been answered; the device's "Ok" is
// still on its way then. It is taken here, so that its line feed cannot count towards the
// next greeting's two.
void take_rest_of_answer() {
    uint64_t start = host().monotonic_us(), last = start;
    for (uint64_t now = start; now - last < quiet_us && now - start < longest_answer_us;
         now = host().monotonic_us()) {
        if (poll_port() != 0) last = now;
    }
}

}  // namespace

ReadBack read_device_image(uint32_t highest, HexImage& device, unsigned& bad_records) {
    if (!greet_device()) return ReadBack::no_answer;
    std::string dump;
    program.current_file.reset(open_memory_text_file(dump));
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    DumpProgress progress;
    progress.enough_bytes = highest + 1;
    TransferEnd end = upload_dump(progress);
    if (end == TransferEnd::timed_out) return ReadBack::timed_out;
    if (end == TransferEnd::aborted && progress.bytes_written < progress.enough_bytes) {
        return ReadBack::stopped;
    }
    bad_records = progress.bad_records;
    device = read_dump_image(dump);
    return ReadBack::done;
}

ReadBack read_back_and_compare(const HexImage& image, VerifyResult& result) {
    take_rest_of_answer();
    HexImage device;
    unsigned bad_records = 0;
    ReadBack read_back = read_device_image(image.highest, device, bad_records);
    if (read_back == ReadBack::done) result = compare_images(image, device);
    return read_back;
}

}  // namespace peltra
