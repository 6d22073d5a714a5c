// The word buffer: collects the transliterated letters of one Arabic word
// and writes the word as letter codes with contextual forms, doubling signs,
// lam-alif ligatures and elongations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "output_buffer.hpp"
#include "settings.hpp"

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
// code or a vowel code. A text that does not fit is cut to the capacity.
template <std::size_t Capacity> class CodeText {
public:
    static constexpr std::size_t capacity = Capacity;

    void clear() { size_ = 0; }
    // Replaces the text.
    void assign(std::string_view text)
    {
        size_ = 0;
        append(text);
    }
    // Adds `text` at the end, cut to the room that is left.
    void append(std::string_view text)
    {
        // Plain loops here and below: the texts are one to a few characters
        // long, fewer than it takes to set up a call that copies or
        // compares.
        std::size_t size = size_;
        for (const char c : text) {
            if (size == capacity) break;
            chars_[size] = c;
            ++size;
        }
        size_ = static_cast<std::uint8_t>(size);
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {chars_.data(), size_}; }
    // The first characters are compared first: they differ for most pairs
    // of letters.
    bool operator==(std::string_view text) const
    {
        if (text.empty() || size_ == 0) return text.size() == size_;
        if (chars_[0] != text[0] || text.size() != size_) return false;
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (chars_[i] != text[i]) return false;
        }
        return true;
    }
    bool operator==(const CodeText& other) const
    {
        if (chars_[0] != other.chars_[0]) return size_ == 0 && other.size_ == 0;
        return view() == other.view();
    }
    // Whether the text is the one character `c`.
    bool is(char c) const { return chars_[0] == c && size_ == 1; }
    // Writes the text at `p` and returns its end, p + size(). All
    // `capacity` characters are copied, the ones after the text included,
    // so `p` must have room for them; the next write covers them. A copy
    // of a fixed size takes no branch on the length of the text, which
    // differs from one letter to the next.
    char* put(char* p) const
    {
        std::memcpy(p, chars_.data(), capacity);
        return p + size_;
    }

private:
    std::array<char, capacity> chars_{};
    std::uint8_t size_ = 0;
};

// A letter code of the table has one or two characters, a lam-alif
// ligature's three.
using LetterCode = CodeText<4>;
// The longest vowel is a lam-alif ligature's "+a|N/+a|N", of 9 characters.
using VowelCode = CodeText<9>;

// One letter of the word. Its contextual form, its elongation and the "/"
// of a final Urdu "h" follow from its neighbours and the settings, and are
// found as the word is written.
struct LetterEntry {
    Joining joining = Joining::none;
    bool no_doubling = false;
    VowelCode vowel;
    LetterCode consonant;
};

class WordBuffer {
public:
    // Letters one word can hold. A 37th letter first writes the word so far
    // (as a word of its own) and then starts a new word with it.
    static constexpr std::size_t capacity = 36;

    WordBuffer(const Settings& s, OutputBuffer& out) : settings_(s), out_(out) { clear_word(); }

    // Appends a letter with no vowel.
    void store_letter(std::string_view code, Joining joining, bool no_doubling)
    {
        if (count_ == capacity) end_word();
        const std::size_t n = count_;
        LetterEntry& e = entries_[n];
        e.consonant.assign(code);
        e.joining = joining;
        e.no_doubling = no_doubling;
        e.vowel.clear();
        // Whether the doubling and lam-alif steps of end_word() can find
        // anything in this word; they are skipped otherwise.
        if (n > 0 && entries_[n - 1].consonant == e.consonant) may_double_ = true;
        if (e.consonant.is('l')) has_lam_ = true;
        count_ = n + 1;
    }

    // The vowel of the last letter becomes `text`; dropped when the buffer
    // is empty.
    void set_vowel(std::string_view text)
    {
        if (count_ > 0) entries_[count_ - 1].vowel.assign(text);
    }

    // Rewrites and writes the collected word, then empties the buffer.
    // Writes nothing when the buffer is empty.
    void end_word()
    {
        if (count_ > 0) write_word();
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

    void write_word();
    void merge_doubled_letters();
    void join_lam_alif();
    void write_debug_lines();
    void write_letters();
    void remove_entry(std::size_t k);

    const Settings& settings_;
    OutputBuffer& out_;
    std::array<LetterEntry, capacity> entries_;
    std::size_t count_ = 0;
    bool may_double_ = false;  // a letter follows the same letter
    bool has_lam_ = false;     // a lam was stored
};

}  // namespace tavrelin
