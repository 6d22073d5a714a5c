// The text page: a 132 x 88 grid of character cells, cleared lazily, and
// its output to the document file.
#pragma once

#include <array>
#include <cstdint>

namespace pelkar {

inline constexpr int grid_columns = 132;
inline constexpr int grid_rows = 88;

struct PageGrid {
    // Rows and columns are 1-based; index 0 is unused.
    std::array<std::array<char, grid_columns + 1>, grid_rows + 1> cells{};
    std::array<int, grid_rows + 1> row_length{};
    int rows_used = 0;
    bool page_written = false;
};

extern PageGrid page_grid;

// Forgets everything, including whether a page has been written.
void reset_page_grid();

// Empties the grid for a new page.
void clear_page();

// Stores one character at (column, row); outside the grid it is reported
// and dropped.
void put_char_cell(int code, std::int32_t column, std::int32_t row);

// Fills the rectangle with "-", cut to the grid (and reported when cut or
// wholly outside).
void put_rule_cells(std::int32_t first_column, std::int32_t last_column,
                    std::int32_t top_row, std::int32_t bottom_row);

// Writes the page's rows to the document file, a form feed before every
// page but the first.
void write_page();

}  // namespace pelkar
