#include "platform/network/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace peltra {
namespace {

using namespace std::string_literals;

constexpr uint64_t deadline = 2'000'000;

// What ser2net sends first on a telnet(rfc2217) accepter: WILL SGA, DO SGA, WILL ECHO,
// DONT ECHO, DO BINARY, WILL BINARY, DO COM-PORT-OPTION.
const std::string ser2net_greeting =
    "\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfe\x01\xff\xfd\x00\xff\xfb\x00\xff\xfd\x2c"s;

std::string all_byte_values() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

std::string doubled_iac(const std::string& data) {
    std::string out;
    for (char c : data) {
        out.push_back(c);
        if (c == '\xff') out.push_back(c);
    }
    return out;
}

// A COM-PORT-OPTION command as it crosses the wire.
std::string com_port(const std::string& body) {
    return "\xff\xfa\x2c" + body + "\xff\xf0";
}

// Feeds the bytes to the codec in pieces of the given size; the data that came out.
std::string decode_in_pieces(TelnetCodec& codec, const std::string& received,
                             size_t piece = SIZE_MAX) {
    std::string data;
    for (size_t at = 0; at < received.size(); at += piece) {
        std::string part = received.substr(at, piece);
        std::string out(part.size(), '\0');
        size_t n = codec.decode(reinterpret_cast<const uint8_t*>(part.data()), part.size(),
                                reinterpret_cast<uint8_t*>(out.data()));
        data += out.substr(0, n);
    }
    return data;
}

struct TelnetCodecTest : ::testing::Test {
    TelnetCodec codec;

    std::string feed(const std::string& received, size_t piece = SIZE_MAX) {
        return decode_in_pieces(codec, received, piece);
    }
    std::string take_outgoing() {
        std::string out = codec.outgoing();
        codec.outgoing().clear();
        return out;
    }
    void agree() {
        codec.start(deadline);
        feed(ser2net_greeting);
        take_outgoing();
    }
};

TEST_F(TelnetCodecTest, OffersBinarySuppressGoAheadAndTheComPortOption) {
    codec.start(deadline);
    EXPECT_EQ(take_outgoing(), "\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03\xff\xfb\x2c"s);
    EXPECT_TRUE(codec.negotiating(0));
}

// The server's DO COM-PORT-OPTION ends the negotiation, and the modem lines and every option
// set so far go out at once, in the order they were set; ECHO, which it offers, is refused.
TEST_F(TelnetCodecTest, TheServersAgreementSendsTheLineSettings) {
    codec.set_modem_lines(true);
    codec.start(deadline);
    take_outgoing();
    EXPECT_TRUE(codec.set_line_option(1, 6));
    EXPECT_TRUE(codec.set_line_option(2, 0));
    EXPECT_EQ(take_outgoing(), "") << "nothing goes out before the server agrees";
    feed(ser2net_greeting);
    EXPECT_FALSE(codec.negotiating(0));
    EXPECT_TRUE(codec.com_port());
    EXPECT_FALSE(codec.raw());
    std::string out = take_outgoing();
    EXPECT_NE(out.find("\xff\xfe\x01"), std::string::npos) << "DONT ECHO";
    std::string settings = com_port(std::string("\x01\x00\x00\x12\xc0", 5)) + com_port("\x03\x01") +
                           com_port("\x05\x08") + com_port("\x05\x0b");
    EXPECT_NE(out.find(settings), std::string::npos);
}

TEST_F(TelnetCodecTest, OptionsBecomeComPortCommands) {
    agree();
    struct Case {
        int option, value;
        std::string wire;
    } cases[] = {
        {1, 6, com_port(std::string("\x01\x00\x00\x12\xc0", 5))},  // 4800
        {1, 7, com_port(std::string("\x01\x00\x00\x25\x80", 5))},  // 9600
        {1, 0, com_port(std::string("\x01\x00\x00\x00\x6e", 5))},  // 110
        {2, 0, com_port("\x03\x01")},                              // no parity
        {2, 1, com_port("\x03\x02")},                              // odd
        {2, 2, com_port("\x03\x03")},                              // even
        {3, 3, com_port("\x02\x08")},                              // 8 data bits
        {3, 0, com_port("\x02\x05")},                              // 5
        {4, 0, com_port("\x04\x01")},                              // 1 stop bit
        {4, 1, com_port("\x04\x02")},                              // 2
        {9, 0, com_port("\x05\x01")},                              // no flow control
        {9, 1, com_port("\x05\x03")},                              // CTS/RTS
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(codec.set_line_option(c.option, c.value));
        EXPECT_EQ(take_outgoing(), c.wire) << c.option << "=" << c.value;
    }
    for (auto [option, value] : {std::pair{1, 8}, {2, 3}, {3, -1}, {5, 0}, {0, 0}, {10, 0}}) {
        EXPECT_FALSE(codec.set_line_option(option, value)) << option << "=" << value;
    }
    EXPECT_EQ(take_outgoing(), "");
    codec.set_modem_lines(false);
    EXPECT_EQ(take_outgoing(), com_port("\x05\x09") + com_port("\x05\x0c"));
}

TEST_F(TelnetCodecTest, DataIsEightBitCleanBothWays) {
    agree();
    const std::string bytes = all_byte_values();
    for (char c : bytes)
        codec.encode(static_cast<uint8_t>(c));
    EXPECT_EQ(take_outgoing(), doubled_iac(bytes));
    EXPECT_EQ(feed(doubled_iac(bytes)), bytes);
    EXPECT_EQ(feed(std::string("\r\0\r\n", 4)), std::string("\r\0\r\n", 4));
}

// TCP delivers the stream in pieces cut anywhere: in an IAC pair, in a negotiation, in a
// subnegotiation. Every cut gives the same data and the same answers.
TEST_F(TelnetCodecTest, SequencesSplitAcrossReads) {
    const std::string stream = ser2net_greeting + "ab\xff\xff" + com_port("\x6b\x00"s) + "c" +
                               com_port(std::string("\x65\x00\x00\x12\xc0", 5)) +
                               "\xff\xff\xff\xff" + "\xff\xf1" /* NOP */ + "d";
    const std::string data =
        "ab\xff"
        "c\xff\xff"
        "d";
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, stream.size()}) {
        TelnetCodec fresh;
        fresh.start(deadline);
        std::string out = decode_in_pieces(fresh, stream, piece);
        EXPECT_EQ(out, data) << "pieces of " << piece;
        EXPECT_TRUE(fresh.com_port()) << "pieces of " << piece;
    }
}

