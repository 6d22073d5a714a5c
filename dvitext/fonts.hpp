// The font table: font definitions, TFM metrics and the TFM search.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "byte_input.hpp"
#include "dvi_structure.hpp"
#include "font_text.hpp"
#include "host_files.hpp"
#include "options.hpp"
#include "page_grid.hpp"
#include "report.hpp"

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
// prefix keeps max_directory_length characters: a name and its separator
// must fit).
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

// The largest advance, in columns, of a character the page interpreter's
// common case sets.
inline constexpr std::int32_t max_common_advance = 124;

// A character's width in DVI units (no_width when the font lacks it), its
// advance in columns and, resolved when the font is loaded, the cell it
// shows as on the original grid (cell_of_code) when it is a common case: a
// character the font has, with an advance of 0..max_common_advance
// columns; 0 otherwise, so that one test tells the common case.
struct CharMetrics {
    std::int32_t width = no_width;
    std::int32_t pixels = 0;
    char8_t cell = 0;
};
inline constexpr int set_char_codes = 128;

// The same for a code below set_char_codes, as the common case reads it
// for every character: the advance of a common case fits 16 bits, and the
// entry fits 8 bytes (indexed by a shift). Only the common case is read
// from it (cell not 0); any other character's metrics come from the width
// tables.
struct SetCharMetrics {
    std::int32_t width = no_width;
    std::int16_t pixels = 0;
    char8_t cell = 0;

    constexpr CharMetrics common() const { return {width, pixels, cell}; }
};
static_assert(sizeof(SetCharMetrics) == 8 && max_common_advance <= INT16_MAX);

// The metrics of the character `code` with this width and advance.
constexpr CharMetrics char_metrics_of(int code, std::int32_t width, std::int32_t pixels)
{
    const bool common =
        width != no_width && static_cast<std::uint32_t>(pixels) <= max_common_advance;
    return {width, pixels, common ? cell_of_code(code) : char8_t{0}};
}
// The font numbers that fnt_num_0..fnt_num_63 select.
inline constexpr int fnt_num_count = 64;
inline constexpr int no_font = -1;

// TFM names searched for in this run and not found: a font defined again
// under such a name is not searched for again. Only so many are kept, so a
// file full of distinct names cannot make the list grow without bound.
inline constexpr std::size_t max_missing_names = 1024;

// A directory as the font search read it, once per run: its plain
// directories in listing order, and its plain files by their DOS form in
// lower case.
struct DirectoryListing {
    struct Match {
        std::string name;  // the first entry of this DOS form
        int count = 0;     // how many entries share it
    };
    std::vector<std::string> subdirectories;
    std::unordered_map<std::string, Match> by_dos_name;
};
// The listings kept in a run hold at most this many entries in all; a
// directory beyond is listed again when it is searched again.
inline constexpr std::size_t max_cached_entries = std::size_t{1} << 17;

// Where TFM files are looked for: the search list and the TeX root, from
// the environment.
struct FontSearch {
    std::string tex_fonts_path;
    // Neither TeXfonts nor TEXFONTS was set (or both were empty): TFM files
    // are looked for in the current directory, then through kpathsea.
    bool fonts_from_tex_live = false;
    std::string tex_root;
    bool tex_root_too_long = false;
    std::set<std::string, std::less<>> missing_names;
    // The directories listed in this run, by their prefix.
    std::map<std::string, std::shared_ptr<const DirectoryListing>> listings;
    std::size_t cached_entries = 0;
    // How many directories the search has listed in this run.
    std::size_t directories_listed = 0;
};

// The search list from "TeXfonts" (cut to its capacity at a ";") and the
// TeX root from "TeXroot" (default "c:\tex"); each name is also tried in
// upper case.
FontSearch font_search(const EnvLookup& env);

// A path beginning with "~" gets `tex_root` in place of the "~". Empty when
// the result would pass max_path_length characters (or TeXroot its
// max_directory_length), which must not be cut silently.
std::optional<std::string> expand_root(const FontSearch& search, std::string_view path);

// The TFM file for `name`: a name with a directory part is looked up there
// (after expand_root); a bare name first as written in the current
// directory and every directory of the search list, then (without a list of
// its own) through kpathsea, and only then in its DOS form in each. Empty
// when there is none, or when the name's own path would be too long.
std::optional<FoundFile> locate_tfm(FontSearch& search, std::string_view name);

