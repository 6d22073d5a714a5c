// The reading placement of the text page: the same 132 x 88 grid, filled
// so that the text reads as the document. Within a row a word starts at the
// column its position gives; the characters of a word follow one another
// without gaps and never overwrite text; a move right by a third of the
// font's word space or more leaves a blank; an accent set over a letter
// becomes the accented letter; rules are drawn at the page's end where
// they cover no text. Cells hold Unicode characters, written as the
// nearest ASCII forms or as UTF-8.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "char_encoding.hpp"
#include "page_grid.hpp"
#include "report.hpp"

namespace pelkar {

// The most cells one character code takes: an ASCII ligature of three
// letters, or a sign such as "(TM)".
inline constexpr std::size_t max_glyph_cells = 6;

// One character code of a font as the run writes it: its cells in the
// output form (ASCII or Unicode), the letter it is (for accents set over
// it) and, for an accent, its combining mark.
struct ShownGlyph {
    std::array<char32_t, max_glyph_cells> cells{};
    std::uint8_t count = 0;
    // One cell, no accent and no marks: what the common case places.
    bool plain = false;
    char32_t letter = 0;
    char32_t mark = 0;
    // An Arabic vowel sign, shadda or other mark that stays a mark of the
    // letter it is set over (it has no precomposed form).
    std::array<char32_t, 2> marks{};
};
// The glyphs of a font, by code; and the one cell of each plain glyph (0
// for the others), which the further letters of a word are read from.
struct ShownFont {
    std::array<ShownGlyph, 256> glyphs{};
    std::array<char32_t, 256> plain_cells{};
    const ShownGlyph& operator[](std::size_t code) const { return glyphs[code]; }
};

// The glyphs of a font table in the output form.
ShownFont make_shown_font(const FontGlyphs& glyphs, bool utf8);

// The cells of one character in the output form: itself in UTF-8, its
// nearest ASCII form otherwise, "?" when it has none.
ShownGlyph shown_character(char32_t c, bool utf8);

// The horizontal extent of a character, in DVI units, with what the
// placement needs of its font.
struct CharacterPlace {
    std::int32_t column = 0;  // the column its position gives (1-based)
    std::int32_t row = 0;
    std::int64_t h = 0;  // left edge
    std::int64_t width = 0;
    std::int64_t v = 0;  // baseline
    // The smallest move right that stands for a word space: a third of
    // the font's interword space.
    std::int64_t space_threshold = 0;
    // A move left by more than this starts a new word where its position
    // says (about the font's size); less keeps the word together.
    std::int64_t backward_limit = 0;
};

// What a cell holds: a blank (or a rule's "-"), a character, or a
// character with marks. An enumeration, not a character type: its stores
// cannot stand for stores of anything else.
enum class CellKind : std::uint8_t { blank, text, marked };

class ReadingGrid {
public:
    using Column = std::int16_t;

