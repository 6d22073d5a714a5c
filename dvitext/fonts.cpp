/*
 * Reads font definitions from the DVI input and loads the TFM files they call for. define_font
 * reads each definition into the table slot at font_count, compares it with an earlier one of the
 * same number, and otherwise has locate_tfm, open_tfm_file and load_tfm find, open and read the
 * file. The slot becomes a font only when font_count goes up after a successful load; until then
 * the next definition overwrites it. load_tfm appends widths to tables shared by all fonts and
 * commits them through widths_used in the same way. The conversion factors must be set before a
 * font is defined. FontSearch keeps directory listings and missing names between searches.
 */
#include "fonts.hpp"

#include "font_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "byte_input.hpp"
#include "dvi_structure.hpp"
#include "options.hpp"
#include "report.hpp"
#include "tex_live_fonts.hpp"

namespace pelkar {

namespace {

// The TFM header's coding scheme: words 8 to 17 of the file, a length byte
// and the characters.
constexpr int coding_scheme_first_word = 8;
constexpr int coding_scheme_words = 10;
constexpr std::size_t coding_scheme_bytes = 4 * coding_scheme_words;

// Scaled and design sizes must stay below 2^27 DVI units.
constexpr std::int32_t max_scaled_size = std::int32_t{1} << 27;
// A size from 2^23 on is halved until it is below, so that the products of
// the width scaling stay within 32 bits.
constexpr std::int64_t max_width_multiplier = std::int64_t{1} << 23;
// The sizes in the magnification report are in thousandths and percent.
constexpr double per_thousand = 1000;
constexpr double per_cent = 100;

struct TfmWord {
    int b0, b1, b2, b3;
};

// Returns the next four bytes of the file, refilling the buffer when it is used up. Past the end
// it sets at_end and gives zero words, so a caller may read on and test the flag afterwards. A
// read error stops the run.
TfmWord tfm_word(TfmInput& tfm)
{
    if (tfm.word_index >= tfm.words && !tfm.at_end) {
        std::optional<std::size_t> got = read_full(tfm.file, tfm.buffer);
        if (!got) stop_run(exit_file, file_error_text("read", tfm.path, errno));
        // Bytes after the last whole record are not read.
        tfm.words = static_cast<int>(*got / 4);
        tfm.word_index = 0;
        if (tfm.words == 0) tfm.at_end = true;
    }
    if (tfm.at_end) return {0, 0, 0, 0};
    const std::uint8_t* p = tfm.buffer.data() + 4 * tfm.word_index++;
    return {p[0], p[1], p[2], p[3]};
}

FontEntry& entry(FontTable& t, int f) { return t.fonts[static_cast<std::size_t>(f)]; }
const FontEntry& entry(const FontTable& t, int f) { return t.fonts[static_cast<std::size_t>(f)]; }

bool known_missing(const FontSearch& search, const std::string& name)
{
    return search.missing_names.contains(name);
}

// Once the set is full, further missing names are not kept and are simply searched for again each
// time.
void remember_missing(FontSearch& search, const std::string& name)
{
    if (search.missing_names.size() < max_missing_names) search.missing_names.insert(name);
}

std::string read_variable(const EnvLookup& env, const std::string& name)
{
    // DOS names are case-insensitive; the name as written wins over its
    // upper-case form, which on Linux is another program's variable.
    std::optional<std::string> value = env(name);
    // A variable that is set but empty counts as found, so its upper-case form is not consulted.
    // "TeXfonts" is tried before "TEXFONTS".
    if (!value) {
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        value = env(upper);
    }
    return value.value_or(std::string());
}

}  // namespace

FontSearch font_search(const EnvLookup& env)
{
    FontSearch search;
    std::string fonts = read_variable(env, "TeXfonts");
    // Without a list of its own the run uses TeX Live's fonts.
    search.fonts_from_tex_live = fonts.empty();
    if (fonts.size() > max_fonts_path_length) {
        // Keep the list to its capacity without leaving half an element,
        // which would name another directory.
        bool cut_at_end = fonts[max_fonts_path_length] == ';';
        fonts.resize(max_fonts_path_length);
        // If the first character dropped is the separator, the last element kept is whole.
        // Otherwise the list is cut back to the last ";", or to nothing when there is none. The
        // TeX Live flag was settled before this, so a list cut to nothing does not turn it on.
        if (!cut_at_end) {
            std::size_t last = fonts.rfind(';');
            fonts.resize(last == std::string::npos ? 0 : last);
        }
    }
    search.tex_fonts_path = fonts;
    std::string root = read_variable(env, "TeXroot");
    if (root.empty()) root = "c:\\tex";
    // Only noted here: expand_root then refuses paths that begin with "~", while other paths stay
    // usable.
    search.tex_root_too_long = root.size() > max_directory_length;
    search.tex_root = root;
    return search;
}

// A leading "~" stands for the root: with the root "c:\tex", "~\tfm" becomes "c:\tex\tfm". The
// length is tested again after the replacement, as the root can make the path longer.
std::optional<std::string> expand_root(const FontSearch& search, std::string_view path)
{
    if (path.size() > max_path_length) return std::nullopt;
    std::string result;
    if (!path.empty() && path[0] == '~') {
        if (search.tex_root_too_long) return std::nullopt;
        result = search.tex_root + std::string(path.substr(1));
    } else {
        result = std::string(path);
    }
    if (result.size() > max_path_length) return std::nullopt;
    return result;
}

// Gives the undefined font the empty range 1 to 0, so no code falls inside it. The in_use entries
// hold the addresses of this table's own metrics and texts, which later loads fill in place;
// define_font sets the space again for a font it loads.
FontTable::FontTable(FontSearch font_search) : search(std::move(font_search))
{
    fnt_num_fonts.fill(no_font);
    fonts[0].font_name_start = 1;
    FontEntry& invalid = fonts[static_cast<std::size_t>(invalid_font)];
    invalid.font_space = 0;
    invalid.font_first_char = 1;
    invalid.font_last_char = 0;
    for (std::size_t f = 0; f < in_use.size(); ++f)
        in_use[f] = FontInUse{static_cast<int>(f), set_char_metrics[f].data(), fonts[f].font_space,
                              &texts[f]};
}

// A name has no stored length: it ends where the next entry's name starts, so entry f + 1 must
// have its font_name_start set before this is called.
void print_font_name(const FontTable& t, TextFile& message_file, int f)
{
    if (f == invalid_font) {
        message_file.put("UNDEFINED!");
        return;
    }
    for (int i = entry(t, f).font_name_start; i < entry(t, f + 1).font_name_start; ++i)
        message_file.put(printable[t.font_names[static_cast<std::size_t>(i)]]);
}

// A path that is absent or does not resolve is passed on as an empty one, so the reading state of
// tfm is reset in either case.
bool open_tfm(TfmInput& tfm, const std::optional<std::string>& path)
{
    std::optional<FoundFile> found;
    if (path) found = resolve_input(*path);
    return open_tfm_file(tfm, found ? found->path : std::string());
}

// Reads the TFM file just opened into the slot at font_count. The scaled size must be from 1 to
// 2^27 - 1. On failure a message has been written and widths_used is unchanged, so the next load
// overwrites any widths already stored.
bool load_tfm(FontTable& font_table, const ConversionFactors& conv, TextFile& message_file,
              std::int32_t scaled_size)
{
    TfmInput& tfm = font_table.tfm;
    FontEntry& e = entry(font_table, font_table.font_count);
    auto bad = [&message_file] {
        message_file.write("---not loaded, TFM file is bad");
        message_file.line_end();
        return false;
    };
    // char_info words:   | width index | height,depth | italic,tag | remainder |
    // width words:       a fix_word, b0 b1 b2 b3, scaled by z below.
    tfm.tfm_check_sum = 0;
    tfm.tfm_design_size = 0;
    tfm.coding_scheme.clear();
    tfm.word_space = 0;
    // The sizes of the tables after the widths, passed over to the
    // parameters: heights, depths, italic corrections, lig/kern program,
    // kerns and extensible recipes.
    int tables_after_widths = 0;
    int parameters = 0;
    std::array<char, coding_scheme_bytes> scheme_bytes{};
    TfmWord word = tfm_word(tfm);  // lf, lh
    int lh = word.b2 * 256 + word.b3;
    word = tfm_word(tfm);  // bc, ec
    e.font_first_char = word.b0 * 256 + word.b1;
    e.font_last_char = word.b2 * 256 + word.b3;
    // Any reversed range is an empty font; setting the first code to last + 1 makes the character
    // count below exactly 0.
    if (e.font_last_char < e.font_first_char) e.font_first_char = e.font_last_char + 1;
    int used = font_table.widths_used;
    if (used + (e.font_last_char - e.font_first_char + 1) > max_widths) {
        message_file.write("---not loaded, PELKAR needs larger width table");
        message_file.line_end();
        return false;
    }
    int wp = used + e.font_last_char - e.font_first_char + 1;
    word = tfm_word(tfm);  // nw, nh
    int nw = word.b0 * 256 + word.b1;
    // A character selects its width with one byte, so a table has at most 256 widths, which is
    // also the size of scaled_widths.
    if (nw == 0 || nw > 256) return bad();
    tables_after_widths = word.b2 * 256 + word.b3;
    // The rest of the size words, then the header: check sum, design size, ...
    for (int k = 3; k <= lh + 5; ++k) {
        // Here k is the index of the word in the file: the size words end at 5 and the header
        // fills words 6 to lh + 5. A file ending inside them yields zero words until this test
        // sees at_end.
        if (tfm.at_end) return bad();
        word = tfm_word(tfm);
        if (k == 3 || k == 4) {
            tables_after_widths += word.b0 * 256 + word.b1 + word.b2 * 256 + word.b3;
        } else if (k == 5) {
            tables_after_widths += word.b0 * 256 + word.b1;
            parameters = word.b2 * 256 + word.b3;
        } else if (k >= coding_scheme_first_word &&
                   k < coding_scheme_first_word + coding_scheme_words) {
            // The coding scheme: a length byte and up to 39 characters.
            const auto at = static_cast<std::size_t>(k - coding_scheme_first_word) * 4;
            scheme_bytes[at] = static_cast<char>(word.b0);
            scheme_bytes[at + 1] = static_cast<char>(word.b1);
            scheme_bytes[at + 2] = static_cast<char>(word.b2);
            scheme_bytes[at + 3] = static_cast<char>(word.b3);
        } else if (k == 6) {
            tfm.tfm_check_sum = static_cast<std::uint32_t>(word.b0) << 24 |
                                static_cast<std::uint32_t>(word.b1) << 16 |
                                static_cast<std::uint32_t>(word.b2) << 8 |
                                static_cast<std::uint32_t>(word.b3);
        } else if (k == 7) {
            // The top bit would make the design size negative. Without it the four bytes stay
            // below 2^31 and fit the signed value.
            if (word.b0 >= 128) return bad();
            std::int32_t size = ((word.b0 * 256 + word.b1) * 256 + word.b2) * 256 + word.b3;
            tfm.tfm_design_size = round_to_int32(conv.tfm_conv * size);
        }
    }
    // The scheme is used only when its ten words, 8 to 17, were all read, which takes a header of
    // at least 12 words. A length byte above 39 is cut to 39, the characters that follow it.
    if (lh + 5 >= coding_scheme_first_word + coding_scheme_words - 1) {
        const auto length = std::min<std::size_t>(static_cast<unsigned char>(scheme_bytes[0]),
                                                  coding_scheme_bytes - 1);
        tfm.coding_scheme.assign(scheme_bytes.data() + 1, length);
    }
    for (int i = used; i < wp; ++i) {
        word = tfm_word(tfm);
        // The width index must lie inside the table, because it later indexes scaled_widths. Until
        // then tfm_widths holds these indices in place of widths.
        if (word.b0 >= nw) return bad();
        font_table.tfm_widths[static_cast<std::size_t>(i)] = word.b0;
    }
    // Scale so that every product below stays under 2^31.
    std::int64_t alpha = 16;
    int shift = 4;
    std::int64_t zz = scaled_size;
    // A size of 2^24 is halved twice to 2^22, taking alpha from 16 to 64 and shift from 4 to 2, so
    // the dropped factor is restored by the smaller shift. The largest allowed size, 2^27 - 1,
    // needs four halvings and leaves shift at 0; a larger one would make it negative.
    while (zz >= max_width_multiplier) {
        zz /= 2;
        alpha *= 2;
        --shift;
    }
    alpha *= zz;
    std::array<std::int32_t, 256> scaled_widths{};
    for (int k = 0; k < nw; ++k) {
        word = tfm_word(tfm);
        // Multiplies the fix_word by the size byte by byte, lowest first. For a size of 655360,
        // the width 0.5 (bytes 0, 8, 0, 0) gives 8 * 655360 >> 4 = 327680. For -0.5 (255, 248, 0,
        // 0) the sum is 10158080, and subtracting alpha, 10485760, gives -327680. Any other first
        // byte means a magnitude of 16 or more and is refused.
        std::int64_t s = (((((word.b3 * zz) >> 8) + word.b2 * zz) >> 8) + word.b1 * zz) >> shift;
        if (word.b0 == 255)
            s -= alpha;
        else if (word.b0 != 0)
            return bad();
        scaled_widths[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(s);
    }
    // Width 0 must be zero, since index 0 marks a code that has no character.
    if (scaled_widths[0] != 0) return bad();
    // The word space, the second parameter, scaled like a width; 0 when
    // the file has no such parameter.
    for (int k = 0; k < tables_after_widths && !tfm.at_end; ++k) tfm_word(tfm);
    // The first parameter is read only to get past it. A file that ends early is no fault at this
    // point: word_space stays 0, and font_text then derives a space from the scaled size.
    for (int k = 1; k <= std::min(parameters, 2) && !tfm.at_end; ++k) {
        word = tfm_word(tfm);
        if (k != 2 || tfm.at_end) continue;
        std::int64_t v = (((((word.b3 * zz) >> 8) + word.b2 * zz) >> 8) + word.b1 * zz) >> shift;
        if (word.b0 == 255) v -= alpha;
        if (word.b0 == 0 || word.b0 == 255) tfm.word_space = static_cast<std::int32_t>(v);
    }
    // Chosen so that font_width_base + code is the code's index in the width tables. With 100
    // widths in use and a first code of 33 the base is 67, and code 33 lands on 100. The base may
    // be negative.
    e.font_width_base = used - e.font_first_char;
    for (int i = used; i < wp; ++i) {
        auto ii = static_cast<std::size_t>(i);
        std::int32_t index = font_table.tfm_widths[ii];
        // Replaces each index by its width. no_width keeps an absent character apart from a
        // present one whose width scales to 0.
        if (index == 0) {
            font_table.tfm_widths[ii] = no_width;
            font_table.pixel_widths[ii] = 0;
        } else {
            font_table.tfm_widths[ii] = scaled_widths[static_cast<std::size_t>(index)];
            font_table.pixel_widths[ii] = round_to_int32(conv.h_conv * font_table.tfm_widths[ii]);
        }
    }
    // Commits the new widths; no failure return follows.
    font_table.widths_used = wp;
    auto& metrics = font_table.set_char_metrics[static_cast<std::size_t>(font_table.font_count)];
    // Fills a direct table for the low codes, so that setting such a character needs no range
    // test. Codes outside the font get the default metrics, which also clears what an earlier use
    // of this slot left.
    for (int code = 0; code < set_char_codes; ++code) {
        SetCharMetrics m;
        if (code >= e.font_first_char && code <= e.font_last_char) {
            const auto i = static_cast<std::size_t>(e.font_width_base + code);
            const CharMetrics c =
                char_metrics_of(code, font_table.tfm_widths[i], font_table.pixel_widths[i]);
            m.width = c.width;
            // Without a cell the pixels and the cell keep their defaults, and only the width is
            // taken over.
            if (c.cell != 0) {
                m.pixels = static_cast<std::int16_t>(c.pixels);
                m.cell = c.cell;
            }
        }
        metrics[static_cast<std::size_t>(code)] = m;
    }
    return true;
}

namespace {

// Changes the letters A to Z only, whatever the locale.
std::string lower_case(std::string_view text)
{
    std::string result(text);
    for (char& ch : result)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return result;
}

}  // namespace

// The listing is shared, so a caller can go on using it even when it was too large to be kept. A
// prefix that is not kept is read from disk again on each call.
std::shared_ptr<const DirectoryListing> directory_listing(FontSearch& search,
                                                          const std::string& prefix)
{
    if (auto it = search.listings.find(prefix); it != search.listings.end()) return it->second;
    std::vector<DirEntry> entries = list_directory(prefix);
    ++search.directories_listed;
    auto listing = std::make_shared<DirectoryListing>();
    for (DirEntry& e : entries) {
        if (e.plain_dir) listing->subdirectories.push_back(e.name);
        if (!e.plain_file) continue;
        // Entries whose DOS forms differ at most in case share one key. The first one's real name
        // is kept and the count tells whether it is the only one.
        auto [it, added] = listing->by_dos_name.try_emplace(lower_case(dos_file_name(e.name)),
                                                            DirectoryListing::Match{e.name, 0});
        ++it->second.count;
    }
    // Kept for the rest of the run, unless the listings kept so far are
    // already this large.
    if (search.cached_entries + entries.size() <= max_cached_entries) {
        // The limit counts all entries read, including those that went into neither part of the
        // listing.
        search.cached_entries += entries.size();
        search.listings.emplace(prefix, listing);
    }
    return listing;
}

// Looks in the directory prefix names and, if recursive, depth first below it. On success prefix
// and file are left naming the place and the spelling found; on failure both are as they were on
// entry.
bool search_directory(FontSearch& search, std::string& prefix, std::string& file, bool recursive,
                      SearchPass pass)
{
    std::size_t remembered = prefix.size();
    if (file.empty() || file[0] == '.') return false;  // hidden files are not looked at
    if (pass == SearchPass::name_as_written) {
        if (plain_file_exists(prefix + file)) return true;
    } else {
        // The DOS form, then the one entry whose DOS form matches.
        std::string dos = dos_file_name(file);
        if (dos != file && plain_file_exists(prefix + dos)) {
            file = dos;
            return true;
        }
        const auto listing = directory_listing(search, prefix);
        // A DOS form shared by several entries is ambiguous and counts as not found, so no
        // arbitrary one of them is loaded.
        if (auto it = listing->by_dos_name.find(lower_case(dos));
            it != listing->by_dos_name.end() && it->second.count == 1) {
            file = it->second.name;
            return true;
        }
    }
    if (!recursive) return false;
    const auto listing = directory_listing(search, prefix);
    for (const std::string& d : listing->subdirectories) {
        // Hidden directories are passed over. Each level adds to the prefix, so its limit also
        // bounds the depth of the recursion.
        if (d[0] == '.' || d.size() + remembered > max_search_prefix) continue;
        prefix += d;
        prefix += '/';
        if (search_directory(search, prefix, file, recursive, pass)) return true;
        // All levels work on the same string, so the subdirectory must be taken off again before
        // the next one is tried.
        prefix.resize(remembered);
    }
    return false;
}

namespace {

// The directory prefix for one element of the search list; false when the
// element is too long to use.
bool element_prefix(const FontSearch& search, std::string_view element, std::string& prefix,
                    bool& recursive)
{
    std::optional<std::string> dir = expand_root(search, element);
    if (!dir || dir->size() > max_directory_length) return false;
    prefix = *dir;
    recursive = false;
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    std::size_t n = prefix.size();
    // "fonts//" becomes "fonts/" and is searched recursively, "fonts" becomes "fonts/" and is not,
    // and "fonts/" or "c:" is left alone. File names are appended directly to the prefix, hence
    // the added separator.
    if (n >= 2 && separator(prefix[n - 1]) && separator(prefix[n - 2])) {
        recursive = true;  // two final separators: search below it too
        prefix.pop_back();
    } else if (n >= 1 && (separator(prefix[n - 1]) || prefix[n - 1] == ':')) {
        // used as it is
    } else {
        prefix += '/';
        if (prefix.size() > max_directory_length) return false;
    }
    return true;
}

}  // namespace

// A name with a directory of its own is looked up there and nowhere else. Any other name goes
// through three stages: as written in every directory, then in TeX Live if the run has no list of
// its own, then by its DOS form.
std::optional<FoundFile> locate_tfm(FontSearch& search, std::string_view name)
{
    DosPath split = split_dos_path(name);
    if (!split.directory.empty()) {
        std::optional<std::string> path = expand_root(search, name);
        if (!path) return std::nullopt;
        return resolve_input(*path);
    }
    const std::string file = split.full_name + split.full_extension;
    // The current directory, then the usable elements of the list up to the
    // first empty one.
    struct Directory {
        std::string prefix;
        bool recursive;
    };
    std::vector<Directory> directories{{"", false}};
    std::string_view list = search.tex_fonts_path;
    for (;;) {
        std::size_t semi = list.find(';');
        std::string_view element = list.substr(0, semi);
        list = semi == std::string_view::npos ? std::string_view() : list.substr(semi + 1);
        // Ends the loop at the end of the list as well as at an empty element: "a;b;;c" uses a and
        // b only. An element that cannot be used is skipped and those after it still count.
        if (element.empty()) break;
        Directory d;
        if (element_prefix(search, element, d.prefix, d.recursive)) directories.push_back(d);
    }
    auto search_all = [&](SearchPass pass) -> std::optional<FoundFile> {
        for (Directory& d : directories) {
            // Copies are searched with, because search_directory changes both strings and the
            // directories may be gone through a second time.
            std::string prefix = d.prefix;
            std::string found = file;
            if (search_directory(search, prefix, found, d.recursive, pass))
                return FoundFile{prefix + found,
                                 found == file ? FoundAs::written : FoundAs::dos_form};
        }
        return std::nullopt;
    };
    // The name as written in every directory before any DOS form.
    if (auto found = search_all(SearchPass::name_as_written)) return found;
    // Placed between the two passes, so an exact name in TeX Live wins over a mere DOS form in the
    // current directory.
    if (search.fonts_from_tex_live) {
        if (auto found = find_tex_live_tfm(std::string(name)))
            return FoundFile{*found, FoundAs::written};
    }
    return search_all(SearchPass::dos_form);
}

bool open_tfm_file(TfmInput& tfm, const std::string& path)
{
    // The counters must go back to zero with the new file, or tfm_word would hand out words left
    // in the buffer from the one before. The path is kept for the read error message.
    tfm.file.reset();
    tfm.words = tfm.word_index = 0;
    tfm.at_end = false;
    tfm.file = open_input(path);
    tfm.path = path;
    return static_cast<bool>(tfm.file);
}

void define_font(FontTable& t, DviFile& dvi, TextFile& message_file, std::int32_t k)
{
    DviInput& in = dvi.input;
    const ConversionFactors& conv = dvi.conv;
    // A repeated definition is read into the slot at font_count too, so a full table stops the run
    // before anything is read.
    if (t.font_count == max_fonts) stop_run(exit_failed, capacity_text("max fonts", max_fonts));
    FontEntry& e = entry(t, t.font_count);
    e.font_number = k;
    // The new number is already in the slot at font_count, so the search always ends; reaching
    // that slot means the number is new.
    int f = 0;
    while (entry(t, f).font_number != k) ++f;
    e.font_check_sum = static_cast<std::uint32_t>(dvi_read_s32(in));
    std::int32_t q = dvi_read_s32(in);
    std::int32_t d = dvi_read_s32(in);
    e.font_scaled_size = q;
    e.font_design_size = d;
    // The scale in thousandths, magnification included: with h_conv equal to true_h_conv, a scaled
    // size twice the design size gives 2000. Sizes that are not positive leave it at 1000, which
    // avoids dividing by zero and prints no scale.
    std::int32_t m = static_cast<std::int32_t>(per_thousand);
    if (q > 0 && d > 0)
        m = round_to_int32((per_thousand * conv.h_conv * q) / (conv.true_h_conv * d));
    int a = dvi_read_u8(in);
    int l = dvi_read_u8(in);
    if (e.font_name_start + a + l > name_size)
        stop_run(exit_failed, capacity_text("name size", name_size));
    // Marks the end of this name, which the printing and the comparison below depend on. The
    // capacity test comes first because the name's bytes are stored right after this.
    entry(t, t.font_count + 1).font_name_start = e.font_name_start + a + l;
    if (!dvi.location_shown) message_file.write("Font ", k);
    message_file.put(": ");
    if (a + l == 0) {
        message_file.put("null font name!");
    } else {
        for (int i = 0; i < a + l; ++i)
            t.font_names[static_cast<std::size_t>(e.font_name_start + i)] = dvi_read_u8(in);
    }
    print_font_name(t, message_file, t.font_count);
    if (!dvi.location_shown && m != 1000) message_file.write(" scaled ", m);
    // A number met in the postamble is expected to be new, and one met among the pages to be known
    // already. Either surprise is only reported, and the definition is handled as usual.
    if (dvi.postamble_reached && f < t.font_count) {
        message_file.put("---this font was already defined!");
        message_file.line_end();
    }
    if (!dvi.postamble_reached && f == t.font_count) {
        message_file.put("---this font wasn't loaded before!");
        message_file.line_end();
    }
    if (f < t.font_count) {
        // The first definition stays in force; differences are reported but change nothing.
        const FontEntry& old = entry(t, f);
        auto mismatch = [&message_file](std::string_view what) {
            message_file.write("---", what, " doesn't match previous definition!");
            message_file.line_end();
        };
        if (old.font_check_sum != e.font_check_sum) mismatch("check sum");
        if (old.font_scaled_size != q) mismatch("scaled size");
        if (old.font_design_size != d) mismatch("design size");
        int old_length = entry(t, f + 1).font_name_start - old.font_name_start;
        // Different lengths settle it at once; otherwise the bytes are compared up to the first
        // difference.
        bool same_name = old_length == a + l;
        for (int i = 0; same_name && i < a + l; ++i)
            same_name = t.font_names[static_cast<std::size_t>(old.font_name_start + i)] ==
                        t.font_names[static_cast<std::size_t>(e.font_name_start + i)];
        if (!same_name) mismatch("font name");
        // font_count has not moved, so the slot and the name bytes are used again by the next
        // definition.
        return;
    }

    // A new font: find and read its TFM file.
    if (a + l > max_tfm_name_length - tfm_extension_length)
        stop_run(exit_failed, capacity_text("max font name length", max_tfm_name_length));
    std::string tfm_name;
    for (int i = 0; i < a + l; ++i)
        tfm_name += printable[t.font_names[static_cast<std::size_t>(e.font_name_start + i)]];
    tfm_name += ".tfm";
    bool loaded = false;
    std::optional<FoundFile> found;
    // A name that failed before is not searched for again, which saves going through every
    // directory when the same font is defined at another size or once more among the pages.
    if (!known_missing(t.search, tfm_name)) found = locate_tfm(t.search, tfm_name);
    if (!found || !open_tfm_file(t.tfm, found->path)) {
        // Covers a file that was found but would not open as well as one that was not found.
        remember_missing(t.search, tfm_name);
        message_file.put("---not loaded, TFM file can't be opened!");
    } else if (q <= 0 || q >= max_scaled_size) {
        message_file.write("---not loaded, bad scale (", q, ")!");
    } else if (d <= 0 || d >= max_scaled_size) {
        message_file.write("---not loaded, bad design size (", d, ")!");
    } else {
        // Both sizes now lie from 1 to 2^27 - 1; the width scaling in load_tfm depends on this for
        // q, and the division in the magnification report for d.
        loaded = load_tfm(t, conv, message_file, q);
    }
    if (loaded) {
        e.font_space = q / font_space_divisor;
        t.in_use[static_cast<std::size_t>(t.font_count)].space = e.font_space;
        if (t.text_form.reading) {
            std::string_view stem(tfm_name);
            // font_text takes the name without ".tfm", the form in which map files list fonts.
            stem.remove_suffix(tfm_extension_length);
            t.texts[static_cast<std::size_t>(t.font_count)] = t.text_tables.font_text(
                t.tfm.coding_scheme, t.tfm.word_space, stem, q, t.text_form.utf8);
        }
        std::uint32_t s = e.font_check_sum;
        const std::uint32_t tfm_check_sum = t.tfm.tfm_check_sum;
        const std::int32_t tfm_design_size = t.tfm.tfm_design_size;
        // A zero check sum on either side means there is none to compare.
        if (s != 0 && tfm_check_sum != 0 && s != tfm_check_sum) {
            message_file.put("---beware: check sums do not agree!");
            message_file.line_end();
            message_file.write("   (", s, " vs. ", tfm_check_sum, ")");
            message_file.line_end();
            message_file.put("   ");
        }
        // Both values went through rounding, so a difference of up to 2 units is accepted. The
        // subtraction is done in 64 bits so that it cannot overflow.
        if (std::llabs(static_cast<long long>(tfm_design_size) - d) > 2) {
            message_file.put("---beware: design sizes do not agree!");
            message_file.line_end();
            message_file.write("   (", d, " vs. ", tfm_design_size, ")");
            message_file.line_end();
            message_file.put("   ");
        }
        if (found->as == FoundAs::dos_form) {
            // Loaded from a file of another name: its DOS form, or an entry
            // whose DOS form matches.
            const std::size_t slash = found->path.find_last_of('/');
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
            // is shown.
            message_file.write("---beware: TFM file found as ",
                               std::string_view(found->path).substr(slash + 1), "!");
            message_file.line_end();
            message_file.put("   ");
        }
        message_file.write("---loaded at size ", q, " DVI units");
        // The same ratio as m above, in percent: equal sizes and equal conversion factors give
        // 100, and then nothing is added to the message.
        std::int32_t p = round_to_int32((per_cent * conv.h_conv * q) / (conv.true_h_conv * d));
        if (p != static_cast<std::int32_t>(per_cent)) {
            message_file.put(' ');
            message_file.line_end();
            message_file.write(" (this font is magnified ", p, "%)");
        }
        // A direct index for small font numbers. The range test must come first, as k is signed
        // and can be any 32-bit value; numbers outside the range are left out of the index.
        if (k >= 0 && k < fnt_num_count && t.fnt_num_fonts[static_cast<std::size_t>(k)] == no_font)
            t.fnt_num_fonts[static_cast<std::size_t>(k)] = t.font_count;
        // Makes the slot a font for good. It comes last because everything above still addresses
        // the slot through font_count. A font that was not loaded skips this, so its number stays
        // unknown and a later definition of it is treated as new.
        ++t.font_count;
    }
    message_file.put(' ');
    message_file.line_end();
}

}  // namespace pelkar
