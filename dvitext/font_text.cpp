#include "font_text.hpp"

#include <map>
#include <memory>
#include <string>

#include "encoding_files.hpp"

namespace pelkar {

namespace {

// A third of the interword space marks a word boundary.
constexpr std::int64_t space_fraction = 3;
// A font's space when its TFM file gives none: its size divided by this.
constexpr std::int64_t default_space_divisor = 6;

// The tables read from encoding files, by font name, for the whole run.
std::map<std::string, std::unique_ptr<FontGlyphs>, std::less<>>& map_tables()
{
    static std::map<std::string, std::unique_ptr<FontGlyphs>, std::less<>> tables;
    return tables;
}

const FontGlyphs& glyphs_of_font(std::string_view coding_scheme, std::string_view font_name)
{
    const TexEncoding known = recognise_encoding(coding_scheme, font_name);
    if (known != TexEncoding::unknown) return encoding_glyphs(known);
    auto& tables = map_tables();
    auto it = tables.find(font_name);
    if (it == tables.end())
        it = tables.emplace(std::string(font_name), glyphs_from_map_files(std::string(font_name)))
                 .first;
    return it->second ? *it->second : encoding_glyphs(TexEncoding::unknown);
}

}  // namespace

FontText font_text(std::string_view coding_scheme, std::int32_t word_space,
                   std::string_view font_name, std::int32_t scaled_size, bool utf8)
{
    FontText t;
    t.shown = &shown_font(glyphs_of_font(coding_scheme, font_name), utf8);
    const std::int64_t space = word_space > 0 ? word_space : scaled_size / default_space_divisor;
    t.space_threshold = space / space_fraction;
    t.backward_limit = scaled_size;
    return t;
}

}  // namespace pelkar
