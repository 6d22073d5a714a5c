// Output channels of the converter and the way a run ends.
//
// Everything the converter says about the DVI file goes to the message
// file; the text rendering goes to the document file (both in Outputs).
// Both are CR LF text files written through buffers (TextFile). The
// terminal (a Console) receives only the usage text, option errors,
// prompts, the banner and the file-opening failures, with the host's line
// ends.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "host_files.hpp"

namespace pelkar {

inline constexpr int exit_normal = 0;  // the run did its job
inline constexpr int exit_failed = 1;  // the run stopped without finishing
inline constexpr int exit_file = 4;    // a file could not be opened, created, read or written

// Thrown by stop_run to end a run; caught in one place (run_converter),
// which finishes the files and turns it into the exit status.
struct RunStop {
    int status;
    std::string reason;
};

// Ends the run with this exit status. What happens to the files follows
// from the status and the reason:
// - no reason: the terminal has been told already (an option error, an
//   output file that cannot be created, a DVI file not found); files open
//   so far are closed with what they hold;
// - exit_failed with a reason: the reason ends the message file (a blank
//   and the reason, no line end), the document file and then the message
//   file are closed, and standard error gets "pelkar: <reason>; see <message
//   file>";
// - exit_file with a reason: a file could not be read or written; the
//   output files are dropped as they are and standard error gets "! " and
//   the reason.
[[noreturn]] void stop_run(int status, std::string reason = {});

struct Outputs;
class Console;
// What the run does with the files and the terminal when stop_run ended it,
// as stop_run describes. A write that fails here stops the run again
// (exit_file), which the caller catches once more.
void finish_stopped_run(Outputs& outputs, Console& console, const RunStop& stop);

// The terminal: standard output, standard input and standard error of the
// process, or a stand-in for runs inside another program.
class Console {
public:
    virtual ~Console() = default;
    virtual void write(std::string_view text) = 0;
    // Reads one line without its line end, keeping at most `limit`
    // characters of it (the rest of the line is read and dropped); false
    // at the end of the input.
    virtual bool read_line(std::string& line, std::size_t limit) = 0;
    // One line of text on standard error (the line end is added).
    virtual void error_line(std::string_view text) = 0;
};

// The process's own standard streams.
class StdConsole final : public Console {
public:
    void write(std::string_view text) override;
    bool read_line(std::string& line, std::size_t limit) override;
    void error_line(std::string_view text) override;
};

// A console with no input at all, whose output is dropped.
class NullConsole final : public Console {
public:
    void write(std::string_view) override {}
    bool read_line(std::string&, std::size_t) override { return false; }
    void error_line(std::string_view) override {}
};

// Writes the pieces on the terminal (no line end added).
template <class... Parts> void terminal(Console& console, const Parts&... parts);
inline void terminal_line_end(Console& console) { console.write("\n"); }

// A text file with CR LF line ends, written through a buffer: buffer_size
// bytes for a device or a FIFO, which both files, and the terminal, may
// share, so that what a reader sees is interleaved as ever;
// regular_file_buffer_size for a regular file, which nothing else writes,
// so that a long run makes fewer write calls. A failing write stops the
// run (stop_run, exit_file) with a reason naming the file.
class TextFile {
public:
    static constexpr std::size_t buffer_size = 4096;
    static constexpr std::size_t regular_file_buffer_size = 65536;

    // Starts the file (start_output): a new file that replaces an older one
    // of the name only when it is closed. False, with errno telling why,
    // when that is impossible.
    bool create(const std::string& path);
    bool is_open() const { return static_cast<bool>(file_); }
    const UniqueFd& file() const { return file_; }
    const std::string& path() const { return path_; }

