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

// What the code does with a letter besides writing it (letters.txt, the
// role column).
enum class LetterRole : std::uint8_t {
    plain,
    alif,      // a lam before it forms a ligature with it
    lam,       // forms those ligatures
    urdu_heh,  // with Urdu mode on, written with "/" after its code when final
};

// A row of the letter table.
struct LetterRow {
    std::string_view spelling;
    std::string_view code;
    Joining joining;
    char32_t unicode;  // the Arabic letter it stands for
    LetterRole role;
};

inline constexpr LetterRow letter_rows[] = {
#include "letter_rows.inc"
};

// The number of a letter of the word buffer: one for each letter code of
// the table, then one for each lam-alif ligature.
using LetterId = std::uint8_t;
// The number of no letter.
inline constexpr LetterId no_letter = 255;

// What may follow a letter written without its form digit and make a
// reader take a longer code: the rest of that code, of one or two
// characters ("h" after "t", for "th").
using Continuation = CodeText<2>;
inline constexpr std::size_t max_continuations = 8;

// A letter of the word buffer.
struct Letter {
    LetterCode code;
    Joining joining = Joining::none;
    // 1 when the letter joins to a letter after it (a dual-joining one),
    // else 0: the second half of the index into `forms`.
    std::uint8_t joins_after = 0;
    // 1 when the letter joins to a dual-joining letter before it (all but
    // the letters that join neither side), else 0.
    std::uint8_t joins_before = 0;
    // For an alif, its ligature with a lam; for any other letter, no_letter.
    LetterId ligature = no_letter;
    // The index into `forms` of the letter's default form, written without
    // a digit (final for right-joining, medial for dual-joining letters);
    // 4, no index, for a letter that joins neither side.
    std::uint8_t bare_joins = 4;
    // The digit of the default form, written where leaving it out would be
    // ambiguous.
    char default_digit = 0;
    // The other codes that begin with this one, less this one: empty for
    // most letters.
    std::uint8_t continuation_count = 0;
    std::array<Continuation, max_continuations> continuations{};
    // Bit n set: this letter needs its digit before the letter numbered n,
    // whose code continues its own (worked out from the continuations).
    std::array<std::uint64_t, 4> digit_before{};
    constexpr bool needs_digit_before(std::uint8_t next) const
    {
        return (digit_before[next >> 6] >> (next & 63) & 1) != 0;
    }
    // Indexed by the Urdu mode, then by 2 * (joined to the letter before) +
    // (joined to the letter after).
    std::array<std::array<FormText, 4>, 2> forms{};
};

namespace letters_detail {

// The contextual form for 2 * joined before + joined after.
inline constexpr std::array<std::int16_t, 4> form_of_joins = {form_isolated, form_initial,
                                                              form_final, form_medial};

constexpr std::int16_t default_form(Joining joining)
{
    return joining == Joining::right ? form_final : joining == Joining::dual ? form_medial : -1;
}

// The codes of the table, each once, in the order of their first row.
struct Codes {
    std::array<std::string_view, std::size(letter_rows)> code{};
    std::array<Joining, std::size(letter_rows)> joining{};
    std::array<LetterRole, std::size(letter_rows)> role{};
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
            // The word buffer keeps one joining class and role for each code.
            if (c.joining[i] != row.joining) throw "a letter code with two joining classes";
            if (c.role[i] != row.role) throw "a letter code with two roles";
            known = true;
        }
        if (known) continue;
        if (row.code.empty() || row.code.size() > 2) throw "a letter code of 1 or 2 characters";
        c.code[c.count] = row.code;
        c.joining[c.count] = row.joining;
        c.role[c.count] = row.role;
        ++c.count;
        if (row.role == LetterRole::alif) {
            if (row.joining != Joining::right) throw "an alif joins only to the letter before it";
            ++c.alifs;
        }
    }
    return c;
}

inline constexpr Codes codes = distinct_codes();

