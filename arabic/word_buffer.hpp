// The word buffer: collects the transliterated letters of one Arabic word
// and writes the word as letter codes with contextual forms, doubling signs,
// lam-alif ligatures and elongations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// A letter code or a vowel code. The longest the rules build is a lam-alif
// ligature's vowel, "+a|N/+a|N", of 9 characters. The characters after the
// text are always zero, so that texts compare and are written as whole
// arrays of a fixed size (see write_letters()).
class CodeText {
public:
    static constexpr std::size_t capacity = 12;

    void clear()
    {
        chars_.fill(0);
        size_ = 0;
    }
    // Replaces the text; a text longer than the capacity is cut to it.
    void assign(std::string_view text)
    {
        clear();
        append(text);
    }
    void append(std::string_view text)
    {
        const std::size_t n = text.size() < capacity - size_ ? text.size() : capacity - size_;
        for (std::size_t i = 0; i < n; ++i) chars_[size_ + i] = text[i];
        size_ = static_cast<std::uint8_t>(size_ + n);
    }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {chars_.data(), size_}; }
    // All `capacity` characters, the text and the zeros after it.
    const std::array<char, capacity>& padded() const { return chars_; }
    bool operator==(const CodeText& other) const { return chars_ == other.chars_; }
    bool operator==(std::string_view text) const { return view() == text; }

private:
    std::array<char, capacity> chars_{};
    std::uint8_t size_ = 0;
};

struct LetterEntry {
    std::int16_t form = form_isolated;
    Joining joining = Joining::none;
    bool keshideh = false;
    bool no_doubling = false;
    CodeText vowel;
    CodeText consonant;
};

class WordBuffer {
public:
    // Letters one word can hold. A 37th letter first writes the word so far
    // (as a word of its own) and then starts a new word with it.
    static constexpr std::size_t capacity = 36;

    WordBuffer(const Settings& s, OutputBuffer& out) : settings_(s), out_(out) { clear_word(); }

    // Appends a letter with the default form of its class (final for
    // right-joining, medial for dual-joining) and no vowel.
    void store_letter(std::string_view code, Joining joining, bool no_doubling)
    {
        if (count_ == capacity) end_word();
        LetterEntry& e = entries_[count_];
        e.consonant.assign(code);
        // Whether the doubling and lam-alif steps of end_word() can find
        // anything in this word; they are skipped otherwise. The codes are
        // compared as stored, whole arrays of a fixed size, which takes no
        // call to compare texts of a length known only here.
        if (count_ > 0 && !no_doubling && entries_[count_ - 1].consonant == e.consonant)
            may_double_ = true;
        if (code == "l") has_lam_ = true;
        e.joining = joining;
        e.form = joining == Joining::right ? form_final : form_medial;
        e.vowel.clear();
        e.keshideh = false;
        e.no_doubling = no_doubling;
        ++count_;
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
    void write_word();
    void merge_doubled_letters();
    void give_forms();
    void mark_urdu_letters();
    void join_lam_alif();
    void mark_keshidehs();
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