// A subnegotiation's body (with a doubled IAC in it) and a subnegotiation of an option the
// codec does not know are never data.
TEST_F(TelnetCodecTest, SubnegotiationsAreNotData) {
    agree();
    std::string stream =
        "x" + com_port("\x6a\xff\xff\x01") + "y" + "\xff\xfa\x18\x01\xff\xf0" + "z";
    EXPECT_EQ(feed(stream), "xyz");
    EXPECT_EQ(feed(stream, 1), "xyz");
}

// A server that never says a word of telnet is a raw stream once the negotiation time is up:
// bytes go and come unchanged from then on.
TEST_F(TelnetCodecTest, AServerThatSendsNothingIsUsedRaw) {
    codec.start(deadline);
    take_outgoing();
    EXPECT_TRUE(codec.negotiating(deadline - 1));
    EXPECT_FALSE(codec.negotiating(deadline));
    EXPECT_TRUE(codec.raw());
    EXPECT_FALSE(codec.com_port());
    EXPECT_TRUE(codec.set_line_option(1, 6));
    codec.encode(0xff);
    EXPECT_EQ(take_outgoing(), "\xff");
    EXPECT_EQ(feed("\xff\xfd\x2c"), "\xff\xfd\x2c");
}

// A telnet server without the COM-PORT-OPTION keeps its line settings; the data still goes
// through telnet.
TEST_F(TelnetCodecTest, ATelnetServerWithoutComPortKeepsItsSettings) {
    codec.start(deadline);
    feed("\xff\xfd\x00\xff\xfe\x2c"s);  // DO BINARY, DONT COM-PORT-OPTION
    take_outgoing();
    EXPECT_FALSE(codec.negotiating(deadline));
    EXPECT_FALSE(codec.com_port());
    EXPECT_FALSE(codec.raw());
    EXPECT_TRUE(codec.set_line_option(1, 6));
    codec.encode(0xff);
    EXPECT_EQ(take_outgoing(), "\xff\xff");

    TelnetCodec silent_on_com_port;
    silent_on_com_port.start(deadline);
    decode_in_pieces(silent_on_com_port, "\xff\xfb\x03");  // WILL SGA
    EXPECT_FALSE(silent_on_com_port.negotiating(deadline));
    EXPECT_FALSE(silent_on_com_port.raw()) << "it spoke telnet";
}

// libtelnet follows a server's COMPRESS2 subnegotiation unasked and inflates the rest of
// the stream: the codec takes nothing more, so the connection is dropped and made again.
TEST_F(TelnetCodecTest, AServerThatStartsCompressingUnaskedFailsTheStream) {
    agree();
    EXPECT_EQ(feed("ok\xff\xfa\x56\xff\xf0plain text"s), "ok");
    EXPECT_TRUE(codec.failed());
    EXPECT_EQ(codec.fault(), TelnetCodec::Fault::refused_option);
    EXPECT_EQ(feed("more"), "");
}

// libtelnet keeps a subnegotiation up to a bound, then takes the rest as data: the codec
// takes none of it and names the fault.
TEST_F(TelnetCodecTest, ASubnegotiationWithoutEndFailsTheStream) {
    agree();
    std::string endless = "\xff\xfa\x18"s + std::string(64 * 1024, 'x');
    EXPECT_EQ(feed(endless, 4096), "");
    EXPECT_EQ(codec.fault(), TelnetCodec::Fault::endless_subnegotiation);
}

// An odd run of IACs at the end of what arrived is a command begun; an even one is data.
TEST_F(TelnetCodecTest, TellsWhenTheStreamStopsWithinACommand) {
    struct Case {
        std::vector<std::string> pieces;
        bool within;
    } cases[] = {
        {{"data"}, false},          {{"data\xff"}, true},          {{"data\xff\xff"}, false},
        {{"a\xff", "\xff"}, false}, {{"a\xff", "\xff\xff"}, true}, {{"\xff\xfb\x01"}, false},
    };
    for (const Case& c : cases) {
        TelnetCodec fresh;
        for (const std::string& piece : c.pieces)
            decode_in_pieces(fresh, piece);
        EXPECT_EQ(fresh.within_command(), c.within) << c.pieces.back();
    }
}

}  // namespace
}  // namespace peltra
