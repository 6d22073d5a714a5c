// What each loaded font's characters show in the reading placement, with
// the distances its placement goes by; resolved once, when the font is
// loaded, so that a character costs one table look-up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "reading_grid.hpp"

namespace pelkar {

// How a run shows characters.
struct TextForm {
    bool reading = false;  // the reading placement (not -c)
    bool utf8 = false;     // -u
};

struct FontText {
    const ShownFont* shown = nullptr;  // null for a font that is not loaded
    std::int64_t space_threshold = 0;
    std::int64_t backward_limit = 0;
};

// The tables a run works out for its fonts' text, kept for the run: those
// read from TeX Live's encoding files, by font name, and what each table
// shows in each output form. The font table owns one; the `shown` tables of
// the entries it gives point into it.
class FontTextTables {
public:
    // The entry of a font just loaded: its encoding from the TFM's coding
    // scheme and the font's name, else through TeX Live's map files (read
    // for such fonts only, once per name); its word space from the TFM (the
    // scaled size / 6 when the TFM gives none). `utf8` chooses the output
    // form.
    FontText font_text(std::string_view coding_scheme, std::int32_t word_space,
                       std::string_view font_name, std::int32_t scaled_size, bool utf8);

private:
    const FontGlyphs& glyphs_of_font(std::string_view coding_scheme, std::string_view font_name);
    const ShownFont& shown_font(const FontGlyphs& glyphs, bool utf8);

    std::map<std::string, std::unique_ptr<FontGlyphs>, std::less<>> map_tables_;
    std::map<std::pair<const FontGlyphs*, bool>, std::unique_ptr<ShownFont>> shown_;
};

}  // namespace pelkar
