/*
 * Builds one page of text in the shared page_grid and writes it to the document file. Characters
 * and rules bring rows into use down to the lowest row they touch, and a row is blanked only at
 * that moment. Parts outside the grid are reported in the message file and not stored. A page goes
 * from clear_page through the placing calls to write_page.
 */
#include "page_grid.hpp"

#include <string_view>

#include "report.hpp"

namespace pelkar {

PageGrid page_grid;

namespace {

// Rows above r come into use as well, so one bound describes them all: with rows_used 3 and r 6,
// rows 4, 5 and 6 are blanked. Rows already in use keep their text.
void bring_rows_into_use(int r)
{
    while (page_grid.rows_used < r) {
        ++page_grid.rows_used;
        page_grid.row_length[static_cast<std::size_t>(page_grid.rows_used)] = 0;
        page_grid.cells[static_cast<std::size_t>(page_grid.rows_used)].fill(u8' ');
    }
}

auto& row_cells(int r) { return page_grid.cells[static_cast<std::size_t>(r)]; }
int& row_length(int r) { return page_grid.row_length[static_cast<std::size_t>(r)]; }

// The cells it takes in are blanks already.
void extend_row(int r, int c)
{
    if (row_length(r) < c) row_length(r) = c;
}

void write_range_tail()
{
    message_file.write("the range of PELKAR (", grid_columns, ",", grid_rows, ").");
    message_file.line_end();
}

}  // namespace

void reset_page_grid()
{
    page_grid.rows_used = 0;
    page_grid.page_written = false;
}

// Old cells and lengths stay in memory until bring_rows_into_use resets their row. page_written is
// kept, since the next page needs its form feed.
void clear_page() { page_grid.rows_used = 0; }

void put_char_cell_slow(int code, std::int32_t column, std::int32_t row)
{
    const auto cell = static_cast<char>(cell_of_code(code));
    // Characters inside the grid also get here, when their code shows as "?" or their row is not
    // in use yet.
    if (column < 1 || column > grid_columns || row < 1 || row > grid_rows) {
        message_file.put(' ');
        message_file.line_end();
        message_file.write("Char \"", printable[static_cast<unsigned char>(cell)], "\" at col ",
                           column, " and row ", row, " outside");
        message_file.line_end();
        write_range_tail();
        return;
    }
    bring_rows_into_use(row);
    extend_row(row, column);
    row_cells(row)[static_cast<std::size_t>(column)] = static_cast<char8_t>(cell);
}

void put_rule_cells(std::int32_t c1, std::int32_t c2, std::int32_t r1, std::int32_t r2)
{
    auto report = [&](std::string_view how) {
        message_file.put(' ');
        message_file.line_end();
        message_file.write("Rule at cols ", c1, ",", c2, " and rows ", r1, ",", r2, how);
        message_file.line_end();
        write_range_tail();
    };
    if (c1 > grid_columns || c2 < 1 || r1 > grid_rows || r2 < 1) {
        report(" outside");
        return;
    }
    int first = c1 < 1 ? 1 : c1;
    int last = c2 > grid_columns ? grid_columns : c2;
    int top = r1 < 1 ? 1 : r1;
    int bottom = r2 > grid_rows ? grid_rows : r2;
    // Columns 130 to 140 are cut to 130 to 132, but the report gives the uncut bounds.
    if (first != c1 || last != c2 || top != r1 || bottom != r2) report(" truncated to");
    // Must come before extend_row, because a row coming into use has its length set to 0.
    bring_rows_into_use(bottom);
    for (int r = top; r <= bottom; ++r) {
        // A row ending left of the rule has blanks up to it already.
        extend_row(r, last);
        auto& cells = row_cells(r);
        for (int c = first; c <= last; ++c) cells[static_cast<std::size_t>(c)] = u8'-';
    }
}

void write_page()
{
    if (page_grid.page_written) document_file.put('\f');
    for (int r = 1; r <= page_grid.rows_used; ++r) {
        // Every cell already holds a printable character.
        // Reading the cells as char is allowed for any object.
        document_file.put(std::string_view(reinterpret_cast<const char*>(row_cells(r).data()) + 1,
                                           static_cast<std::size_t>(row_length(r))));
        document_file.line_end();
    }
    // Set even after a page without rows, so the following page still begins with a form feed.
    page_grid.page_written = true;
}

}  // namespace pelkar
