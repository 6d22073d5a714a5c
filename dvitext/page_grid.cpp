/*
 * Holds the work on the page grid that the inline fast path leaves over: placing characters in
 * rows not yet in use, drawing rules, reporting what lies outside the grid, and writing the page
 * out. Drawing brings rows into use in order from the top, and the writer puts out exactly those
 * rows, each up to its recorded length. Writing does not empty the grid, so clear_page must come
 * before the next page is drawn or the old rows stay in it.
 */
#include "page_grid.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace pelkar {

namespace {

// The line itself, made from the grid's size when compiled: it ends every
// report of a character or rule outside the grid, which a page set outside
// it writes for each of its characters.
struct RangeLine {
    std::array<char, 64> text{};
    std::size_t size = 0;
};
// Built at compile time, so a text longer than the 64 characters would fail to compile; with a 132
// by 88 grid it takes 29.
constexpr RangeLine range_line = [] {
    RangeLine line;
    auto put = [&line](std::string_view part) {
        for (char c : part) line.text[line.size++] = c;
    };
    auto put_number = [&line](int value) {
        std::array<char, 12> digits{};
        std::size_t count = 0;
        // Digits come out lowest first, 132 as 2, 3, 1, and are copied back in reverse; testing at
        // the end gives 0 its one digit.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) line.text[line.size++] = digits[--count];
    };
    put("the range of PELKAR (");
    put_number(grid_columns);
    put(",");
    put_number(grid_rows);
    put(").");
    return line;
}();

}  // namespace

void write_grid_range_line(TextFile& message_file)
{
    message_file.put(std::string_view(range_line.text.data(), range_line.size));
    message_file.line_end();
}

void PageGrid::bring_rows_into_use(int r)
{
    // Rows skipped over are blanked too: with 3 in use, a character on row 6 adds 4, 5 and 6, and
    // the first two print as empty lines. The caller must have checked that r is at most
    // grid_rows, since nothing here does.
    while (rows_used < r) {
        ++rows_used;
        row_length[static_cast<std::size_t>(rows_used)] = 0;
        cells[static_cast<std::size_t>(rows_used)].fill(u8' ');
    }
}

void PageGrid::put_char_cell_slow(TextFile& message_file, int code, std::int32_t column,
                                  std::int32_t row)
{
    const auto cell = static_cast<char>(cell_of_code(code));
    // Tested before any row is brought into use, so a dropped character neither lengthens the page
    // nor indexes past the arrays.
    if (!cell_inside_grid(column, row)) {
        message_file.put(' ');
        message_file.line_end();
        message_file.write("Char \"", printable[static_cast<unsigned char>(cell)], "\" at col ",
                           column, " and row ", row, " outside");
        message_file.line_end();
        write_grid_range_line(message_file);
        return;
    }
    bring_rows_into_use(row);
    // The cells a row takes in are blanks already.
    std::int16_t& length = row_length[static_cast<std::size_t>(row)];
    if (length < column) length = static_cast<std::int16_t>(column);
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
        static_cast<char8_t>(cell);
}

std::optional<GridRect> rule_inside_grid(TextFile& message_file, std::int32_t c1, std::int32_t c2,
                                         std::int32_t r1, std::int32_t r2)
{
    auto report = [&](std::string_view how) {
        message_file.put(' ');
        message_file.line_end();
        message_file.write("Rule at cols ", c1, ",", c2, " and rows ", r1, ",", r2, how);
        message_file.line_end();
        write_grid_range_line(message_file);
    };
    if (c1 > grid_columns || c2 < 1 || r1 > grid_rows || r2 < 1) {
        report(" outside");
        return std::nullopt;
    }
    const GridRect cut{std::max(c1, 1), std::min(c2, grid_columns), std::max(r1, 1),
                       std::min(r2, grid_rows)};
    // Columns 130 to 140 are cut to 130 to 132, while the report still gives the rule's own
    // bounds.
    if (cut.first != c1 || cut.last != c2 || cut.top != r1 || cut.bottom != r2)
        report(" truncated to");
    return cut;
}

void PageGrid::put_rule_cells(TextFile& message_file, std::int32_t c1, std::int32_t c2,
                              std::int32_t r1, std::int32_t r2)
{
    const std::optional<GridRect> cut = rule_inside_grid(message_file, c1, c2, r1, r2);
    if (!cut) return;
    const int first = cut->first;
    const int last = cut->last;
    const int top = cut->top;
    const int bottom = cut->bottom;
    // The bottom row is enough, as all rows above it come into use with it.
    bring_rows_into_use(bottom);
    for (int r = top; r <= bottom; ++r) {
        // A row ending left of the rule has blanks up to it already.
        std::int16_t& length = row_length[static_cast<std::size_t>(r)];
        if (length < last) length = static_cast<std::int16_t>(last);
        auto& row = cells[static_cast<std::size_t>(r)];
        for (int c = first; c <= last; ++c) row[static_cast<std::size_t>(c)] = u8'-';
    }
}

void PageGrid::write_page(TextFile& document_file)
{
    // The form feed separates pages, so none follows the last one.
    if (page_written) document_file.put('\f');
    for (int r = 1; r <= rows_used; ++r) {
        // Every cell already holds a printable character.
        // Reading the cells as char is allowed for any object.
        const auto& row = cells[static_cast<std::size_t>(r)];
        document_file.put(
            std::string_view(reinterpret_cast<const char*>(row.data()) + 1,
                             static_cast<std::size_t>(row_length[static_cast<std::size_t>(r)])));
        document_file.line_end();
    }
    page_written = true;
}

}  // namespace pelkar
