#include "tex_live_fonts.hpp"

#include <cstdlib>
#include <memory>

#include <kpathsea/kpathsea.h>

#include "host_files.hpp"

namespace pelkar {

namespace {

// Characters kpathsea takes literally in a file name. Anything else ("$"
// variables, "~" home directories, "{a,b}" alternatives, "!!" ...) could
// make a name from the DVI file stand for another path.
bool plain_name(const std::string& name)
{
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-' || c == '+' || c == '@' || c == '=';
        if (!ok) return false;
    }
    return true;
}

void set_up_kpathsea()
{
    static bool done = false;
    if (done) return;
    done = true;
    // kpathsea finds its configuration from the program's own location.
    std::string self = program_path();
    kpse_set_program_name(self.empty() ? "/usr/bin/pelkar" : self.c_str(), "pelkar");
    // Never make a missing TFM file.
    kpse_set_program_enabled(kpse_tfm_format, 0, kpse_src_compile);
}

}  // namespace

std::optional<std::string> find_tex_live_tfm(const std::string& name)
{
    if (!plain_name(name)) return std::nullopt;
    set_up_kpathsea();
    std::unique_ptr<char, decltype(&std::free)> found(
        kpse_find_file(name.c_str(), kpse_tfm_format, false), &std::free);
    if (!found) return std::nullopt;
    return std::string(found.get());
}

}  // namespace pelkar

namespace pelkar {

std::optional<std::string> find_tex_live_file(const std::string& name, TexLiveFile kind)
{
    if (!plain_name(name)) return std::nullopt;
    set_up_kpathsea();
    // The glyph lists lie in the tree of the map files.
    const kpse_file_format_type format =
        kind == TexLiveFile::encoding ? kpse_enc_format : kpse_fontmap_format;
    std::unique_ptr<char, decltype(&std::free)> found(kpse_find_file(name.c_str(), format, false),
                                                      &std::free);
    if (!found) return std::nullopt;
    return std::string(found.get());
}

}  // namespace pelkar
