// The transliteration's spellings: the letter codes with their joining
// classes, the vowel codes, and the longest spelling that begins at a given
// place of a text. The scanner reads the letters and vowels of Arabic text
// with these tables (the word buffer's store_spellings(), spelling_at())
// instead of one flex rule per spelling; `spellings` below is the one list
// of spellings, and its longest match is the one the rules for letters and
// vowels would make.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrelin {

enum class Joining : std::int16_t {
    right = 0,  // joins only to the letter before it
    dual = 1,   // joins on both sides
    none = 2,   // an empty entry
};

// A letter code, as the word buffer holds and writes it.
struct LetterCode {
    std::string_view text;
    Joining join;       // class of the letters stored with this code
    bool alif = false;  // one of the codes a lam joins into lam-alif
};

// Every code a consonant can have: those the spellings store, then those
// end_word() makes of them (Urdu "h/" and the five lam-alif ligatures).
// Two spellings with the same code ("U" and "w") share its entry, so
// equal codes have equal indexes.
inline constexpr std::array letter_codes{
    // Right-joining.
    LetterCode{"A", Joining::right, true},
    LetterCode{"E", Joining::right},
    LetterCode{"U", Joining::right},
    LetterCode{"e", Joining::right},
    LetterCode{"r", Joining::right},
    LetterCode{"x", Joining::right},
    LetterCode{"d", Joining::right},
    LetterCode{"dh", Joining::right},
    LetterCode{"z", Joining::right},
    LetterCode{"zh", Joining::right},
    LetterCode{"'A", Joining::right, true},
    LetterCode{"'a", Joining::right, true},
    LetterCode{"'d", Joining::right},
    LetterCode{"'i", Joining::right, true},
    LetterCode{"'n", Joining::right},
    LetterCode{"'r", Joining::right},
    LetterCode{"'u", Joining::right},
    LetterCode{"\"h", Joining::right},
    LetterCode{"\"t", Joining::right},
    LetterCode{"AA", Joining::right, true},
    // Dual-joining.
    LetterCode{"D", Joining::dual},
    LetterCode{"H", Joining::dual},
    LetterCode{"I", Joining::dual},
    LetterCode{"S", Joining::dual},
    LetterCode{"T", Joining::dual},
    LetterCode{"Z", Joining::dual},
    LetterCode{"b", Joining::dual},
    LetterCode{"f", Joining::dual},
    LetterCode{"h", Joining::dual},
    LetterCode{"j", Joining::dual},
    LetterCode{"l", Joining::dual},
    LetterCode{"m", Joining::dual},
    LetterCode{"n", Joining::dual},
    LetterCode{"p", Joining::dual},
    LetterCode{"q", Joining::dual},
    LetterCode{"v", Joining::dual},
    LetterCode{"g", Joining::dual},
    LetterCode{"gh", Joining::dual},
    LetterCode{"k", Joining::dual},
    LetterCode{"kh", Joining::dual},
    LetterCode{"s", Joining::dual},
    LetterCode{"sh", Joining::dual},
    LetterCode{"t", Joining::dual},
    LetterCode{"th", Joining::dual},
    LetterCode{"ch", Joining::dual},
    LetterCode{"'t", Joining::dual},
    LetterCode{"'y", Joining::dual},
    LetterCode{"`", Joining::dual},
    LetterCode{"I/", Joining::dual},
    // Made by end_word(); their class is not used.
    LetterCode{"h/", Joining::dual},
    LetterCode{"lA", Joining::right},
    LetterCode{"l'A", Joining::right},
    LetterCode{"l'a", Joining::right},
    LetterCode{"l'i", Joining::right},
    LetterCode{"lAA", Joining::right},
};

using LetterId = std::uint8_t;

// Index of the code `text` in letter_codes.
constexpr LetterId code_id(std::string_view text)
{
    for (std::size_t i = 0; i < letter_codes.size(); ++i)
        if (letter_codes[i].text == text) return static_cast<LetterId>(i);
    throw "not a letter code";
}

