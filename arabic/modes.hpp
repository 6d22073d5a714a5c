// The scanner's modes and their stack, and the actions of the escape
// characters in each mode.
#pragma once

#include <array>
#include <cstddef>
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

class ScanState {
public:
    // Modes that can be open above the base entry.
    static constexpr int max_depth = 32;

    ScanState(Settings& s, WordBuffer& w, OutputBuffer& o, OutputBuffer& err)
        : config(s), word(w), out(o), err_(err)
    {
    }

    // Opens `m` above the current mode and writes its opening macro.
    // Stops the run (status 1) when 32 modes are already open.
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

    // Acts on two bytes 0x80-0xFF in a row; true when the second is to be
    // scanned again in the mode current afterwards.
    bool escape_pair(unsigned char c1, unsigned char c2);
    // Acts on one byte 0x80-0xFF.
    void escape_single(unsigned char ch);

    // Acts, in Arabic mode, on the spelling of `first` bytes that begins
    // `input`, and on the letters, vowels and other characters after it,
    // as the scanner's rules would, token by token. Stops before a byte
    // that may begin a token of another rule, and 2 bytes before the end
    // of `input` at the latest; returns the bytes acted on. input[size()]
    // must be readable.
    std::size_t arabic_run(std::string_view input, std::size_t first);

    // As arabic_run(), from input[p] on, where an Arabic-mode token that
    // leaves the scanner in Arabic mode mid-line has ended; returns p if
    // nothing there can be acted on.
    std::size_t arabic_text(std::string_view input, std::size_t p);

    int depth() const { return mode_depth_; }

    // Writes `message` on standard error and stops the run with status 1.
    [[noreturn]] void stop(std::string_view message);
    // As stop(), for a fatal scanner error: the message ends with a line feed.
    [[noreturn]] void fatal(std::string_view message);

    Settings& config;
    WordBuffer& word;
    OutputBuffer& out;
    int current_mode = latin_text;

private:
    bool escape_pair_latin(unsigned char c1, unsigned char c2);
    bool escape_pair_arabic(unsigned char c1, unsigned char c2);
    bool escape_pair_insertion(unsigned char c1, unsigned char c2);

    OutputBuffer& err_;
    std::array<int, max_depth + 1> mode_stack_{};
    int mode_depth_ = 0;
};

}  // namespace tavrelin
