// What each loaded font's characters show in the reading placement, with
// the distances its placement goes by; resolved once, when the font is
// loaded, so that a character costs one table look-up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "fonts.hpp"
#include "reading_grid.hpp"

namespace pelkar {

struct FontText {
    const ShownFont* shown = nullptr;  // null for a font that is not loaded
    std::int64_t space_threshold = 0;
    std::int64_t backward_limit = 0;
};

// One entry per font-table entry, the invalid font's included.
extern std::array<FontText, max_fonts + 1> font_texts;

void reset_font_texts();

// Sets the entry of font `f`, just loaded: its encoding from the TFM's
// coding scheme and the font's name, else through TeX Live's map files;
// its word space from the TFM (the scaled size / 6 when the TFM gives
// none). `utf8` chooses the output form.
void resolve_font_text(int f, std::string_view coding_scheme, std::int32_t word_space,
                       std::string_view font_name, std::int32_t scaled_size, bool utf8);

}  // namespace pelkar