    // A grid whose pages are written in UTF-8 or ASCII; `row_height` is
    // the height of a row in DVI units.
    ReadingGrid(bool utf8, double row_height);
    void clear_page();
    // Places a character; one outside the grid is reported in the message file.
    void put_char(TextFile& messages, const ShownGlyph& glyph, const CharacterPlace& place)
    {
        if (!put_char_in_line(cursor_, glyph, place)) put_char_slow(messages, glyph, place);
    }
    // The end of the word placed last, held by a caller that sets the
    // word's further letters one after the other with no move between them
    // (so no gap), in a font whose word space and backward limit are
    // positive: put_next puts each in the next cell, as put_char would, and
    // end_word writes what they changed back into the grid.
    struct RowCells {
        std::array<char32_t, grid_columns + 1> chars;
        std::array<CellKind, grid_columns + 1> kinds;
    };
    struct WordEnd {
        RowCells* cells = nullptr;  // null when there is no word to go on with
        int column = 0;             // of the word's last letter
        // The plain cells of the font the letters are in.
        const char32_t* plain_cells = nullptr;
    };
    WordEnd word_end(const ShownFont& font) const
    {
        const Line& k = cursor_;
        if (!k.ready || k.last_column != k.length) return {};
        return {k.cells, k.last_column, font.plain_cells.data()};
    }
    // Puts the character `code` of the font: false, with nothing done, for
    // anything but a plain character that fits in the row (put_char then
    // places it, after end_word).
    static bool put_next(WordEnd& word, int code)
    {
        const char32_t cell = word.plain_cells[code];
        if (cell == 0 || word.column >= grid_columns) return false;
        ++word.column;
        word.cells->chars[static_cast<std::size_t>(word.column)] = cell;
        word.cells->kinds[static_cast<std::size_t>(word.column)] = CellKind::text;
        return true;
    }
    // After letters were put: `end_h` is where the last one ends, `width`
    // its width and `letter` the letter it is.
    void end_word(const WordEnd& word, std::int64_t end_h, std::int64_t width, char32_t letter)
    {
        Line& k = cursor_;
        k.length = k.last_column = static_cast<Column>(word.column);
        k.start_h = end_h - width;
        k.end_h = end_h;
        k.last_letter = letter;
    }
    // The rectangle is cut to the grid and reported as the original grid
    // does; it is drawn at the page's end.
    void put_rule(TextFile& messages, std::int32_t first_column, std::int32_t last_column,
                  std::int32_t top_row, std::int32_t bottom_row);
    // Writes the page: ASCII, or UTF-8 with each Arabic word in reading
    // order; a form feed before every page but the first.
    void write_page(TextFile& messages, TextFile& document);

private:
    // The row the last character went to, while characters follow it (one
    // was placed and no accent waits): that row's state is kept here, not
    // in the row's own state and length, until the grid next needs them.
    // Its columns are 16 bits wide, like the row lengths.
    struct Line {
        bool ready = false;
        std::int32_t natural_row = 0;
        std::int64_t v = 0;
        std::size_t row = 0;
        bool unshifted = false;     // row is natural_row
        std::int64_t baseline = 0;  // of the line the row holds
        // For a line moved off its natural row: the baseline of a raised or
        // lowered character found to stay in the row (line_row,
        // whose answer cannot change while the line is held).
        std::int64_t kept_v = 0;
        Column last_column = 0, length = 0;
        std::int64_t start_h = 0, end_h = 0;
        char32_t last_letter = 0;
        RowCells* cells = nullptr;
    };

