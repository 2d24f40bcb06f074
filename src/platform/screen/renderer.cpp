#include "platform/screen/renderer.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string_view>

#include "platform/base/cp437.h"
#include "platform/screen/colour_map.h"
#include "platform/screen/screen.h"
#include "platform/screen/short_screen.h"

namespace peltra {

namespace {

constexpr const char* size_notice =
    "PELTRA needs at least %d x %d; this terminal is %d x %d. Make the window larger: PELTRA "
    "goes on as soon as it is.";

// A glyph the terminal cannot show in one column would shift the rest of the row.
wchar_t displayable(char32_t glyph) {
    wchar_t w = static_cast<wchar_t>(glyph);
    return wcwidth(w) == 1 ? w : L'?';
}

attr_t monochrome_attributes(uint8_t attribute) {
    attr_t attrs = A_NORMAL;
    if (attribute & 0x08) attrs |= A_BOLD;
    if (attribute & 0x70) attrs |= A_REVERSE;
    return attrs;
}

}  // namespace

// A drawing while a transfer scrolls the port window sends some twenty rows of 80 cells to
// curses; making each cell anew (its pen worked out, its glyph checked by setcchar) cost
// more than the rest of the drawing's own work, so each attribute's cells are made once.
struct Renderer::AttributeCells {
    std::array<cchar_t, 256> cells;
};

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

const Renderer::AttributeCells& Renderer::attribute_cells(uint8_t attribute) {
    std::unique_ptr<AttributeCells>& made = attribute_cells_[attribute];
    if (made) return *made;
    made = std::make_unique<AttributeCells>();
    attr_t attrs = monochrome_attributes(attribute);
    short pair = 0;
    if (colours_) {
        CursesPen pen = pen_for_attribute(attribute, sixteen_colours_);
        attrs = pen.bold ? A_BOLD : A_NORMAL;
        pair = pen.pair == 0 ? black_pair_ : static_cast<short>(pen.pair);
    }
    for (int byte = 0; byte < 256; ++byte) {
        wchar_t text[2] = {glyphs_[byte], L'\0'};
        setcchar(&made->cells[byte], text, attrs, pair, nullptr);
    }
    return *made;
}

// Pair 0 is drawn in the terminal's own colours, which the size notice needs (a terminal
// with a dark text on a light ground must not get black on black). The pen of attribute 0,
// black on black, then has a pair of its own. A terminal that cannot keep its own colours
// has pair 0 made black on black, and the notice is drawn light grey on black.
void Renderer::choose_default_pair() {
    int spare_pair = pens_needed(sixteen_colours_);
    if (spare_pair < COLOR_PAIRS && use_default_colors() == OK &&
        init_pair(static_cast<short>(spare_pair), COLOR_BLACK, COLOR_BLACK) == OK) {
        black_pair_ = static_cast<short>(spare_pair);
        notice_pair_ = 0;
        return;
    }
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    black_pair_ = 0;
    notice_pair_ = static_cast<short>(pen_for_attribute(normal_attribute, sixteen_colours_).pair);
}

void Renderer::start() {
    for (auto& made : attribute_cells_)
        made.reset();
    for (int byte = 0; byte < 256; ++byte) {
        glyphs_[byte] = displayable(cp437_glyph(static_cast<uint8_t>(byte)));
    }
    colours_ = has_colors() && start_color() == OK;
    if (!colours_) return;
    sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS >= pens_needed(true);
    choose_default_pair();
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
    if (repaint_) clear();
    repaint_ = false;
    if (LINES < fewest_terminal_rows || COLS < screen_columns) {
        row_left_out_ = -1;
        draw_size_notice();
    } else {
        choose_row_left_out(every_row);
        draw_grid(every_row);
    }
    drawn_generation_ = screen_generation();
    refresh();
}

void Renderer::draw_if_due(uint64_t now_us) {
    if (now_us - last_draw_us_ >= draw_interval_us) draw_if_changed(now_us);
}

int Renderer::ms_until_due(uint64_t now_us) const {
    uint64_t since = now_us - last_draw_us_;
    if (!has_changes() || since >= draw_interval_us) return 0;
    return static_cast<int>((draw_interval_us - since + 999) / 1000);
}

void Renderer::resized() {
    repaint_ = true;
}

// A change of the row left out moves every row below it.
void Renderer::choose_row_left_out(bool& every_row) {
    int row = LINES < screen_rows ? row_to_leave_out() : -1;
    if (row != row_left_out_) every_row = true;
    row_left_out_ = row;
}

int Renderer::terminal_row(int row) const {
    return row_left_out_ >= 0 && row > row_left_out_ ? row - 1 : row;
}

void Renderer::draw_grid(bool every_row) {
    for (int row = 0; row < screen_rows; ++row) {
        if (row == row_left_out_) continue;
        if (every_row || row_generation(row) > drawn_generation_) draw_row(row);
    }
    place_cursor();
}

void Renderer::draw_row(int row) {
    cchar_t cells[screen_columns];
    for (int column = 0; column < screen_columns; ++column) {
        const Cell& cell = cell_at(row, column);
        cells[column] = attribute_cells(cell.attribute).cells[cell.character];
    }
    mvadd_wchnstr(terminal_row(row), 0, cells, screen_columns);
}

// The notice in lines broken between words to the terminal's width, each centred, the
// whole centred in the rows there are; a terminal too small for all of it shows its start.
void Renderer::draw_size_notice() {
    erase();
    char text[200];
    snprintf(text, sizeof text, size_notice, screen_columns, fewest_terminal_rows, COLS, LINES);
    std::string_view rest(text);
    std::string_view lines[16];
    int count = 0;
    while (!rest.empty() && count < 16) {
        size_t length =
            rest.size() <= static_cast<size_t>(COLS) ? rest.size() : rest.rfind(' ', COLS);
        if (length == std::string_view::npos || length == 0) length = static_cast<size_t>(COLS);
        lines[count++] = rest.substr(0, length);
        rest.remove_prefix(std::min(rest.size(), length + 1));
    }
    int top = std::max(0, (LINES - count) / 2);
    attr_set(A_NORMAL, notice_pair_, nullptr);
    for (int i = 0; i < count && top + i < LINES; ++i) {
        int width = static_cast<int>(lines[i].size());
        mvaddnstr(top + i, std::max(0, (COLS - width) / 2), lines[i].data(), width);
    }
    attr_set(A_NORMAL, 0, nullptr);
    curs_set(0);
}

void Renderer::place_cursor() {
    if (cursor_hidden()) {
        curs_set(0);
        return;
    }
    int row, column;
    get_cursor(row, column);
    move(terminal_row(row), column);
    curs_set(1);
}

}  // namespace peltra
