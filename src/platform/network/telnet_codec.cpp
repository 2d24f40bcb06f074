#include "platform/network/telnet_codec.h"

#include <libtelnet.h>

#include <cstring>

namespace peltra {

namespace {

constexpr uint8_t com_port_option = 44;

// COM-PORT-OPTION commands, client to server.
constexpr uint8_t set_baudrate = 1;
constexpr uint8_t set_datasize = 2;
constexpr uint8_t set_parity = 3;
constexpr uint8_t set_stopsize = 4;
constexpr uint8_t set_control = 5;

// SET-CONTROL values.
constexpr uint8_t control_no_flow = 1;
constexpr uint8_t control_hardware_flow = 3;
constexpr uint8_t control_dtr_on = 8;
constexpr uint8_t control_dtr_off = 9;
constexpr uint8_t control_rts_on = 11;
constexpr uint8_t control_rts_off = 12;

// The serial kit's speed codes, as in the PC BIOS.
constexpr uint32_t speeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// The highest value of each serial kit line option the COM-PORT-OPTION carries; -1 for
// options it has no command for.
constexpr int highest_values[] = {-1, 7, 2, 3, 1, -1, -1, -1, -1, 1};

// What the codec agrees to: BINARY and SUPPRESS-GO-AHEAD both ways, COM-PORT-OPTION on our
// side only (the server's side of it means nothing).
const telnet_telopt_t supported[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {com_port_option, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() : telnet_(telnet_init(supported, on_event, 0, this)) {}

TelnetCodec::~TelnetCodec() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::on_event(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TelnetCodec*>(self)->handle(*event);
}

void TelnetCodec::handle(const telnet_event_t& event) {
    switch (event.type) {
        case TELNET_EV_DATA:
            if (failed()) return;
            std::memcpy(data_ + data_count_, event.data.buffer, event.data.size);
            data_count_ += event.data.size;
            return;
        case TELNET_EV_SEND:
            outgoing_.append(event.data.buffer, event.data.size);
            return;
        case TELNET_EV_WARNING:
            // libtelnet drops a subnegotiation past its buffer and takes the rest as data.
            // Its warning names the function that found it: libtelnet 0.21 leaves errcode
            // unset.
            if (event.error.errcode == TELNET_EOVERFLOW ||
                std::strcmp(event.error.func, "_buffer_byte") == 0)
                fault_ = Fault::endless_subnegotiation;
            return;
        case TELNET_EV_ERROR:
            if (!failed()) fault_ = Fault::protocol;
            return;
        case TELNET_EV_COMPRESS:
            fault_ = Fault::refused_option;
            return;
        case TELNET_EV_DO:
        case TELNET_EV_DONT:
            if (event.neg.telopt == com_port_option) {
                note_com_port_answer(event.type == TELNET_EV_DO);
            }
            break;
        default:
            break;
    }
    heard_telnet_ = true;
}

// The server's answer to the COM-PORT-OPTION ends the negotiation. Agreed, it gets the line
// options and modem lines set so far (after a reconnect, all of them again).
void TelnetCodec::note_com_port_answer(bool agreed) {
    answered_ = true;
    com_port_ = agreed;
    if (!agreed) return;
    for (int option = 1; option < static_cast<int>(options_.size()); ++option) {
        if (options_[option] >= 0) send_line_option(option, options_[option]);
    }
    if (modem_lines_set_) send_modem_lines();
}

void TelnetCodec::start(uint64_t deadline_us) {
    deadline_us_ = deadline_us;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, com_port_option);
}

bool TelnetCodec::negotiating(uint64_t now_us) {
    if (answered_ || raw_) return false;
    if (now_us < deadline_us_) return true;
    raw_ = !heard_telnet_;
    answered_ = true;
    return false;
}

size_t TelnetCodec::decode(const uint8_t* received, size_t size, uint8_t* data) {
    if (raw_) {
        std::memcpy(data, received, size);
        return size;
    }
    if (failed()) return 0;
    note_trailing_iacs(received, size);
    // libtelnet reports a refusal of an option it asked for with no event: any IAC at all
    // tells a telnet server from a raw stream.
    if (std::memchr(received, TELNET_IAC, size) != nullptr) heard_telnet_ = true;
    data_ = data;
    data_count_ = 0;
    // Data that follows the failure in the same piece would reach us through libtelnet's
    // decompression; it is not taken.
    telnet_recv(telnet_, reinterpret_cast<const char*>(received), size);
    data_ = nullptr;
    return data_count_;
}

// An IAC doubled is a data byte: only an odd run of them at the end is a command begun.
void TelnetCodec::note_trailing_iacs(const uint8_t* received, size_t size) {
    size_t run = 0;
    while (run < size && received[size - 1 - run] == TELNET_IAC)
        ++run;
    trailing_iacs_ = run == size ? trailing_iacs_ + run : run;
}

void TelnetCodec::encode(uint8_t byte) {
    if (raw_) {
        outgoing_.push_back(static_cast<char>(byte));
        return;
    }
    char c = static_cast<char>(byte);
    telnet_send(telnet_, &c, 1);
}

void TelnetCodec::send_com_port(uint8_t command, const uint8_t* value, size_t size) {
    char body[5];
    body[0] = static_cast<char>(command);
    std::memcpy(body + 1, value, size);
    telnet_subnegotiation(telnet_, com_port_option, body, size + 1);
}

void TelnetCodec::send_line_option(int option, int value) {
    uint8_t v = 0;
    switch (option) {
        case 1: {
            uint32_t baud = speeds[value];
            uint8_t bytes[4] = {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                                static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)};
            send_com_port(set_baudrate, bytes, sizeof bytes);
            return;
        }
        case 2:
            v = static_cast<uint8_t>(value + 1);  // none 1, odd 2, even 3
            send_com_port(set_parity, &v, 1);
            return;
        case 3:
            v = static_cast<uint8_t>(value + 5);  // 5 to 8 data bits
            send_com_port(set_datasize, &v, 1);
            return;
        case 4:
            v = static_cast<uint8_t>(value + 1);  // one 1, two 2
            send_com_port(set_stopsize, &v, 1);
            return;
        default:  // 9
            v = value ? control_hardware_flow : control_no_flow;
            send_com_port(set_control, &v, 1);
            return;
    }
}

bool TelnetCodec::set_line_option(int option, int value) {
    if (option < 1 || option >= static_cast<int>(options_.size())) return false;
    if (value < 0 || value > highest_values[option]) return false;
    options_[option] = value;
    if (com_port_) send_line_option(option, value);
    return true;
}

void TelnetCodec::send_modem_lines() {
    uint8_t dtr = modem_lines_on_ ? control_dtr_on : control_dtr_off;
    uint8_t rts = modem_lines_on_ ? control_rts_on : control_rts_off;
    send_com_port(set_control, &dtr, 1);
    send_com_port(set_control, &rts, 1);
}

void TelnetCodec::set_modem_lines(bool on) {
    modem_lines_on_ = on;
    modem_lines_set_ = true;
    if (com_port_) send_modem_lines();
}

}  // namespace peltra
