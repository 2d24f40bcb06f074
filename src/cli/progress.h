// The progress line of a command on a terminal: what is being done, done / total (where
// the total is known), percent, rate and time left, redrawn in place at most ten times a
// second, and left standing as the final line when the work ends. Not a terminal: no
// line at all, the command's outcome says it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace peltra {

// One progress line: "sending  12345 / 78861 bytes  15%  16.5 kB/s  0:04 left"; without a
// total (0), "receiving  12345 bytes  16.5 kB/s". The rate and time left appear once a
// tenth of a second has passed, when they mean something.
std::string progress_text(const std::string& what, uint64_t done, uint64_t total,
                          uint64_t elapsed_us);

// The line shortened to fit a terminal of width columns, its last column left free so
// that it never wraps: the time left, the rate and the percent go first, then the front of
// what is done (a long path), so the bytes stay. A width of 0 (not known) leaves it whole.
std::string fitted_progress(std::string text, int width);

class ProgressLine {
  public:
    // write receives the text to put on the terminal, carriage returns and line end
    // included; on_terminal false makes the line silent. columns tells the terminal's
    // width at each drawing (0 when not known), so a window made narrower is followed.
    ProgressLine(
        std::function<void(const std::string&)> write, bool on_terminal,
        std::function<int()> columns = [] { return 0; });

    // Starts a piece of work: its name, its total (0 when unknown) and the clock now.
    void begin(const std::string& what, uint64_t total, uint64_t now_us);
    // The work has reached done; redrawn when a tenth of a second has passed since the
    // last drawing.
    void update(uint64_t done, uint64_t now_us);
    // Draws done a last time and ends the line; nothing more until the next begin.
    void finish(uint64_t done, uint64_t now_us);

  private:
    void draw(uint64_t done, uint64_t now_us);

    std::function<void(const std::string&)> write_;
    bool on_terminal_;
    std::function<int()> columns_;
    bool active_ = false;
    std::string what_;
    uint64_t total_ = 0;
    uint64_t start_us_ = 0;
    uint64_t drawn_us_ = 0;
    size_t drawn_length_ = 0;
};

}  // namespace peltra
