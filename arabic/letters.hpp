// The letters of the word buffer, worked out when the program is compiled
// from the rows of the letter table (letters.txt, read at build time): one
// small number per letter code, and for each letter the text it is written
// with in each contextual form, so that writing a word copies texts found
// in advance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavrelin {

enum class Joining : std::int16_t {
    right = 0,  // joins only to the letter before it
    dual = 1,   // joins on both sides
    none = 2,   // an empty entry
};

// Contextual forms, as written after the letter code.
inline constexpr std::int16_t form_isolated = 0;
inline constexpr std::int16_t form_initial = 1;
inline constexpr std::int16_t form_medial = 2;
inline constexpr std::int16_t form_final = 3;

// A short text of at most `Capacity` characters, kept in place: a letter
// code, a vowel code or a letter's written form. A text that does not fit
// is cut to the capacity.
template <std::size_t Capacity> class CodeText {
public:
    static constexpr std::size_t capacity = Capacity;

    constexpr void clear() { size_ = 0; }
    // Replaces the text.
    constexpr void assign(std::string_view text)
    {
        size_ = 0;
        append(text);
    }
    // Adds `text` at the end, cut to the room that is left.
    constexpr void append(std::string_view text)
    {
        // Plain loops here and below: the texts are one to a few characters
        // long, fewer than it takes to set up a call that copies.
        std::size_t size = size_;
        for (const char c : text) {
            if (size == capacity) break;
            chars_[size] = c;
            ++size;
        }
        size_ = static_cast<std::uint8_t>(size);
    }
    constexpr bool empty() const { return size_ == 0; }
    constexpr std::size_t size() const { return size_; }
    constexpr std::string_view view() const { return {chars_.data(), size_}; }
    // Writes the text at `p` and returns its end, p + size(). The whole
    // object is copied, the characters after the text and the size
    // included, so `p` must have room for sizeof(CodeText); the next write
    // covers them. A copy of a fixed size takes no branch on the length of
    // the text, which differs from one letter to the next, and for a
    // capacity of 7 or 15 it is a single move of 8 or 16 bytes.
    char* put(char* p) const
    {
        std::memcpy(p, this, sizeof(*this));
        return p + size_;
    }

private:
    std::array<char, capacity> chars_{};
    std::uint8_t size_ = 0;
};

// A letter code of the table has one or two characters, a lam-alif
// ligature's three.
using LetterCode = CodeText<4>;
// The longest vowel is a lam-alif ligature's "+a|N/+a|N", of 9 characters;
// the room for 15 makes the object 16 bytes, copied in one move.
using VowelCode = CodeText<15>;
// A letter as written: its code, the "/" of a final Urdu "h", and the form
// digit, at most 4 characters; 7 make the object 8 bytes.
using FormText = CodeText<7>;
static_assert(sizeof(VowelCode) == 16 && sizeof(FormText) == 8);

// A row of the letter table.
struct LetterRow {
    std::string_view spelling;
    std::string_view code;
    Joining joining;
};

inline constexpr LetterRow letter_rows[] = {
#include "letter_rows.inc"
};

// The number of a letter of the word buffer: one for each letter code of
// the table, then one for each lam-alif ligature.
using LetterId = std::uint8_t;
// The number of no letter.
inline constexpr LetterId no_letter = 255;

// A letter of the word buffer.
struct Letter {
    LetterCode code;
    Joining joining = Joining::none;
    // 1 when the letter joins to a letter after it (a dual-joining one),
    // else 0: the second half of the index into `forms`.
    std::uint8_t joins_after = 0;
    // For an alif, its ligature with a lam; for any other letter, no_letter.
    LetterId ligature = no_letter;
    // Indexed by the Urdu mode, then by 2 * (joined to the letter before) +
    // (joined to the letter after).
    std::array<std::array<FormText, 4>, 2> forms{};
};

namespace letters_detail {

constexpr bool is_alif_code(std::string_view code)
{
    return code == "A" || code == "'a" || code == "'i" || code == "'A" || code == "AA";
}

// The contextual form for 2 * joined before + joined after.
inline constexpr std::array<std::int16_t, 4> form_of_joins = {form_isolated, form_initial,
                                                              form_final, form_medial};

}  // namespace letters_detail

// With Urdu mode on, a final "h" is written "h/".
constexpr bool takes_urdu_slash(std::string_view code, std::int16_t form, bool urdu_mode)
{
    return urdu_mode && form == form_final && code == "h";
}

