// The settings shared by the whole preprocessor, and the command line that
// sets the first three of them.
#pragma once

#include <span>
#include <string_view>

#include "output_buffer.hpp"

namespace tavrelin {

inline constexpr std::string_view version = "1.0 (1995-05-04)";

struct Settings {
    unsigned char arabic_escape = 0xCF;  // opens and closes Arabic mode
    unsigned char latin_escape = 0xF5;   // opens and closes a Latin insertion
    bool debug_mode = false;             // "-d": debug lines before each word
    bool urdu_mode = false;              // "#URDU_MODE" / "#ARABIC_MODE"
    bool keshideh_mode = true;           // "#KESHIDEH_MODE" / "#NO_KESHIDEH_MODE"
    bool paragraph_mode = false;         // kind of the latest Arabic opening
    bool utf8 = false;                   // "-utf8": input, escapes and output in UTF-8
};

enum class OptionResult {
    run,         // go on and filter the input
    help_shown,  // "-h" was met: the run ends at once with status 0
};

// Examines the arguments (without the program name) from first to last,
// changing `s`. Unknown arguments are reported on `err` and skipped; "-h"
// writes the help text on `err` and stops the examination. "-utf8" counts
// for the whole run wherever it stands, for the arguments before it too:
// the escape arguments are then read as UTF-8, and one whose first
// character is U+0100 or above, or is no valid UTF-8, is reported as an
// unknown option and leaves the escape as it was.
OptionResult parse_options(std::span<const std::string_view> args, Settings& s, OutputBuffer& err);

// Writes the help text, showing the escape characters of `s` (in UTF-8
// with -utf8).
void write_help(const Settings& s, OutputBuffer& err);

// Writes the lines that "--help" adds after the help text.
void write_long_option_help(OutputBuffer& out);

}  // namespace tavrelin
