#include "platform/network/network_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/system_clock.h"
#include "platform/network/name_lookup.h"
#include "platform/network/telnet_codec.h"

namespace peltra {

namespace {

// Time limits of the steps of connecting. A server that closes a connection at once (ser2net
// when its port has another user) does so within the settling time on any usable link; a
// telnet server answers the negotiation within a WAN's round trips, and a server silent that
// long is no telnet server.
constexpr uint64_t lookup_limit_us = 5'000'000;
constexpr uint64_t connect_limit_us = 5'000'000;
constexpr uint64_t settling_us = 300'000;
constexpr uint64_t negotiation_limit_us = 2'000'000;

// A silent link is probed after 10 s and given up after three unanswered probes 5 s apart;
// bytes sent and not acknowledged for 25 s end the connection too.
constexpr int keepalive_idle_s = 10;
constexpr int keepalive_interval_s = 5;
constexpr int keepalive_probes = 3;
constexpr unsigned unacknowledged_limit_ms = 25'000;

// At most this much is read from the socket at a time.
constexpr size_t read_chunk = 4096;
// The most that waits in this program on either side of the socket: data that arrived
// while settling, and what is owed to the server (the codec's answers). Past it the socket
// is not read until there is room again, so TCP holds a server back that sends without end
// or reads nothing.
constexpr size_t held_limit = 4096;

// ser2net's words to a client it refuses because its port has another user ("Port already
// in use"), or the device behind it another port's user ("Port's device already in use").
constexpr std::string_view port_in_use_text = "already in use";

uint64_t now_us() {
    return clock_us(CLOCK_MONOTONIC);
}

// The endpoints with a line in this program: a second line to one of them would have the
// server refuse it, or (kickolduser) drop the first.
std::vector<std::string>& open_endpoints() {
    static std::vector<std::string> endpoints;
    return endpoints;
}

SerialRefusal lookup_refusal(int status) {
    switch (status) {
        case EAI_NONAME:
        case EAI_NODATA:
        case EAI_FAIL:
        case EAI_ADDRFAMILY:
            return SerialRefusal::no_such_host;
        default:
            return SerialRefusal::lookup_failed;
    }
}

SerialRefusal connect_refusal(int error) {
    switch (error) {
        case ECONNREFUSED:
            return SerialRefusal::connection_refused;
        case ETIMEDOUT:
            return SerialRefusal::no_answer;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EADDRNOTAVAIL:
            return SerialRefusal::unreachable;
        default:
            return SerialRefusal::cannot_open;
    }
}

void set_socket_options(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepalive_idle_s, sizeof keepalive_idle_s);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keepalive_interval_s, sizeof keepalive_interval_s);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepalive_probes, sizeof keepalive_probes);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged_limit_ms,
               sizeof unacknowledged_limit_ms);
}

