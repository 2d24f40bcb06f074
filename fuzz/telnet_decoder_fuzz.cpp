// Random bytes from a server through the telnet decoder of an rfc2217:// port, as a socket
// delivers them: once whole and once cut into pieces whose sizes the input chooses. The
// decoder must never write more data than it was given, the cuts must not change the data
// or the answers up to a failure of the stream (after which nothing is decoded), and a
// stream without IAC must come out unchanged.
//
// The first byte is the piece size (0 taken as 1), the rest the stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/network/telnet_codec.h"

namespace {

struct Outcome {
    std::string data;
    std::string answers;
    bool failed = false;
};

Outcome decode_in_pieces(const uint8_t* stream, size_t size, size_t piece) {
    peltra::TelnetCodec codec;
    codec.set_modem_lines(true);
    (void)codec.set_line_option(1, 6);  // 4800 baud, always taken: it goes out on agreement
    codec.start(1);
    Outcome outcome;
    std::vector<uint8_t> data(piece);
    for (size_t at = 0; at < size; at += piece) {
        size_t part = size - at < piece ? size - at : piece;
        size_t got = codec.decode(stream + at, part, data.data());
        if (got > part) {
            std::fprintf(stderr, "telnet fuzz: %zu data bytes from %zu received\n", got, part);
            std::abort();
        }
        outcome.data.append(reinterpret_cast<char*>(data.data()), got);
    }
    outcome.answers = codec.outgoing();
    outcome.failed = codec.failed();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) return 0;
    size_t piece = input[0] == 0 ? 1 : input[0];
    const uint8_t* stream = input + 1;
    size_t length = size - 1;
    Outcome whole = decode_in_pieces(stream, length, length == 0 ? 1 : length);
    Outcome cut = decode_in_pieces(stream, length, piece);
    if (whole.failed != cut.failed || whole.data != cut.data || whole.answers != cut.answers) {
        std::fprintf(stderr, "telnet fuzz: pieces of %zu decode otherwise than the whole\n", piece);
        std::abort();
    }
    bool has_iac = std::memchr(stream, 0xff, length) != nullptr;
    if (!has_iac && whole.data != std::string(reinterpret_cast<const char*>(stream), length)) {
        std::fprintf(stderr, "telnet fuzz: a stream without IAC was changed\n");
        std::abort();
    }
    return 0;
}
