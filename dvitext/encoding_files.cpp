/*
 * Turns a font's name into a table of what each of its codes shows, going by TeX Live's data
 * files. The font's line in a map file names an encoding file, that file's vector lists glyph
 * names in code order, and each name becomes Unicode text through the glyph lists or the code
 * points spelled in the name itself. glyphs_from_map_files drives this chain, and the other public
 * functions are its stages, working on text or names handed to them. Map texts and glyph lists sit
 * in function-local statics, read at first use and kept for the run. A stage that finds nothing
 * returns an empty value or null.
 */
#include "encoding_files.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "tex_live_fonts.hpp"

namespace pelkar {

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does, so callers judge
// by the content they find.
std::string read_text_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words of a line, "..." quoted parts being one word.
std::vector<std::string_view> map_words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::size_t start = i;
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            // The quotes stay in the word, and an unclosed quote takes the rest of the line.
            i = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && !is_blank(line[i])) ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// One code point per hexadecimal group ("0066 0069"); empty when malformed.
std::u32string hex_code_points(std::string_view text)
{
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        unsigned value = 0;
        // from_chars stops at the first character that is no hexadecimal digit: "0066 0069" gives
        // 0x66, stops at the blank, then gives 0x69. Any other character left between groups makes
        // the next round fail.
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, 16);
        // Surrogates and values above 0x10FFFF are no characters. One bad group empties the whole
        // result, so a caller never gets half a text.
        if (ec != std::errc() || value >= 0x110000 || (value >= 0xD800 && value < 0xE000))
            return {};
        out.push_back(static_cast<char32_t>(value));
        i = static_cast<std::size_t>(end - text.data());
    }
    return out;
}

// The names of TeX Live's glyph lists: the Adobe list first, TeX's own
// list for the names it lacks.
class GlyphList {
public:
    GlyphList()
    {
        // The order matters: emplace keeps an entry that is already there, so the list read first
        // wins for a name both contain.
        read("glyphlist.txt", false);
        read("texglyphlist.txt", true);
    }
    const std::u32string* find(std::string_view name) const
    {
        auto it = names_.find(std::string(name));
        return it == names_.end() ? nullptr : &it->second;
    }

private:
    void read(const std::string& file, bool last_alternative)
    {
        auto path = find_tex_live_file(file, TexLiveFile::glyph_list);
        // A list that is not found is skipped; its names can then be resolved only by the other
        // list or by their uniXXXX or uXXXX form.
        if (!path) return;
        std::istringstream lines(read_text_file(*path));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == '#') continue;
            auto semi = line.find(';');
            if (semi == std::string::npos) continue;
            std::string_view codes = std::string_view(line).substr(semi + 1);
            if (!codes.empty() && codes.back() == '\r') codes.remove_suffix(1);
            if (auto comma = codes.rfind(','); comma != std::string_view::npos)
                codes = last_alternative ? codes.substr(comma + 1) : codes.substr(0, comma);
            std::u32string text = hex_code_points(codes);
            if (!text.empty()) names_.emplace(line.substr(0, semi), std::move(text));
        }
    }
    std::unordered_map<std::string, std::u32string> names_;
};

const GlyphList& glyph_list()
{
    // Built on the first call, so a run that looks up no glyph name reads neither list.
    static const GlyphList list;
    return list;
}

// uniXXXX (one or more groups of four) and uXXXX[XX].
std::u32string unicode_name(std::string_view name)
{
    // For example "uni00660069" has 8 characters after the prefix, hence two groups, and gives
    // U+0066 U+0069. A name such as "union" fails the multiple-of-four test and goes on to the "u"
    // form, where "n" is no digit.
    if (name.starts_with("uni") && name.size() > 3 && (name.size() - 3) % 4 == 0) {
        std::u32string out;
        for (std::size_t i = 3; i < name.size(); i += 4) {
            std::u32string one = hex_code_points(name.substr(i, 4));
            if (one.size() != 1) return {};
            out += one;
        }
        return out;
    }
    // Five to seven characters are the "u" and four to six digits. The digits are checked first
    // because hex_code_points would accept blanks between groups.
    if (name.starts_with("u") && name.size() >= 5 && name.size() <= 7) {
        for (char c : name.substr(1))
            if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        return hex_code_points(name.substr(1));
    }
    return {};
}

std::u32string one_glyph_name(std::string_view name)
{
    // The lists come before the spelled-out forms, so a listed name keeps its listed text whatever
    // it looks like.
    if (const std::u32string* known = glyph_list().find(name)) return *known;
    return unicode_name(name);
}

}  // namespace

std::u32string glyph_name_text(std::string_view name)
{
    // The part from the first dot on is a variant suffix: "a.sc" is looked up as "a", while
    // ".notdef" becomes empty and shows nothing.
    if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.empty()) return {};
    if (name.find('_') == std::string_view::npos) return one_glyph_name(name);
    std::u32string out;
    std::size_t start = 0;
    // "f_i" gives the parts "f" and "i", then start is 4, past the size of 3, and the loop ends.
    // With "<=" a trailing underscore still yields an empty last part to look up. One part without
    // text voids the whole name.
    while (start <= name.size()) {
        std::size_t end = name.find('_', start);
        if (end == std::string_view::npos) end = name.size();
        std::u32string part = one_glyph_name(name.substr(start, end - start));
        if (part.empty()) return {};
        out += part;
        start = end + 1;
    }
    return out;
}

