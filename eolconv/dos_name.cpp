// The program name for messages, the normalisation of file names to their
// lower-case 8.3 DOS form, and the split of a host path before its last
// component.
#include "eolconv.hpp"

#include <algorithm>
#include <cstdio>

namespace eolconv {

namespace {

// Only A to Z change; every other byte, from 128 up included, is kept, so the
// result never depends on the locale.
char dos_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string program_name(const char* argv0)
{
    std::string_view name = argv0 != nullptr ? argv0 : "";
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return std::string(name.substr(0, name.find('.')));
}

bool normalise_dos_name(DosName& buffer, std::string_view argument)
{
    buffer.fill('\0');
    if (argument.starts_with('.')) {
        return false;
    }
    std::size_t length = 0;
    const auto dot = argument.find('.');
    const auto base = argument.substr(0, dot);
    for (const char c : base.substr(0, dos_base_length)) {
        buffer[length++] = dos_lower(c);
    }
    if (dot != std::string_view::npos) {
        buffer[length++] = '.';
        auto extension = argument.substr(dot + 1);
        extension = extension.substr(0, std::min(extension.find('.'), dos_extension_length));
        for (const char c : extension) {
            buffer[length++] = dos_lower(c);
        }
    }
    return true;
}

PathParts split_path(std::string_view argument)
{
    const auto slash = argument.rfind('/');
    if (slash == std::string_view::npos) {
        return {{}, argument};
    }
    return {argument.substr(0, slash + 1), argument.substr(slash + 1)};
}

bool make_dos_name(DosName& buffer, std::string_view argument)
{
    if (!normalise_dos_name(buffer, argument)) {
        std::fputs("Invalid Filename: .<ext> is not allowed.\n", stdout);
        return false;
    }
    return true;
}

}  // namespace eolconv
