// The word buffer: collects the transliterated letters of one Arabic word
// and writes the word as letter codes with contextual forms, doubling signs,
// lam-alif ligatures and elongations.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "letters.hpp"
#include "output_buffer.hpp"
#include "settings.hpp"

namespace tavrelin {

// One letter of the word. Its contextual form, its elongation and the "/"
// of a final Urdu "h" follow from its neighbours and the settings, and are
// found as the word is written.
struct LetterEntry {
    LetterId letter = no_letter;
    bool no_doubling = false;
    VowelCode vowel;
};

class WordBuffer {
public:
    // Letters one word can hold. A 37th letter first writes the word so far
    // (as a word of its own) and then starts a new word with it.
    static constexpr std::size_t capacity = 36;

    WordBuffer(const Settings& s, OutputBuffer& out) : settings_(s), out_(out) { clear_word(); }

    // Appends `letter` with no vowel; `no_doubling` when it was written
    // after a hyphen.
    void store_letter(LetterId letter, bool no_doubling)
    {
        // The word so far is followed by the new word's debug lines or its
        // first letter.
        if (count_ == capacity) end_word(settings_.debug_mode ? "%" : letters[letter].code.view());
        LetterEntry& e = entries_[count_];
        e.letter = letter;
        e.no_doubling = no_doubling;
        e.vowel.clear();
        ++count_;
        // Whether the doubling and lam-alif steps of end_word() can find
        // anything in this word; they are skipped otherwise.
        if (letter == last_letter_) may_double_ = true;
        if (letter == lam) has_lam_ = true;
        last_letter_ = letter;
    }

    // The vowel of the last letter becomes `text`; dropped when the buffer
    // is empty.
    void set_vowel(std::string_view text)
    {
        if (count_ > 0) entries_[count_ - 1].vowel.assign(text);
    }

    // The vowel of the last letter; empty when it has none or the buffer
    // is empty.
    std::string_view last_vowel() const
    {
        return count_ > 0 ? entries_[count_ - 1].vowel.view() : std::string_view{};
    }

    // Stores the last letter once more, to be merged with it as a doubled
    // letter: its vowel, if it has one, goes to the second one (the doubling
    // sign of Arabic script, which may come before or after the vowel).
    // Nothing happens when the buffer is empty.
    void double_last()
    {
        if (count_ == 0) return;
        const LetterEntry last = entries_[count_ - 1];
        entries_[count_ - 1].vowel.clear();
        store_letter(last.letter, false);
        entries_[count_ - 1].vowel = last.vowel;
    }

    // Rewrites and writes the collected word, then empties the buffer.
    // Writes nothing when the buffer is empty. `after` is the beginning of
    // what the output holds next (empty at the end of the input): a letter
    // written without its form digit gets it where the next text could be
    // read as the rest of a longer code, or as the digit itself.
    void end_word(std::string_view after)
    {
        if (count_ > 0) write_word(after);
    }

    // Resets every entry and empties the buffer.
    void clear_word();

private:
    // Whether the word's letters are elongated: in a paragraph with
    // keshideh mode on, in words of three letters and more.
    bool elongates() const
    {
        return settings_.keshideh_mode && settings_.paragraph_mode && count_ > 2;
    }

    // Empties the buffer, leaving the entries as they are.
    void start_word();
    void write_word(std::string_view after);
    void merge_doubled_letters();
    void join_lam_alif();
    void write_debug_lines();
    void write_letters(std::string_view after);
    void remove_entry(std::size_t k);

    const Settings& settings_;
    OutputBuffer& out_;
    std::array<LetterEntry, capacity> entries_;
    std::size_t count_ = 0;
    LetterId last_letter_ = no_letter;  // the letter stored last in this word
    bool may_double_ = false;           // a letter follows the same letter
    bool has_lam_ = false;              // a lam was stored
};

}  // namespace tavrelin