constexpr bool takes_urdu_slash(LetterRole role, std::int16_t form, bool urdu_mode)
{
    return urdu_mode && form == form_final && role == LetterRole::urdu_heh;
}

constexpr Letter make_letter(std::string_view code, Joining joining, LetterRole role)
{
    Letter l;
    l.code.assign(code);
    l.joining = joining;
    l.joins_after = joining == Joining::dual ? 1 : 0;
    l.joins_before = joining == Joining::none ? 0 : 1;
    l.ligature = no_letter;
    const std::int16_t default_of_class = default_form(joining);
    if (default_of_class >= 0) l.default_digit = static_cast<char>('0' + default_of_class);
    for (std::size_t urdu = 0; urdu < 2; ++urdu) {
        for (std::size_t joins = 0; joins < 4; ++joins) {
            // A letter that joins neither side is isolated wherever it is.
            const std::int16_t form =
                joining == Joining::none ? form_isolated : form_of_joins[joins];
            FormText& text = l.forms[urdu][joins];
            text.assign(code);
            if (takes_urdu_slash(role, form, urdu == 1)) text.append("/");
            if (form == default_of_class) {
                l.bare_joins = static_cast<std::uint8_t>(joins);
            } else {
                const char digit[1] = {static_cast<char>('0' + form)};
                text.append({digit, 1});
            }
        }
    }
    return l;
}

// Every code the word buffer writes: the table's, the ligatures and the
// final Urdu heh.
struct AllCodes {
    std::array<LetterCode, 3 * std::size(letter_rows)> code{};
    std::size_t count = 0;
    constexpr void add(std::string_view c)
    {
        code[count].assign(c);
        ++count;
    }
};

constexpr AllCodes all_codes()
{
    AllCodes all;
    for (std::size_t i = 0; i < codes.count; ++i) {
        all.add(codes.code[i]);
        LetterCode extra;
        if (codes.role[i] == LetterRole::alif) {
            extra.assign("l");
            extra.append(codes.code[i]);
            all.add(extra.view());
        }
        if (codes.role[i] == LetterRole::urdu_heh) {
            extra.assign(codes.code[i]);
            extra.append("/");
            all.add(extra.view());
        }
    }
    return all;
}

// The characters a vowel code can begin with: what the word buffer writes
// after a letter that has a vowel ("+" the doubling sign, "=" the sukun).
constexpr bool begins_vowel(char c)
{
    return c == 'a' || c == 'i' || c == 'u' || c == '+' || c == '=';
}

// Fills in the continuations of `l`: the rest of each longer code that
// begins with its code. A code that begins with what starts a vowel or the
// elongation would be misread whatever the digits say: the table has none.
constexpr void find_continuations(Letter& l)
{
    const AllCodes all = all_codes();
    const std::string_view code = l.code.view();
    for (std::size_t i = 0; i < all.count; ++i) {
        const std::string_view other = all.code[i].view();
        if (begins_vowel(other[0]) || other[0] == '\\' || (other[0] >= '0' && other[0] <= '9'))
            throw "a letter code that begins like a vowel, a digit or the elongation";
        if (other.size() <= code.size() || other.substr(0, code.size()) != code) continue;
        const std::string_view rest = other.substr(code.size());
        if (rest.size() > Continuation::capacity) throw "a code longer than a letter's by 3";
        if (begins_vowel(rest[0]) || rest[0] == '\\')
            throw "a code that is another code followed by a vowel";
        if (l.continuation_count == max_continuations) throw "too many codes begin alike";
        l.continuations[l.continuation_count].assign(rest);
        ++l.continuation_count;
    }
}

}  // namespace letters_detail

// Whether `letter`, written without its form digit, followed by `next`
// (what comes after it, as far as it is known, at least one character),
// could be read as a longer code.
constexpr bool extends_into(const Letter& letter, std::string_view next)
{
    if (next.empty()) return false;
    for (std::size_t i = 0; i < letter.continuation_count; ++i) {
        const std::string_view rest = letter.continuations[i].view();
        if (rest[0] != next[0]) continue;  // most often: no call to compare
        // A continuation longer than what is known counts when it begins
        // with it.
        const std::size_t n = rest.size() < next.size() ? rest.size() : next.size();
        if (rest.substr(0, n) == next.substr(0, n)) return true;
    }
    return false;
}

