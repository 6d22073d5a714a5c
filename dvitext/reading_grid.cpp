#include "reading_grid.hpp"

#include <algorithm>
#include <string_view>

#include "report.hpp"

namespace pelkar {

namespace {
// Rules of a page kept before the vector grows.
constexpr std::size_t initial_rules = 256;
// Two baselines at least this part of a row apart are two lines (a
// superscript is raised less).
constexpr double line_fraction = 0.6;
// How many rows a line moves at most to find a row of its own.
constexpr int max_line_shift = 3;
}  // namespace

ShownGlyph shown_character(char32_t c, bool utf8)
{
    ShownGlyph g;
    g.letter = c;
    if (utf8 || c < 128) {
        g.cells[0] = c;
        g.count = 1;
        g.plain = true;
        return g;
    }
    std::string_view form = ascii_form(c);
    if (form.empty()) form = "?";
    for (char a : form) {
        if (g.count == max_glyph_cells) break;
        g.cells[g.count++] = static_cast<char32_t>(static_cast<unsigned char>(a));
    }
    g.plain = g.count == 1;
    return g;
}

ShownFont make_shown_font(const FontGlyphs& glyphs, bool utf8)
{
    ShownFont shown{};
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        const GlyphText& t = glyphs[code];
        ShownGlyph& g = shown.glyphs[code];
        if (t.length == 0) {
            // A code the encoding gives no character: shown as "?".
            g.cells[0] = U'?';
            g.count = 1;
            g.plain = true;
            continue;
        }
        for (std::size_t i = 0; i < t.length; ++i) {
            ShownGlyph one = shown_character(t.text[i], utf8);
            for (std::size_t k = 0; k < one.count && g.count < max_glyph_cells; ++k)
                g.cells[g.count++] = one.cells[k];
        }
        g.letter = t.length == 1 ? t.text[0] : 0;
        g.mark = t.mark;
        if (t.mark != 0 && is_combining_mark(t.text[0])) {
            // A mark in its own right (an Arabic vowel sign): the marks it adds.
            for (std::size_t i = 0; i < t.length && i < g.marks.size(); ++i) g.marks[i] = t.text[i];
            if (!utf8) {
                g.cells[0] = U'?';
                g.count = 1;
            }
        }
        g.plain = g.count == 1 && g.mark == 0 && g.marks[0] == 0;
        if (g.plain) shown.plain_cells[code] = g.cells[0];
    }
    return shown;
}

ReadingGrid::ReadingGrid(bool utf8, double row_height)
    : utf8_(utf8), line_distance_(static_cast<std::int64_t>(row_height * line_fraction))
{
    rules_.reserve(initial_rules);
}

void ReadingGrid::sync_cursor()
{
    Line& k = cursor_;
    if (!k.ready) return;
    k.ready = false;
    RowState& state = rows_[k.row];
    state.last_column = k.last_column;
    state.start_h = k.start_h;
    state.end_h = k.end_h;
    state.last_letter = k.last_letter;
    row_length_[k.row] = k.length;
}

void ReadingGrid::set_cursor(std::int32_t natural_row, std::int64_t v, int row)
{
    Line& k = cursor_;
    const auto r = static_cast<std::size_t>(row);
    const RowState& state = rows_[r];
    k.ready = true;
    k.natural_row = natural_row;
    k.v = v;
    k.row = r;
    k.unshifted = row == natural_row;
    k.kept_v = v;
    k.baseline = state.baseline;
    k.last_column = state.last_column;
    k.length = row_length_[r];
    k.start_h = state.start_h;
    k.end_h = state.end_h;
    k.last_letter = state.last_letter;
    k.cells = &rows_cells_[r];
}

void ReadingGrid::clear_page()
{
    rows_used_ = 0;
    last_line_.any = false;
    pending_.any = false;
    cursor_.ready = false;
    last_row_ = 0;
    rules_.clear();
}

