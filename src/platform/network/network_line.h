// A serial line across the network: a TCP connection to a serial-to-network server
// (ser2net, a terminal server), raw for socket://, telnet with the COM-PORT-OPTION for
// rfc2217:// (see telnet_codec.h).
//
// Nothing here blocks but read_waiting: once connected the socket blocks, every other read
// and write asks not to, and a blocking read ends at the socket's receive time limit.
// Connecting runs in steps that ready() moves on at the program's
// waits: the name lookup, the connect, then a short settling time in which the server
// negotiates, or refuses the connection (its port in use by another one). Each step has a
// time limit; a failed one leaves the line gone() with refusal() saying why.
//
// A server is not trusted to behave: what waits here (data read while settling, answers
// owed to the server) is bounded, and past the bound the socket is not read, so TCP holds
// the server back. A server that breaks the telnet protocol is dropped with its fault as
// the refusal, and one that closes a connection in use leaves closed_by_server.
//
// The connection carries one byte per segment (TCP_NODELAY: pacing sends a byte and waits
// for its echo, and Nagle's delay would be paid for every byte) and is kept alive, so a
// link that died silently is noticed as a drop within half a minute.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/host.h"
#include "platform/network/network_address.h"

struct addrinfo;

namespace peltra {

class NameLookup;
class TelnetCodec;

class NetworkLine : public SerialLine {
  public:
    // Starts connecting (refusal none); refused at once (null, refusal set) when the address
    // is open in this program already.
    [[nodiscard]] static std::unique_ptr<NetworkLine> connect(const NetworkAddress& address,
                                                              SerialRefusal& refusal);
    ~NetworkLine() override;
    NetworkLine(const NetworkLine&) = delete;
    NetworkLine& operator=(const NetworkLine&) = delete;

    bool ready() override;
    void abandon() override;
    [[nodiscard]] SerialRefusal refusal() const override { return refusal_; }
    // socket://: the line settings are the server's, and every option counts as taken.
    [[nodiscard]] SerialStatus set_line_option(int option, int value) override;
    size_t read_some(uint8_t* data, size_t size) override;
    bool write_byte(uint8_t byte) override;
    bool gone() const override { return step_ == Step::failed || closed_; }

    int wait_descriptor() const override;
    short wait_events() const override;
    bool take_sent() override;
    bool sent() const override { return sent_; }
    long read_waiting(uint8_t* data, size_t size) override;

  private:
    enum class Step { looking_up, connecting, settling, ready, failed };

    explicit NetworkLine(const NetworkAddress& address);
    void fail(SerialRefusal refusal);
    void try_next_address();
    void check_lookup();
    void check_connect();
    void settle();
    void let_reads_wait();
    SerialRefusal settling_close_refusal() const;
    SerialRefusal fault_refusal() const;
    // Marks the connection ended, cleanly (the server closed it) or not, and notes why.
    void note_end(bool clean);
    bool owed_in_full();
    // Reads what arrived, at most size bytes, and decodes it into data: the number of data
    // bytes, or -1 once the server has closed the connection (or it broke). flags 0 waits.
    long take(uint8_t* data, size_t size, int flags = MSG_DONTWAIT);
    // Writes what waits to go out as far as the socket takes it.
    void flush();
    std::string& outgoing();

    std::string endpoint_;
    std::unique_ptr<NameLookup> lookup_;
    std::unique_ptr<TelnetCodec> telnet_;     // null for socket://
    const addrinfo* next_address_ = nullptr;  // the address to try next
    int fd_ = -1;
    Step step_ = Step::looking_up;
    SerialRefusal refusal_ = SerialRefusal::none;
    uint64_t deadline_us_ = 0;
    std::string raw_outgoing_;
    std::string received_;     // data that arrived while settling, not yet taken (bounded)
    bool closed_ = false;      // by the server, or the connection broke
    bool reads_wait_ = false;  // the socket blocks, read_waiting's reads timed
    bool sent_ = false;
};

}  // namespace peltra