namespace letters_detail {

// Every number a byte can hold has a letter: the ones past the table's are
// empty, written as nothing.
constexpr std::array<Letter, 256> make_letters()
{
    std::array<Letter, 256> all{};
    std::size_t next_ligature = codes.count;
    for (std::size_t i = 0; i < codes.count; ++i) {
        all[i] = make_letter(codes.code[i], codes.joining[i], codes.role[i]);
        find_continuations(all[i]);
        if (codes.role[i] != LetterRole::alif) continue;
        // A lam-alif ligature joins only to the letter before it.
        LetterCode ligature;
        ligature.assign("l");
        ligature.append(codes.code[i]);
        all[next_ligature] = make_letter(ligature.view(), Joining::right, LetterRole::plain);
        find_continuations(all[next_ligature]);
        all[i].ligature = static_cast<LetterId>(next_ligature);
        ++next_ligature;
    }
    for (std::size_t i = 0; i < next_ligature; ++i) {
        if (all[i].continuation_count == 0) continue;
        for (std::size_t j = 0; j < next_ligature; ++j) {
            if (extends_into(all[i], all[j].code.view()))
                all[i].digit_before[j >> 6] |= std::uint64_t{1} << (j & 63);
        }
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

constexpr LetterId letter_of_role(LetterRole role)
{
    for (std::size_t i = 0; i < codes.count; ++i) {
        if (codes.role[i] == role) return static_cast<LetterId>(i);
    }
    return no_letter;
}

// Gives `slot`, a spelling's place in a look-up table, the letter of `row`.
constexpr void fill_spelling_slot(LetterId& slot, const LetterRow& row)
{
    if (slot != no_letter) throw "a spelling given twice";
    slot = letter_of(row.code);
}

// The letter of each spelling of one or two characters, by its first
// character and the byte after it: a pair that is a spelling has its
// letter, any other pair the letter spelt by its first character alone. The
// byte after it may be any byte, a high one included.
constexpr std::array<std::array<LetterId, 256>, 128> pair_spellings()
{
    std::array<std::array<LetterId, 256>, 128> table{};
    for (auto& row : table) row.fill(no_letter);
    // Checks on the spellings of one character: each once.
    std::array<LetterId, 128> single{};
    single.fill(no_letter);
    for (const LetterRow& row : letter_rows) {
        if (row.spelling.size() == 1)
            fill_spelling_slot(single[static_cast<unsigned char>(row.spelling[0]) & 0x7F], row);
    }
    for (std::size_t first = 0; first < 128; ++first) table[first].fill(single[first]);
    std::array<std::array<bool, 256>, 128> paired{};
    for (const LetterRow& row : letter_rows) {
        if (row.spelling.size() != 2) continue;
        const std::size_t first = static_cast<unsigned char>(row.spelling[0]) & 0x7F;
        const std::size_t second = static_cast<unsigned char>(row.spelling[1]);
        if (paired[first][second]) throw "a spelling given twice";
        paired[first][second] = true;
        table[first][second] = letter_of(row.code);
    }
    return table;
}

inline constexpr std::array<std::array<LetterId, 256>, 128> by_pair = pair_spellings();

// The letter of a spelling of three characters or more.
constexpr LetterId letter_of_long_spelling(std::string_view text)
{
    for (const LetterRow& row : letter_rows) {
        if (row.spelling == text) return letter_of(row.code);
    }
    return no_letter;
}

// The Arabic letters that -utf8 reads, as (code point, letter) pairs
// sorted by code point: the first row that names a character wins.
struct ScriptLetter {
    char32_t unicode;
    LetterId letter;
};

constexpr std::size_t script_letter_count()
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::size(letter_rows); ++i) {
        bool earlier = false;
        for (std::size_t j = 0; j < i; ++j)
            earlier = earlier || letter_rows[j].unicode == letter_rows[i].unicode;
        if (!earlier) ++n;
    }
    return n;
}

constexpr std::array<ScriptLetter, script_letter_count()> script_letters()
{
    std::array<ScriptLetter, script_letter_count()> table{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::size(letter_rows); ++i) {
        bool earlier = false;
        for (std::size_t j = 0; j < i; ++j)
            earlier = earlier || letter_rows[j].unicode == letter_rows[i].unicode;
        if (earlier) continue;
        // Insertion in code point order.
        std::size_t k = n;
        for (; k > 0 && table[k - 1].unicode > letter_rows[i].unicode; --k) table[k] = table[k - 1];
        table[k] = {letter_rows[i].unicode, letter_of(letter_rows[i].code)};
        ++n;
    }
    return table;
}

inline constexpr auto by_unicode = script_letters();

}  // namespace letters_detail