    struct RowState {
        bool any = false;
        // The baseline of the line whose text the row holds.
        std::int64_t baseline = 0;
        std::int64_t start_h = 0, end_h = 0;
        // Columns are kept in 16 bits: a store of one cannot stand for a
        // store of the interpreter's 32-bit positions.
        Column last_column = 0;
        char32_t last_letter = 0;
    };
    struct Rule {
        std::int32_t first, last, top, bottom;
    };
    struct Pending {
        bool any = false;
        ShownGlyph glyph;
        CharacterPlace place;
    };
    // The common case: a plain character on the line placed last, at the
    // end of its row, continuing the word or starting the next one. False,
    // with nothing done, otherwise.
    bool put_char_in_line(Line& k, const ShownGlyph& glyph, const CharacterPlace& place) const
    {
        if (!k.ready || !glyph.plain || k.natural_row != place.row) return false;
        // Raised or lowered on the same line (a superscript): the same row,
        // which a line moved off the row its position gives keeps only when
        // the character would be moved there too.
        if (place.v != k.v) {
            const std::int64_t dv = place.v - k.baseline;
            if (dv >= line_distance_ || dv <= -line_distance_) return false;
            if (!k.unshifted && place.v != k.kept_v) {
                if (line_row(k.natural_row, place.v) != static_cast<int>(k.row)) return false;
                k.kept_v = place.v;
            }
        }
        const std::int64_t gap = place.h - k.end_h;
        if (gap <= -place.backward_limit) return false;
        int column = k.last_column + 1;
        if (gap >= place.space_threshold) column = std::max(place.column, column + 1);
        if (column <= k.length || column > grid_columns) return false;
        // The glyph's fields are read before the cells are stored: a store
        // of a character could stand for a store into the glyph.
        const char32_t cell = glyph.cells[0], letter = glyph.letter;
        // The blanks before a word: one or two, stored one by one.
        for (int c = k.length + 1; c < column; ++c) {
            k.cells->chars[static_cast<std::size_t>(c)] = U' ';
            k.cells->kinds[static_cast<std::size_t>(c)] = CellKind::blank;
        }
        k.cells->chars[static_cast<std::size_t>(column)] = cell;
        k.cells->kinds[static_cast<std::size_t>(column)] = CellKind::text;
        k.length = k.last_column = static_cast<Column>(column);
        k.start_h = place.h;
        k.end_h = place.h + place.width;
        k.last_letter = letter;
        return true;
    }
    // Writes the cursor's row back into the row's state and drops the cursor.
    void sync_cursor();
    // Takes up the row placed last for the characters that follow it.
    void set_cursor(std::int32_t natural_row, std::int64_t v, int row);
    void put_char_slow(TextFile& messages, const ShownGlyph& glyph, const CharacterPlace& place);
    void bring_rows_into_use(int row);
    int row_of_line(std::int32_t row, std::int64_t v);
    // The row row_of_line gives, without remembering it. Rows keep the
    // baseline of the first line they take, and a row that holds text
    // never becomes free again: once the row of a line's own text has been
    // found for a baseline, it is found again, from the last line or by the
    // search.
    int line_row(std::int32_t row, std::int64_t v) const;
    bool row_takes_line(int row, std::int64_t v) const;
    void place(TextFile& messages, const ShownGlyph& glyph, const CharacterPlace& place);
    bool attach_to_last(const ShownGlyph& accent, const CharacterPlace& place);
    void flush_pending(TextFile& messages);
    bool row_has_text(int row, int first, int last) const;
    void draw_rule(const Rule& rule);
    // Cells beyond a row's length are stale: a row is extended over them
    // with blanks as it grows.
    void extend_row(int row, int column);
    char32_t& char_at(int column, int row)
    {
        return rows_cells_[static_cast<std::size_t>(row)].chars[static_cast<std::size_t>(column)];
    }
    CellKind& kind_at(int column, int row)
    {
        return rows_cells_[static_cast<std::size_t>(row)].kinds[static_cast<std::size_t>(column)];
    }
    CellKind kind_at(int column, int row) const
    {
        return rows_cells_[static_cast<std::size_t>(row)].kinds[static_cast<std::size_t>(column)];
    }

    // The cells: each row's characters and what each cell holds, side by
    // side (one pointer reaches both); and the marks of the cells that have
    // some (read only for those).
    std::array<RowCells, grid_rows + 1> rows_cells_{};
    // The marks, made when the first cell gets some (most documents have
    // none, and the run's memory stays smaller without them).
    using CellMarks = std::array<char32_t, 2>;
    using MarksGrid = std::array<std::array<CellMarks, grid_columns + 1>, grid_rows + 1>;
    std::unique_ptr<MarksGrid> marks_;
    CellMarks& marks_at(int column, int row)
    {
        if (!marks_) marks_ = std::make_unique<MarksGrid>();
        return (*marks_)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    std::array<Column, grid_rows + 1> row_length_{};
    std::array<RowState, grid_rows + 1> rows_{};
    int rows_used_ = 0;
    bool utf8_ = false;
    // Lines whose baselines are this far apart (DVI units) are different
    // lines, even when they round to the same row.
    std::int64_t line_distance_ = 0;
    // The row the last line went to, for the characters after it.
    struct LastLine {
        bool any = false;
        std::int64_t v = 0;
        std::int32_t natural_row = 0, row = 0;
    } last_line_;
    bool page_written_ = false;
    Pending pending_;
    // The row of the last character placed (0 for none on this page).
    int last_row_ = 0;
    Line cursor_;
    std::vector<Rule> rules_;
    std::string line_;
};

}  // namespace pelkar
