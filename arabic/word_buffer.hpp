// The word buffer: collects the transliterated letters of one Arabic word
// and writes the word as letter codes with contextual forms, doubling signs,
// lam-alif ligatures and elongations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "output_buffer.hpp"
#include "settings.hpp"
#include "spelling.hpp"

namespace tavrelin {

// Contextual forms, as written after the letter code.
inline constexpr std::int16_t form_isolated = 0;
inline constexpr std::int16_t form_initial = 1;
inline constexpr std::int16_t form_medial = 2;
inline constexpr std::int16_t form_final = 3;

// The vowel code of an entry, kept as the parts it is made of: a vowel
// code, the doubling sign "+" or both ("+" and the code), and, for a
// lam-alif ligature, the lam's part, a "/" when the lam had one, and the
// alif's part.
struct VowelCode {
    std::uint8_t first = 0;   // a part, as vowel_part() numbers them
    std::uint8_t second = 0;  // a part, as vowel_part() numbers them
    bool slash = false;

    bool empty() const { return first == 0 && !slash && second == 0; }
    std::string text() const;
};

// The parts of vowel codes: none, each vowel code, "+", and "+" followed
// by each vowel code.
inline constexpr std::uint8_t no_vowel = 0;
inline constexpr std::uint8_t doubling_sign = 1 + vowel_codes.size();
inline constexpr std::uint8_t vowel_part(VowelId code, bool doubled)
{
    return static_cast<std::uint8_t>((doubled ? doubling_sign : 0) + 1 + code);
}

// An entry of the buffer, in 8 bytes. Whether "\kesh{}" follows a letter
// is decided from the forms as the word is written; whether a letter was
// written with a hyphen (never doubled) matters only as it is stored.
struct LetterEntry {
    std::int16_t form = form_isolated;
    Joining join = Joining::none;
    LetterId consonant = no_letter;  // index in letter_codes
    VowelCode vowel;

    static constexpr LetterId no_letter = 0xFF;
};
static_assert(sizeof(LetterEntry) == 8, "an entry is copied as one 8-byte word");

class WordBuffer {
public:
    // Letters one word can hold; a further letter first writes the word
    // so far and then starts a new word.
    static constexpr std::size_t capacity = 36;

    WordBuffer(const Settings& s, OutputBuffer& out) : settings_(s), out_(out) { clear_word(); }

    // A letter is appended, with the form that the class of the letter
    // before it gives it (end_word() settles the last letter's); a vowel
    // goes to the last letter (replacing any earlier one), and is dropped
    // when the buffer is empty.
    //
    // A letter without a vowel followed by the same letter (not
    // hyphenated) is written as one letter with the doubling sign "+"
    // before the second one's vowel. The pair is merged here, as soon as
    // the second letter comes: the first one's vowel can no longer change
    // then. A merged letter is not compared again, so three equal letters
    // give one doubled letter and a plain one. The count of letters for
    // the buffer's capacity is that of the letters stored, merged or not.
    void store(const SpellingMatch& s)
    {
        FillState state = state_;
        store(state, info(s.vowel, s.code), s.no_doubling);
        state_ = state;
    }

    // Stores the spellings at text[p..] as store() does, one after the
    // other, as long as one begins before `end`, and returns the place of
    // the first byte that begins none (or `end` or after). text[end + 2]
    // must be readable: a spelling is decided by up to 4 bytes.
    std::size_t store_spellings(const unsigned char* text, std::size_t p, std::size_t end);

    // Rewrites and writes the collected word, then empties the buffer.
    // Writes nothing when the buffer is empty.
    void end_word()
    {
        if (state_.count != 0) write_out();
    }

    // Resets every entry and empties the buffer.
    void clear_word();

    std::size_t count() const { return state_.count; }

private:
    static constexpr LetterId lam = code_id("l");

