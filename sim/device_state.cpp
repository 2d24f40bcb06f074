// The saved memory of a device, as text:
//   CORVANE STATE 1
//   BTN n            starts a button; each of its lines follows as '|' and the line
//   |LINE
//   SECTOR fields    the fields exactly as ESC 'S' carries them
//   EEPROM           the rest is the EEPROM as Intel HEX, up to its end record
#include <string>

#include "corvane/device.h"
#include "corvane/intel_hex.h"

namespace corvane {

namespace {

constexpr std::string_view state_header = "CORVANE STATE 1";

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Stores the button whose lines have been read, if any.
bool store_button(Contents& contents, int& button, ButtonLines& lines, std::string& fault) {
    bool stored = button < 0 || contents.set_button(button, std::move(lines), &fault);
    button = -1;
    lines.clear();
    return stored;
}

// Reads one line of the state (without its line end) into contents; fault on failure.
bool read_state_line(std::string_view line, Contents& contents, int& button, ButtonLines& lines,
                     std::string& fault) {
    if (starts_with(line, "|")) {
        if (button < 0)
            fault = "a button line outside a button";
        else
            lines.emplace_back(line.substr(1));
        return fault.empty();
    }
    if (!store_button(contents, button, lines, fault)) return false;
    if (starts_with(line, "BTN ")) {
        std::string_view number = line.substr(4);
        if (number.empty() || number.size() > 4 ||
            number.find_first_not_of("0123456789") != std::string_view::npos) {
            fault = "bad button number";
            return false;
        }
        button = std::stoi(std::string(number));
        return true;
    }
    if (starts_with(line, "SECTOR ")) {
        std::optional<Sector> sector = parse_sector_fields(line.substr(7), &fault);
        return sector && contents.set_sector(std::move(*sector), &fault);
    }
    fault = "unknown line";
    return false;
}

}  // namespace

std::string Device::state_text() const {
    std::string out = std::string(state_header) + "\n";
    for (const auto& [number, lines] : contents_.buttons()) {
        out += "BTN " + std::to_string(number) + "\n";
        for (const std::string& line : lines)
            out += "|" + line + "\n";
    }
    for (const Sector& sector : contents_.sectors()) {
        out += "SECTOR " + sector_fields(sector) + "\n";
    }
    out += "EEPROM\n";
    for (size_t address = 0; address < eeprom_size; address += dump_record_size) {
        out +=
            format_data_record(static_cast<uint16_t>(address), &eeprom_[address], dump_record_size);
        out += "\n";
    }
    return out + std::string(end_record) + "\n";
}

bool Device::load_state_text(std::string_view text, std::string* error) {
    Contents contents(button_count());
    std::vector<uint8_t> image = eeprom_;
    int button = -1;
    ButtonLines lines;
    size_t line_number = 0;
    std::string fault;
    bool eeprom_seen = false;
    while (!text.empty() && fault.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        if (line_number == 1) {
            if (line != state_header) fault = "not a corvane-sim state file";
        } else if (line == "EEPROM") {
            if (store_button(contents, button, lines, fault)) {
                eeprom_seen = apply_hex_text(text, image, &fault);
                if (!eeprom_seen) fault = "EEPROM section, " + fault;
            }
            break;
        } else {
            read_state_line(line, contents, button, lines, fault);
        }
    }
    if (fault.empty() && !eeprom_seen) fault = "the file ends before its EEPROM";
    if (!fault.empty()) {
        if (error) *error = "state line " + std::to_string(line_number) + ": " + fault;
        return false;
    }
    contents_ = std::move(contents);
    eeprom_ = std::move(image);
    return true;
}

}  // namespace corvane