    void put(char c)
    {
        if (used_ == capacity_) flush();
        buffer_[used_++] = c;
    }
    // Most pieces are short and fit the buffer: they are copied in line.
    void put(std::string_view text)
    {
        if (text.size() <= capacity_ - used_) {
            std::memcpy(buffer_.data() + used_, text.data(), text.size());
            used_ += text.size();
            return;
        }
        put_long(text);
    }
    void put_int(std::int64_t value)
    {
        // Room for the longest number: 19 digits and a sign.
        if (capacity_ - used_ < max_int_length) flush();
        char* first = buffer_.data() + used_;
        used_ += static_cast<std::size_t>(std::to_chars(first, first + max_int_length, value).ptr -
                                          first);
    }
    void line_end() { put("\r\n"); }

    // Writes each piece: texts, characters, and integers in decimal.
    template <class... Parts> void write(const Parts&... parts) { (put_part(parts), ...); }

    // Flushes and closes, and the new file takes the place of the name
    // (finish, then commit); a failure stops the run (exit_file).
    void close()
    {
        finish();
        commit();
    }
    // Flushes and closes the new file.
    void finish();
    // The new file, finished, takes the place of the name.
    void commit();
    // Closes without writing what is still buffered, and removes the new
    // file: an older file of the name stays as it was.
    void abandon();

    ~TextFile() { abandon(); }

private:
    template <class P> void put_part(const P& p)
    {
        if constexpr (std::is_same_v<P, char>)
            put(p);
        else if constexpr (std::is_integral_v<P>)
            put_int(static_cast<std::int64_t>(p));
        else
            put(std::string_view(p));
    }
    static constexpr std::size_t max_int_length = 20;
    void put_long(std::string_view text);
    bool flush_buffer();
    void flush();

    UniqueFd file_;
    std::string path_;
    NewOutput output_;  // its file is file_
    std::size_t used_ = 0;
    std::size_t capacity_ = buffer_size;  // the bytes buffered between writes
    std::array<char, regular_file_buffer_size> buffer_{};
};

// The converter's two output files.
struct Outputs {
    TextFile message_file;
    TextFile document_file;
};
// Closes the document file and then the message file; only when both are
// written do they take the place of their names. A failure stops the run
// (exit_file).
void close_outputs(Outputs& outputs);

// The character written for each code: 32..126 themselves, all others "?".
inline constexpr std::array<char, 256> printable = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
    return t;
}();
// The code read for each typed character: 32..126 themselves, others a space.
inline constexpr std::array<unsigned char, 256> input_code = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = c >= 32 && c <= 126 ? static_cast<unsigned char>(c) : 32;
    return t;
}();

// Decimal text of a number.
std::string decimal(std::int64_t value);

// The pieces as one text: texts, characters, and integers in decimal.
template <class... Parts> std::string text_of(const Parts&... parts);

// Stops the run with " Bad DVI file: " + the text + "!" at the end of the
// message file (stop_run with exit_failed).
template <class... Parts> [[noreturn]] void fail_bad_dvi(const Parts&... text)
{
    stop_run(exit_failed, text_of("Bad DVI file: ", text..., "!"));
}

// The reason of a stop for a full table: "PELKAR capacity exceeded (<what>=<limit>)!".
std::string capacity_text(std::string_view what, int limit);

// The reason of a stop for a failed read or write: "Cannot <action> file
// <path>: <the system's text for error>".
std::string file_error_text(std::string_view action, const std::string& path, int error);

template <class... Parts> std::string text_of(const Parts&... parts)
{
    std::string text;
    auto piece = [&text](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, char>)
            text += p;
        else if constexpr (std::is_integral_v<P>)
            text += decimal(static_cast<std::int64_t>(p));
        else
            text += std::string_view(p);
    };
    (piece(parts), ...);
    return text;
}

template <class... Parts> void terminal(Console& console, const Parts&... parts)
{
    auto piece = [&console](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, char>)
            console.write(std::string_view(&p, 1));
        else if constexpr (std::is_integral_v<P>)
            console.write(decimal(static_cast<std::int64_t>(p)));
        else
            console.write(std::string_view(p));
    };
    (piece(parts), ...);
}

}  // namespace pelkar