bool would_block(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

std::unique_ptr<NetworkLine> NetworkLine::connect(const NetworkAddress& address,
                                                  SerialRefusal& refusal) {
    auto& endpoints = open_endpoints();
    if (std::find(endpoints.begin(), endpoints.end(), address.endpoint) != endpoints.end()) {
        refusal = SerialRefusal::open_here;
        return nullptr;
    }
    refusal = SerialRefusal::none;
    return std::unique_ptr<NetworkLine>(new NetworkLine(address));
}

NetworkLine::NetworkLine(const NetworkAddress& address)
    : endpoint_(address.endpoint),
      lookup_(std::make_unique<NameLookup>(address.host, address.service)),
      deadline_us_(now_us() + lookup_limit_us) {
    open_endpoints().push_back(endpoint_);
    if (address.scheme == NetworkScheme::rfc2217) {
        telnet_ = std::make_unique<TelnetCodec>();
        telnet_->set_modem_lines(true);
    }
}

// The modem lines are dropped as a local port's are at close, if the server still listens.
NetworkLine::~NetworkLine() {
    if (fd_ >= 0) {
        if (telnet_ && step_ == Step::ready && !closed_) {
            telnet_->set_modem_lines(false);
            flush();
        }
        close(fd_);
    }
    auto& endpoints = open_endpoints();
    auto held = std::find(endpoints.begin(), endpoints.end(), endpoint_);
    if (held != endpoints.end()) endpoints.erase(held);
}

void NetworkLine::fail(SerialRefusal refusal) {
    refusal_ = refusal;
    step_ = Step::failed;
    lookup_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string& NetworkLine::outgoing() {
    return telnet_ ? telnet_->outgoing() : raw_outgoing_;
}

void NetworkLine::check_lookup() {
    if (!lookup_->done()) {
        if (now_us() >= deadline_us_) fail(SerialRefusal::lookup_failed);
        return;
    }
    if (lookup_->status() != 0) {
        fail(lookup_refusal(lookup_->status()));
        return;
    }
    next_address_ = lookup_->addresses();
    refusal_ = SerialRefusal::cannot_open;
    try_next_address();
}

// Connects to the next address the lookup gave (a name may have an IPv6 and an IPv4 one);
// the line fails with the last address's reason when none is left.
void NetworkLine::try_next_address() {
    while (next_address_ != nullptr) {
        const addrinfo* address = next_address_;
        next_address_ = address->ai_next;
        fd_ = socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) continue;
        set_socket_options(fd_);
        if (::connect(fd_, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            step_ = Step::connecting;
            deadline_us_ = now_us() + connect_limit_us;
            return;
        }
        refusal_ = connect_refusal(errno);
        close(fd_);
        fd_ = -1;
    }
    fail(refusal_);
}

void NetworkLine::check_connect() {
    pollfd watched{fd_, POLLOUT, 0};
    if (poll(&watched, 1, 0) == 0) {
        if (now_us() >= deadline_us_) fail(SerialRefusal::no_answer);
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        refusal_ = connect_refusal(error);
        close(fd_);
        fd_ = -1;
        try_next_address();
        return;
    }
    lookup_.reset();
    refusal_ = SerialRefusal::none;
    step_ = Step::settling;
    uint64_t now = now_us();
    deadline_us_ = now + settling_us;
    if (telnet_) telnet_->start(now + negotiation_limit_us);
    flush();
}

// Connected: the server negotiates, or refuses the connection. Whatever it sends, this
// ends by the time limits: what arrives is read only up to held_limit.
void NetworkLine::settle() {
    uint8_t data[read_chunk];
    for (long got = 1; got > 0 && received_.size() < held_limit;) {
        got = take(data, held_limit - received_.size());
        if (got > 0) received_.append(reinterpret_cast<char*>(data), static_cast<size_t>(got));
    }
    if (closed_) {
        fail(refusal_ == SerialRefusal::none ? settling_close_refusal() : refusal_);
        return;
    }
    uint64_t now = now_us();
    if (now >= deadline_us_ && !(telnet_ && telnet_->negotiating(now))) {
        step_ = Step::ready;
        let_reads_wait();
    }
}

// A socket whose blocking or time limit cannot be set stays as it was: its waits poll.
void NetworkLine::let_reads_wait() {
    timeval limit{0, read_wait_limit_ms * 1000};
    int flags = fcntl(fd_, F_GETFL);
    reads_wait_ = flags >= 0 &&
                  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
                  fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A server that closes while the connection settles has refused it: ser2net says why when
// its port has another user; a close without a word is the server's fault.
SerialRefusal NetworkLine::settling_close_refusal() const {
    if (received_.find(port_in_use_text) != std::string::npos) return SerialRefusal::in_use_remote;
    return SerialRefusal::closed_while_settling;
}

// What a server broke: the reason the connection is dropped for.
SerialRefusal NetworkLine::fault_refusal() const {
    switch (telnet_->fault()) {
        case TelnetCodec::Fault::refused_option:
            return SerialRefusal::refused_option_started;
        case TelnetCodec::Fault::endless_subnegotiation:
            return SerialRefusal::endless_subnegotiation;
        default:
            return SerialRefusal::telnet_broken;
    }
}

// The connection has ended: why, for whoever asks the line's refusal.
void NetworkLine::note_end(bool clean) {
    closed_ = true;
    if (telnet_ && telnet_->failed()) {
        refusal_ = fault_refusal();
    } else if (telnet_ && telnet_->within_command()) {
        refusal_ = SerialRefusal::telnet_broken;
    } else if (clean && step_ == Step::ready) {
        refusal_ = SerialRefusal::closed_by_server;
    }
}

long NetworkLine::take(uint8_t* data, size_t size, int flags) {
    if (owed_in_full()) return 0;
    uint8_t raw[read_chunk];
    ssize_t got = recv(fd_, raw, std::min(size, sizeof raw), flags);
    if (got == 0 || (got < 0 && !would_block(errno))) note_end(got == 0);
    if (got <= 0) return closed_ ? -1 : 0;
    size_t count = static_cast<size_t>(got);
    if (!telnet_) {
        std::memcpy(data, raw, count);
        return got;
    }
    count = telnet_->decode(raw, count, data);
    if (telnet_->failed()) note_end(false);
    if (!outgoing().empty()) flush();  // the codec's answers
    return static_cast<long>(count);
}

// True while as much is owed to the server as may wait: it is sent first, and the socket is
// not read meanwhile (each read may owe more).
bool NetworkLine::owed_in_full() {
    if (outgoing().size() < held_limit) return false;
    flush();
    return outgoing().size() >= held_limit;
}

void NetworkLine::flush() {
    std::string& out = outgoing();
    while (!out.empty() && !closed_) {
        ssize_t sent = send(fd_, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            out.erase(0, static_cast<size_t>(sent));
        } else if (sent < 0 && would_block(errno)) {
            if (errno != EINTR) return;
        } else {
            note_end(false);
        }
    }
}

bool NetworkLine::ready() {
    for (Step before = Step::failed; before != step_;) {
        before = step_;
        if (step_ == Step::looking_up) check_lookup();
        if (step_ == Step::connecting) check_connect();
        if (step_ == Step::settling) settle();
    }
    return step_ == Step::ready && !closed_;
}

void NetworkLine::abandon() {
    if (step_ == Step::looking_up) fail(SerialRefusal::lookup_abandoned);
    if (step_ == Step::connecting || step_ == Step::settling)
        fail(SerialRefusal::connect_abandoned);
}

SerialStatus NetworkLine::set_line_option(int option, int value) {
    if (!telnet_) return SerialStatus::done;
    if (!telnet_->set_line_option(option, value)) return SerialStatus::failure;
    if (step_ == Step::ready) flush();
    return SerialStatus::done;
}

size_t NetworkLine::read_some(uint8_t* data, size_t size) {
    if (step_ != Step::ready || size == 0) return 0;
    if (!received_.empty()) {
        size_t count = std::min(size, received_.size());
        std::memcpy(data, received_.data(), count);
        received_.erase(0, count);
        return count;
    }
    long got = take(data, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// Data held from settling is taken first, as read_some would; a wait ended by the time limit
// or a signal took nothing.
long NetworkLine::read_waiting(uint8_t* data, size_t size) {
    if (!reads_wait_ || step_ != Step::ready || closed_ || !received_.empty()) return -1;
    return std::max(take(data, size, 0), 0L);
}

// A byte goes out in a segment of its own, after whatever still waited to go; while that
// cannot go the byte is not taken.
bool NetworkLine::write_byte(uint8_t byte) {
    if (step_ != Step::ready || closed_) return false;
    flush();
    if (!outgoing().empty()) return false;
    if (telnet_) {
        telnet_->encode(byte);
    } else {
        raw_outgoing_.push_back(static_cast<char>(byte));
    }
    flush();
    sent_ = true;
    return !closed_;
}

int NetworkLine::wait_descriptor() const {
    bool connected = step_ == Step::connecting || step_ == Step::settling || step_ == Step::ready;
    return connected && !closed_ ? fd_ : -1;
}

// Nothing more is read while the settling data or what is owed to the server is at its
// bound: a wait then watches for room to send, or only for the time.
short NetworkLine::wait_events() const {
    if (step_ == Step::connecting) return POLLOUT;
    const std::string& out = telnet_ ? telnet_->outgoing() : raw_outgoing_;
    bool reading =
        out.size() < held_limit && !(step_ == Step::settling && received_.size() >= held_limit);
    short events = out.empty() ? 0 : POLLOUT;
    return reading ? static_cast<short>(events | POLLIN) : events;
}

bool NetworkLine::take_sent() {
    bool sent = sent_;
    sent_ = false;
    return sent;
}

}  // namespace peltra
