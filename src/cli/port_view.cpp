/*
 * Shows people how the ports of one command are getting on, from PortRun records that the caller
 * keeps up to date. On a terminal draw is called again and again and finish closes with the table,
 * while ended stays silent; elsewhere only ended writes. draw remembers how many lines it left on
 * the screen and moves back up by that count, so nothing else may write to the terminal between
 * two drawings.
 */
#include "cli/port_view.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/command_output.h"
#include "cli/progress.h"
#include "platform/base/cp437.h"
#include "platform/hosts/command_host.h"

namespace peltra {

namespace {

constexpr uint64_t redraw_interval_us = 100'000;

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The port as the user named it, which may hold any byte, as the terminal can show it.
std::string shown_port(const PortRun& run) {
    return visible_text(run.port);
}

std::string progress_of(const PortRun& run, uint64_t now_us) {
    // The end is tested first: phase keeps its last value when a port ends, and is still empty for
    // one that never started.
    if (run.ended) return shown_port(run) + ": " + outcome_text(run);
    if (run.phase.empty()) return shown_port(run) + ": starting";
    // Time counts from the start of the phase, so the rate of a verify is not mixed with that of
    // the sending before it.
    return progress_text(run.phase + " " + shown_port(run), run.done, run.total,
                         now_us - run.phase_start_us);
}

}  // namespace

std::string outcome_text(const PortRun& run) {
    if (run.status != "refused") return run.status;
    std::string where = run.refused_line > 0 ? " line " + std::to_string(run.refused_line) : "";
    return "refused" + where + ": \"" + visible_text(run.said) + "\"";
}

std::string outcome_table(const std::vector<PortRun>& runs) {
    std::vector<std::array<std::string, 4>> rows = {{"PORT", "OUTCOME", "BYTES", "TIME"}};
    for (const PortRun& run : runs) {
        rows.push_back({shown_port(run), outcome_text(run), std::to_string(run.bytes),
                        seconds_text(run.seconds)});
    }
    // Widths are measured over all rows, heading included, before a row is written.
    std::array<size_t, 4> width{};
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], row[i].size());
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            std::string cell = row[i];
            // In a column 5 wide, "123" gets two blanks in front. The last column gets none behind
            // it, so no row ends in blanks.
            if (i == 2) cell.insert(0, width[i] - cell.size(), ' ');  // numbers to the right
            if (i + 1 < row.size() && i != 2) cell.append(width[i] - cell.size(), ' ');
            line += (i > 0 ? "  " : "") + cell;
        }
        text += line + "\n";
    }
    return text;
}

PortView::PortView(bool on_terminal) : on_terminal_(on_terminal) {}

// Back up over the lines drawn last, then each line anew, the rest of its row cleared.
void PortView::draw(const std::vector<PortRun>& runs, uint64_t now_us, bool now) {
    if (!on_terminal_ || (!now && now_us - drawn_us_ < redraw_interval_us)) return;
    int width = terminal_columns(2);
    std::string text;
    // Moving up by the number of lines is right only while each takes one row, which is why each
    // is cut to the width. The first drawing leaves the move out, since terminals take a count of
    // 0 as 1.
    if (drawn_lines_ > 0) text = "\x1b[" + std::to_string(drawn_lines_) + "A";
    for (const PortRun& run : runs) {
        text += '\r';
        text += fitted_progress(progress_of(run, now_us), width);
        text += "\x1b[K\n";
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    drawn_lines_ = runs.size();
    drawn_us_ = now_us;
}

void PortView::ended(const PortRun& run) {
    if (on_terminal_) return;
    std::string line = shown_port(run) + ": " + outcome_text(run) + ", " +
                       std::to_string(run.bytes) + " bytes in " + seconds_text(run.seconds);
    // A port that failed is told on stderr, apart from the successes.
    if (run.exit_status == 0) {
        std::fprintf(human_output(), "%s\n", line.c_str());
        std::fflush(human_output());
    } else {
        std::fprintf(stderr, "peltra: %s\n", line.c_str());
    }
}

void PortView::finish(const std::vector<PortRun>& runs, uint64_t now_us) {
    if (!on_terminal_) return;
    // Forced, as the last change may have come within the redraw interval.
    draw(runs, now_us, true);
    std::fputs(outcome_table(runs).c_str(), human_output());
    std::fflush(human_output());
}

}  // namespace peltra