    // The state that storing changes, apart from the entries; kept in a
    // local variable while spellings are stored.
    struct FillState {
        std::size_t count = 0;   // entries in use
        std::size_t stored = 0;  // letters stored into them, merged or not
        bool merged = false;     // the last entry holds a doubled letter
        bool lam_alif = false;   // some entry may be a lam before an alif
    };

    // What store() needs of a spelling: for a letter, its entry as stored
    // after a right-joining letter (or at the start) and after a
    // dual-joining one; for a vowel, the vowel part for a plain and for a
    // doubled letter. Aligned to 32 bytes, so that finding one in the table
    // is a shift.
    struct alignas(32) SpellingInfo {
        std::array<LetterEntry, 2> entry;   // [after a right-joining letter]
        std::array<std::uint8_t, 2> vowel;  // [doubled]; 0 for a letter
        bool is_vowel;
        bool alif;  // a letter with an alif code
        LetterId code;
    };
    static constexpr SpellingInfo info(bool vowel, std::uint8_t code)
    {
        SpellingInfo s{};
        s.is_vowel = vowel;
        s.code = code;
        if (vowel) {
            s.vowel = {vowel_part(code, false), vowel_part(code, true)};
            return s;
        }
        // After a right-joining letter (or at the start) a letter begins a
        // new joined group, isolated if right-joining and initial if dual;
        // otherwise it has the default form of its class, final or medial.
        const Joining join = letter_codes[code].join;
        const bool right = join == Joining::right;
        s.entry[1] = {right ? form_isolated : form_initial, join, code, {}};
        s.entry[0] = {right ? form_final : form_medial, join, code, {}};
        s.alif = letter_codes[code].alif;
        return s;
    }

    static consteval std::array<SpellingInfo, spellings.size()> make_spelling_infos();
    static const std::array<SpellingInfo, spellings.size()> spelling_infos;

    // Letters and vowels come in no foreseeable order, so this is written
    // without a branch between the two: a letter's entry is always copied
    // to the slot after the last entry (unused for a vowel), and then the
    // vowel field is written to that slot for a letter (empty) or to the
    // last entry for a vowel. Slot 0 stands for the entry before the first,
    // right-joining, so that a vowel in an empty buffer goes nowhere. The
    // conditions are combined with & rather than &&, which would make a
    // branch of each part; the two that remain are seldom true.
    void store(FillState& st, const SpellingInfo& s, bool no_doubling)
    {
        const bool letter = !s.is_vowel;
        if (letter & (st.stored == capacity)) {
            state_ = st;
            end_word();
            st = state_;
        }
        LetterEntry& last = slots_[st.count];
        if (letter & (last.consonant == s.code) & !no_doubling & !st.merged &
            (last.vowel.first == no_vowel)) {
            last.vowel.first = doubling_sign;
            st.merged = true;
            ++st.stored;
            return;
        }
        slots_[st.count + 1] = s.entry[last.join == Joining::right];
        slots_[st.count + letter].vowel.first = s.vowel[st.merged];
        // A lam followed by an alif code: end_word() joins them.
        st.lam_alif |= s.alif & (last.consonant == lam);
        st.merged &= !letter;
        st.count += letter;
        st.stored += letter;
    }

    LetterEntry& entry(std::size_t k) { return slots_[k + 1]; }
    const LetterEntry& entry(std::size_t k) const { return slots_[k + 1]; }

    void write_out();
    void settle_last_form();
    void form_lam_alif();
    bool keshideh_in_word() const;
    bool keshideh_after(std::size_t i) const;
    void write_debug_lines();
    void write_word();
    void remove_entry(std::size_t k);
    void empty();

    const Settings& settings_;
    OutputBuffer& out_;
    // Entry k is slot k + 1; slot 0 and the slot after the last entry take
    // the writes of store() that go nowhere. Slot 0 holds no letter and
    // counts as right-joining.
    std::array<LetterEntry, capacity + 2> slots_;
    FillState state_;
};

}  // namespace tavrelin
