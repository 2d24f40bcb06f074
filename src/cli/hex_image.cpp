#include "cli/hex_image.h"

#include <cstdio>

namespace peltra {

namespace {

constexpr char ctrl_z = 0x1A;
constexpr uint32_t differences_named = 5;

void take_data(const HexRecord& record, HexImage& image) {
    for (uint32_t i = 0; i < record.data.size(); ++i) {
        uint32_t address = record.address + i;
        int16_t& cell = image.bytes[address];
        if (cell < 0) ++image.byte_count;
        cell = record.data[i];
        if (address > image.highest) image.highest = address;
    }
}

std::string byte_text(int16_t byte) {
    if (byte < 0) return "--";
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

}  // namespace

bool parse_hex_records(std::string_view text, bool bad_lines_skipped, HexImage& image,
                       std::string& error) {
    image = HexImage{};
    size_t end = text.find(ctrl_z);
    if (end != std::string_view::npos) text = text.substr(0, end);
    int number = 0;
    while (!text.empty()) {
        size_t line_end = text.find('\n');
        bool ended = line_end != std::string_view::npos;
        std::string_view line = text.substr(0, ended ? line_end : text.size());
        text = ended ? text.substr(line_end + 1) : std::string_view{};
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        HexRecord record = read_hex_record(line);
        if (record.type == HexRecordType::end) return true;
        if (record.type == HexRecordType::data) {
            take_data(record, image);
        } else if (!bad_lines_skipped) {
            error = "line " + std::to_string(number) + " is not a good Intel HEX record";
            return false;
        }
    }
    return true;
}

VerifyResult compare_images(const HexImage& file, const HexImage& device) {
    VerifyResult result;
    for (uint32_t address = 0; address < hex_address_space; ++address) {
        int16_t wanted = file.bytes[address];
        if (wanted < 0) continue;
        ++result.compared;
        int16_t found = device.bytes[address];
        if (found == wanted) continue;
        if (++result.different > differences_named) continue;
        char named[40];
        std::snprintf(named, sizeof named, "%s0x%04X: file %s, device %s",
                      result.different > 1 ? "; " : "", address, byte_text(wanted).c_str(),
                      byte_text(found).c_str());
        result.first_differences += named;
    }
    return result;
}

}  // namespace peltra
