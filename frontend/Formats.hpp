#pragma once
// What each format code and language code means.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::int16_t kNoChoice = 100;

struct TFormat {
    std::int16_t Code;
    std::string_view Name;      // shown in the Format field
    std::string_view Argument;  // FormatArg
    std::string_view Engine;    // the runner's engine letter
    std::string_view Program;   // run by Composer
};

inline constexpr std::array kFormats{
    TFormat{1, "plain", "&plain", "t", "tex"},
    TFormat{2, "latex", "&latex", "t", "tex"},
    TFormat{3, "plain-xet", "&plain", "x", "tex--xet"},
    TFormat{4, "latex-xet", "&latex", "x", "tex--xet"},
};

// The format with this code, or null for 100 and any other code.
inline const TFormat* FindFormat(std::int16_t code)
{
    for (const TFormat& f : kFormats)
        if (f.Code == code) return &f;
    return nullptr;
}

inline constexpr std::int16_t kBabel = 1;
inline constexpr std::int16_t kFrench = 0;
inline constexpr std::string_view kBabelName = "Babel";
inline constexpr std::string_view kFrenchName = "French";

// The runner's language letter: "b" for every non-zero code.
inline constexpr std::string_view LanguageLetter(std::int16_t code)
{
    return code != 0 ? "b" : "f";
}
