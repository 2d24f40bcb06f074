// corvane-sim: the Corvane model served on a pseudo-terminal.
//
// One loop around one poll(): bytes from the peer go into the model at the moment they are
// read; the model's answers are written as soon as they are due and the pty takes them.
// The model's bytes are taken only as fast as the pty accepts them, so a space from the
// peer still stops the rest of a listing or dump. When the peer closes the slave, the pty
// reports a hang-up until it is opened again; meanwhile the model's output is dropped
// (nobody is listening) and the pty is looked at every 50 ms instead of in a tight loop.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "corvane/device.h"
#include "corvane/output_line.h"
#include "sim_options.h"
#include "sim_pty.h"

namespace corvane {
namespace {

constexpr size_t write_chunk = 256;
constexpr int hangup_poll_ms = 50;

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    char byte = 1;
    ssize_t ignored = write(stop_pipe[1], &byte, 1);
    (void)ignored;
}

bool install_stop_signals() {
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal_number, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return true;
}

uint64_t now_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000 +
           static_cast<uint64_t>(now.tv_nsec) / 1000;
}

bool read_file(const std::string& path, std::string& text, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

// Writes text as the whole of a new file at path; false with the reason in error. A file
// it made and could not fill is removed again.
bool write_new_file(const std::string& path, const std::string& text, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    int reason = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        std::remove(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(reason);
    }
    return written;
}

// The old state stays whole until the new one is: it is written beside it and renamed over
// it. A save that fails (a full disk) leaves the old state and nothing else.
bool save_state(const Device& device, const std::string& path, std::string& error) {
    std::string temporary = path + ".tmp";
    if (!write_new_file(temporary, device.state_text(), error)) return false;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Loads the initial EEPROM image and the saved state, as the options ask.
bool prepare_device(Device& device, const SimOptions& options, std::string& error) {
    std::string text;
    if (!options.eeprom_path.empty()) {
        if (!read_file(options.eeprom_path, text, error)) return false;
        if (!device.load_eeprom_hex(text, &error)) {
            error = options.eeprom_path + ": not a usable EEPROM image (" + error + ")";
            return false;
        }
    }
    if (!options.state_path.empty() && access(options.state_path.c_str(), F_OK) == 0) {
        if (!read_file(options.state_path, text, error)) return false;
        if (!device.load_state_text(text, &error)) {
            error = options.state_path + ": damaged state file (" + error +
                    "); move it away or repair it";
            return false;
        }
    }
    return true;
}

// The bytes taken from the model and not yet accepted by the pty.
struct Outgoing {
    std::vector<uint8_t> bytes;
    size_t written = 0;
    bool empty() const { return written == bytes.size(); }
    void clear() {
        bytes.clear();
        written = 0;
    }
};

// How long poll() may sleep, in microseconds (-1: until something happens). An emulated
// line's bytes are due 2 ms apart at 4800 baud: rounding each wait up to a whole
// millisecond would stretch every byte by up to half its time.
int64_t poll_timeout_us(const Device& device, const Outgoing& outgoing, bool napping) {
    int64_t timeout = -1;  // with bytes outgoing, POLLOUT wakes us
    if (outgoing.empty()) {
        if (std::optional<uint64_t> due = device.next_output_time()) {
            uint64_t now = now_us();
            timeout =
                *due <= now ? 0 : static_cast<int64_t>(std::min<uint64_t>(*due - now, 60'000'000));
        }
    }
    constexpr int64_t hangup_poll_us = hangup_poll_ms * 1000;
    if (napping && (timeout < 0 || timeout > hangup_poll_us)) timeout = hangup_poll_us;
    return timeout;
}

int wait_for_pty(pollfd* fds, nfds_t count, int64_t timeout_us) {
    timespec limit{static_cast<time_t>(timeout_us / 1'000'000),
                   static_cast<long>(timeout_us % 1'000'000) * 1000};
    return ppoll(fds, count, timeout_us < 0 ? nullptr : &limit, nullptr);
}

// The peer's direction of an emulated line: a byte reaches the device only once it has crossed
// it. Without that a paced exchange would cost one byte time instead of two.
void read_from_peer(Device& device, LineClock& input, int master, bool& hung_up) {
    uint8_t buffer[512];
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count < 0 && errno == EIO) hung_up = true;
    uint64_t now = now_us();
    for (ssize_t i = 0; i < count; ++i)
        device.receive(buffer[i], input.occupy(now));
}

void write_to_peer(int master, Outgoing& outgoing) {
    ssize_t count = write(master, outgoing.bytes.data() + outgoing.written,
                          outgoing.bytes.size() - outgoing.written);
    if (count > 0) outgoing.written += static_cast<size_t>(count);
}

void serve(Device& device, const Pty& pty, uint32_t line_baud) {
    // A timed answer comes late by the kernel's timer slack (50 us unless asked): at 4800
    // baud that would stretch every paced exchange by more than one percent.
    prctl(PR_SET_TIMERSLACK, 1UL);
    LineClock input(line_baud);
    Outgoing outgoing;
    bool peer_gone = false;  // the pty reported a hang-up and has not been opened since
    bool napping = false;    // this round leaves the hung-up pty out of poll()
    for (;;) {
        if (peer_gone) device.discard_output(now_us());
        if (outgoing.empty()) {
            outgoing.clear();
            device.take_output(now_us(), outgoing.bytes, write_chunk);
            // An answer due now goes out at once; poll() waits only for a full pty to drain.
            if (!outgoing.empty()) write_to_peer(pty.master, outgoing);
        }
        short events = static_cast<short>(POLLIN | (outgoing.empty() ? 0 : POLLOUT));
        pollfd fds[2] = {{stop_pipe[0], POLLIN, 0}, {pty.master, events, 0}};
        int ready = wait_for_pty(fds, napping ? 1 : 2, poll_timeout_us(device, outgoing, napping));
        if (ready < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) return;
        if (napping || ready <= 0) {
            napping = false;
            continue;
        }
        bool hung_up = (fds[1].revents & POLLHUP) != 0;
        if (fds[1].revents & POLLIN) read_from_peer(device, input, pty.master, hung_up);
        if (fds[1].revents & POLLOUT) write_to_peer(pty.master, outgoing);
        if (hung_up && !peer_gone) {
            outgoing.clear();
            device.discard_output(now_us());
            discard_unread_output(pty);
        }
        peer_gone = hung_up;
        napping = hung_up;
    }
}

}  // namespace

