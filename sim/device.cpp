/*
 * Runs the device as a byte-driven state machine: receive() passes each incoming byte to the
 * handler for the current mode, and the handlers gather fields, change contents_ or eeprom_ and
 * queue their answers on line_. ESC opens a command from whatever mode is current, and
 * to_command_level() closes it. Output goes through answer(), which adds the reply delay, and
 * stays on line_ until take_output() collects it or it is cancelled or discarded. The clock is not
 * read here: callers pass the time in microseconds as now. The fault options bend single steps on
 * this path, such as the echo, one dump record or a stored line.
 */
#include "corvane/device.h"

#include <cstdio>

#include "corvane/intel_hex.h"

namespace corvane {

namespace {

constexpr uint8_t cr = 0x0D;
constexpr uint8_t lf = 0x0A;
constexpr uint8_t esc = 0x1B;
// While a button is being defined, a new "\r\n-" prompt follows every 30th byte of a line.
constexpr size_t prompt_every = 30;
// Nine digits give at most 999,999,999, so the sum in field_button() cannot overflow a 32-bit
// unsigned.
constexpr size_t max_number_chars = 9;
constexpr size_t max_sector_chars = 128;
// The record a garbled dump spoils, and where its data starts (after ":LLAAAATT").
constexpr size_t garbled_address = 0x0040;
constexpr size_t first_data_digit = 9;

// Bytes from 0x80 up are neither printable nor control: command level ignores them, while
// collect_field() takes them as field characters.
bool is_printable(uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F;
}
bool is_control(uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}
bool is_letter(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

std::vector<uint8_t> default_eeprom() {
    std::vector<uint8_t> image(eeprom_size);
    for (size_t address = 0; address < eeprom_size; address += dump_record_size) {
        char label[17];
        // 8 characters of text, 4 hex digits and 4 spaces make 16; the 17th place in label holds
        // the terminator, which is not copied.
        std::snprintf(label, sizeof label, "CORVANE %04X    ", static_cast<unsigned>(address));
        std::copy(label, label + 16, image.begin() + address);
        for (size_t i = 16; i < dump_record_size; ++i) {
            // The rest of a record counts up from the record's own index, cut to a byte: the
            // second record continues with 1, 2, 3 and so on.
            image[address + i] = static_cast<uint8_t>(address / dump_record_size + i - 16);
        }
    }
    return image;
}

Device::Device(DeviceOptions options)
    : options_(options),
      line_(options.line_baud, options.cancel_untaken),
      contents_(options.buttons),
      eeprom_(default_eeprom()) {}

void Device::receive(uint8_t byte, uint64_t now) {
    // A space stops a listing or dump, whatever the device was doing meanwhile.
    if (byte == ' ' && line_.cancel(now)) {
        // Further spaces are then swallowed at command level instead of being echoed. The mode
        // stays as it was.
        at_line_start_ = true;
        return;
    }
    // ESC drops a half-typed field or definition without storing it, since contents_ changes only
    // at the closing CR. EEPROM records already loaded stay.
    if (byte == esc) {
        // The load echoes CR without a LF, so give the greeting that follows its own line.
        if (mode_ == Mode::load) answer("\r\n", now);
        mode_ = Mode::escape;
        return;
    }
    switch (mode_) {
        case Mode::command:
            at_command_level(byte, now);
            break;
        case Mode::escape:
            after_escape(byte, now);
            break;
        case Mode::button_number:
            in_button_number(byte, now);
            break;
        case Mode::button_query:
            in_button_query(byte, now);
            break;
        case Mode::definition:
            in_definition(byte, now);
            break;
        case Mode::sector:
            in_sector(byte, now);
            break;
        case Mode::await_cr:
            in_await_cr(byte, now);
            break;
        case Mode::dump_wait:
            in_dump_wait(byte, now);
            break;
        case Mode::load:
            in_load(byte, now);
            break;
    }
}

void Device::at_command_level(uint8_t byte, uint64_t now) {
    if (byte == cr) {
        answer("\r\n", now);
        at_line_start_ = true;
    } else if (is_printable(byte) && !(byte == ' ' && at_line_start_)) {
        echo(byte, now);
        at_line_start_ = false;
    }
}

// A byte that is not a letter ends the escape and is used up by it; it is not passed on to command
// level.
void Device::after_escape(uint8_t byte, uint64_t now) {
    if (!is_letter(byte)) {
        answer("\r\n", now);
        to_command_level();
        return;
    }
    char letter = to_capital(static_cast<char>(byte));
    echo(static_cast<uint8_t>(letter), now);
    // A fault left from the previous command would otherwise fail this one, because
    // collect_field() keeps the first fault it finds.
    field_.clear();
    field_fault_.clear();
    switch (letter) {
        case 'B':
            mode_ = Mode::button_number;
            break;
        case 'S':
            mode_ = Mode::sector;
            break;
        case 'N':
        case 'M':
        case 'E':
        case 'I':
            command_ = letter;
            mode_ = Mode::await_cr;
            break;
        default:
            answer(error_answer("UNKNOWN COMMAND", true), now);
            to_command_level();
    }
}

// Takes a byte of a command's fields: echoes it and keeps it, or answers '?' for a
// control byte. A byte beyond limit, or a control byte, records a fault.
void Device::collect_field(uint8_t byte, uint64_t now, size_t limit) {
    if (is_control(byte)) {
        answer("?", now);
        if (field_fault_.empty()) field_fault_ = "CONTROL BYTE";
        return;
    }
    char c = to_capital(static_cast<char>(byte));
    echo(static_cast<uint8_t>(c), now);
    // Past the limit a byte is still echoed but no longer kept. Callers that pass 0 set their own
    // fault first, so this one does not replace it.
    if (field_.size() < limit)
        field_ += c;
    else if (field_fault_.empty())
        field_fault_ = "TOO MANY CHARACTERS";
}

// The number is not judged here. A bad one is reported only at the end of the definition or at the
// CR of the query.
void Device::in_button_number(uint8_t byte, uint64_t now) {
    if (byte == cr) {
        // A half-typed command is dropped like a line typed at command level.
        answer("\r\n", now);
        to_command_level();
    } else if (byte == '=') {
        echo(byte, now);
        start_definition();
    } else if (byte == '?') {
        echo(byte, now);
        mode_ = Mode::button_query;
    } else if (byte != lf) {
        collect_field(byte, now, max_number_chars);
    }
}

// Returns -1 for a field that is empty, faulty, not all digits or too large. Leading zeros are
// accepted: "012" runs through 0, 1 and 12.
int Device::field_button() const {
    if (field_.empty() || !field_fault_.empty()) return -1;
    unsigned number = 0;
    for (char c : field_) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number < static_cast<unsigned>(button_count()) ? static_cast<int>(number) : -1;
}

// A bad button number is kept as -1 and the dialogue goes on as usual; finish_definition() reports
// it.
void Device::start_definition() {
    defined_button_ = field_button();
    new_lines_.clear();
    new_line_.clear();
    line_bytes_ = 0;
    since_prompt_ = 0;
    too_long_ = false;
    mode_ = Mode::definition;
}

void Device::in_button_query(uint8_t byte, uint64_t now) {
    if (byte == lf) return;
    if (byte != cr) {
        if (field_fault_.empty()) field_fault_ = "UNEXPECTED INPUT";
        collect_field(byte, now, 0);
        return;
    }
    int number = field_button();
    // The fault is tested before the number because field_button() returns -1 for both, and the
    // fault gives the more exact answer.
    if (!field_fault_.empty()) {
        answer(error_answer(field_fault_, true), now);
    } else if (number < 0) {
        answer(error_answer("NO SUCH BUTTON", true), now);
    } else {
        answer("\r\n", now);
        answer(contents_.button_listing(number), now, true);
    }
    to_command_level();
}

// Typing "A", CR, CR stores the single line "A". CR, CR alone stores one empty line: at the first
// CR new_lines_ is still empty, so the line is kept, and the second CR finishes.
void Device::in_definition(uint8_t byte, uint64_t now) {
    if (byte == lf) return;
    if (byte == cr) {
        // An empty line ends the button, except the first line, which may be empty.
        if (line_bytes_ == 0 && !new_lines_.empty())
            finish_definition(now);
        else
            end_definition_line(now);
        return;
    }
    if (byte == 0 || is_control(byte)) {
        answer("?", now);  // a NUL echo could not be told from silence
    } else {
        char c = to_capital(static_cast<char>(byte));
        echo(static_cast<uint8_t>(c), now);
        if (new_line_.size() < max_line_bytes)
            new_line_ += c;
        else
            too_long_ = true;
    }
    // Refused control bytes count too, so a line holding nothing else is not taken for the empty
    // line that ends the button.
    ++line_bytes_;
    // The prompt does not break the line: new_line_ and line_bytes_ carry on across it.
    if (++since_prompt_ == prompt_every) {
        since_prompt_ = 0;
        answer("\r\n-", now);
    }
}

// A line too many is dropped and remembered in too_long_, and the prompt still comes, so the peer
// learns of it only when the button ends.
void Device::end_definition_line(uint64_t now) {
    if (new_lines_.size() < max_button_lines)
        new_lines_.push_back(std::move(new_line_));
    else
        too_long_ = true;
    new_line_.clear();
    line_bytes_ = 0;
    since_prompt_ = 0;
    answer("\r\n-", now);
}

// The button is stored only if its number and length passed. Success waits for the storing delay,
// an error does not.
void Device::finish_definition(uint64_t now) {
    std::string fault;
    if (defined_button_ < 0)
        fault = "NO SUCH BUTTON";
    else if (too_long_)
        fault = "BUTTON TOO LONG";
    else
        contents_.set_button(defined_button_, worn(std::move(new_lines_)), &fault);
    if (fault.empty())
        answer_stored("\r\nOk", now);
    else
        answer(error_answer(fault, false), now);
    to_command_level();
}

// Under the short_line fault the second line loses its last character, "ABCD" becoming "ABC".
// line_shortened_ limits this to one time, so sending the same definition again keeps it whole.
ButtonLines Device::worn(ButtonLines lines) {
    if (options_.fault != DeviceOptions::Fault::short_line || line_shortened_) return lines;
    if (lines.size() < 2 || lines[1].empty()) return lines;
    lines[1].pop_back();
    line_shortened_ = true;
    return lines;
}

void Device::in_sector(uint8_t byte, uint64_t now) {
    if (byte == lf) return;
    if (byte != cr) {
        collect_field(byte, now, max_sector_chars);
        return;
    }
    std::string fault = field_fault_;
    std::optional<Sector> sector;
    // Parsing is skipped after a typing fault, so that the first reason is the one answered.
    if (fault.empty()) sector = parse_sector_fields(field_, &fault);
    if (sector && contents_.set_sector(std::move(*sector), &fault)) {
        answer_stored("\r\nOk", now);
    } else {
        answer(error_answer(fault, false), now);
    }
    to_command_level();
}

void Device::in_await_cr(uint8_t byte, uint64_t now) {
    if (byte == lf) return;
    if (byte != cr) {
        if (field_fault_.empty()) field_fault_ = "UNEXPECTED INPUT";
        collect_field(byte, now, 0);
        return;
    }
    if (!field_fault_.empty()) {
        answer(error_answer(field_fault_, true), now);
        to_command_level();
        return;
    }
    run_command(now);
}

void Device::run_command(uint64_t now) {
    // This must come before the switch: 'E' and 'I' then set a mode of their own, which a later
    // call would undo.
    to_command_level();
    switch (command_) {
        case 'N':
            answer("\r\n" + std::to_string(button_count()) + " BUTTONS Ok\r\n", now);
            break;
        case 'M':
            answer("\r\n", now);
            answer(contents_.listing(), now, true);
            break;
        case 'E':
            answer("\r\nEEPROM DUMP - 32768 BYTES\r\nSPACE TO START\r\n\r\n", now);
            mode_ = Mode::dump_wait;
            break;
        case 'I':
            answer("\r\nEEPROM LOAD\r\n", now);
            load_line_.clear();
            load_records_ = 0;
            mode_ = Mode::load;
            break;
    }
}

// One byte decides: a space starts the dump, and another byte gives it up and counts as typed at
// command level. The space arrives here only if receive() found nothing to cancel with it.
void Device::in_dump_wait(uint8_t byte, uint64_t now) {
    to_command_level();
    if (byte == ' ')
        answer(dump_text(), now, true);
    else
        at_command_level(byte, now);
}

std::string Device::dump_text() const {
    std::string out;
    // A 32-byte record takes 1 + 8 + 64 + 2 characters and CR LF, 77 in all; 32768 bytes make 1024
    // records, and the end record is one more.
    out.reserve(1025 * 77);
    for (size_t address = 0; address < eeprom_size; address += dump_record_size) {
        std::string record =
            format_data_record(static_cast<uint16_t>(address), &eeprom_[address], dump_record_size);
        if (options_.fault == DeviceOptions::Fault::garbled_dump && address == garbled_address) {
            // The digit always changes and stays valid hex, while the checksum still belongs to
            // the true data, so the two disagree.
            record[first_data_digit] = record[first_data_digit] == '0' ? '1' : '0';
        }
        out += record + "\r\n";
    }
    out += end_record;
    return out + "\r\n";
}

void Device::in_load(uint8_t byte, uint64_t now) {
    if (byte == 0)
        answer("?", now);
    else
        echo(byte, now);
    // LF closes a record and CR is only echoed. The echo is queued before the check, so an error
    // answer follows it.
    if (byte == lf) {
        check_load_line(now);
    } else if (byte != cr && load_line_.size() <= max_record_chars) {
        // One byte past the longest record is kept, so that the check sees it is too long.
        load_line_ += static_cast<char>(byte);
    }
}

// Handles one finished line. A bad or refused record ends the load at once, but the records before
// it remain in eeprom_.
void Device::check_load_line(uint64_t now) {
    std::string line = std::move(load_line_);
    load_line_.clear();
    if (line.empty()) return;
    HexFault fault;
    std::optional<HexRecord> record = parse_hex_record(line, fault);
    if (!record) {
        answer(error_answer(hex_fault_text(fault), true), now);
        to_command_level();
    } else if (record->type == 1) {
        answer("\r\nOk\r\n", now);
        // The count starts at 1 in each load: with refused_record at 3, two records are written
        // and the third fails.
        to_command_level();
    } else if (++load_records_ == options_.refused_record) {
        answer(error_answer("EEPROM WRITE FAILED", true), now);
        to_command_level();
    } else {
        // The stuck byte is put back after the copy, so the record is accepted without an error
        // and only reading the memory shows the difference. A negative address means none is
        // stuck.
        uint8_t kept = options_.stuck_address >= 0 ? eeprom_[options_.stuck_address] : 0;
        std::copy(record->data.begin(), record->data.end(), eeprom_.begin() + record->address);
        if (options_.stuck_address >= 0) eeprom_[options_.stuck_address] = kept;
        ++records_written_;
    }
}

// command_ is left alone, as run_command() reads it after this call.
void Device::to_command_level() {
    mode_ = Mode::command;
    at_line_start_ = true;
}

// The silent fault mutes echoes and answers alike here, while bytes received still change the
// device's state.
void Device::answer(std::string_view bytes, uint64_t now, bool cancellable) {
    if (options_.fault == DeviceOptions::Fault::silent) return;
    line_.send(bytes, now + options_.reply_delay_us, cancellable);
}

void Device::answer_stored(std::string_view bytes, uint64_t now) {
    // The two delays add up: answer() puts the reply delay on top of the storing delay.
    answer(bytes, now + options_.storing_delay_us);
}

void Device::echo(uint8_t byte, uint64_t now) {
    // The echo is wrong for every byte: 'A' comes back as '#', and '#' itself as '*'.
    if (options_.fault == DeviceOptions::Fault::wrong_echo) byte = byte == '#' ? '*' : '#';
    char c = static_cast<char>(byte);
    answer(std::string_view(&c, 1), now);
}

std::string Device::error_answer(std::string_view fault, bool line_end_after_ok) const {
    std::string out = "\r\nERROR: " + std::string(fault) + "\r\nOk";
    return line_end_after_ok ? out + "\r\n" : out;
}

std::optional<uint64_t> Device::next_output_time() const {
    return line_.next_time();
}

size_t Device::take_output(uint64_t now, std::vector<uint8_t>& out) {
    return line_.take(now, out, SIZE_MAX);
}

size_t Device::take_output(uint64_t now, std::vector<uint8_t>& out, size_t max_bytes) {
    return line_.take(now, out, max_bytes);
}

void Device::discard_output(uint64_t now) {
    line_.clear(now);
}

bool Device::load_eeprom_hex(std::string_view intel_hex, std::string* error) {
    return apply_hex_text(intel_hex, eeprom_, error);
}

// Compares stored memory only; the mode, queued output and options play no part.
bool Device::same_memory(const Device& other) const {
    return contents_ == other.contents_ && eeprom_ == other.eeprom_;
}

}  // namespace corvane
