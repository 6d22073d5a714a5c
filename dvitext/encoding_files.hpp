// The encodings of fonts that TeX Live's map files give an encoding file
// for: the map line of the font names a PostScript encoding vector (.enc),
// whose glyph names tell what each code shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "char_encoding.hpp"

namespace pelkar {

// The encoding file named on the map line of `tfm_name` in `map_text` (the
// text of a map file in the pdfTeX/dvips form); empty when the font has no
// line or its line names no encoding file.
std::optional<std::string> map_line_encoding(std::string_view map_text, std::string_view tfm_name);

// The glyph names of an encoding file's vector, in code order (at most 256).
std::vector<std::string> encoding_vector(std::string_view enc_text);

// The glyph table of the font through TeX Live's map files (pdftex.map,
// then psfonts.map, found by kpathsea) and the encoding file they name;
// null when no map file gives the font an encoding file that can be read.
// The map files and glyph lists are read on the first call only.
std::unique_ptr<FontGlyphs> glyphs_from_map_files(const std::string& tfm_name);

// Builds a glyph table from the glyph names of an encoding vector.
FontGlyphs glyphs_of_vector(const std::vector<std::string>& names);

}  // namespace pelkar