// The vowel codes set_vowel() takes.
inline constexpr std::array<std::string_view, 9> vowel_codes{"a",  "i",  "u",   "aN", "iN",
                                                             "uN", "a|", "a|N", "="};

using VowelId = std::uint8_t;

constexpr VowelId vowel_code_id(std::string_view text)
{
    for (std::size_t i = 0; i < vowel_codes.size(); ++i)
        if (vowel_codes[i] == text) return static_cast<VowelId>(i);
    throw "not a vowel code";
}

// What a spelling stands for.
struct Spelling {
    std::string_view text;
    bool vowel;         // a vowel code, else a letter code
    std::uint8_t code;  // index in vowel_codes or letter_codes
};

namespace detail {

consteval Spelling letter(std::string_view text, std::string_view code)
{
    return {text, false, code_id(code)};
}
consteval Spelling letter(std::string_view text) { return letter(text, text); }
consteval Spelling vowel(std::string_view text, std::string_view code)
{
    return {text, true, vowel_code_id(code)};
}
consteval Spelling vowel(std::string_view text) { return vowel(text, text); }

}  // namespace detail

// The spellings of letters (each may also follow a hyphen, which marks it
// as never doubled) and of vowels.
inline constexpr std::array spellings{
    detail::letter("A"),   detail::letter("E"),         detail::letter("U"),
    detail::letter("e"),   detail::letter("r"),         detail::letter("x"),
    detail::letter("d"),   detail::letter("dh"),        detail::letter("z"),
    detail::letter("zh"),  detail::letter("'A"),        detail::letter("'a"),
    detail::letter("'d"),  detail::letter("'i"),        detail::letter("'n"),
    detail::letter("'r"),  detail::letter("'u"),        detail::letter("\"h"),
    detail::letter("\"t"), detail::letter("\"A", "AA"), detail::letter("w", "U"),
    detail::letter("D"),   detail::letter("H"),         detail::letter("I"),
    detail::letter("S"),   detail::letter("T"),         detail::letter("Z"),
    detail::letter("b"),   detail::letter("f"),         detail::letter("h"),
    detail::letter("j"),   detail::letter("l"),         detail::letter("m"),
    detail::letter("n"),   detail::letter("p"),         detail::letter("q"),
    detail::letter("v"),   detail::letter("g"),         detail::letter("gh"),
    detail::letter("k"),   detail::letter("kh"),        detail::letter("s"),
    detail::letter("sh"),  detail::letter("t"),         detail::letter("th"),
    detail::letter("ch"),  detail::letter("'t"),        detail::letter("'y"),
    detail::letter("`"),   detail::letter("y", "I/"),   detail::vowel("a"),
    detail::vowel("i"),    detail::vowel("u"),          detail::vowel("aN"),
    detail::vowel("iN"),   detail::vowel("uN"),         detail::vowel("a|"),
    detail::vowel("a|N"),  detail::vowel("<>", "="),
};

// The longest spelling found at a place of a text.
struct SpellingMatch {
    std::uint8_t length = 0;  // 0: no spelling begins there
    bool vowel = false;
    bool no_doubling = false;  // a letter written with a leading hyphen
    std::uint8_t code = 0;
};

