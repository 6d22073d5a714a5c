// The font table: font definitions, TFM metrics and the TFM search.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "byte_input.hpp"
#include "host_files.hpp"

namespace pelkar {

inline constexpr int max_fonts = 100;
inline constexpr int invalid_font = max_fonts;  // the entry of unknown fonts
inline constexpr int name_size = 1000;
inline constexpr int max_widths = 15000;
inline constexpr std::int32_t no_width = int32_max;
inline constexpr int max_tfm_name_length = 79;
inline constexpr int tfm_extension_length = 4;  // ".tfm"
inline constexpr int tfm_buf_words = 256;
// A font's space, in DVI units, is its scaled size divided by this.
inline constexpr std::int32_t font_space_divisor = 6;
// The longest directory prefix the recursive search builds (the directory
// prefix keeps 67 characters: a name and its separator must fit).
inline constexpr std::size_t max_search_prefix = 66;

struct FontEntry {
    std::int32_t font_number = 0;
    std::uint32_t font_check_sum = 0;
    std::int32_t font_scaled_size = 0;
    std::int32_t font_design_size = 0;
    std::int32_t font_space = 0;
    int font_name_start = 1;
    // The character range; font_first_char > font_last_char when empty.
    std::int32_t font_first_char = 1;
    std::int32_t font_last_char = 0;
    // Width index of character code c is font_width_base + c.
    std::int32_t font_width_base = 0;
};

// The metrics of one of set_char_0..set_char_127 in a loaded font, for the
// page interpreter's run of common commands: its width in DVI units, its
// advance in columns and the grid cell it shows as. A cell of 0 (as in a
// zeroed entry) marks a code the run leaves to the command cycle: one the
// font lacks, or one whose advance is negative or beyond max_run_advance.
struct CharMetrics {
    std::int32_t width = 0;
    std::uint8_t pixels = 0;
    char8_t cell = 0;
};
// The widest advance the run takes on: from the last grid column, a
// character then ends before column 256.
inline constexpr std::int32_t max_run_advance = 124;
inline constexpr int set_char_codes = 128;
// The font numbers that fnt_num_0..fnt_num_63 select.
inline constexpr int fnt_num_count = 64;
inline constexpr int no_font = -1;

struct FontTable {
    // Entries 0..99 are loaded fonts, entry font_count the definition being
    // read, entry 100 the invalid font; one more slot carries the name end
    // of the last entry.
    std::array<FontEntry, max_fonts + 2> fonts{};
    int font_count = 0;
    std::array<unsigned char, name_size + 1> font_names{};    // bytes 1..1000
    std::array<std::int32_t, max_widths + 1> tfm_widths{};    // DVI units
    std::array<std::int32_t, max_widths + 1> pixel_widths{};  // columns
    int widths_used = 0;
    // The set_char metrics of entries 0..font_count-1, from the widths
    // above; every other entry (the invalid font among them) is zeroed.
    std::array<std::array<CharMetrics, set_char_codes>, max_fonts + 1> set_char_metrics{};
    // The loaded entry of each font number 0..63, no_font when there is none.
    std::array<int, fnt_num_count> fnt_num_fonts{};
};

extern FontTable font_table;

// Empties the font table and closes any TFM file.
void reset_fonts();

// Handles a font definition whose font number k has been read.
void define_font(std::int32_t k);

// Writes the entry's name through `printable` ("UNDEFINED!" for the invalid font).
void print_font_name(int f);

// The path of the TFM file for `name` along `tex_fonts_path`; empty when the
// name's own path would be too long to open.
std::optional<std::string> locate_tfm(std::string_view name);

// Looks for `file` in `prefix` (and below it when recursive); on success
// `prefix` names the directory and `file` the entry found.
bool search_directory(std::string& prefix, std::string& file, bool recursive);

// Closes the TFM file read last, if any.
void close_tfm();

// Opens a TFM file for load_tfm, closing the one open before. False when
// the path is empty or the file cannot be opened.
bool open_tfm(const std::optional<std::string>& path);

// Reads the open TFM file into entry font_count for the font's scaled size
// in DVI units (0 < scaled_size < 2^27). False, after writing its own line, when it cannot.
bool load_tfm(std::int32_t scaled_size);

// The header values of the TFM file read last.
extern std::uint32_t tfm_check_sum;
extern std::int32_t tfm_design_size;
// Its coding scheme (empty when the header has none) and its word space in
// DVI units (0 when it has none).
extern std::string tfm_coding_scheme;
extern std::int32_t tfm_space;

}  // namespace pelkar
