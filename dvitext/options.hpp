// Options, file names and the start-up dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "byte_input.hpp"
#include "report.hpp"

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

// Where the options are among the arguments.
struct Options {
    int option_count = 0;
    int start_option = 0;    // 1-based argument index of -s, 0 = not given
    int page_option = 0;     // 1-based argument index of -p, 0 = not given
    int utf8_option = 0;     // -u: the document file in UTF-8
    int classic_option = 0;  // -c: characters where their positions put them, "?" beyond ASCII

    bool utf8() const { return utf8_option != 0; }
    bool classic() const { return classic_option != 0; }
};

// An output file's name, completed.
struct OutputName {
    std::string path;
    bool too_long = false;  // its directory part passes its capacity
};

// The three files of the run, named; nothing is created yet.
struct FileNames {
    std::string dvi_path;  // the DVI file's name in its DOS form
    bool dvi_path_too_long = false;
    // The DVI file as it was found when the names were set; empty when there
    // was none.
    std::optional<FoundFile> dvi_found;
    // The DVI file's name part: as written when the file was found under the
    // name as written, else its DOS form.
    std::string dvi_name;
    OutputName document;
    OutputName message;
};

// The starting page: the \count values that select it.
struct StartPage {
    PageCounts start_count{};
    std::array<bool, count_registers> start_given{};
    int start_last = 0;
};

// The answers of the start-up dialog.
struct PageSelection {
    StartPage start;
    std::int32_t max_pages = default_max_pages;
};

inline constexpr std::string_view banner = "This is PELKAR, Version 3.5/DOS-VX 1.0";

// Writes the four lines of the usage text on the terminal.
void write_usage(Console& console);

// Scans the leading options; unknown and duplicate options stop the run.
Options scan_options(std::span<const std::string> args, Console& console);

// Determines the three file names, asking for them when no DVI file name
// was given, and looks the DVI file up. An empty typed DVI name stops the
// run after the usage text.
FileNames name_files(std::span<const std::string> args, const Options& options, Console& console);

// Creates the message file with the banner, then the document file, once
// the DVI file has been opened and its preamble read (open_dvi_file). A
// file that cannot be created (or that would destroy the DVI file or the
// message file) stops the run with exit_file after the terminal was told.
// Each is written to a new file beside it and takes its place when it is
// closed (TextFile).
struct DviFile;
std::unique_ptr<Outputs> create_outputs(const FileNames& names, const DviFile& opened,
                                        Console& console);

// Asks (or takes from the options) the starting page and the maximum
// number of pages, and writes the options report to the message file. A
// bad option value stops the run.
PageSelection run_start_dialog(std::span<const std::string> args, const Options& options,
                               Console& console, TextFile& message_file);

// Reads an optional "-" and decimal digits from text[pos...]; the value
// saturates at the 32-bit bounds.
std::int32_t read_integer(std::string_view text, std::size_t& pos);

// Opens the DVI file, sets up its byte input and reads its preamble; when
// it cannot be opened the run stops with exit_file after the terminal was
// told, and a bad preamble stops it (read_preamble). Returns `dvi`.
const DviFile& open_dvi_file(const FileNames& names, DviFile& dvi, Console& console);

}  // namespace pelkar
