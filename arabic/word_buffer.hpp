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

/// The vowel code of an entry, kept as the parts it is made of: a vowel
/// code, the doubling sign "+" or both ("+" and the code), and, for a
/// lam-alif ligature, the lam's part, a "/" when the lam had one, and the
/// alif's part.
struct vowel_code {
    /// Vowel codes can have up to this many characters. The longest the
    /// rules can build ("+a|N/+a|N") has 9, so the limit is never reached.
    static constexpr std::size_t capacity = 35;

    std::uint8_t first = 0;  // index in vowel_parts
    std::uint8_t second = 0; // index in vowel_parts
    bool slash = false;

    bool empty() const { return first == 0 && !slash && second == 0; }
    std::string text() const;
};

/// The parts of vowel codes: none, each vowel code, "+", and "+" followed
/// by each vowel code.
inline constexpr std::uint8_t no_vowel = 0;
inline constexpr std::uint8_t doubling_sign = 1 + vowel_codes.size();
inline constexpr std::uint8_t vowel_part(vowel_id code, bool doubled)
{
    return static_cast<std::uint8_t>((doubled ? doubling_sign : 0) + 1 + code);
}

struct letter_entry {
    std::int16_t form = form_isolated;
    joining join = joining::none;
    bool keshideh = false;    // "\kesh{}" follows this letter
    bool no_doubling = false; // written with a leading hyphen
    letter_id consonant = no_letter; // index in letter_codes
    vowel_code vowel;

    static constexpr letter_id no_letter = 0xFF;
};

class word_buffer {
public:
    /// Letters one word can hold; a further letter first writes the word
    /// so far and then starts a new word.
    static constexpr std::size_t capacity = 36;

    word_buffer(const settings& s, output_buffer& out) : settings_(s), out_(out) {}

    /// A letter is appended with the default form of its joining class; a
    /// vowel goes to the last letter (replacing any earlier one), and is
    /// dropped when the buffer is empty.
    ///
    /// A letter without a vowel followed by the same letter (not
    /// hyphenated) is written as one letter with the doubling sign "+"
    /// before the second one's vowel. The pair is merged here, as soon as
    /// the second letter comes: the first one's vowel can no longer change
    /// then. A merged letter is not compared again, so three equal letters
    /// give one doubled letter and a plain one. The count of letters for
    /// the buffer's capacity is that of the letters stored, merged or not.
    ///
    /// Letters and vowels come in no foreseeable order, so this is written
    /// without a branch between the two: the fields of a letter are always
    /// written to the entry after the last (unused for a vowel), and the
    /// vowel field to that entry for a letter (empty) or to the last one
    /// for a vowel. Slot 0 stands for the entry before the first, so that
    /// a vowel in an empty buffer goes nowhere.
    void store(const spelling_match& s)
    {
        const bool letter = !s.vowel;
        if (letter && stored_ == capacity)
            end_word();
        letter_entry& last = slots_[count_];
        if (letter && last.consonant == s.code && !s.no_doubling && !last_merged_ &&
            last.vowel.first == no_vowel) {
            last.vowel.first = doubling_sign;
            last_merged_ = true;
            ++stored_;
            return;
        }
        letter_entry& next = slots_[count_ + 1];
        next.consonant = s.code;
        next.join = letter_codes[s.code].join;
        next.no_doubling = s.no_doubling;
        next.keshideh = false;
        slots_[count_ + letter].vowel = {letter ? no_vowel : vowel_part(s.code, last_merged_), 0,
                                         false};
        // A lam followed by an alif code: end_word() joins them.
        lam_alif_ |= letter && letter_codes[s.code].alif && last.consonant == lam;
        last_merged_ = last_merged_ && !letter;
        count_ += letter;
        stored_ += letter;
    }

    /// Rewrites and writes the collected word, then empties the buffer.
    /// Writes nothing when the buffer is empty.
    void end_word()
    {
        if (count_ != 0)
            write_out();
    }

    /// Resets every entry and empties the buffer.
    void clear_word();

    std::size_t count() const { return count_; }

private:
    static constexpr letter_id lam = code_id("l");

    letter_entry& entry(std::size_t k) { return slots_[k + 1]; }

    void write_out();
    void assign_forms();
    void form_lam_alif();
    void place_keshideh();
    void write_debug_lines();
    void write_word();
    void remove_entry(std::size_t k);
    void empty();

    const settings& settings_;
    output_buffer& out_;
    // Entry k is slot k + 1; slot 0 and the slot after the last entry take
    // the writes of store() that go nowhere.
    std::array<letter_entry, capacity + 2> slots_;
    std::size_t count_ = 0;            // entries in use
    std::size_t stored_ = 0;           // letters stored into them, merged or not
    bool last_merged_ = false;         // the last entry holds a doubled letter
    bool lam_alif_ = false;            // some entry may be a lam before an alif
};

} // namespace tavrelin
