/*
 * Builds a progress line as text, cuts it to the terminal's width and redraws it over the last
 * one. progress_text sets two blanks between its fields and fitted_progress cuts at such pairs, so
 * both must keep to that separator. A ProgressLine goes through begin, updates and finish, and
 * draw keeps the length and time of the last drawing for the next. Times are unsigned microseconds
 * that get subtracted, so they must come from one clock that does not run backwards.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/base/cp437.h"

namespace peltra {

namespace {

constexpr uint64_t redraw_interval_us = 100'000;
constexpr uint64_t shortest_rate_us = 100'000;

// Cuts its result at 63 characters, so it serves for numbers; names are joined as strings instead.
std::string format(const char* pattern, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string rate_text(double bytes_per_second) {
    if (bytes_per_second < 1000) return format("%.0f B/s", bytes_per_second);
    return format("%.1f kB/s", bytes_per_second / 1000);
}

std::string time_text(double seconds) {
    // Rounded before it is split, so 59.6 seconds gives "1:00" and not "0:60".
    auto whole = static_cast<uint64_t>(seconds + 0.5);
    return format("%" PRIu64 ":%02" PRIu64, whole / 60, whole % 60);
}

}  // namespace

std::string progress_text(const std::string& what, uint64_t done, uint64_t total,
                          uint64_t elapsed_us) {
    std::string text = what + "  " + std::to_string(done);
    if (total > 0) text += " / " + std::to_string(total);
    text += " bytes";
    // Division rounds down: 12345 of 78861 gives 15%. A done past the total still shows 100.
    if (total > 0) text += format("  %3" PRIu64 "%%", done >= total ? 100 : done * 100 / total);
    if (elapsed_us < shortest_rate_us) return text;
    double rate = static_cast<double>(done) * 1e6 / static_cast<double>(elapsed_us);
    text += "  " + rate_text(rate);
    // The first test keeps the unsigned subtraction from wrapping, the second avoids dividing by
    // zero. With 66516 bytes left at 16460 a second, this gives "0:04 left".
    if (total > done && rate > 0) text += "  " + time_text((total - done) / rate) + " left";
    return text;
}

std::string fitted_progress(std::string text, int width) {
    if (width <= 0) return text;
    auto room = static_cast<size_t>(width - 1);
    size_t counts = text.find("  ");  // what is done, then the bytes: kept to the last
    size_t gap;
    // Each round drops the last field. A padded percent has three blanks before it and rfind finds
    // only the last two, so the cut goes back to the last character that is not blank.
    while (text.size() > room && (gap = text.rfind("  ")) != counts && gap != std::string::npos)
        text.erase(text.find_last_not_of(' ', gap) + 1);
    if (text.size() <= room) return text;
    // Too narrow for the dots and any text; room - 3 below would also wrap for a smaller room.
    if (room <= 3) return text.substr(text.size() - room);
    return "..." + text.substr(text.size() - (room - 3));
}

ProgressLine::ProgressLine(std::function<void(const std::string&)> write, bool on_terminal,
                           std::function<int()> columns)
    : write_(std::move(write)), on_terminal_(on_terminal), columns_(std::move(columns)) {}

void ProgressLine::begin(const std::string& what, uint64_t total, uint64_t now_us) {
    active_ = on_terminal_;
    what_ = visible_text(what);
    total_ = total;
    start_us_ = now_us;
    drawn_length_ = 0;
    if (active_) draw(0, now_us);
}

void ProgressLine::update(uint64_t done, uint64_t now_us) {
    if (active_ && now_us - drawn_us_ >= redraw_interval_us) draw(done, now_us);
}

void ProgressLine::finish(uint64_t done, uint64_t now_us) {
    if (!active_) return;
    draw(done, now_us);
    write_("\n");
    active_ = false;
}

// Drawn over the last one from the line's start; blanks cover what a longer line left, as
// far as the terminal is wide now.
void ProgressLine::draw(uint64_t done, uint64_t now_us) {
    int width = columns_();
    std::string text =
        fitted_progress(progress_text(what_, done, total_, now_us - start_us_), width);
    size_t length = text.size();
    // After 60 characters, a line of 52 gets 8 blanks.
    if (length < drawn_length_) text.append(drawn_length_ - length, ' ');
    if (width > 0) text.resize(std::min(text.size(), static_cast<size_t>(width - 1)));
    write_("\r" + text);
    // The length without the blanks, as they leave nothing to cover next time.
    drawn_length_ = length;
    drawn_us_ = now_us;
}

}  // namespace peltra
