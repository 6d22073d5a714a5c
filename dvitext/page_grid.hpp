// The text page: a grid of grid_columns x grid_rows character cells,
// cleared lazily, and its output to the document file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "byte_input.hpp"
#include "report.hpp"

namespace pelkar {

inline constexpr int grid_columns = 132;
inline constexpr int grid_rows = 88;

// The columns and rows of a rule that lie inside the grid.
struct GridRect {
    std::int32_t first, last, top, bottom;
};

// The part of the rule at columns c1..c2 and rows r1..r2 that lies inside
// the grid; a rule cut to it is reported into the message file, and one
// wholly outside is reported and gives nothing.
std::optional<GridRect> rule_inside_grid(TextFile& message_file, std::int32_t c1, std::int32_t c2,
                                         std::int32_t r1, std::int32_t r2);

// Whether (column, row) is a cell of the grid.
constexpr bool cell_inside_grid(std::int64_t column, std::int64_t row)
{
    return row >= 1 && row <= grid_rows && column >= 1 && column <= grid_columns;
}

// Writes the line that ends a report of something outside the grid:
// "the range of PELKAR (<columns>,<rows>)."
void write_grid_range_line(TextFile& message_file);

// The cell a character code shows as: the printable ones themselves, the
// others "?".
constexpr char8_t cell_of_code(int code)
{
    return static_cast<char8_t>(code >= 33 && code <= 126 ? code : '?');
}

class PageGrid {
public:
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
    // 16 bits: a store of a length then cannot stand for a store of an int,
    // such as rows_used, which stays in a register too.
    std::array<std::int16_t, grid_rows + 1> row_length{};
    int rows_used = 0;
    bool page_written = false;

    // Empties the grid for a new page.
    void clear_page() { rows_used = 0; }

    // A row in use, held while characters are put in it one after the
    // other, with its length kept here meanwhile (hand_back stores it);
    // empty (cells null) for a row not in use.
    struct Row {
        char8_t* cells = nullptr;
        std::int16_t length = 0;
    };
    Row take_row(std::int64_t row)
    {
        if (static_cast<std::uint64_t>(row - 1) >= static_cast<std::uint64_t>(rows_used)) return {};
        const auto r = static_cast<std::size_t>(row);
        return {cells[r].data(), row_length[r]};
    }
    // The row for a character at (column, row) below the rows in use: the
    // rows up to it are brought into use, as placing a character there
    // does. Empty, with nothing done, when the place is outside the grid.
    Row take_new_row(std::int64_t row, std::int64_t column)
    {
        if (!cell_inside_grid(column, row)) return {};
        bring_rows_into_use(static_cast<int>(row));
        return take_row(row);
    }
    // `row` is the number it was taken with.
    void hand_back(const Row& held, std::int64_t row)
    {
        if (held.cells != nullptr) row_length[static_cast<std::size_t>(row)] = held.length;
    }

    // Stores one character at (column, row); outside the grid it is
    // reported in the message file and dropped (with the column and row
    // saturated to 32 bits). Every character goes through here.
    [[gnu::always_inline]] void put_char_cell(TextFile& message_file, int code, std::int64_t column,
                                              std::int64_t row)
    {
        Row r = take_row(row);
        if (r.cells != nullptr && put_char_in_row(r, code, column)) {
            hand_back(r, row);
            return;
        }
        put_char_cell_slow(message_file, code, saturate_int32(column), saturate_int32(row));
    }

    // The common case of put_char_cell, in a row in use (held in `row`): a
    // character inside the grid, stored as its cell (cell_of_code) with
    // nothing to report. False, storing nothing, for any other.
    [[gnu::always_inline]] static bool put_char_in_row(Row& row, int code, std::int64_t column)
    {
        return put_cell_in_row(row, cell_of_code(code), column);
    }
    // The same with the character's cell.
    [[gnu::always_inline]] static bool put_cell_in_row(Row& row, char8_t cell, std::int64_t column)
    {
        if (static_cast<std::uint64_t>(column - 1) >= std::uint64_t{grid_columns}) return false;
        if (column > row.length) row.length = static_cast<std::int16_t>(column);
        row.cells[column] = cell;
        return true;
    }

    // Fills the rectangle with "-", cut to the grid (and reported when cut
    // or wholly outside).
    void put_rule_cells(TextFile& message_file, std::int32_t first_column, std::int32_t last_column,
                        std::int32_t top_row, std::int32_t bottom_row);

    // Writes the page's rows to the document file, a form feed before every
    // page but the first.
    void write_page(TextFile& document_file);

private:
    void put_char_cell_slow(TextFile& message_file, int code, std::int32_t column,
                            std::int32_t row);
    void bring_rows_into_use(int r);
};

}  // namespace pelkar
