#include "word_buffer.hpp"

#include <charconv>
#include <cstring>

namespace tavrelin {

namespace {

void write_number(OutputBuffer& out, long value)
{
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.write(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

constexpr LetterId letter_h = code_id("h");
constexpr LetterId urdu_h = code_id("h/");

// For each alif code, the code of the lam-alif ligature ("l" followed by
// it); 0 for the other codes.
consteval std::array<LetterId, letter_codes.size()> make_lam_alif_codes()
{
    std::array<LetterId, letter_codes.size()> table{};
    for (std::size_t a = 0; a < letter_codes.size(); ++a) {
        if (!letter_codes[a].alif) continue;
        const std::string_view alif = letter_codes[a].text;
        for (std::size_t l = 0; l < letter_codes.size(); ++l) {
            const std::string_view text = letter_codes[l].text;
            if (text.size() == alif.size() + 1 && text[0] == 'l' && text.substr(1) == alif)
                table[a] = static_cast<LetterId>(l);
        }
        if (table[a] == 0) throw "no lam-alif code";
    }
    return table;
}

constexpr auto lam_alif_codes = make_lam_alif_codes();

// Short texts padded to four bytes, so that writing one is a single
// four-byte copy.
struct PaddedText {
    std::array<char, 4> text{};
    std::uint8_t size = 0;

    std::string_view view() const { return {text.data(), size}; }
};

consteval PaddedText pad(std::string_view a, std::string_view b = {})
{
    if (a.size() + b.size() > 4) throw "text too long";
    PaddedText t;
    for (const char c : a) t.text[t.size++] = c;
    for (const char c : b) t.text[t.size++] = c;
    return t;
}

consteval std::array<PaddedText, letter_codes.size()> make_letter_texts()
{
    std::array<PaddedText, letter_codes.size()> table{};
    for (std::size_t i = 0; i < letter_codes.size(); ++i) table[i] = pad(letter_codes[i].text);
    return table;
}

constexpr auto letter_texts = make_letter_texts();

// Indexed as VowelCode's parts.
consteval std::array<PaddedText, 2 * (vowel_codes.size() + 1)> make_vowel_texts()
{
    std::array<PaddedText, 2 * (vowel_codes.size() + 1)> table{};
    table[doubling_sign] = pad("+");
    for (std::size_t i = 0; i < vowel_codes.size(); ++i) {
        table[vowel_part(static_cast<VowelId>(i), false)] = pad(vowel_codes[i]);
        table[vowel_part(static_cast<VowelId>(i), true)] = pad("+", vowel_codes[i]);
    }
    return table;
}

constexpr auto vowel_texts = make_vowel_texts();

constexpr std::string_view keshideh_text = "\\kesh{}";

char* put_padded(char* p, const PaddedText& t)
{
    std::memcpy(p, t.text.data(), t.text.size());
    return p + t.size;
}

}  // namespace

std::string VowelCode::text() const
{
    std::string s(vowel_texts[first].view());
    if (slash) s += '/';
    s += vowel_texts[second].view();
    return s;
}

consteval std::array<WordBuffer::SpellingInfo, spellings.size()> WordBuffer::make_spelling_infos()
{
    std::array<SpellingInfo, spellings.size()> table{};
    for (std::size_t i = 0; i < spellings.size(); ++i)
        table[i] = info(spellings[i].vowel, spellings[i].code);
    return table;
}

const std::array<WordBuffer::SpellingInfo, spellings.size()> WordBuffer::spelling_infos =
    make_spelling_infos();

std::size_t WordBuffer::store_spellings(const unsigned char* text, std::size_t p, std::size_t end)
{
    FillState state = state_;
    while (p < end) {
        // The length comes with the table's cell, so that the next place
        // is known after two loads.
        const PairCell cell = spelling_pairs[pair_index(text + p)];
        unsigned length = cell.length();
        std::size_t index = cell.index();
        bool no_doubling = false;
        if (length == 0) break;
        if (length == PairCell::hyphen) {
            // A letter after the hyphen, or none of the spellings.
            const PairCell after = spelling_pairs[pair_index(text + p + 1)];
            if (after.length() == 0 || after.length() == PairCell::hyphen ||
                spellings[after.index()].vowel)
                break;
            length = after.length() + 1;
            index = after.index();
            no_doubling = true;
        } else {
            // "a|N" is the next spelling after "a|".
            const bool longer = (index == detail::a_bar) & (text[p + 2] == 'N');
            index += longer;
            length += longer;
        }
        store(state, spelling_infos[index], no_doubling);
        p += length;
    }
    state_ = state;
    return p;
}

void WordBuffer::clear_word()
{
    for (LetterEntry& e : slots_) e = LetterEntry{};
    slots_[0].join = Joining::right;
    empty();
}

// store() fills every field of an entry it takes, so emptying the buffer
// after a word needs no reset of the entries.
void WordBuffer::empty() { state_ = {}; }

void WordBuffer::remove_entry(std::size_t k)
{
    for (std::size_t i = k; i + 1 < state_.count; ++i) entry(i) = entry(i + 1);
    --state_.count;
}

// store() has given each letter its form from its own class and the class
// of the letter before it. A last dual-joining letter then becomes final
// if medial and isolated otherwise, so that only the last entry can be a
// final "h": with Urdu mode on, it becomes "h/".
void WordBuffer::settle_last_form()
{
    LetterEntry& last = entry(state_.count - 1);
    // Whether the last letter is dual-joining, and whether it is medial,
    // follow the text: worked out without a branch. A dual-joining letter
    // is initial or medial before this.
    const int dual = last.join == Joining::dual;
    const int settled = (last.form == form_medial) * form_final;
    last.form = static_cast<std::int16_t>(last.form + dual * (settled - last.form));
    if (settings_.urdu_mode && last.consonant == letter_h && last.form == form_final)
        last.consonant = urdu_h;
}

void WordBuffer::form_lam_alif()
{
    for (std::size_t i = 0; i + 1 < state_.count; ++i) {
        LetterEntry& lam_entry = entry(i);
        const LetterEntry& alif = entry(i + 1);
        if (lam_entry.consonant != lam || !letter_codes[alif.consonant].alif) continue;
        lam_entry.consonant = lam_alif_codes[alif.consonant];
        lam_entry.form = lam_entry.form == form_initial ? form_isolated : form_final;
        lam_entry.join = Joining::right;
        // A lam's vowel is never yet joined, nor an alif's.
        lam_entry.vowel.slash = lam_entry.vowel.first != no_vowel;
        lam_entry.vowel.second = alif.vowel.first;
        remove_entry(i + 1);
    }
}

// In a paragraph with keshideh mode on, a letter joined to the next one,
// which is joined to it in turn, gets a keshideh, in words of three letters
// and more.
bool WordBuffer::keshideh_in_word() const
{
    return settings_.keshideh_mode && settings_.paragraph_mode && state_.count > 2;
}

namespace {

// Form is initial or medial, next is medial or final; without branches.
bool joined_both_ways(std::int16_t form, std::int16_t next)
{
    return (static_cast<unsigned>(form) - form_initial <= 1) &
           (static_cast<unsigned>(next) - form_medial <= 1);
}

}  // namespace

bool WordBuffer::keshideh_after(std::size_t i) const
{
    return keshideh_in_word() && i + 1 < state_.count &&
           joined_both_ways(entry(i).form, entry(i + 1).form);
}

// One TeX comment line per entry: "%%DEBUG> buffer[i]: ...".
void WordBuffer::write_debug_lines()
{
    for (std::size_t i = 0; i < state_.count; ++i) {
        const LetterEntry& e = entry(i);
        out_.write("%%DEBUG> buffer[");
        write_number(out_, static_cast<long>(i));
        out_.write("]: consonant '");
        out_.write(letter_codes[e.consonant].text);
        out_.write("', vowel '");
        out_.write(e.vowel.text());
        out_.write("', form '");
        write_number(out_, e.form);
        out_.write("', keshideh ");
        write_number(out_, keshideh_after(i) ? 1 : 0);
        out_.put('\n');
    }
}

namespace {

// The entries e[0..count) as the word's text at p; returns the end. The
// parts are copied in fixed sizes and the end moved on by their real
// lengths, which spares a branch per part. e[count] must be readable, with
// a form that is not joined to the entry before it. Only a lam-alif
// ligature has a vowel of two parts: words without one are written with
// `ligatures` false, which leaves out the second part.
template <bool ligatures>
char* put_entries(char* p, const LetterEntry* e, std::size_t count, bool keshideh)
{
    static_assert(keshideh_text.size() < 8);
    std::array<char, 8> kesh{};
    std::memcpy(kesh.data(), keshideh_text.data(), keshideh_text.size());
    for (const LetterEntry* const last = e + count; e != last; ++e) {
        const LetterEntry entry = *e;
        p = put_padded(p, letter_texts[entry.consonant]);
        // The default form of a class (final 3 for right-joining letters,
        // medial 2 for dual-joining) has no digit.
        const std::int16_t default_form = entry.join == Joining::right ? form_final : form_medial;
        *p = static_cast<char>('0' + entry.form);
        p += entry.form != default_form;
        p = put_padded(p, vowel_texts[entry.vowel.first]);
        if constexpr (ligatures) {
            *p = '/';
            p += entry.vowel.slash;
            p = put_padded(p, vowel_texts[entry.vowel.second]);
        }
        std::memcpy(p, kesh.data(), kesh.size());
        // A product rather than a choice, which the compiler makes a branch.
        const bool kesh_here = keshideh & joined_both_ways(entry.form, e[1].form);
        p += static_cast<std::size_t>(kesh_here) * keshideh_text.size();
    }
    return p;
}

}  // namespace

// The word is written straight into the output buffer: each entry is at
// most a letter code, a form digit, a vowel code and the keshideh text.
void WordBuffer::write_word()
{
    constexpr std::size_t entry_room = 4 + 1 + 4 + 1 + 4 + keshideh_text.size();
    constexpr std::size_t slack = 8;  // the fixed-size copies of the last entry
    const std::size_t count = state_.count;
    // The slot after the last entry stands for a letter not joined to it.
    slots_[count + 1].form = form_isolated;
    char* p = out_.claim(count * entry_room + slack);
    if (state_.lam_alif)
        p = put_entries<true>(p, &entry(0), count, keshideh_in_word());
    else
        p = put_entries<false>(p, &entry(0), count, keshideh_in_word());
    out_.commit(p);
}

// The steps of a word, in order: doubling and forms (done as the letters
// came, but for the last letter's form), Urdu letters, lam-alif, keshideh
// (decided as the word is written), debug lines, the word.
void WordBuffer::write_out()
{
    settle_last_form();
    if (state_.lam_alif) form_lam_alif();
    if (settings_.debug_mode) write_debug_lines();
    write_word();
    empty();
}

}  // namespace tavrelin
