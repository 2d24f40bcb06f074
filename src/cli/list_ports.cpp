/*
 * Turns the list of serial ports into rows of nine texts, then into a padded table for a terminal
 * or tab-separated lines for other readers. Every text goes through visible_text before it is
 * measured or joined. With JSON reports on, each port goes to stdout as an event with its texts
 * unchanged, and the table moves to stderr.
 */
#include "cli/list_ports.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "platform/base/cp437.h"
#include "platform/hosts/command_host.h"

namespace peltra {

namespace {

constexpr size_t field_count = 9;
using Fields = std::array<std::string, field_count>;

// In the order in which fields_of fills a row, since headings and values are matched by index
// alone.
constexpr Fields heading = {"PORT",         "COM",     "DEVICE", "DRIVER", "USB",
                            "MANUFACTURER", "PRODUCT", "SERIAL", "STATE"};

// Names and sysfs texts are shown as visible_text shows them: none acts on the terminal,
// and none adds a field or a line to the tab-separated form.
Fields fields_of(const SerialPortEntry& entry) {
    Fields fields = {entry.path,    entry.com,    entry.device,
                     entry.driver,  entry.usb_id, entry.manufacturer,
                     entry.product, entry.serial, port_state_text(entry)};
    for (std::string& field : fields)
        field = visible_text(field);
    return fields;
}

// Characters as a terminal counts them: UTF-8 continuation bytes take no column.
size_t columns_of(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Continuation bytes have the form 10xxxxxx. A two-byte letter such as C3 A9 thus counts
        // as one column, where size() would say 2.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string tab_separated(const std::vector<Fields>& rows) {
    std::string text;
    for (const Fields& row : rows) {
        for (size_t i = 0; i < field_count; ++i)
            text += row[i] + (i + 1 < field_count ? "\t" : "\n");
    }
    return text;
}

// Takes the rows by value because it changes them: dashes go into empty fields and the heading
// becomes the first row.
std::string aligned_columns(std::vector<Fields> rows) {
    std::array<size_t, field_count> width{};
    std::array<bool, field_count> used{};
    for (Fields& row : rows) {
        for (size_t i = 0; i < field_count; ++i) {
            // Noted before the dash goes in, or every column would look used. The heading is added
            // after this loop for the same reason.
            used[i] = used[i] || !row[i].empty();
            if (row[i].empty()) row[i].push_back('-');
        }
    }
    rows.insert(rows.begin(), heading);
    for (const Fields& row : rows) {
        for (size_t i = 0; i < field_count; ++i)
            width[i] = std::max(width[i], columns_of(row[i]));
    }
    std::string text;
    for (const Fields& row : rows) {
        std::string line;
        for (size_t i = 0; i < field_count; ++i) {
            if (!used[i]) continue;
            if (!line.empty()) line.append(2, ' ');
            line += row[i];
            // Padding is worked out in columns, not bytes, so rows with accented letters still
            // line up. The subtraction cannot go below zero, as width is the largest of these
            // counts.
            if (i + 1 < field_count) line.append(width[i] - columns_of(row[i]), ' ');
        }
        // When the last column is unused, the one before it has still been padded; this takes
        // those blanks off.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string port_table(const std::vector<SerialPortEntry>& entries, bool aligned) {
    std::vector<Fields> rows;
    for (const SerialPortEntry& entry : entries)
        rows.push_back(fields_of(entry));
    return aligned ? aligned_columns(rows) : tab_separated(rows);
}

int list_ports_command() {
    std::vector<SerialPortEntry> entries = list_serial_ports();
    if (!json_report_on())
        return write_standard_output(exit_done, port_table(entries, is_terminal(1)));
    for (const SerialPortEntry& entry : entries)
        report_port_entry(entry, port_state_text(entry));
    // The layout follows stderr here, where the table goes, whatever stdout is connected to.
    std::fputs(port_table(entries, is_terminal(2)).c_str(), stderr);
    return json_report_status(exit_done);
}

}  // namespace peltra