void ReadingGrid::bring_rows_into_use(int row)
{
    while (rows_used_ < row) {
        ++rows_used_;
        const auto r = static_cast<std::size_t>(rows_used_);
        row_length_[r] = 0;
        rows_[r] = RowState{};
    }
}

void ReadingGrid::extend_row(int row, int column)
{
    Column& length = row_length_[static_cast<std::size_t>(row)];
    if (column <= length) return;
    const auto r = static_cast<std::size_t>(row);
    RowCells& cells = rows_cells_[r];
    std::fill(cells.chars.begin() + length + 1, cells.chars.begin() + column + 1, U' ');
    std::fill(cells.kinds.begin() + length + 1, cells.kinds.begin() + column + 1, CellKind::blank);
    length = static_cast<Column>(column);
}

namespace {

// Whether an accent over [ah, ah + aw) sits over a letter at [lh, lh + lw):
// the middle of either lies within the other.
bool over(std::int64_t ah, std::int64_t aw, std::int64_t lh, std::int64_t lw)
{
    const std::int64_t accent_middle = ah + aw / 2, letter_middle = lh + lw / 2;
    return (accent_middle >= lh && accent_middle <= lh + lw) ||
           (letter_middle >= ah && letter_middle <= ah + aw);
}

void report_outside(TextFile& message_file, char32_t c, std::int32_t column, std::int32_t row)
{
    const char shown = c >= 33 && c <= 126 ? static_cast<char>(c) : '?';
    message_file.put(' ');
    message_file.line_end();
    message_file.write("Char \"", shown, "\" at col ", column, " and row ", row, " outside");
    message_file.line_end();
    write_grid_range_line(message_file);
}

bool near_rows(std::int32_t a, std::int32_t b) { return a - b <= 1 && b - a <= 1; }

}  // namespace

void ReadingGrid::put_char_slow(TextFile& messages, const ShownGlyph& glyph,
                                const CharacterPlace& place)
{
    sync_cursor();
    if (pending_.any) {
        // An accent waits for the letter it is set over, which TeX puts
        // after it.
        pending_.any = false;
        const CharacterPlace& a = pending_.place;
        if (glyph.mark == 0 && glyph.letter != 0 && near_rows(a.row, place.row) &&
            over(a.h, a.width, place.h, place.width)) {
            const char32_t letter = compose(glyph.letter, pending_.glyph.mark);
            if (letter != 0) {
                this->place(messages, shown_character(letter, utf8_), place);
                return;
            }
        }
        this->place(messages, pending_.glyph, pending_.place);
        sync_cursor();
    }
    if (glyph.mark != 0) {
        if (attach_to_last(glyph, place)) return;
        pending_.any = true;
        pending_.glyph = glyph;
        pending_.place = place;
        return;
    }
    this->place(messages, glyph, place);
}

void ReadingGrid::flush_pending(TextFile& messages)
{
    sync_cursor();
    if (!pending_.any) return;
    pending_.any = false;
    place(messages, pending_.glyph, pending_.place);
}

// An accent set over the character placed just before it (in its row or a
// row next to it), as a cedilla drawn under its letter after it.
bool ReadingGrid::attach_to_last(const ShownGlyph& accent, const CharacterPlace& place)
{
    // The last character went to the last row placed in (the characters
    // that follow a row stay in it).
    const int row = last_row_;
    if (row < 1 || row > rows_used_ || !near_rows(row, place.row)) return false;
    RowState& state = rows_[static_cast<std::size_t>(row)];
    if (!state.any || state.last_letter == 0 ||
        !over(place.h, place.width, state.start_h, state.end_h - state.start_h))
        return false;
    const int column = state.last_column;
    if (const char32_t letter = compose(state.last_letter, accent.mark); letter != 0) {
        const ShownGlyph shown = shown_character(letter, utf8_);
        // In ASCII the accented letter is its base letter, already there.
        if (shown.count == 1) char_at(column, row) = shown.cells[0];
        state.last_letter = letter;
        return true;
    }
    if (accent.marks[0] == 0) return false;
    // A mark without a precomposed letter stays a mark of its letter.
    if (utf8_) {
        CellMarks& marks = marks_at(column, row);
        if (kind_at(column, row) != CellKind::marked) marks = {};
        kind_at(column, row) = CellKind::marked;
        for (char32_t m : accent.marks) {
            if (m == 0) break;
            auto free = std::find(marks.begin(), marks.end(), U'\0');
            if (free != marks.end()) *free = m;
        }
    }
    return true;
}

