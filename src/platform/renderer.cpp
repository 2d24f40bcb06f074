/*
 * Copies the screen's cells to the curses window when something changed, judged by comparing the
 * generation last drawn with the present one, for the whole screen and then row by row. start has
 * to run first, because draw_row only looks up the glyphs and colour pairs made there. draw_if_due
 * puts the draw interval in front of draw_if_changed, and ms_until_due tells a waiting caller how
 * much of it is left.
 */
#include "platform/renderer.h"

#include <curses.h>

#include <cwchar>

#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "platform/screen.h"

namespace peltra {

namespace {

constexpr const char* size_notice = "PELTRA needs a terminal of at least 80 x 25";

// A glyph the terminal cannot show in one column would shift the rest of the row.
wchar_t displayable(char32_t glyph) {
    wchar_t w = static_cast<wchar_t>(glyph);
    return wcwidth(w) == 1 ? w : L'?';
}

// Without colours a bright foreground becomes bold and any background but black becomes reverse
// video: 0x1F gives both, 0x07 neither.
attr_t monochrome_attributes(uint8_t attribute) {
    attr_t attrs = A_NORMAL;
    if (attribute & 0x08) attrs |= A_BOLD;
    if (attribute & 0x70) attrs |= A_REVERSE;
    return attrs;
}

}  // namespace

void Renderer::start() {
    for (int byte = 0; byte < 256; ++byte) {
        glyphs_[byte] = displayable(cp437_glyph(static_cast<uint8_t>(byte)));
    }
    colours_ = has_colors() && start_color() == OK;
    if (!colours_) return;
    // Sixteen colours also need a pair for each pen; with too few pairs the 8-colour scheme is
    // used, where bold stands for bright.
    sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS >= pens_needed(true);
    // Pair 0 is black on black, the pen of attribute 0, so every attribute has its pair.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    // Several attributes share a pair, and setting it again is harmless since the colours are the
    // same: 0x17 and 0x97 differ only in the top bit, which the pen ignores.
    for (int attribute = 1; attribute < 256; ++attribute) {
        CursesPen pen = pen_for_attribute(static_cast<uint8_t>(attribute), sixteen_colours_);
        if (pen.pair > 0 && pen.pair < COLOR_PAIRS) {
            init_pair(static_cast<short>(pen.pair), static_cast<short>(pen.foreground),
                      static_cast<short>(pen.background));
        }
    }
}

bool Renderer::has_changes() const {
    return repaint_ || drawn_generation_ != screen_generation();
}

void Renderer::draw_if_changed(uint64_t now_us) {
    if (!has_changes()) return;
    last_draw_us_ = now_us;
    bool every_row = repaint_;
    // clear, unlike erase, also makes the next refresh send the whole terminal anew, whatever
    // curses believes is on it.
    if (repaint_) clear();
    repaint_ = false;
    if (LINES < screen_rows || COLS < screen_columns) {
        draw_size_notice();
    } else {
        draw_grid(every_row);
    }
    // Set only after draw_grid, which compares each row's generation with the old value to find
    // the rows to draw.
    drawn_generation_ = screen_generation();
    refresh();
}

void Renderer::draw_if_due(uint64_t now_us) {
    if (now_us - last_draw_us_ >= draw_interval_us) draw_if_changed(now_us);
}

int Renderer::ms_until_due(uint64_t now_us) const {
    uint64_t since = now_us - last_draw_us_;
    if (!has_changes() || since >= draw_interval_us) return 0;
    // Rounded up, so that a caller who waits this long does not wake too early: 14500 us left
    // gives 15 ms.
    return static_cast<int>((draw_interval_us - since + 999) / 1000);
}

void Renderer::resized() {
    repaint_ = true;
}

void Renderer::draw_grid(bool every_row) {
    for (int row = 0; row < screen_rows; ++row) {
        if (every_row || row_generation(row) > drawn_generation_) draw_row(row);
    }
    place_cursor();
}

void Renderer::draw_row(int row) {
    cchar_t cells[screen_columns];
    for (int column = 0; column < screen_columns; ++column) {
        const Cell& cell = cell_at(row, column);
        wchar_t text[2] = {glyphs_[cell.character], L'\0'};
        attr_t attrs = A_NORMAL;
        short pair = 0;
        if (colours_) {
            CursesPen pen = pen_for_attribute(cell.attribute, sixteen_colours_);
            attrs = pen.bold ? A_BOLD : A_NORMAL;
            pair = static_cast<short>(pen.pair);
        } else {
            attrs = monochrome_attributes(cell.attribute);
        }
        setcchar(&cells[column], text, attrs, pair, nullptr);
    }
    // This call neither wraps nor advances the cursor, so filling the last column of the bottom
    // row cannot scroll the terminal.
    mvadd_wchnstr(row, 0, cells, screen_columns);
}

void Renderer::draw_size_notice() {
    erase();
    mvaddnstr(0, 0, size_notice, COLS);
    curs_set(0);
}

void Renderer::place_cursor() {
    if (cursor_hidden()) {
        curs_set(0);
        return;
    }
    int row, column;
    get_cursor(row, column);
    move(row, column);
    curs_set(1);
}

}  // namespace peltra
