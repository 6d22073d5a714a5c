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