// Whether the row is free for the line at baseline v: empty, or holding
// that line.
bool ReadingGrid::row_takes_line(int row, std::int64_t v) const
{
    if (row > rows_used_) return true;
    const RowState& state = rows_[static_cast<std::size_t>(row)];
    return !state.any ||
           (v - state.baseline < line_distance_ && state.baseline - v < line_distance_);
}

// The row for a character of the line at baseline v whose position gives
// `row`: that row unless another line holds it (lines closer than a row
// apart, as in footnotes), then the nearest free row on the line's side.
int ReadingGrid::line_row(std::int32_t row, std::int64_t v) const
{
    if (last_line_.any && last_line_.v == v && last_line_.natural_row == row) return last_line_.row;
    if (row_takes_line(row, v)) return row;
    const int step = v > rows_[static_cast<std::size_t>(row)].baseline ? 1 : -1;
    for (int k = 1; k <= max_line_shift; ++k) {
        const int candidate = row + step * k;
        if (candidate < 1 || candidate > grid_rows) break;
        if (row_takes_line(candidate, v)) return candidate;
    }
    return row;
}

int ReadingGrid::row_of_line(std::int32_t row, std::int64_t v)
{
    const int chosen = line_row(row, v);
    last_line_ = LastLine{true, v, row, chosen};
    return chosen;
}

void ReadingGrid::place(TextFile& messages, const ShownGlyph& glyph, const CharacterPlace& place)
{
    if (glyph.count == 0) return;
    if (!cell_inside_grid(place.column, place.row)) {
        report_outside(messages, glyph.cells[0], place.column, place.row);
        return;
    }
    const std::int32_t row = row_of_line(place.row, place.v);
    bring_rows_into_use(row);
    RowState& state = rows_[static_cast<std::size_t>(row)];
    std::int32_t column = place.column;
    if (state.any) {
        const std::int64_t gap = place.h - state.end_h;
        if (gap >= place.space_threshold)
            column = std::max(column, state.last_column + 2);
        else if (gap > -place.backward_limit)
            column = state.last_column + 1;
    }
    int last = 0;
    for (std::size_t i = 0; i < glyph.count; ++i) {
        const int length = row_length_[static_cast<std::size_t>(row)];
        while (column <= length && kind_at(column, row) != CellKind::blank) ++column;
        if (column > grid_columns) {
            report_outside(messages, glyph.cells[i], column, row);
            break;
        }
        extend_row(row, column);
        char_at(column, row) = glyph.cells[i];
        if (glyph.marks[0] == 0) {
            kind_at(column, row) = CellKind::text;
        } else {
            kind_at(column, row) = CellKind::marked;
            marks_at(column, row) = glyph.marks;
        }
        last = column;
        ++column;
    }
    if (last == 0) return;
    if (!state.any) state.baseline = place.v;
    state.any = true;
    state.start_h = place.h;
    state.end_h = place.h + place.width;
    state.last_column = static_cast<Column>(last);
    state.last_letter = glyph.count == 1 ? glyph.letter : 0;
    last_row_ = row;
    if (!pending_.any) set_cursor(place.row, place.v, row);
}

