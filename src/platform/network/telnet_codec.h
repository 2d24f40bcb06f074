// The telnet side of an rfc2217:// port, over libtelnet: bytes in, bytes out, no socket.
// Whoever owns the connection feeds it what arrived (decode) and writes what it queues
// (outgoing), so it fits a poll()-based wait and is tested by feeding it bytes split anywhere.
//
// The conversation: at start the codec offers and asks for BINARY both ways (the device's
// data is 8-bit: 0xFF and CR NUL must cross unchanged) and SUPPRESS-GO-AHEAD, and offers the
// COM-PORT-OPTION. Once the server takes that, the serial kit's line options and the modem
// lines go out as COM-PORT commands; its answers are read and passed over, never awaited
// (ser2net on a pseudo-terminal does not confirm modem-line changes). A server that sends
// no telnet command at all before the negotiation time is up is no telnet server: the
// stream is used raw from then on. Data is IAC-doubled on the way out and undone on the way
// in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct telnet_t;
union telnet_event_t;

namespace peltra {

class TelnetCodec {
  public:
    TelnetCodec();
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    // Queues the negotiation; it is over at the server's answer to the COM-PORT-OPTION, or
    // at deadline_us on the caller's clock (see negotiating).
    void start(uint64_t deadline_us);
    // True while the server may still answer the negotiation. At the deadline a server that
    // has sent no telnet command is taken for a raw stream.
    bool negotiating(uint64_t now_us);
    bool raw() const { return raw_; }
    // True once the server took the COM-PORT-OPTION: line options reach the device.
    bool com_port() const { return com_port_; }
    // How the server broke the protocol past repair, once it has: it started compressing
    // what it sends (which libtelnet follows unasked), sent a subnegotiation longer than
    // any libtelnet keeps, or libtelnet gave up on the stream. Nothing more is decoded; the
    // connection is to be dropped.
    enum class Fault { none, protocol, refused_option, endless_subnegotiation };
    Fault fault() const { return fault_; }
    bool failed() const { return fault_ != Fault::none; }
    // True when what arrived so far ends inside a telnet command (a lone IAC): a stream
    // that closes there was cut off mid-command.
    bool within_command() const { return trailing_iacs_ % 2 == 1; }

    // Decodes size received bytes; the data among them goes to data (at most size bytes),
    // telnet commands are acted on. Returns how many data bytes were written.
    size_t decode(const uint8_t* received, size_t size, uint8_t* data);
    // Queues one data byte (0xFF doubled).
    void encode(uint8_t byte);
    // Sets a serial kit line option (1 speed code, 2 parity, 3 data bits code, 4 stop bits,
    // 9 CTS handshake) on the server's port; remembered and sent once the COM-PORT-OPTION
    // is agreed, again after every new agreement. False for an unknown option or value.
    [[nodiscard]] bool set_line_option(int option, int value);
    // Raises (or drops) DTR and RTS on the server's port; remembered like the options.
    void set_modem_lines(bool on);

    // The bytes waiting to be written to the server; the owner erases what it wrote.
    std::string& outgoing() { return outgoing_; }

  private:
    static void on_event(telnet_t* telnet, telnet_event_t* event, void* self);
    void handle(const telnet_event_t& event);
    void note_trailing_iacs(const uint8_t* received, size_t size);
    void note_com_port_answer(bool agreed);
    void send_com_port(uint8_t command, const uint8_t* value, size_t size);
    void send_line_option(int option, int value);
    void send_modem_lines();

    telnet_t* telnet_;
    std::string outgoing_;
    uint8_t* data_ = nullptr;  // where decode puts data, while it runs
    size_t data_count_ = 0;
    uint64_t deadline_us_ = 0;
    bool answered_ = false;      // the server answered the COM-PORT-OPTION
    bool heard_telnet_ = false;  // the server sent a telnet command
    bool raw_ = false;
    Fault fault_ = Fault::none;
    size_t trailing_iacs_ = 0;  // the IACs that end what arrived so far
    bool com_port_ = false;
    bool modem_lines_on_ = false;
    bool modem_lines_set_ = false;
    std::array<int, 10> options_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace peltra
