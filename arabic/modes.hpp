// The scanner's state: its modes and their stack, the actions of the escape
// characters in each mode, and what it remembers of the line being read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "output_buffer.hpp"
#include "settings.hpp"
#include "word_buffer.hpp"

namespace tavrelin {

// Mode numbers, as kept on the mode stack and used in its messages.
enum Mode : int {
    latin_text = 0,
    arabic = 1,
    arabic_math = 2,
    latin_insertion = 3,
};

// One character of the input that the escape rules look at: its code (the
// byte, or with -utf8 the code point) and its bytes.
struct InputChar {
    char32_t code;
    std::string_view bytes;
};

// The Arabic block, whose characters -utf8 may read as Arabic script.
inline constexpr char32_t script_first = 0x0600;
inline constexpr char32_t script_last = 0x06FF;

class ScanState {
public:
    // Modes that can be open above the base entry.
    static constexpr int max_depth = 32;

    ScanState(Settings& s, WordBuffer& w, OutputBuffer& o, OutputBuffer& err)
        : config(s), word(w), out(o), err_(err)
    {
    }

    // Opens `m` above the current mode and writes its opening macro.
    // Stops the run (status 1) when max_depth modes are already open.
    void push_mode(int m);
    // Leaves `m` for the mode below it and writes its closing brace.
    // Stops the run (status 1) when only the base entry is left.
    void pop_mode(int m);

    void open_arabic(bool paragraph);
    void close_arabic();
    void open_latin_insertion();

    // Math mode is entered and left without touching the stack.
    void enter_math() { current_mode = arabic_math; }
    void leave_math() { current_mode = arabic; }

    // Acts on two high characters in a row; true when the second is to be
    // pushed back and scanned again in the mode current afterwards.
    bool escape_pair(InputChar c1, InputChar c2);
    // Acts on one high character.
    void escape_single(InputChar ch);

    // With -utf8, Arabic script in [p, end), as the rules matched it: its
    // letters and vowels go to the word buffer as those of the
    // transliteration (a shadda doubles the letter, the tatweel is
    // dropped); its spaces and line feeds end the word and are copied, its
    // comma, semicolon and question mark are written as ",", ";" and "?",
    // and its digits as digits, a number of two and more as the number
    // rule writes it.
    void script_text(const unsigned char* p, const unsigned char* end);
    // The same in an Arabic passage of its own: a paragraph or inline.
    void script_passage(const unsigned char* p, const unsigned char* end, bool paragraph);

    // The character that begins `text` (the byte, or with -utf8 the whole
    // UTF-8 sequence, which the rules have already found valid).
    InputChar char_at(const unsigned char* text) const;
    // The last character of the text that ends at `end`; with -utf8, a
    // code above U+10FFFF when the text ends in a byte of an invalid
    // sequence.
    InputChar char_before(const unsigned char* end) const;

    // A "#DEFINE" directive's character becomes the escape; with -utf8 a
    // character from U+0100 up leaves it as it was.
    void define_escape(unsigned char& escape, InputChar ch);

    // After a control word in Arabic mode: when it is one that begins a
    // reference (\ref, \pageref, \label, \cite) and the brace or bracket
    // that would begin the reference follows it, the longer rule did not
    // match, so what it needs is missing from the rest of the line (or up
    // to the bracket's end). That is remembered, so that the later
    // references of the line are not tried again over the same bytes.
    // `name` is the control word without its backslash, `next` its
    // following bytes up to `lim`, at offset `next_offset` in the input.
    void note_unmatched_reference(std::string_view name, const unsigned char* next,
                                  const unsigned char* lim, std::uint64_t next_offset);

    // Whether a reference in braces (or in brackets and braces) can still
    // match at `offset`.
    bool braces_blocked(std::uint64_t offset) const { return offset < no_braces_until_; }
    bool cite_blocked(std::uint64_t offset) const { return offset < no_cite_until_; }
    // Whether some reference is still known not to match further on; the
    // block on \cite[...]{...} always lasts at least as long as the other.
    bool references_blocked() const { return no_cite_until_ != 0; }
    // Forgets the blocks once the scanner has passed them.
    void unblock_references()
    {
        no_braces_until_ = 0;
        no_cite_until_ = 0;
    }

    // Writes `message` on standard error and stops the run with status 1.
    [[noreturn]] void stop(std::string_view message);

    Settings& config;
    WordBuffer& word;
    OutputBuffer& out;
    int current_mode = latin_text;

private:
    // Whether `c` is Arabic script that the current mode reads as such
    // (outside Arabic mode, a letter, which begins a passage).
    bool takes_script(InputChar c) const;
    // Reads `c`, for which takes_script() holds.
    void read_script(InputChar c);
    bool escape_pair_latin(InputChar c1, InputChar c2);
    bool escape_pair_arabic(InputChar c1, InputChar c2);
    bool escape_pair_insertion(InputChar c1, InputChar c2);

    OutputBuffer& err_;
    std::array<int, max_depth + 1> mode_stack_{};
    int mode_depth_ = 0;
    // Offsets in the input before which no reference with a closing brace,
    // or no \cite[...]{...}, can match.
    std::uint64_t no_braces_until_ = 0;
    std::uint64_t no_cite_until_ = 0;
};

}  // namespace tavrelin