void ReadingGrid::put_rule(TextFile& message_file, std::int32_t c1, std::int32_t c2,
                           std::int32_t r1, std::int32_t r2)
{
    if (const std::optional<GridRect> cut = rule_inside_grid(message_file, c1, c2, r1, r2))
        rules_.push_back({cut->first, cut->last, cut->top, cut->bottom});
}

bool ReadingGrid::row_has_text(int row, int first, int last) const
{
    if (row > rows_used_) return false;
    const int end = std::min<int>(last, row_length_[static_cast<std::size_t>(row)]);
    for (int c = first; c <= end; ++c)
        if (kind_at(c, row) != CellKind::blank) return true;
    return false;
}

void ReadingGrid::draw_rule(const Rule& rule)
{
    int top = rule.top, bottom = rule.bottom;
    if (top == bottom) {
        // A rule of one row moves to the row above or below when its own
        // row has text where it would go; with text on all three it is
        // left out.
        bool free_row = false;
        for (int row : {top, top - 1, top + 1}) {
            if (row < 1 || row > grid_rows || row_has_text(row, rule.first, rule.last)) continue;
            top = bottom = row;
            free_row = true;
            break;
        }
        if (!free_row) return;
    }
    bring_rows_into_use(bottom);
    for (int row = top; row <= bottom; ++row) {
        const int old_length = row_length_[static_cast<std::size_t>(row)];
        extend_row(row, rule.last);
        auto text_at = [&](int c) {
            return c >= 1 && c <= old_length && kind_at(c, row) != CellKind::blank;
        };
        int drawn = 0;
        for (int c = rule.first; c <= rule.last; ++c) {
            // Next to text a rule leaves a blank, so that it does not join
            // the words around it into one.
            if (text_at(c - 1) || text_at(c) || text_at(c + 1)) continue;
            char_at(c, row) = U'-';
            drawn = c;
        }
        // The row ends at its last character or rule cell.
        row_length_[static_cast<std::size_t>(row)] =
            static_cast<Column>(std::max(old_length, drawn));
    }
}

void ReadingGrid::write_page(TextFile& messages, TextFile& document_file)
{
    flush_pending(messages);
    sync_cursor();
    for (const Rule& rule : rules_) draw_rule(rule);
    rules_.clear();
    if (page_written_) document_file.put('\f');
    for (int row = 1; row <= rows_used_; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const int length = row_length_[r];
        auto& chars = rows_cells_[r].chars;
        auto& kinds = rows_cells_[r].kinds;
        if (!utf8_) {
            // Every cell holds an ASCII character in this form.
            std::array<char, grid_columns> ascii;  // cells 1..length are set below
            for (int c = 1; c <= length; ++c) {
                const char32_t ch = chars[static_cast<std::size_t>(c)];
                ascii[static_cast<std::size_t>(c - 1)] = ch < 128 ? static_cast<char>(ch) : '?';
            }
            document_file.put(std::string_view(ascii.data(), static_cast<std::size_t>(length)));
            document_file.line_end();
            continue;
        }
        // Each run of Arabic letters, set left to right on the page, is
        // written in reading order.
        for (int c = 1; c <= length;) {
            if (!right_to_left(chars[static_cast<std::size_t>(c)])) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 <= length && right_to_left(chars[static_cast<std::size_t>(end + 1)]))
                ++end;
            for (int a = c, b = end; a < b; ++a, --b) {
                const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
                std::swap(chars[i], chars[j]);
                std::swap(kinds[i], kinds[j]);
                if (marks_) std::swap((*marks_)[r][i], (*marks_)[r][j]);
            }
            c = end + 1;
        }
        line_.clear();
        for (int c = 1; c <= length; ++c) {
            const auto i = static_cast<std::size_t>(c);
            append_utf8(line_, chars[i]);
            if (kinds[i] == CellKind::marked)
                for (char32_t m : (*marks_)[r][i])
                    if (m != 0) append_utf8(line_, m);
        }
        document_file.put(line_);
        document_file.line_end();
    }
    page_written_ = true;
}

}  // namespace pelkar
