// Copies the 80 x 25 grid to the user's terminal with ncursesw. Every cell goes out as the
// glyph of its code page 437 byte, so bytes from the device (ESC, 0x9B, BEL) can never act
// on the user's terminal. Drawing costs time, so it happens when the program is about to
// wait (just after a byte was sent, not before the draw interval is over) and, while it is
// busy, at most every draw_interval_us.
//
// On a terminal of 24 rows one row of the grid is left out (short_screen.h) and the rest
// drawn whole; on a smaller one a notice in the terminal's own colours says the size needed
// and the size now, until the terminal is made larger. The program goes on meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace peltra {

constexpr uint64_t draw_interval_us = 20000;

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Sets up colours; call once the curses session has started.
    void start();
    // Draws when the grid changed since the last draw, or after a resize.
    void draw_if_changed(uint64_t now_us);
    // The same, unless the last draw was less than draw_interval_us ago.
    void draw_if_due(uint64_t now_us);
    // Milliseconds until draw_if_due would draw the grid's latest change; 0 when there is
    // no change to draw or it may be drawn now.
    int ms_until_due(uint64_t now_us) const;
    // The terminal changed size: the next draw repaints everything.
    void resized();

  private:
    // Every cell of one attribute as curses takes it (its code page 437 byte's glyph in the
    // attribute's pen), made when the attribute is first drawn.
    struct AttributeCells;
    const AttributeCells& attribute_cells(uint8_t attribute);
    bool has_changes() const;
    void choose_default_pair();
    void choose_row_left_out(bool& every_row);
    void draw_grid(bool every_row);
    void draw_row(int row);
    void draw_size_notice();
    void place_cursor();
    int terminal_row(int row) const;

    std::array<wchar_t, 256> glyphs_{};
    std::array<std::unique_ptr<AttributeCells>, 256> attribute_cells_;
    bool colours_ = false;
    bool sixteen_colours_ = false;
    short black_pair_ = 0;
    short notice_pair_ = 0;
    int row_left_out_ = -1;  // -1: the terminal shows all 25 rows
    bool repaint_ = true;
    uint64_t drawn_generation_ = 0;
    uint64_t last_draw_us_ = 0;
};

}  // namespace peltra
