#include "transfer/program_download.h"

#include <deque>

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "platform/files/text_file.h"

namespace peltra {

namespace {

constexpr int16_t header_limit = 2, content_limit = 10, storing_limit = 30;
// The device takes at most 30 bytes of a line at once, then prompts '-' for more.
constexpr uint16_t stop_length = 30;
// Typed text goes out without waits; this many of its echoes may be on their way at once,
// so that a file of any length cannot run ahead of the device without bound.
constexpr size_t typed_in_flight = 64;

bool same_letter(int16_t reply, uint8_t sent) {
    return device_capital(static_cast<uint8_t>(reply)) == device_capital(sent);
}

// The answers to the characters of failed keyword matches, which go out without waits: the
// device echoes what it is typed at its command level, and answers a CR with CR LF. Only
// answers sure to come are looked for; the others (to spaces, line feeds, bytes above
// 0x7E) are taken as they come and dropped.
class TypedAnswers {
  public:
    void sent(uint8_t byte) {
        if (byte > 0x20 && byte < 0x7F) due_.push_back(byte);
        if (byte == cr) due_.push_back(lf);
    }
    void take(int16_t reply) {
        if (!due_.empty() && same_letter(reply, due_.front())) due_.pop_front();
    }
    // Those already received, without waiting for more; then, while more than keep are
    // due, the oldest awaited.
    bool take_waiting(size_t keep) {
        for (int waiting = bytes_waiting(); waiting > 0; --waiting)
            take(poll_port());
        while (due_.size() > keep) {
            ReplyAwait await(header_limit);
            for (size_t due = due_.size(); due_.size() == due;) {
                int16_t reply = await.next();
                if (reply == 0) return false;
                take(reply);
            }
        }
        return true;
    }

  private:
    std::deque<uint8_t> due_;
};

class ProgramSender : public ProgramHandler {
  public:
    explicit ProgramSender(ProgramDownload& download) : download_(download) {}

    bool take(const ProgramStep& step) override {
        if (left_out(step)) return true;
        if (!send(step)) return false;
        download_.stored.note(step);
        bool stored =
            step.event == ProgramEvent::block_end || step.event == ProgramEvent::sector_end;
        if (stored) write_window_bytes("\r\n");
        if ((stored || step.event == ProgramEvent::outside) && abort_key_pressed()) {
            end_ = TransferEnd::aborted;
            return false;
        }
        return true;
    }

    // After the last step: the answers to typed text still due.
    TransferEnd finish() {
        if (end_ == TransferEnd::complete && !typed_.take_waiting(0)) end_ = TransferEnd::timed_out;
        return end_;
    }

  private:
    bool left_out(const ProgramStep& step) const {
        bool in_block =
            step.event >= ProgramEvent::button_begin && step.event <= ProgramEvent::block_end;
        return in_block && download_.left_out.count(step.line) != 0;
    }
    bool send(const ProgramStep& step);
    bool begin_clause(const ProgramStep& step, uint8_t letter);
    bool echoed(uint8_t byte, int16_t limit);
    bool content(uint8_t byte);
    bool answered_with(uint8_t expected, int16_t limit);
    bool refused(int16_t first);
    // send_typed_byte hands the bytes received while it waits for the line to this.
    bool take_typed_answer() {
        int16_t reply = poll_port();
        if (reply != 0) typed_.take(reply);
        return true;
    }
    bool timed_out() {
        end_ = TransferEnd::timed_out;
        return false;
    }

    ProgramDownload& download_;
    TypedAnswers typed_;
    TransferEnd end_ = TransferEnd::complete;
    unsigned clause_line_ = 0;
    uint16_t line_count_ = 0;  // characters since the line start or the last 30-character stop
};

bool ProgramSender::send(const ProgramStep& step) {
    switch (step.event) {
        case ProgramEvent::outside:
        case ProgramEvent::mask:
            return true;
        case ProgramEvent::typed:
            if (!typed_.take_waiting(typed_in_flight - 1)) return timed_out();
            send_typed_byte(step.byte, [this] { return take_typed_answer(); });
            typed_.sent(step.byte);
            return true;
        case ProgramEvent::button_begin:
            line_count_ = 0;
            return begin_clause(step, 'B');
        case ProgramEvent::sector_begin:
            return begin_clause(step, 'S');
        case ProgramEvent::button_number:
        case ProgramEvent::sector_byte:
            return echoed(step.byte, header_limit);
        case ProgramEvent::button_open:
            return echoed('=', header_limit);
        case ProgramEvent::content:
            return content(step.byte);
        case ProgramEvent::line_end:
            send_byte(cr);
            line_count_ = 0;
            return answered_with('-', content_limit);
        case ProgramEvent::block_end:
        case ProgramEvent::sector_end:
            send_byte(cr);
            return answered_with('k', storing_limit);
    }
    return true;
}

// ESC and the command's letter back to back, once the device has answered the typed text
// before it, so that no answer of that text is taken for one of the clause's. The answer
// to the letter is awaited: answers to typed text that were not sure to come may still
// stand before it.
bool ProgramSender::begin_clause(const ProgramStep& step, uint8_t letter) {
    clause_line_ = step.line;
    if (!typed_.take_waiting(0)) return timed_out();
    send_byte(esc);
    send_byte(letter);
    return await_reply(letter, header_limit) || timed_out();
}

bool ProgramSender::echoed(uint8_t byte, int16_t limit) {
    send_byte(byte);
    int16_t reply = wait_reply(limit);
    if (reply == 0) return timed_out();
    return same_letter(reply, byte) || refused(reply);
}

// After every 30th character of a line the device asks for more with CR LF '-'.
bool ProgramSender::content(uint8_t byte) {
    if (!echoed(byte, content_limit)) return false;
    if (++line_count_ < stop_length) return true;
    line_count_ = 0;
    return answered_with('-', content_limit);
}

// The '-' of a new line or the 'k' of "Ok", after the line end before it.
bool ProgramSender::answered_with(uint8_t expected, int16_t limit) {
    ReplyAwait await(limit);
    for (;;) {
        int16_t reply = await.next();
        if (reply == 0) return timed_out();
        if (reply == expected) return true;
        bool on_the_way = reply == cr || reply == lf || (expected == 'k' && reply == 'O');
        if (!on_the_way) return refused(reply);
    }
}

bool ProgramSender::refused(int16_t first) {
    download_.refusal.line = clause_line_;
    end_ =
        take_refusal(first, download_.refusal.said) ? TransferEnd::refused : TransferEnd::timed_out;
    return false;
}

}  // namespace

TransferEnd send_button_program(ProgramDownload& download) {
    ProgramSender sender(download);
    FileCheck seen_before;  // the file was checked before its first byte went out
    read_button_program(program.current_file.get(), sender, seen_before);
    return sender.finish();
}

HoldResult hold_button_program() {
    return hold_in_memory(program.current_file.get(), largest_button_program);
}

std::string button_program_problem() {
    HoldResult held = hold_button_program();
    if (held == HoldResult::too_large) return "Over 1 MiB, Not a Button Program -";
    if (held == HoldResult::read_failed) return "Can't Read";
    ProgramSummary summary;
    FileCheck check;
    survey_button_program(program.current_file.get(), summary, check);
    if (file_read_failed(program.current_file.get())) return "Can't Read";
    const Diagnostic* error = check.first_error();
    if (error == nullptr) return "";
    if (error->text == no_clause_text) return "Not a Button Program -";
    return "Error in Line " + std::to_string(error->line) + " of";
}

}  // namespace peltra
