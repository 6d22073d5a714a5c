/*
 * Resolves a loaded font into the table its characters are shown from and the distances its
 * placement goes by. Built-in encodings are tried first, then TeX Live's map files, and both kinds
 * of table are cached for the run.
 */
#include "font_text.hpp"

#include "encoding_files.hpp"

namespace pelkar {

namespace {

// A third of the interword space marks a word boundary.
constexpr std::int64_t space_fraction = 3;
// A font's space when its TFM file gives none: its size divided by this.
constexpr std::int64_t default_space_divisor = 6;

}  // namespace

const FontGlyphs& FontTextTables::glyphs_of_font(std::string_view coding_scheme,
                                                 std::string_view font_name)
{
    const TexEncoding known = recognise_encoding(coding_scheme, font_name);
    if (known != TexEncoding::unknown) return encoding_glyphs(known);
    auto it = map_tables_.find(font_name);
    // A null result is stored as well, so a font without an encoding file is searched for only
    // once.
    if (it == map_tables_.end())
        it = map_tables_
                 .emplace(std::string(font_name), glyphs_from_map_files(std::string(font_name)))
                 .first;
    return it->second ? *it->second : encoding_glyphs(TexEncoding::unknown);
}

const ShownFont& FontTextTables::shown_font(const FontGlyphs& glyphs, bool utf8)
{
    // The key is the glyph table's address, so fonts sharing an encoding share one shown table for
    // each output form.
    auto& slot = shown_[{&glyphs, utf8}];
    if (!slot) slot = std::make_unique<ShownFont>(make_shown_font(glyphs, utf8));
    return *slot;
}

FontText FontTextTables::font_text(std::string_view coding_scheme, std::int32_t word_space,
                                   std::string_view font_name, std::int32_t scaled_size, bool utf8)
{
    FontText t;
    t.shown = &shown_font(glyphs_of_font(coding_scheme, font_name), utf8);
    // With no word space and a scaled size of 655360, the space is 109226 and the threshold 36408.
    const std::int64_t space = word_space > 0 ? word_space : scaled_size / default_space_divisor;
    t.space_threshold = space / space_fraction;
    t.backward_limit = scaled_size;
    return t;
}

}  // namespace pelkar
