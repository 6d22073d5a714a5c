// The text page: a 132 x 88 grid of character cells, cleared lazily, and
// its output to the document file.
#pragma once

#include <array>
#include <cstdint>

#include "byte_input.hpp"

namespace pelkar {

inline constexpr int grid_columns = 132;
inline constexpr int grid_rows = 88;

struct PageGrid {
    // Invariant: rows 1..rows_used belong to the page; cells 1..row_length
    // of such a row hold its characters, rules and the blanks between them.
    // A row is filled with blanks when it comes into use, so that a cell
    // beyond row_length is a blank too: placing a character further right
    // only moves the row's end.
    // Rows and columns are 1-based; index 0 is unused.
    // char8_t rather than char: a store of a cell then cannot stand for a
    // store of any other object, so the interpreter's state stays in
    // registers across it.
    std::array<std::array<char8_t, grid_columns + 1>, grid_rows + 1> cells{};
    std::array<int, grid_rows + 1> row_length{};
    int rows_used = 0;
    bool page_written = false;
};

extern PageGrid page_grid;

// Forgets everything, including whether a page has been written.
void reset_page_grid();

// Empties the grid for a new page.
void clear_page();

// The cell a character code shows as: the printable ones themselves, the
// others "?".
constexpr char8_t cell_of_code(int code)
{
    return static_cast<char8_t>(code >= 33 && code <= 126 ? code : '?');
}

// Stores one character at (column, row); outside the grid it is reported
// and dropped (with the column and row saturated to 32 bits).
void put_char_cell_slow(int code, std::int32_t column, std::int32_t row);
inline void put_char_cell(int code, std::int64_t column, std::int64_t row)
{
    // The common case: a printable character in a row already in use.
    if (code >= 33 && code <= 126 && row >= 1 && row <= page_grid.rows_used && column >= 1 &&
        column <= grid_columns) {
        int& length = page_grid.row_length[static_cast<std::size_t>(row)];
        if (column > length) length = static_cast<int>(column);
        page_grid.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
            static_cast<char8_t>(code);
        return;
    }
    put_char_cell_slow(code, saturate_int32(column), saturate_int32(row));
}

// Fills the rectangle with "-", cut to the grid (and reported when cut or
// wholly outside).
void put_rule_cells(std::int32_t first_column, std::int32_t last_column, std::int32_t top_row,
                    std::int32_t bottom_row);

// Writes the page's rows to the document file, a form feed before every
// page but the first.
void write_page();

}  // namespace pelkar
