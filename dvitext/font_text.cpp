#include "font_text.hpp"

#include <map>
#include <memory>
#include <string>

#include "encoding_files.hpp"

namespace pelkar {

std::array<FontText, max_fonts + 1> font_texts;

namespace {

// A third of the interword space marks a word boundary.
constexpr std::int64_t space_fraction = 3;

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

void reset_font_texts() { font_texts.fill(FontText{}); }

void resolve_font_text(int f, std::string_view coding_scheme, std::int32_t word_space,
                       std::string_view font_name, std::int32_t scaled_size, bool utf8)
{
    FontText& t = font_texts[static_cast<std::size_t>(f)];
    t.shown = &shown_font(glyphs_of_font(coding_scheme, font_name), utf8);
    const std::int64_t space = word_space > 0 ? word_space : scaled_size / font_space_divisor;
    t.space_threshold = space / space_fraction;
    t.backward_limit = scaled_size;
}

}  // namespace pelkar
