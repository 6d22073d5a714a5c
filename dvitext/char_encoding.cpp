/*
 * Gives the characters of TeX fonts their Unicode text, and Unicode characters their UTF-8 or
 * ASCII form. recognise_encoding() picks an encoding from a font's coding scheme or name, and
 * encoding_glyphs() returns the table of that encoding, indexed by character code. An accent's
 * entry carries both its spacing form and a combining mark, and compose() joins such a mark with a
 * base letter into one character. The glyph tables are built once, on the first request, and are
 * only read afterwards. The two constant tables are searched by bisection, so their order is
 * checked at compile time.
 */
#include "char_encoding.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pelkar {

namespace {

// Combining marks of the accents TeX fonts carry as characters.
namespace mark {
// The values are those of the second column of compositions, so what mark_of_accent() returns can
// go straight to compose(). That column also holds 0x323 and 0x331, which have no name here
// because no accent in spacing_accents leads to them. The short solidus is not in spacing_accents
// either; make_ot1() sets it by hand.
inline constexpr char32_t grave = 0x300, acute = 0x301, circumflex = 0x302, tilde = 0x303,
                          macron = 0x304, breve = 0x306, dot = 0x307, dieresis = 0x308,
                          ring = 0x30A, double_acute = 0x30B, caron = 0x30C, cedilla = 0x327,
                          ogonek = 0x328, short_solidus = 0x337;
}  // namespace mark

// One row, read in both directions: compose() looks up the letter by base and mark, and
// ascii_form() finds the base again from the letter.
struct Composition {
    char32_t base;
    char32_t mark;
    char32_t letter;
};

// Every Latin letter that is an ASCII letter with one accent, by base and
// mark; and the slashed l of OT1, whose bar (a short solidus over the
// letter) is a character of its own.
constexpr Composition compositions[] = {
    {U'A', 0x0300, 0x00C0}, {U'A', 0x0301, 0x00C1}, {U'A', 0x0302, 0x00C2}, {U'A', 0x0303, 0x00C3},
    {U'A', 0x0304, 0x0100}, {U'A', 0x0306, 0x0102}, {U'A', 0x0307, 0x0226}, {U'A', 0x0308, 0x00C4},
    {U'A', 0x030A, 0x00C5}, {U'A', 0x030C, 0x01CD}, {U'A', 0x0323, 0x1EA0}, {U'A', 0x0328, 0x0104},
    {U'B', 0x0307, 0x1E02}, {U'B', 0x0323, 0x1E04}, {U'B', 0x0331, 0x1E06}, {U'C', 0x0301, 0x0106},
    {U'C', 0x0302, 0x0108}, {U'C', 0x0307, 0x010A}, {U'C', 0x030C, 0x010C}, {U'C', 0x0327, 0x00C7},
    {U'D', 0x0307, 0x1E0A}, {U'D', 0x030C, 0x010E}, {U'D', 0x0323, 0x1E0C}, {U'D', 0x0327, 0x1E10},
    {U'D', 0x0331, 0x1E0E}, {U'E', 0x0300, 0x00C8}, {U'E', 0x0301, 0x00C9}, {U'E', 0x0302, 0x00CA},
    {U'E', 0x0303, 0x1EBC}, {U'E', 0x0304, 0x0112}, {U'E', 0x0306, 0x0114}, {U'E', 0x0307, 0x0116},
    {U'E', 0x0308, 0x00CB}, {U'E', 0x030C, 0x011A}, {U'E', 0x0323, 0x1EB8}, {U'E', 0x0327, 0x0228},
    {U'E', 0x0328, 0x0118}, {U'F', 0x0307, 0x1E1E}, {U'G', 0x0301, 0x01F4}, {U'G', 0x0302, 0x011C},
    {U'G', 0x0304, 0x1E20}, {U'G', 0x0306, 0x011E}, {U'G', 0x0307, 0x0120}, {U'G', 0x030C, 0x01E6},
    {U'G', 0x0327, 0x0122}, {U'H', 0x0302, 0x0124}, {U'H', 0x0307, 0x1E22}, {U'H', 0x0308, 0x1E26},
    {U'H', 0x030C, 0x021E}, {U'H', 0x0323, 0x1E24}, {U'H', 0x0327, 0x1E28}, {U'I', 0x0300, 0x00CC},
    {U'I', 0x0301, 0x00CD}, {U'I', 0x0302, 0x00CE}, {U'I', 0x0303, 0x0128}, {U'I', 0x0304, 0x012A},
    {U'I', 0x0306, 0x012C}, {U'I', 0x0307, 0x0130}, {U'I', 0x0308, 0x00CF}, {U'I', 0x030C, 0x01CF},
    {U'I', 0x0323, 0x1ECA}, {U'I', 0x0328, 0x012E}, {U'J', 0x0302, 0x0134}, {U'K', 0x0301, 0x1E30},
    {U'K', 0x030C, 0x01E8}, {U'K', 0x0323, 0x1E32}, {U'K', 0x0327, 0x0136}, {U'K', 0x0331, 0x1E34},
    {U'L', 0x0301, 0x0139}, {U'L', 0x030C, 0x013D}, {U'L', 0x0323, 0x1E36}, {U'L', 0x0327, 0x013B},
    {U'L', 0x0331, 0x1E3A}, {U'L', 0x0337, 0x0141}, {U'M', 0x0301, 0x1E3E}, {U'M', 0x0307, 0x1E40},
    {U'M', 0x0323, 0x1E42}, {U'N', 0x0300, 0x01F8}, {U'N', 0x0301, 0x0143}, {U'N', 0x0303, 0x00D1},
    {U'N', 0x0307, 0x1E44}, {U'N', 0x030C, 0x0147}, {U'N', 0x0323, 0x1E46}, {U'N', 0x0327, 0x0145},
    {U'N', 0x0331, 0x1E48}, {U'O', 0x0300, 0x00D2}, {U'O', 0x0301, 0x00D3}, {U'O', 0x0302, 0x00D4},
    {U'O', 0x0303, 0x00D5}, {U'O', 0x0304, 0x014C}, {U'O', 0x0306, 0x014E}, {U'O', 0x0307, 0x022E},
    {U'O', 0x0308, 0x00D6}, {U'O', 0x030B, 0x0150}, {U'O', 0x030C, 0x01D1}, {U'O', 0x0323, 0x1ECC},
    {U'O', 0x0328, 0x01EA}, {U'P', 0x0301, 0x1E54}, {U'P', 0x0307, 0x1E56}, {U'R', 0x0301, 0x0154},
    {U'R', 0x0307, 0x1E58}, {U'R', 0x030C, 0x0158}, {U'R', 0x0323, 0x1E5A}, {U'R', 0x0327, 0x0156},
    {U'R', 0x0331, 0x1E5E}, {U'S', 0x0301, 0x015A}, {U'S', 0x0302, 0x015C}, {U'S', 0x0307, 0x1E60},
    {U'S', 0x030C, 0x0160}, {U'S', 0x0323, 0x1E62}, {U'S', 0x0327, 0x015E}, {U'T', 0x0307, 0x1E6A},
    {U'T', 0x030C, 0x0164}, {U'T', 0x0323, 0x1E6C}, {U'T', 0x0327, 0x0162}, {U'T', 0x0331, 0x1E6E},
    {U'U', 0x0300, 0x00D9}, {U'U', 0x0301, 0x00DA}, {U'U', 0x0302, 0x00DB}, {U'U', 0x0303, 0x0168},
    {U'U', 0x0304, 0x016A}, {U'U', 0x0306, 0x016C}, {U'U', 0x0308, 0x00DC}, {U'U', 0x030A, 0x016E},
    {U'U', 0x030B, 0x0170}, {U'U', 0x030C, 0x01D3}, {U'U', 0x0323, 0x1EE4}, {U'U', 0x0328, 0x0172},
    {U'V', 0x0303, 0x1E7C}, {U'V', 0x0323, 0x1E7E}, {U'W', 0x0300, 0x1E80}, {U'W', 0x0301, 0x1E82},
    {U'W', 0x0302, 0x0174}, {U'W', 0x0307, 0x1E86}, {U'W', 0x0308, 0x1E84}, {U'W', 0x0323, 0x1E88},
    {U'X', 0x0307, 0x1E8A}, {U'X', 0x0308, 0x1E8C}, {U'Y', 0x0300, 0x1EF2}, {U'Y', 0x0301, 0x00DD},
    {U'Y', 0x0302, 0x0176}, {U'Y', 0x0303, 0x1EF8}, {U'Y', 0x0304, 0x0232}, {U'Y', 0x0307, 0x1E8E},
    {U'Y', 0x0308, 0x0178}, {U'Y', 0x0323, 0x1EF4}, {U'Z', 0x0301, 0x0179}, {U'Z', 0x0302, 0x1E90},
    {U'Z', 0x0307, 0x017B}, {U'Z', 0x030C, 0x017D}, {U'Z', 0x0323, 0x1E92}, {U'Z', 0x0331, 0x1E94},
    {U'a', 0x0300, 0x00E0}, {U'a', 0x0301, 0x00E1}, {U'a', 0x0302, 0x00E2}, {U'a', 0x0303, 0x00E3},
    {U'a', 0x0304, 0x0101}, {U'a', 0x0306, 0x0103}, {U'a', 0x0307, 0x0227}, {U'a', 0x0308, 0x00E4},
    {U'a', 0x030A, 0x00E5}, {U'a', 0x030C, 0x01CE}, {U'a', 0x0323, 0x1EA1}, {U'a', 0x0328, 0x0105},
    {U'b', 0x0307, 0x1E03}, {U'b', 0x0323, 0x1E05}, {U'b', 0x0331, 0x1E07}, {U'c', 0x0301, 0x0107},
    {U'c', 0x0302, 0x0109}, {U'c', 0x0307, 0x010B}, {U'c', 0x030C, 0x010D}, {U'c', 0x0327, 0x00E7},
    {U'd', 0x0307, 0x1E0B}, {U'd', 0x030C, 0x010F}, {U'd', 0x0323, 0x1E0D}, {U'd', 0x0327, 0x1E11},
    {U'd', 0x0331, 0x1E0F}, {U'e', 0x0300, 0x00E8}, {U'e', 0x0301, 0x00E9}, {U'e', 0x0302, 0x00EA},
    {U'e', 0x0303, 0x1EBD}, {U'e', 0x0304, 0x0113}, {U'e', 0x0306, 0x0115}, {U'e', 0x0307, 0x0117},
    {U'e', 0x0308, 0x00EB}, {U'e', 0x030C, 0x011B}, {U'e', 0x0323, 0x1EB9}, {U'e', 0x0327, 0x0229},
    {U'e', 0x0328, 0x0119}, {U'f', 0x0307, 0x1E1F}, {U'g', 0x0301, 0x01F5}, {U'g', 0x0302, 0x011D},
    {U'g', 0x0304, 0x1E21}, {U'g', 0x0306, 0x011F}, {U'g', 0x0307, 0x0121}, {U'g', 0x030C, 0x01E7},
    {U'g', 0x0327, 0x0123}, {U'h', 0x0302, 0x0125}, {U'h', 0x0307, 0x1E23}, {U'h', 0x0308, 0x1E27},
    {U'h', 0x030C, 0x021F}, {U'h', 0x0323, 0x1E25}, {U'h', 0x0327, 0x1E29}, {U'h', 0x0331, 0x1E96},
    {U'i', 0x0300, 0x00EC}, {U'i', 0x0301, 0x00ED}, {U'i', 0x0302, 0x00EE}, {U'i', 0x0303, 0x0129},
    {U'i', 0x0304, 0x012B}, {U'i', 0x0306, 0x012D}, {U'i', 0x0308, 0x00EF}, {U'i', 0x030C, 0x01D0},
    {U'i', 0x0323, 0x1ECB}, {U'i', 0x0328, 0x012F}, {U'j', 0x0302, 0x0135}, {U'j', 0x030C, 0x01F0},
    {U'k', 0x0301, 0x1E31}, {U'k', 0x030C, 0x01E9}, {U'k', 0x0323, 0x1E33}, {U'k', 0x0327, 0x0137},
    {U'k', 0x0331, 0x1E35}, {U'l', 0x0301, 0x013A}, {U'l', 0x030C, 0x013E}, {U'l', 0x0323, 0x1E37},
    {U'l', 0x0327, 0x013C}, {U'l', 0x0331, 0x1E3B}, {U'l', 0x0337, 0x0142}, {U'm', 0x0301, 0x1E3F},
    {U'm', 0x0307, 0x1E41}, {U'm', 0x0323, 0x1E43}, {U'n', 0x0300, 0x01F9}, {U'n', 0x0301, 0x0144},
    {U'n', 0x0303, 0x00F1}, {U'n', 0x0307, 0x1E45}, {U'n', 0x030C, 0x0148}, {U'n', 0x0323, 0x1E47},
    {U'n', 0x0327, 0x0146}, {U'n', 0x0331, 0x1E49}, {U'o', 0x0300, 0x00F2}, {U'o', 0x0301, 0x00F3},
    {U'o', 0x0302, 0x00F4}, {U'o', 0x0303, 0x00F5}, {U'o', 0x0304, 0x014D}, {U'o', 0x0306, 0x014F},
    {U'o', 0x0307, 0x022F}, {U'o', 0x0308, 0x00F6}, {U'o', 0x030B, 0x0151}, {U'o', 0x030C, 0x01D2},
    {U'o', 0x0323, 0x1ECD}, {U'o', 0x0328, 0x01EB}, {U'p', 0x0301, 0x1E55}, {U'p', 0x0307, 0x1E57},
    {U'r', 0x0301, 0x0155}, {U'r', 0x0307, 0x1E59}, {U'r', 0x030C, 0x0159}, {U'r', 0x0323, 0x1E5B},
    {U'r', 0x0327, 0x0157}, {U'r', 0x0331, 0x1E5F}, {U's', 0x0301, 0x015B}, {U's', 0x0302, 0x015D},
    {U's', 0x0307, 0x1E61}, {U's', 0x030C, 0x0161}, {U's', 0x0323, 0x1E63}, {U's', 0x0327, 0x015F},
    {U't', 0x0307, 0x1E6B}, {U't', 0x0308, 0x1E97}, {U't', 0x030C, 0x0165}, {U't', 0x0323, 0x1E6D},
    {U't', 0x0327, 0x0163}, {U't', 0x0331, 0x1E6F}, {U'u', 0x0300, 0x00F9}, {U'u', 0x0301, 0x00FA},
    {U'u', 0x0302, 0x00FB}, {U'u', 0x0303, 0x0169}, {U'u', 0x0304, 0x016B}, {U'u', 0x0306, 0x016D},
    {U'u', 0x0308, 0x00FC}, {U'u', 0x030A, 0x016F}, {U'u', 0x030B, 0x0171}, {U'u', 0x030C, 0x01D4},
    {U'u', 0x0323, 0x1EE5}, {U'u', 0x0328, 0x0173}, {U'v', 0x0303, 0x1E7D}, {U'v', 0x0323, 0x1E7F},
    {U'w', 0x0300, 0x1E81}, {U'w', 0x0301, 0x1E83}, {U'w', 0x0302, 0x0175}, {U'w', 0x0307, 0x1E87},
    {U'w', 0x0308, 0x1E85}, {U'w', 0x030A, 0x1E98}, {U'w', 0x0323, 0x1E89}, {U'x', 0x0307, 0x1E8B},
    {U'x', 0x0308, 0x1E8D}, {U'y', 0x0300, 0x1EF3}, {U'y', 0x0301, 0x00FD}, {U'y', 0x0302, 0x0177},
    {U'y', 0x0303, 0x1EF9}, {U'y', 0x0304, 0x0233}, {U'y', 0x0307, 0x1E8F}, {U'y', 0x0308, 0x00FF},
    {U'y', 0x030A, 0x1E99}, {U'y', 0x0323, 0x1EF5}, {U'z', 0x0301, 0x017A}, {U'z', 0x0302, 0x1E91},
    {U'z', 0x0307, 0x017C}, {U'z', 0x030C, 0x017E}, {U'z', 0x0323, 0x1E93}, {U'z', 0x0331, 0x1E95},
};

// The comparison is strict, so a repeated pair of base and mark fails as well as a misplaced one.
// compose() relies on this order: in an unsorted table its binary search could miss rows that are
// there. A new row therefore goes in its sorted place, not at the end.
constexpr bool compositions_sorted()
{
    for (std::size_t i = 1; i < std::size(compositions); ++i) {
        const Composition& a = compositions[i - 1];
        const Composition& b = compositions[i];
        if (!(a.base < b.base || (a.base == b.base && a.mark < b.mark))) return false;
    }
    return true;
}
static_assert(compositions_sorted(), "compositions must be sorted by base and mark");

// Letters and signs with an ASCII form of their own, sorted by code point.
struct AsciiForm {
    // The search key; ascii_forms_sorted() requires it to rise from each row to the next.
    char32_t c;
    // A view of a string literal, so ascii_form() can hand it out without a copy and it stays
    // valid for the whole run.
    std::string_view form;
};
// This table is searched before the fallback to a base letter, so an entry here wins over
// compositions. Most accented letters need no row: é is found as e with an acute and comes out as
// "e". Rows are for characters that have no such base, such as ß as "ss", or that need more than
// one character.
constexpr AsciiForm ascii_forms[] = {
    {0xA0, " "},      {0xA1, "!"},     {0xA2, "c"},    {0xA3, "L"},     {0xA5, "Y"},
    {0xA6, "|"},      {0xA8, "\""},    {0xA9, "(C)"},  {0xAA, "a"},     {0xAB, "<<"},
    {0xAC, "-"},      {0xAD, "-"},     {0xAE, "(R)"},  {0xAF, "-"},     {0xB0, "o"},
    {0xB1, "+-"},     {0xB2, "2"},     {0xB3, "3"},    {0xB4, "'"},     {0xB5, "u"},
    {0xB7, "."},      {0xB8, ","},     {0xB9, "1"},    {0xBA, "o"},     {0xBB, ">>"},
    {0xBC, "1/4"},    {0xBD, "1/2"},   {0xBE, "3/4"},  {0xBF, "?"},     {0xC6, "AE"},
    {0xD0, "D"},      {0xD7, "x"},     {0xD8, "O"},    {0xDE, "Th"},    {0xDF, "ss"},
    {0xE6, "ae"},     {0xF0, "d"},     {0xF7, "/"},    {0xF8, "o"},     {0xFE, "th"},
    {0x110, "D"},     {0x111, "d"},    {0x131, "i"},   {0x132, "IJ"},   {0x133, "ij"},
    {0x141, "L"},     {0x142, "l"},    {0x14A, "N"},   {0x14B, "n"},    {0x152, "OE"},
    {0x153, "oe"},    {0x192, "f"},    {0x237, "j"},   {0x2C6, "^"},    {0x2C7, "v"},
    {0x2D8, "u"},     {0x2D9, "."},    {0x2DA, "o"},   {0x2DB, ","},    {0x2DC, "~"},
    {0x2DD, "\""},    {0x2013, "-"},   {0x2014, "--"}, {0x2016, "||"},  {0x2018, "'"},
    {0x2019, "'"},    {0x201A, ","},   {0x201C, "\""}, {0x201D, "\""},  {0x201E, "\""},
    {0x2020, "+"},    {0x2021, "++"},  {0x2022, "o"},  {0x2026, "..."}, {0x2030, "%o"},
    {0x2032, "'"},    {0x2039, "<"},   {0x203A, ">"},  {0x2044, "/"},   {0x20AC, "EUR"},
    {0x2122, "(TM)"}, {0x2190, "<-"},  {0x2192, "->"}, {0x2194, "<->"}, {0x21D0, "<="},
    {0x21D2, "=>"},   {0x21D4, "<=>"}, {0x2212, "-"},  {0x2215, "/"},   {0x2216, "\\"},
    {0x2217, "*"},    {0x2218, "o"},   {0x2219, "."},  {0x221E, "oo"},  {0x2223, "|"},
    {0x2225, "||"},   {0x2227, "^"},   {0x2228, "v"},  {0x223C, "~"},   {0x2248, "~~"},
    {0x2260, "/="},   {0x2261, "=="},  {0x2264, "<="}, {0x2265, ">="},  {0x226A, "<<"},
    {0x226B, ">>"},   {0x22C5, "."},   {0x22C6, "*"},  {0x2423, "_"},   {0x27E8, "<"},
    {0x27E9, ">"},    {0xFB00, "ff"},  {0xFB01, "fi"}, {0xFB02, "fl"},  {0xFB03, "ffi"},
    {0xFB04, "ffl"},
};

// Strict here too: two rows for one code point would leave one of them out of reach, and the build
// stops instead.
constexpr bool ascii_forms_sorted()
{
    for (std::size_t i = 1; i < std::size(ascii_forms); ++i)
        if (!(ascii_forms[i - 1].c < ascii_forms[i].c)) return false;
    return true;
}
static_assert(ascii_forms_sorted(), "ascii_forms must be sorted by code point");

// The spacing accents and their combining marks.
constexpr std::pair<char32_t, char32_t> spacing_accents[] = {
    {U'`', mark::grave},         {0xB4, mark::acute},      {0x2C6, mark::circumflex},
    {0x2DC, mark::tilde},        {0xAF, mark::macron},     {0x2D8, mark::breve},
    {0x2D9, mark::dot},          {0xA8, mark::dieresis},   {0x2DA, mark::ring},
    {0x2DD, mark::double_acute}, {0x2C7, mark::caron},     {0xB8, mark::cedilla},
    {0x2DB, mark::ogonek},       {U'^', mark::circumflex}, {U'~', mark::tilde},
};

// Gives 0 for anything that is not a spacing accent, which serves as "no mark" in the tables. Two
// characters may share a mark: both 0x2C6 and the ASCII ^ give the circumflex 0x302, since the
// typewriter table keeps the ASCII sign as its accent.
char32_t mark_of_accent(char32_t c)
{
    for (auto [accent, m] : spacing_accents)
        if (accent == c) return m;
    return 0;
}

// Fills codes first.. with the characters of `text`, one code each; a
// zero character leaves its code showing nothing.
void fill(FontGlyphs& t, int first, std::u32string_view text)
{
    for (char32_t c : text) {
        // The code advances for a zero character too, because the increment comes before the test
        // below. The caller must keep first plus the length of the text within the table, as the
        // index is not checked.
        GlyphText& g = t[static_cast<std::size_t>(first++)];
        // Starting from an empty entry also removes the mark and any further letters of an earlier
        // fill. Later calls can thus replace single codes of a table, but mark_accents() has to
        // come after the last fill of its codes.
        g = GlyphText{};
        if (c == 0) continue;
        g.text[0] = c;
        g.length = 1;
    }
}

// Unlike fill(), which spreads its text over consecutive codes, this puts all the letters into one
// code. They must fit the entry's text; the longest passed here are the three of "ffi" and "ffl".
void ligature(FontGlyphs& t, int code, std::u32string_view letters)
{
    GlyphText& g = t[static_cast<std::size_t>(code)];
    g = GlyphText{};
    for (char32_t c : letters) g.text[g.length++] = c;
}

// Marks the accents of a table: their spacing form stays their text.
void mark_accents(FontGlyphs& t, std::initializer_list<int> codes)
{
    for (int code : codes) {
        GlyphText& g = t[static_cast<std::size_t>(code)];
        // The mark is derived from the text already in the entry, so the code must have been
        // filled first. In the T1 table code 7 holds ˇ and so gets the caron 0x30C.
        g.mark = mark_of_accent(g.text[0]);
    }
}

// Codes 33 to 126 stand for themselves. It runs first in the tables that use it, so that the fills
// after it can replace the codes where the font differs from ASCII. Code 32 is left empty.
void fill_ascii(FontGlyphs& t)
{
    for (char32_t c = 33; c <= 126; ++c) fill(t, static_cast<int>(c), std::u32string_view(&c, 1));
}

// Eleven letters, for codes 0 to 10 of both the OT1 and the OML tables; the texts that follow
// start at code 11 and depend on that count.
constexpr std::u32string_view upper_greek = U"ΓΔΘΛΞΠΣΥΦΨΩ";

// Builds the three OT1 variants, which share codes 0 to 10 and 16 to 31 and differ in 11 to 15 and
// in some of the ASCII positions.
FontGlyphs make_ot1(TexEncoding kind)
{
    FontGlyphs t{};
    fill_ascii(t);
    fill(t, 0, upper_greek);
    if (kind == TexEncoding::ot1) {
        ligature(t, 11, U"ff");
        ligature(t, 12, U"fi");
        ligature(t, 13, U"fl");
        ligature(t, 14, U"ffi");
        ligature(t, 15, U"ffl");
    } else {
        // Both the variant without ligatures and the typewriter one come here: codes 11 to 15 hold
        // two arrows, the straight quote and the inverted marks.
        fill(t, 11, U"↑↓'¡¿");
    }
    // 16..31: dotless i and j, accents, ß æ œ ø Æ Œ Ø; 32 is the bar of ł.
    fill(t, 16, U"ıȷ`´ˇ˘¯˚¸ßæœøÆŒØ");
    // These are the codes from ` to ¸ in the text above: 16 and 17 are the dotless letters and 25
    // begins the run from ß on.
    mark_accents(t, {18, 19, 20, 21, 22, 23, 24});
    // The bar of ł and Ł, set over its letter.
    fill(t, 32, U"/");
    // Set directly, since / is not among the spacing accents and mark_accents() would store 0.
    // With it, compose() turns l and 0x337 into 0x142, the ł.
    t[32].mark = mark::short_solidus;
    if (kind == TexEncoding::ot1_typewriter) {
        // Replaces the bar set above and clears its mark with it, so code 32 is an ordinary
        // visible space in this variant.
        fill(t, 32, U"␣");
        fill(t, 39, U"’");
        fill(t, 96, U"‘");
        fill(t, 127, U"¨");
        // Codes 94 and 126 still hold the ASCII ^ and ~ from fill_ascii(), which spacing_accents
        // lists beside the true spacing forms.
        mark_accents(t, {94, 126, 127});
    } else {
        fill(t, 34, U"”");
        fill(t, 39, U"’");
        fill(t, 60, U"¡");
        fill(t, 62, U"¿");
        fill(t, 92, U"“");
        // Three codes at once: 94 and 95 become the circumflex and dot accents, and 96 the opening
        // quote, which gets no mark.
        fill(t, 94, U"ˆ˙‘");
        // Fills 123 to 127: two dashes, then the three accents at 125, 126 and 127 that are marked
        // below.
        fill(t, 123, U"–—˝˜¨");
        mark_accents(t, {94, 95, 125, 126, 127});
    }
    return t;
}

FontGlyphs make_t1()
{
    FontGlyphs t{};
    fill_ascii(t);
    // Twenty-three signs, codes 0 to 22. The accents are the first thirteen, 0 to 12; the quotes
    // and dashes after them get no mark.
    fill(t, 0, U"`´ˆ˜¨˝˚ˇ˘¯˙¸˛‚‹›“”„«»–—");
    mark_accents(t, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // 23 is the zero-width compound-word mark, 24 the zero of ‰.
    fill(t, 25, U"ıȷ");
    ligature(t, 27, U"ff");
    ligature(t, 28, U"fi");
    ligature(t, 29, U"fl");
    ligature(t, 30, U"ffi");
    ligature(t, 31, U"ffl");
    fill(t, 32, U"␣");
    fill(t, 39, U"’");
    fill(t, 96, U"‘");
    fill(t, 127, U"-");
    // Thirty-two characters for codes 128 to 159; the next line holds as many for 160 to 191, so
    // the loop after it begins exactly where they end. A character added or lost in either text
    // would shift every code behind it.
    fill(t, 128, U"ĂĄĆČĎĚĘĞĹĽŁŃŇŊŐŔŘŚŠŞŤŢŰŮŸŹŽŻĲİđ§");
    fill(t, 160, U"ăąćčďěęğĺľłńňŋőŕřśšşťţűůÿźžżĳ¡¿£");
    // The upper quarter follows Latin-1, where the code is the code point. The four codes that
    // differ are overwritten below, so this loop must come first: 215 and 247 would otherwise be ×
    // and ÷, 223 would be ß and 255 would be ÿ.
    for (char32_t c = 0xC0; c <= 0xFF; ++c)
        fill(t, static_cast<int>(c), std::u32string_view(&c, 1));
    fill(t, 215, U"Œ");
    ligature(t, 223, U"SS");
    fill(t, 247, U"œ");
    fill(t, 255, U"ß");
    return t;
}

FontGlyphs make_ts1()
{
    // No ASCII is filled in here: the letter positions of this symbol encoding mostly hold
    // nothing, and the few ASCII signs it shares are set one by one.
    FontGlyphs t{};
    fill(t, 0, U"`´ˆ˜¨˝˚ˇ˘¯˙¸˛‚");
    mark_accents(t, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    fill(t, 18, U"„");
    fill(t, 21, U"–—");
    fill(t, 24, U"←→");
    fill(t, 36, U"$");
    fill(t, 39, U"'");
    fill(t, 42, U"*");
    // Fourteen signs, codes 44 to 57, each at its own ASCII code.
    fill(t, 44, U",-./0123456789");
    fill(t, 60, U"〈−〉");
    fill(t, 77, U"℧");
    fill(t, 79, U"○");
    fill(t, 87, U"Ω");
    fill(t, 91, U"⟦");
    fill(t, 93, U"⟧↑↓`");
    fill(t, 98, U"★");
    fill(t, 100, U"†");
    fill(t, 108, U"◯");
    fill(t, 110, U"♪");
    fill(t, 126, U"~");
    // Forty-three signs, codes 128 to 170. Code 171 is passed over and stays empty, and the next
    // text goes on at 172.
    fill(t, 128, U"˘ˇ″‶†‡‖‰•℃$¢ƒ₡₩₦₲₱₤℞‽⸘₫™‱¶฿№⁒℮◦℠⁅⁆¢£¤¥¦§¨©ª");
    fill(t, 172, U"¬℗®¯°±²³´µ¶·※¹º√¼½¾€");
    fill(t, 214, U"×");
    fill(t, 246, U"÷");
    return t;
}

FontGlyphs make_oml()
{
    FontGlyphs t{};
    fill(t, 0, upper_greek);
    // Thirty-three signs, codes 11 to 43; 44 and 45 stay empty.
    fill(t, 11, U"αβγδϵζηθικλμνξπρστυϕχψωεϑϖϱςφ↼↽⇀⇁");
    // Nineteen signs, codes 46 to 64, ending just before A at 65. The digits land on their ASCII
    // codes 48 to 57, but the full stop and comma are at 58 and 59.
    fill(t, 46, U"▷◁0123456789.,</>⋆∂");
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        fill(t, static_cast<int>(c), std::u32string_view(&c, 1));
    fill(t, 91, U"♭♮♯⌣⌢ℓ");
    for (char32_t c = U'a'; c <= U'z'; ++c)
        fill(t, static_cast<int>(c), std::u32string_view(&c, 1));
    fill(t, 123, U"ıȷ℘");
    return t;
}

FontGlyphs make_oms()
{
    FontGlyphs t{};
    // Fifty-four signs, codes 0 to 53. Codes 54 and 55 stay empty, so the next text has to name
    // its start, 56, and runs up to 64.
    fill(t, 0, U"−·×∗÷⋄±∓⊕⊖⊗⊘⊙◯∘•≍≡⊆⊇≤≥⪯⪰∼≈⊂⊃≪≫≺≻←→↑↓↔↗↘≃⇐⇒⇑⇓⇔↖↙∝′∞∈∋△▽");
    fill(t, 56, U"∀∃¬∅ℜℑ⊤⊥ℵ");
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        fill(t, static_cast<int>(c), std::u32string_view(&c, 1));
    // Thirty-seven signs, codes 91 to 127, which completes the table after the capitals.
    fill(t, 91, U"∪∩⊎∧∨⊢⊣⌊⌋⌈⌉{}⟨⟩|‖↕⇕\\≀√⨿∇∫⊔⊓⊑⊒§†‡¶♣♦♥♠");
    return t;
}

FontGlyphs make_omx()
{
    FontGlyphs t{};
    // Delimiters in four sizes, then the pieces the big ones are built of.
    fill(t, 0, U"()[]⌊⌋⌈⌉{}⟨⟩|‖/\\()()[]⌊⌋⌈⌉{}⟨⟩/\\()[]⌊⌋⌈⌉{}⟨⟩/\\/\\");
    // Codes 48 to 69 are left empty, and so is everything from 117 on. Repeated signs are the same
    // symbol in another size: 80 to 87 and 88 to 95 hold the same eight operators, so both sizes
    // give the same text.
    fill(t, 70, U"⊔⊔∮∮⊙⊙⊕⊕⊗⊗∑∏∫⋃⋂⊎⋀⋁∑∏∫⋃⋂⊎⋀⋁∐∐^^^~~~[]⌊⌋⌈⌉{}√√√√√");
    return t;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    // The cast matters where char is signed: std::tolower() is undefined for negative values other
    // than EOF, which a byte above 127 would be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with_any(std::string_view name, std::initializer_list<std::string_view> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return name.starts_with(p); });
}

}  // namespace

// The coding scheme decides when there is one; the font name counts only if the scheme is empty or
// "unspecified". Both are compared without regard to case.
TexEncoding recognise_encoding(std::string_view coding_scheme, std::string_view font_name)
{
    const std::string scheme = lower(coding_scheme);
    if (scheme == "tex text") return TexEncoding::ot1;
    if (scheme == "tex text without f-ligatures") return TexEncoding::ot1_no_ligatures;
    if (scheme == "tex typewriter text") return TexEncoding::ot1_typewriter;
    if (scheme == "tex math italic") return TexEncoding::oml;
    if (scheme == "tex math symbols") return TexEncoding::oms;
    if (scheme == "tex math extension") return TexEncoding::omx;
    // Only the beginning is compared here and on the next line, so a scheme with further words
    // after it is recognised too.
    if (scheme.starts_with("extended tex font encoding")) return TexEncoding::t1;
    if (scheme.starts_with("tex text companion symbols")) return TexEncoding::ts1;
    // A scheme that is given but not known ends the search: guessing from the name would
    // contradict what the font says of itself.
    if (!scheme.empty() && scheme != "unspecified") return TexEncoding::unknown;
    // No scheme: the families of TeX Live's own fonts, by name.
    const std::string name = lower(font_name);
    // The order of these tests matters, because "cm" at the end matches every name the longer cm
    // prefixes match. So cmmi10 is found as math italic first, while cmr10 falls through to plain
    // OT1.
    if (starts_with_any(name, {"cmtt", "cmsltt", "cmitt", "cmtcsc"}))
        return TexEncoding::ot1_typewriter;
    if (starts_with_any(name, {"cmcsc"})) return TexEncoding::ot1_no_ligatures;
    if (starts_with_any(name, {"cmmi", "cmbrmi"})) return TexEncoding::oml;
    if (starts_with_any(name, {"cmsy", "cmbsy", "cmbrsy"})) return TexEncoding::oms;
    if (starts_with_any(name, {"cmex"})) return TexEncoding::omx;
    if (starts_with_any(name, {"tc"})) return TexEncoding::ts1;
    if (starts_with_any(name, {"ec", "ae"})) return TexEncoding::t1;
    if (starts_with_any(name, {"cm"})) return TexEncoding::ot1;
    return TexEncoding::unknown;
}

// The reference stays valid until the program ends, so callers may keep it. The first call builds
// all the tables, whichever encoding it asks for; the language makes that initialization happen
// once even with several threads.
const FontGlyphs& encoding_glyphs(TexEncoding encoding)
{
    static const FontGlyphs none{};
    static const FontGlyphs ot1 = make_ot1(TexEncoding::ot1);
    static const FontGlyphs ot1_no_ligatures = make_ot1(TexEncoding::ot1_no_ligatures);
    static const FontGlyphs ot1_typewriter = make_ot1(TexEncoding::ot1_typewriter);
    static const FontGlyphs t1 = make_t1();
    static const FontGlyphs ts1 = make_ts1();
    static const FontGlyphs oml = make_oml();
    static const FontGlyphs oms = make_oms();
    static const FontGlyphs omx = make_omx();
    switch (encoding) {
    case TexEncoding::ot1:
        return ot1;
    case TexEncoding::ot1_no_ligatures:
        return ot1_no_ligatures;
    case TexEncoding::ot1_typewriter:
        return ot1_typewriter;
    case TexEncoding::t1:
        return t1;
    case TexEncoding::ts1:
        return ts1;
    case TexEncoding::oml:
        return oml;
    case TexEncoding::oms:
        return oms;
    case TexEncoding::omx:
        return omx;
    // Listed by name instead of under a default, so that a compiler can warn when a new encoding
    // has no case. It leads to the table in which every code is empty.
    case TexEncoding::unknown:
        break;
    }
    return none;
}

// Returns 0 when the table has no single character for the pair, as for q with an acute; the
// caller then has to deal with base and mark separately.
char32_t compose(char32_t base, char32_t m)
{
    // TeX sets accents over dotless i and j, while the table lists the dotted letters. Thus 0x131
    // with the acute 0x301 is looked up as i and gives 0xED, the í.
    if (base == 0x131) base = U'i';
    if (base == 0x237) base = U'j';
    const Composition key{base, m, 0};
    auto it = std::lower_bound(std::begin(compositions), std::end(compositions), key,
                               [](const Composition& a, const Composition& b) {
                                   // This must be the same order that compositions_sorted()
                                   // checks. The letter takes no part in it, so the 0 in the key
                                   // has no effect.
                                   return a.base < b.base || (a.base == b.base && a.mark < b.mark);
                               });
    // lower_bound() stops at the first row not below the key, which may belong to another pair or
    // be the end of the table.
    if (it != std::end(compositions) && it->base == base && it->mark == m) return it->letter;
    return 0;
}

// Tries ASCII itself, then ascii_forms, then the base of an accented letter. The result is empty
// for a character with none of these, such as a Greek letter. Every view returned refers to static
// data.
std::string_view ascii_form(char32_t c)
{
    // A view needs a char in memory that outlives the call, so each ASCII character has a lasting
    // one here.
    static const std::array<char, 128> ascii = [] {
        std::array<char, 128> a{};
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i);
        return a;
    }();
    if (c < 128) return std::string_view(&ascii[c], 1);
    auto it = std::lower_bound(std::begin(ascii_forms), std::end(ascii_forms), c,
                               [](const AsciiForm& f, char32_t v) { return f.c < v; });
    if (it != std::end(ascii_forms) && it->c == c) return it->form;
    // An accented letter: its base letter.
    static const std::vector<Composition> by_letter = [] {
        // compositions is ordered by base and mark, which is no help when searching by letter, so
        // a copy sorted by letter is made on first use.
        std::vector<Composition> v(std::begin(compositions), std::end(compositions));
        std::sort(v.begin(), v.end(),
                  [](const Composition& a, const Composition& b) { return a.letter < b.letter; });
        return v;
    }();
    auto l = std::lower_bound(by_letter.begin(), by_letter.end(), c,
                              [](const Composition& a, char32_t v) { return a.letter < v; });
    // The base is an ASCII letter in every row, so the inner call returns at its first test and
    // the recursion goes one level deep: 0x1E0D leads to d.
    if (l != by_letter.end() && l->letter == c) return ascii_form(l->base);
    return {};
}

// The Arabic range beginning at 0x64B stops at 0x65F because the Arabic digits follow from 0x660.
bool is_combining_mark(char32_t c)
{
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x64B && c <= 0x65F) || c == 0x670 ||
           (c >= 0x6D6 && c <= 0x6ED) || (c >= 0x20D0 && c <= 0x20FF);
}

// Makes the lookup available outside the unnamed namespace: 0x2C7 gives the caron 0x30C, and a
// letter gives 0.
char32_t accent_mark(char32_t c) { return mark_of_accent(c); }

bool right_to_left(char32_t c)
{
    // Both sets of Arabic digits lie inside the 0x600 to 0x6FF block tested next but are written
    // left to right, so they must be ruled out first.
    if ((c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9)) return false;
    // Only Arabic blocks are covered, the last two being the presentation forms; a Hebrew letter
    // such as 0x5D0 gives false.
    return (c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The caller must pass a valid code point: surrogates and values above 0x10FFFF are not checked
// for.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Two bytes hold 11 bits, the upper five in the first: 0xE9 gives 0xC3 and 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Three bytes hold 16 bits, split 4, 6 and 6: the euro sign 0x20AC gives 0xE2, 0x82 and
        // 0xAC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Four bytes, split 3, 6, 6 and 6: 0x1D11E gives 0xF0, 0x9D, 0x84 and 0x9E.
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace pelkar
