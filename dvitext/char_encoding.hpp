// What the character codes of a font show: the TeX text and math encodings
// as tables to Unicode, accents set over letters, the nearest ASCII forms
// and UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelkar {

// The encodings recognised from a TFM file's coding scheme and the font's
// name; any other font is looked up in TeX Live's map files.
enum class TexEncoding : std::uint8_t {
    unknown,
    ot1,               // TeX text (cmr, cmbx, cmsl, ...)
    ot1_no_ligatures,  // TeX text without f-ligatures (cmcsc)
    ot1_typewriter,    // TeX typewriter text (cmtt)
    t1,                // Extended TeX Font Encoding - Latin (ec, ae)
    ts1,               // TeX text companion symbols (tc)
    oml,               // TeX math italic (cmmi)
    oms,               // TeX math symbols (cmsy)
    omx,               // TeX math extension (cmex): big delimiters and operators
};

// The encoding a font's coding scheme (the TFM header's string, any case)
// names; the font's name decides when the scheme is empty or unknown.
TexEncoding recognise_encoding(std::string_view coding_scheme, std::string_view font_name);

// The longest text one character code stands for: a ligature of three letters.
inline constexpr std::size_t max_glyph_text = 3;

// What one character code of a font shows, in Unicode. A spacing accent
// (acute, dieresis, ...) also carries its combining mark, with which it is
// set over a letter; an empty text shows nothing.
struct GlyphText {
    std::array<char32_t, max_glyph_text> text{};
    std::uint8_t length = 0;
    char32_t mark = 0;
};
using FontGlyphs = std::array<GlyphText, 256>;

// The table of a recognised encoding; every code shows nothing for unknown.
const FontGlyphs& encoding_glyphs(TexEncoding encoding);

// The Unicode text of a glyph name of a PostScript encoding file ("eacute",
// "uni0628", "afii57416.init", "f_f_i"): a positional or stylistic suffix
// after "." is dropped, "_" joins ligatures. Empty for ".notdef" and names
// it does not know. Names come from TeX Live's glyph lists.
std::u32string glyph_name_text(std::string_view name);

// The letter that `base` with the combining `mark` over (or under) it is;
// 0 when there is none. A dotless i or j takes the accent as i or j.
char32_t compose(char32_t base, char32_t mark);

// The nearest ASCII form of a character (itself when ASCII; "e" for é,
// "oe" for œ, "<<" for «, "--" for an em dash); empty when there is none.
std::string_view ascii_form(char32_t c);

// Whether the character is a combining mark (a Latin accent, an Arabic
// vowel sign or shadda), set over or under the letter before it.
bool is_combining_mark(char32_t c);

// The combining mark of a spacing accent (´ gives U+0301); 0 for any other
// character.
char32_t accent_mark(char32_t c);

// Whether the character is an Arabic letter or mark written right to
// left (digits excluded: they run left to right).
bool right_to_left(char32_t c);

// Appends the UTF-8 bytes of c (a code point below 0x110000, not a surrogate).
void append_utf8(std::string& out, char32_t c);

}  // namespace pelkar
