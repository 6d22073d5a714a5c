// Options, file names and the start-up dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "byte_input.hpp"

namespace pelkar {

inline constexpr std::size_t max_directory_length = 67;
inline constexpr std::size_t max_path_length = 79;
inline constexpr std::size_t max_option_length = 79;
inline constexpr std::size_t max_answer_length = 150;
inline constexpr std::size_t max_fonts_path_length = 255;
// A typed file name is kept up to this length, the rest of its line being
// passed over; a name that long cannot be opened (it is refused whole).
inline constexpr std::size_t max_typed_name_length = 4096;
inline constexpr std::int32_t default_max_pages = 1000000;

// Looks an environment variable up; empty when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
// The process environment.
std::optional<std::string> process_environment(const std::string& name);

struct Settings {
    int option_count = 0;
    int start_option = 0;    // 1-based argument index of -s, 0 = not given
    int page_option = 0;     // 1-based argument index of -p, 0 = not given
    int utf8_option = 0;     // -u: the document file in UTF-8
    int classic_option = 0;  // -c: every character where its position puts it, "?" beyond ASCII
    std::string dvi_path;    // the DVI file's name in its DOS form
    bool dvi_path_too_long = false;
    // The DVI file as it was found when the names were set; empty when there
    // was none.
    std::optional<FoundFile> dvi_found;
    // The DVI file's name part: as written when the file was found under the
    // name as written, else its DOS form.
    std::string dvi_name;
    PageCounts start_count{};
    std::array<bool, count_registers> start_given{};
    int start_last = 0;
    std::int32_t max_pages = default_max_pages;
    std::string tex_fonts_path;
    // Neither TeXfonts nor TEXFONTS was set (or both were empty): TFM files
    // are looked for in the current directory, then through kpathsea.
    bool fonts_from_tex_live = false;
    std::string tex_root;
    bool tex_root_too_long = false;
};

extern Settings settings;

// The document file in UTF-8 (-u); otherwise ASCII.
inline bool utf8_output() { return settings.utf8_option != 0; }
// The placement of the original converter (-c), byte for byte.
inline bool classic_placement() { return settings.classic_option != 0; }
void reset_settings();

inline constexpr std::string_view banner = "This is PELKAR, Version 3.5/DOS-VX 1.0";

// Writes the four lines of the usage text on the terminal.
void write_usage();

// Scans the leading options; unknown and duplicate options end the run.
void scan_options(std::span<const std::string> args);

// Determines the three file names (asking for them when no DVI file name
// was given), creates the message file with the banner and the document
// file, and reads the two environment variables.
void open_output_files(std::span<const std::string> args, const EnvLookup& env);

// Asks (or takes from the options) the starting page and the maximum
// number of pages, and writes the options report to the message file.
void run_start_dialog(std::span<const std::string> args);

// Reads an optional "-" and decimal digits from text[pos...]; the value
// saturates at the 32-bit bounds.
std::int32_t read_integer(std::string_view text, std::size_t& pos);

// A path beginning with "~" gets `tex_root` in place of the "~". Empty when
// the result would pass 79 characters (or TeXroot its 67), which must not
// be cut silently.
std::optional<std::string> expand_root(std::string_view path);

// Opens the DVI file; when it cannot be opened the run ends with exit code 4.
void open_dvi_file();

}  // namespace pelkar