// The listing of the directory `prefix` ("" = the current one), read once
// per run.
std::shared_ptr<const DirectoryListing> directory_listing(FontSearch& search,
                                                          const std::string& prefix);

enum class SearchPass { name_as_written, dos_form };
// Looks for `file` in `prefix` (and below it when recursive), under the
// name as written or in its DOS form (the DOS form itself, then the one
// entry whose DOS form matches); on success `prefix` names the directory and
// `file` the entry found.
bool search_directory(FontSearch& search, std::string& prefix, std::string& file, bool recursive,
                      SearchPass pass);

// The open TFM file, read as 4-byte words, tfm_buf_words at a time.
struct TfmInput {
    UniqueFd file;
    std::string path;
    std::array<std::uint8_t, 4 * tfm_buf_words> buffer{};
    int words = 0;
    int word_index = 0;
    bool at_end = false;
    // The header values of the TFM file read last.
    std::uint32_t tfm_check_sum = 0;
    std::int32_t tfm_design_size = 0;
    // Its coding scheme (empty when the header has none) and its word
    // space in DVI units (0 when it has none).
    std::string coding_scheme;
    std::int32_t word_space = 0;
};

// What the page interpreter reads of the font it sets in, one for each
// entry of the font table, so that it holds the font as one pointer: the
// entry, the metrics of its set_char codes, its word space and what its
// characters show.
struct FontInUse {
    int index = invalid_font;
    const SetCharMetrics* metrics = nullptr;
    std::int32_t space = 0;
    const FontText* text = nullptr;
};

struct FontTable {
    // Entries 0..max_fonts-1 are loaded fonts, entry font_count the
    // definition being read, entry invalid_font the invalid font; one more
    // slot carries the name end of the last entry.
    std::array<FontEntry, max_fonts + 2> fonts{};
    int font_count = 0;
    std::array<unsigned char, name_size + 1> font_names{};    // bytes 1..name_size
    std::array<std::int32_t, max_widths + 1> tfm_widths{};    // DVI units
    std::array<std::int32_t, max_widths + 1> pixel_widths{};  // columns
    int widths_used = 0;
    // The metrics of codes 0..set_char_codes-1 in entries 0..font_count-1,
    // from the widths above, and in the invalid font (none).
    std::array<std::array<SetCharMetrics, set_char_codes>, max_fonts + 1> set_char_metrics{};
    // The loaded entry of each font number 0..fnt_num_count-1, no_font when
    // there is none.
    std::array<int, fnt_num_count> fnt_num_fonts{};
    TfmInput tfm;
    FontSearch search;
    // How the run shows characters, and what each loaded font's characters
    // show (set as the font is loaded, for the reading placement only).
    TextForm text_form;
    std::array<FontText, max_fonts + 1> texts{};
    FontTextTables text_tables;
    // Each entry's font as the page interpreter sets in it; it points into
    // this table, which therefore stays where it was made.
    std::array<FontInUse, max_fonts + 1> in_use{};

    // An empty table searching as `search` says.
    explicit FontTable(FontSearch search);
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    // The metrics of the character `code` (0..255) in the loaded font or
    // the invalid font f.
    CharMetrics char_metrics(int f, int code) const
    {
        const FontEntry& e = fonts[static_cast<std::size_t>(f)];
        if (code < e.font_first_char || code > e.font_last_char) return {};
        const auto i = static_cast<std::size_t>(e.font_width_base + code);
        return char_metrics_of(code, tfm_widths[i], pixel_widths[i]);
    }
};

struct DviFile;

// Handles a font definition whose font number k has been read from the DVI
// file; a full table stops the run.
void define_font(FontTable& t, DviFile& dvi, TextFile& message_file, std::int32_t k);

// Writes the entry's name through `printable` ("UNDEFINED!" for the invalid font).
void print_font_name(const FontTable& t, TextFile& message_file, int f);

// Opens a TFM file for load_tfm, closing the one open before. False when
// it cannot be opened.
bool open_tfm_file(TfmInput& tfm, const std::string& path);
// The same for a path looked up as an input file (host_files.hpp); false
// when the path is empty or names no file.
bool open_tfm(TfmInput& tfm, const std::optional<std::string>& path);

// Reads the open TFM file into entry font_count for the font's scaled size
// in DVI units (0 < scaled_size < 2^27), with the conversion factors of the
// DVI file. False, after writing its own line, when it cannot.
bool load_tfm(FontTable& t, const ConversionFactors& conv, TextFile& message_file,
              std::int32_t scaled_size);

}  // namespace pelkar