namespace letters_detail {

constexpr std::int16_t default_form(Joining joining)
{
    return joining == Joining::right ? form_final : form_medial;
}

// The codes of the table, each once, in the order of their first row.
struct Codes {
    std::array<std::string_view, std::size(letter_rows)> code{};
    std::array<Joining, std::size(letter_rows)> joining{};
    std::size_t count = 0;
    std::size_t alifs = 0;
};

constexpr Codes distinct_codes()
{
    Codes c;
    for (const LetterRow& row : letter_rows) {
        bool known = false;
        for (std::size_t i = 0; i < c.count; ++i) {
            if (c.code[i] != row.code) continue;
            // The word buffer keeps one joining class for each code.
            if (c.joining[i] != row.joining) throw "a letter code with two joining classes";
            known = true;
        }
        if (known) continue;
        if (row.code.empty() || row.code.size() > 2) throw "a letter code of 1 or 2 characters";
        c.code[c.count] = row.code;
        c.joining[c.count] = row.joining;
        ++c.count;
        if (is_alif_code(row.code)) ++c.alifs;
    }
    return c;
}

inline constexpr Codes codes = distinct_codes();

}  // namespace letters_detail

// Letters of the word buffer, the ligatures included.
inline constexpr std::size_t letter_count =
    letters_detail::codes.count + letters_detail::codes.alifs;
static_assert(letter_count < no_letter, "a letter number fits in a byte");

namespace letters_detail {

constexpr Letter make_letter(std::string_view code, Joining joining)
{
    Letter l;
    l.code.assign(code);
    l.joining = joining;
    l.joins_after = joining == Joining::dual ? 1 : 0;
    l.ligature = no_letter;
    for (std::size_t urdu = 0; urdu < 2; ++urdu) {
        for (std::size_t joins = 0; joins < 4; ++joins) {
            const std::int16_t form = form_of_joins[joins];
            FormText& text = l.forms[urdu][joins];
            text.assign(code);
            if (takes_urdu_slash(code, form, urdu == 1)) text.append("/");
            if (form != default_form(joining)) {
                const char digit[1] = {static_cast<char>('0' + form)};
                text.append({digit, 1});
            }
        }
    }
    return l;
}

// Every number a byte can hold has a letter: the ones past the table's are
// empty, written as nothing.
constexpr std::array<Letter, 256> make_letters()
{
    std::array<Letter, 256> all{};
    std::size_t next_ligature = codes.count;
    for (std::size_t i = 0; i < codes.count; ++i) {
        all[i] = make_letter(codes.code[i], codes.joining[i]);
        if (!is_alif_code(codes.code[i])) continue;
        // A lam-alif ligature joins only to the letter before it.
        LetterCode ligature;
        ligature.assign("l");
        ligature.append(codes.code[i]);
        all[next_ligature] = make_letter(ligature.view(), Joining::right);
        all[i].ligature = static_cast<LetterId>(next_ligature);
        ++next_ligature;
    }
    return all;
}

constexpr LetterId letter_of(std::string_view code)
{
    for (std::size_t i = 0; i < codes.count; ++i) {
        if (codes.code[i] == code) return static_cast<LetterId>(i);
    }
    return no_letter;
}

// Gives `slot`, a spelling's place in a look-up table, the letter of `row`.
constexpr void fill_spelling_slot(LetterId& slot, const LetterRow& row)
{
    if (slot != no_letter) throw "a spelling given twice";
    slot = letter_of(row.code);
}

// The letter of each spelling of one or two characters, by its characters.
constexpr std::array<LetterId, 128> single_spellings()
{
    std::array<LetterId, 128> table{};
    table.fill(no_letter);
    for (const LetterRow& row : letter_rows) {
        if (row.spelling.size() != 1) continue;
        fill_spelling_slot(table[static_cast<unsigned char>(row.spelling[0]) & 0x7F], row);
    }
    return table;
}

constexpr std::array<std::array<LetterId, 128>, 128> pair_spellings()
{
    std::array<std::array<LetterId, 128>, 128> table{};
    for (auto& row : table) row.fill(no_letter);
    for (const LetterRow& row : letter_rows) {
        if (row.spelling.size() != 2) continue;
        fill_spelling_slot(table[static_cast<unsigned char>(row.spelling[0]) & 0x7F]
                                [static_cast<unsigned char>(row.spelling[1]) & 0x7F],
                           row);
    }
    return table;
}

inline constexpr std::array<LetterId, 128> by_single = single_spellings();
inline constexpr std::array<std::array<LetterId, 128>, 128> by_pair = pair_spellings();

}  // namespace letters_detail

inline constexpr std::array<Letter, 256> letters = letters_detail::make_letters();

// The lam, whose ligatures the word buffer forms; no_letter when the table
// has none.
inline constexpr LetterId lam = letters_detail::letter_of("l");

// The letter of row `Row` of the table.
template <std::size_t Row>
inline constexpr LetterId letter_of_row = letters_detail::letter_of(letter_rows[Row].code);

// The letter spelt by the `Length` characters at `text`, for a text that
// the scanner matched as a spelling of the table; no_letter for any other
// text.
template <std::size_t Length> LetterId letter_of_spelling(const unsigned char* text)
{
    static_assert(Length == 1 || Length == 2, "spellings looked up have 1 or 2 characters");
    if constexpr (Length == 1)
        return letters_detail::by_single[text[0] & 0x7Fu];
    else
        return letters_detail::by_pair[text[0] & 0x7Fu][text[1] & 0x7Fu];
}

}  // namespace tavrelin
