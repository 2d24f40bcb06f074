#include "cli/program_verify.h"

#include <functional>
#include <map>
#include <vector>

#include "link/link_pacing.h"
#include "platform/files/text_file.h"
#include "transfer/button_listing.h"
#include "transfer/program_reader.h"

namespace peltra {

namespace {

constexpr size_t named_differences = 3;

using Lines = std::vector<std::string>;

// The block of the button whose BTN stands on line, as the device would list it. A block
// larger than any listing is cut there: it differs anyway.
class BlockCapture : public ProgramHandler {
  public:
    explicit BlockCapture(unsigned line) : line_(line) {}
    bool take(const ProgramStep& step) override {
        if (step.line != line_) return true;
        switch (step.event) {
            case ProgramEvent::button_open:
                lines.emplace_back();
                return true;
            case ProgramEvent::content:
                if (size_++ < listing_limit)
                    lines.back() += static_cast<char>(device_capital(step.byte));
                return true;
            case ProgramEvent::line_end:
                lines.emplace_back();
                return true;
            case ProgramEvent::block_end:
                lines.pop_back();
                return false;
            default:
                return true;
        }
    }
    Lines lines;

  private:
    unsigned line_;
    size_t size_ = 0;
};

Lines file_block(TextFile* file, unsigned line) {
    BlockCapture capture(line);
    rewind_file(file);
    FileCheck ignored;
    read_button_program(file, capture, ignored);
    return capture.lines;
}

// "BTN n:" and the first line, the lines after it up to the empty line that ends the
// block, then "Ok". A button not defined lists only the "Ok".
Lines device_block(const std::string& listing) {
    size_t start = listing.find_first_not_of('\n');
    if (start == std::string::npos || listing.compare(start, 4, "BTN ") != 0) return {};
    size_t colon = listing.find(':', start);
    Lines lines;
    std::string line;
    for (size_t i = colon + 1; i < listing.size(); ++i) {
        if (listing[i] != '\n') {
            line += listing[i];
            continue;
        }
        if (line.empty() && !lines.empty()) break;
        lines.push_back(std::move(line));
        line.clear();
    }
    return lines;
}

std::string quoted_line(const Lines& lines, size_t index) {
    return index < lines.size() ? "\"" + lines[index] + "\"" : "none";
}

void compare(const std::string& number, const Lines& file, const Lines& device,
             ProgramVerifyResult& result) {
    for (size_t i = 0; i < file.size() || i < device.size(); ++i) {
        if (i < file.size() && i < device.size() && file[i] == device[i]) continue;
        if (result.differences++ >= named_differences) continue;
        if (!result.first_differences.empty()) result.first_differences += "; ";
        result.first_differences += "button " + number + ", line " + std::to_string(i + 1) +
                                    ": file " + quoted_line(file, i) + ", device " +
                                    quoted_line(device, i);
    }
}

// The last definition of each button counts; "007" and "7" are one button.
std::map<unsigned long, DefinedButton> last_definitions(const ProgramSummary& stored) {
    std::map<unsigned long, DefinedButton> last;
    for (const DefinedButton& button : stored.buttons())
        last[number_value(button.number)] = button;
    return last;
}

// Greets the device, then lists back the last definition of each button of stored; each
// gets the button's number and its lines in the file and on the device.
TransferEnd read_back_buttons(
    TextFile* file, const ProgramSummary& stored,
    const std::function<void(const std::string&, const Lines&, const Lines&)>& each) {
    if (!greet_device()) {
        end_as_timed_out();
        return TransferEnd::timed_out;
    }
    std::string listing;
    for (const auto& [value, button] : last_definitions(stored)) {
        std::string entry = std::to_string(value);
        TransferEnd end = read_button_listing(entry.c_str(), listing);
        if (end != TransferEnd::complete) return end;
        each(entry, file_block(file, button.line), device_block(listing));
    }
    return TransferEnd::complete;
}

}  // namespace

unsigned long number_value(const std::string& number) {
    unsigned long value = 0;
    for (char c : number) {
        if (c >= '0' && c <= '9' && value < 100'000'000) value = value * 10 + (c - '0');
    }
    return value;
}

TransferEnd verify_program(TextFile* file, const ProgramSummary& stored,
                           ProgramVerifyResult& result) {
    return read_back_buttons(
        file, stored, [&](const std::string& number, const Lines& in_file, const Lines& on_device) {
            ++result.buttons;
            compare(number, in_file, on_device, result);
        });
}

TransferEnd unchanged_buttons(TextFile* file, const ProgramSummary& defined,
                              std::set<unsigned long>& unchanged, unsigned& compared) {
    return read_back_buttons(
        file, defined,
        [&](const std::string& number, const Lines& in_file, const Lines& on_device) {
            ++compared;
            if (in_file == on_device) unchanged.insert(number_value(number));
        });
}

}  // namespace peltra