namespace detail {

consteval std::uint8_t spelling_index(std::string_view text)
{
    for (std::size_t i = 0; i < spellings.size(); ++i)
        if (spellings[i].text == text) return static_cast<std::uint8_t>(i);
    throw "not a spelling";
}

inline constexpr std::uint8_t a_bar = spelling_index("a|");
inline constexpr std::uint8_t a_bar_n = spelling_index("a|N");
static_assert(a_bar_n == a_bar + 1, "\"a|N\" is listed right after \"a|\"");

// Every spelling is below 0x80, at most three characters long, and the one
// of three characters is "a|" followed by "N"; no spelling begins with a
// hyphen; and an index fits in the six bits PairCell gives it.
consteval bool spellings_fit_the_table()
{
    for (const Spelling& s : spellings) {
        for (const char c : s.text)
            if (static_cast<unsigned char>(c) >= 128) return false;
        if (s.text.empty() || s.text[0] == '-') return false;
        if (s.text.size() > 3 || (s.text.size() == 3 && s.text != "a|N")) return false;
    }
    return spellings.size() <= 64;
}
static_assert(spellings_fit_the_table());

}  // namespace detail

// For the first two bytes of a text, the longest spelling of at most two
// characters that begins it: its index in `spellings` in the low six bits
// and its length above them (0: none). The cells of a hyphen have the
// length `hyphen`: look for a letter after it. The only longer spelling,
// "a|N", extends "a|".
class PairCell {
public:
    static constexpr unsigned hyphen = 3;

    constexpr PairCell() = default;
    constexpr PairCell(unsigned length, std::size_t index)
        : bits_(static_cast<std::uint8_t>(length << 6 | index))
    {
    }
    constexpr unsigned length() const { return bits_ >> 6; }
    constexpr unsigned index() const { return bits_ & 63u; }

private:
    std::uint8_t bits_ = 0;
};

// Indexed by pair_index() of the two bytes.
using PairTable = std::array<PairCell, 256 * 256>;

// The two bytes as one number, the first in the low byte: the compiler
// reads them as one 16-bit word on a little-endian machine.
inline constexpr std::size_t pair_index(const unsigned char* text)
{
    return static_cast<std::size_t>(text[0] | text[1] << 8);
}

consteval PairTable make_pair_table()
{
    PairTable table{};
    for (std::size_t c1 = 0; c1 < 256; ++c1) table['-' | c1 << 8] = PairCell(PairCell::hyphen, 0);
    // The spellings of one character first, then those of two, which are
    // longer where both match.
    for (const std::size_t size : {1u, 2u})
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            const std::string_view s = spellings[i].text;
            if (s.size() != size) continue;
            const auto c0 = static_cast<unsigned char>(s[0]);
            for (std::size_t c1 = 0; c1 < 256; ++c1)
                if (size == 1 || static_cast<unsigned char>(s[1]) == c1)
                    table[c0 | c1 << 8] = PairCell(static_cast<unsigned>(size), i);
        }
    return table;
}

inline constexpr PairTable spelling_pairs = make_pair_table();

// The longest spelling at text[0..], given that text[0] is not a hyphen
// and that text[1] and, when text[1] is '|', text[2] may be read.
inline SpellingMatch plain_spelling_at(const unsigned char* text)
{
    const PairCell cell = spelling_pairs[pair_index(text)];
    if (cell.length() == 0) return {};
    std::size_t i = cell.index();
    if (i == detail::a_bar && text[2] == 'N') i = detail::a_bar_n;
    const Spelling& s = spellings[i];
    return {static_cast<std::uint8_t>(s.text.size()), s.vowel, false, s.code};
}

// The longest letter or vowel spelling at the start of text[0..size), as
// the scanner's rules for letters and vowels would match it when nothing
// else follows. text[size] must be readable: it reads up to 3 bytes past
// text[0], no further than where a spelling could still go on.
inline SpellingMatch spelling_at(const unsigned char* text, std::size_t size)
{
    if (text[0] != '-') return plain_spelling_at(text);
    // A hyphen before a letter: the letter, never doubled. There is no
    // hyphen before a vowel.
    if (size < 2 || text[1] == '-') return {};
    SpellingMatch m = plain_spelling_at(text + 1);
    if (m.length == 0 || m.vowel) return {};
    m.length = static_cast<std::uint8_t>(m.length + 1);
    m.no_doubling = true;
    return m;
}

}  // namespace tavrelin