int run_sim(const std::vector<std::string>& args) {
    SimOptions options;
    std::string error;
    if (!parse_sim_options(args, options, error)) {
        std::cerr << "corvane-sim: " << error << " (corvane-sim --help lists the options)\n";
        return 2;
    }
    if (options.help || options.version) {
        std::cout << (options.help ? sim_usage : sim_version);
        return 0;
    }
    options.device.cancel_untaken = true;
    Device device(options.device);
    Pty pty;
    if (!prepare_device(device, options, error) || !install_stop_signals() ||
        !open_pty(pty, error)) {
        std::cerr << "corvane-sim: " << (error.empty() ? "cannot set up signals" : error) << "\n";
        return 1;
    }
    if (!options.link_path.empty() && !make_link(options.link_path, pty.slave_path, error)) {
        std::cerr << "corvane-sim: " << error << "\n";
        close_pty(pty);
        return 1;
    }
    std::cout << "corvane-sim: listening on " << pty.slave_path;
    if (!options.link_path.empty()) std::cout << " (link " << options.link_path << ")";
    std::cout << ", " << device.button_count() << " buttons" << std::endl;

    serve(device, pty, options.device.line_baud);
    std::cout << "corvane-sim: stopped, " << device.records_written() << " EEPROM records written"
              << std::endl;

    if (!options.link_path.empty()) remove_link(options.link_path, pty.slave_path);
    close_pty(pty);
    if (!options.state_path.empty() && !save_state(device, options.state_path, error)) {
        std::cerr << "corvane-sim: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::run_sim(std::vector<std::string>(argv + 1, argv + argc));
}
