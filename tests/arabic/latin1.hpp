// The UTF-8 form of a Latin-1 text, for checking that -utf8 on the UTF-8
// form of an input gives the UTF-8 form of the byte run's output.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin_test {

inline std::string utf8_of_latin1(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | b >> 6);
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace tavrelin_test
