// TFM files found the way TeX Live's own programs find them, through the
// kpathsea library, for runs where the user named no font directories.
#pragma once

#include <optional>
#include <string>

namespace pelkar {

// The path kpathsea gives for the TFM file `name` (a bare file name such as
// "cmr10.tfm"); empty when it knows of none, or when the name holds a
// character that kpathsea would expand ("$", "~", braces ...). No font
// generator (mktextfm or any other) is ever run. The library is set up on
// the first call only.
std::optional<std::string> find_tex_live_tfm(const std::string& name);

}  // namespace pelkar

namespace pelkar {

// The other files of TeX Live that pelkar reads: font map files, encoding
// files and the glyph lists.
enum class TexLiveFile { font_map, encoding, glyph_list };

// The path kpathsea gives for the file `name` of that kind; empty when it
// knows of none or the name is not a plain file name (as above).
std::optional<std::string> find_tex_live_file(const std::string& name, TexLiveFile kind);

}  // namespace pelkar
