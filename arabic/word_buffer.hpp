// The word buffer: collects the transliterated letters of one Arabic word
// and writes the word as letter codes with contextual forms, doubling signs,
// lam-alif ligatures and elongations.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "output_buffer.hpp"
#include "settings.hpp"

namespace tavrelin {

enum class joining : std::int16_t {
    right = 0, // joins only to the letter before it
    dual = 1,  // joins on both sides
    none = 2,  // an empty entry
};

// Contextual forms, as written after the letter code.
inline constexpr std::int16_t form_isolated = 0;
inline constexpr std::int16_t form_initial = 1;
inline constexpr std::int16_t form_medial = 2;
inline constexpr std::int16_t form_final = 3;

// A letter or vowel code held in an entry, of at most 35 characters. The
// longest code the rules can build ("+a|N/+a|N", a doubled vowel joined to
// an alif's by lam-alif) has 9, so the limit is never reached; text beyond
// it would be cut.
class code_text {
public:
    static constexpr std::size_t capacity = 35;

    void assign(std::string_view text)
    {
        size_ = 0;
        append(text);
    }
    void append(std::string_view text)
    {
        // Codes are a few characters long: a plain loop beats a call to
        // memcpy here.
        const std::size_t n = std::min(text.size(), capacity - size_);
        for (std::size_t i = 0; i < n; ++i)
            data_[size_ + i] = text[i];
        size_ = static_cast<std::uint8_t>(size_ + n);
    }
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.data(), size_}; }

    /// Copies the code to `p` and returns the end of the copy. Up to 16
    /// bytes are always written: `p` must have that much room.
    char* copy_to(char* p) const
    {
        static_assert(capacity >= 16);
        std::memcpy(p, data_.data(), 16);
        if (size_ > 16)
            std::memcpy(p, data_.data(), size_);
        return p + size_;
    }
    friend bool operator==(const code_text& a, std::string_view b)
    {
        if (a.size_ != b.size())
            return false;
        // A loop: std::equal would call memcmp for these few bytes.
        for (std::size_t i = 0; i < b.size(); ++i)
            if (a.data_[i] != b[i])
                return false;
        return true;
    }
    friend bool operator==(const code_text& a, const code_text& b) { return a == b.view(); }

private:
    std::array<char, capacity> data_{};
    std::uint8_t size_ = 0;
};

struct letter_entry {
    std::int16_t form = form_isolated;
    joining join = joining::none;
    bool keshideh = false;    // "\kesh{}" follows this letter
    bool no_doubling = false; // written with a leading hyphen
    code_text vowel;          // vowel code, empty for none
    code_text consonant;      // letter code
};

class word_buffer {
public:
    /// Letters one word can hold; a further letter first writes the word
    /// so far and then starts a new word.
    static constexpr std::size_t capacity = 36;

    word_buffer(const settings& s, output_buffer& out) : settings_(s), out_(out) {}

    /// Appends a letter with the default form of its joining class.
    void store_letter(std::string_view code, joining join, bool no_doubling)
    {
        if (count_ == capacity)
            end_word();
        letter_entry& e = entries_[count_];
        e.consonant.assign(code);
        e.join = join;
        e.form = join == joining::right ? form_final : form_medial;
        e.vowel.clear();
        e.keshideh = false;
        e.no_doubling = no_doubling;
        ++count_;
        touched_ = std::max(touched_, count_);
    }

    /// Gives the last letter this vowel code (replacing any earlier one);
    /// dropped when the buffer is empty.
    void set_vowel(std::string_view code)
    {
        if (count_ > 0)
            entries_[count_ - 1].vowel.assign(code);
    }

    /// Rewrites and writes the collected word, then empties the buffer.
    /// Writes nothing when the buffer is empty.
    void end_word();

    /// Resets every entry and empties the buffer.
    void clear_word();

    std::size_t count() const { return count_; }

private:
    void merge_doubled_letters();
    void assign_forms();
    void mark_urdu_letters();
    void form_lam_alif();
    void place_keshideh();
    void write_debug_lines();
    void write_word();
    void remove_entry(std::size_t k);

    const settings& settings_;
    output_buffer& out_;
    std::array<letter_entry, capacity> entries_;
    std::size_t count_ = 0;
    std::size_t touched_ = 0;          // entries filled since the last clear_word()
    std::string_view keshideh_text_;   // "\kesh{}" or empty, set for each word
};

} // namespace tavrelin
