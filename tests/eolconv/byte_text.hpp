// Byte strings in test messages: line ends and control bytes made visible,
// and long strings compared by where they first differ.
#pragma once

#include <algorithm>
#include <string>

namespace eolconv_test {

inline std::string show(const std::string& bytes)
{
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += "<LF>";
        } else if (c < 32 || c >= 127) {
            out += '<';
            out += std::to_string(c);
            out += '>';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// "" when got equals want; else where they first differ and what is there.
inline std::string difference(const std::string& got, const std::string& want)
{
    if (got == want) {
        return "";
    }
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
    return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at byte " + std::to_string(at) + ": got \"" +
           show(got.substr(at, 12)) + "\", want \"" + show(want.substr(at, 12)) + "\"";
}

}  // namespace eolconv_test