// Letters of the word buffer, the ligatures included.
inline constexpr std::size_t letter_count =
    letters_detail::codes.count + letters_detail::codes.alifs;
static_assert(letter_count < no_letter, "a letter number fits in a byte");

inline constexpr std::array<Letter, 256> letters = letters_detail::make_letters();

namespace letters_detail {

// For a letter and the letter after it in a word: bit 0, the first is
// joined to the second; bit 1, the first needs its digit in its default
// form before the second (Letter::needs_digit_before()). One look-up for
// both, for each letter written.
constexpr std::array<std::array<std::uint8_t, 256>, 256> make_pairs()
{
    // Only the table's letters and ligatures: the numbers past them are no
    // letter, and join nothing.
    std::array<std::array<std::uint8_t, 256>, 256> pairs{};
    for (std::size_t i = 0; i < letter_count; ++i) {
        for (std::size_t j = 0; j < letter_count; ++j) {
            const Letter& l = letters[i];
            pairs[i][j] = static_cast<std::uint8_t>(
                (l.joins_after & letters[j].joins_before) |
                (l.needs_digit_before(static_cast<std::uint8_t>(j)) ? 2 : 0));
        }
    }
    return pairs;
}

}  // namespace letters_detail

inline constexpr auto letter_pairs = letters_detail::make_pairs();

// The lam, whose ligatures the word buffer forms; no_letter when the table
// has none.
inline constexpr LetterId lam = letters_detail::letter_of_role(LetterRole::lam);

// With Urdu mode on, the final form of `letter` is written with "/".
constexpr bool takes_urdu_slash(LetterId letter, std::int16_t form, bool urdu_mode)
{
    return letter < letters_detail::codes.count &&
           letters_detail::takes_urdu_slash(letters_detail::codes.role[letter], form, urdu_mode);
}

// The letter spelt by the `size` characters at `text`, for a text that the
// scanner matched as a spelling of the table. For a spelling of one
// character the byte after it is read as well (it is always in the
// buffer): the scanner takes the longest spelling, so those two are no
// spelling together, and the look-up needs no branch on the size, which
// changes from letter to letter.
inline LetterId letter_of_text(const unsigned char* text, std::size_t size)
{
    if (size > 2) [[unlikely]]
        return letters_detail::letter_of_long_spelling({reinterpret_cast<const char*>(text), size});
    return letters_detail::by_pair[text[0] & 0x7Fu][text[1]];
}

// The letter that the Arabic character `code` stands for; no_letter for a
// character the table does not name.
constexpr LetterId letter_of_unicode(char32_t code)
{
    const auto& table = letters_detail::by_unicode;
    std::size_t low = 0;
    std::size_t high = table.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (table[mid].unicode < code)
            low = mid + 1;
        else
            high = mid;
    }
    return low < table.size() && table[low].unicode == code ? table[low].letter : no_letter;
}

}  // namespace tavrelin