std::optional<std::string> map_line_encoding(std::string_view map_text, std::string_view tfm_name)
{
    std::size_t pos = 0;
    while (pos < map_text.size()) {
        std::size_t end = map_text.find('\n', pos);
        if (end == std::string_view::npos) end = map_text.size();
        std::string_view line = map_text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '%' || line[0] == '#' || line[0] == '*' || line[0] == ';')
            continue;
        auto words = map_words(line);
        // The first word must equal the font's name exactly, case included.
        if (words.empty() || words[0] != tfm_name) continue;
        for (std::size_t i = 1; i < words.size(); ++i) {
            std::string_view w = words[i];
            if (!w.starts_with('<')) continue;
            w.remove_prefix(1);
            // "<8r.enc", "<[8r.enc" and "<<8r.enc" all come down to "8r.enc". Words that name
            // other files, such as font programs, fail the ".enc" test and the scan goes on.
            if (!w.empty() && (w[0] == '[' || w[0] == '<')) w.remove_prefix(1);
            // "< file" with a blank after the "<".
            if (w.empty() && i + 1 < words.size()) w = words[i + 1];
            if (w.size() > 4 && w.ends_with(".enc")) return std::string(w);
        }
        // The font's first line decides, even when it names no encoding; a later line for the same
        // font is not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> encoding_vector(std::string_view enc_text)
{
    // Comments run from "%" to the line's end.
    std::string text;
    text.reserve(enc_text.size());
    bool comment = false;
    for (char c : enc_text) {
        if (c == '%') comment = true;
        // The line end itself is kept, since it may be all that separates two names.
        if (c == '\n' || c == '\r') comment = false;
        if (!comment) text.push_back(c);
    }
    std::vector<std::string> names;
    auto open = text.find('[');
    if (open == std::string::npos) return names;
    auto close = text.find(']', open);
    if (close == std::string::npos) return names;
    std::size_t i = open + 1;
    while (i < close && names.size() < 256) {
        // Names are taken only between the brackets, so the vector's own name before "[" is passed
        // over. "/A/B" gives two names without a blank between them.
        i = text.find('/', i);
        if (i == std::string::npos || i >= close) break;
        std::size_t end = i + 1;
        while (end < close && !is_blank(text[end]) && text[end] != '/') ++end;
        // An empty name is stored too: a name's position is its character code, and dropping one
        // would shift all the codes after it.
        names.push_back(text.substr(i + 1, end - i - 1));
        i = end;
    }
    return names;
}

FontGlyphs glyphs_of_vector(const std::vector<std::string>& names)
{
    FontGlyphs glyphs{};
    for (std::size_t code = 0; code < names.size() && code < glyphs.size(); ++code) {
        std::u32string text = glyph_name_text(names[code]);
        GlyphText& g = glyphs[code];
        // The entry stays empty for a name without text, or with more text than max_glyph_text
        // allows an entry to hold.
        if (text.empty() || text.size() > max_glyph_text) continue;
        // Letters written right to left are kept in the order they stand
        // on the page, left to right, like every other text of the grid.
        if (text.size() > 1 && right_to_left(text[0])) std::reverse(text.begin(), text.end());
        for (char32_t c : text) g.text[g.length++] = c;
        // Uses the first character as it stands after any reversal.
        g.mark = is_combining_mark(text[0]) ? text[0] : accent_mark(text[0]);
    }
    return glyphs;
}

std::unique_ptr<FontGlyphs> glyphs_from_map_files(const std::string& tfm_name)
{
    static const std::vector<std::string> maps = [] {
        std::vector<std::string> texts;
        for (const char* name : {"pdftex.map", "psfonts.map"}) {
            auto path = find_tex_live_file(name, TexLiveFile::font_map);
            if (path) texts.push_back(read_text_file(*path));
        }
        return texts;
    }();
    std::string stem = tfm_name;
    // Map lines give the name without extension, so "cmr10.tfm" is looked up as "cmr10".
    if (stem.ends_with(".tfm")) stem.resize(stem.size() - 4);
    for (const std::string& map : maps) {
        auto enc = map_line_encoding(map, stem);
        // Only a map without an encoding for the font passes the question on to the next map. Once
        // one names an encoding file, a file that is not found or has no names ends the search
        // with null.
        if (!enc) continue;
        auto path = find_tex_live_file(*enc, TexLiveFile::encoding);
        if (!path) return nullptr;
        auto names = encoding_vector(read_text_file(*path));
        if (names.empty()) return nullptr;
        return std::make_unique<FontGlyphs>(glyphs_of_vector(names));
    }
    return nullptr;
}

}  // namespace pelkar
