/*
 * Buffers text for the two output files, talks to the terminal through a replaceable console, and
 * ends the run by throwing RunStop. Text gathers in a TextFile's buffer and reaches the file when
 * the buffer fills or the file is closed. A failed write or close goes to io_failure, which drops
 * both buffers before throwing, so nothing is written twice.
 */
#include "report.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace pelkar {

TextFile message_file;
TextFile document_file;
std::array<char, 256> printable{};
std::array<unsigned char, 256> input_code{};

namespace {
StdConsole std_console;
// Not owned: a console given to set_console must outlive its use here.
Console* current_console = &std_console;
}  // namespace

void StdConsole::write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Standard output may also be one of the output files (/dev/stdout):
    // what the terminal receives goes out first.
    std::fflush(stdout);
}

bool StdConsole::read_line(std::string& line, std::size_t limit)
{
    std::fflush(stdout);
    line.clear();
    int c;
    bool any = false;
    bool carriage_return = false;  // the last character read, kept or not, was CR
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') break;
        carriage_return = c == '\r';
        // One more than the limit is kept, so that a CR before the line end
        // can still be taken off.
        if (line.size() <= limit) line.push_back(static_cast<char>(c));
    }
    // With limit 3, "abc" CR LF is kept as four characters and loses the CR here. If more text
    // follows the CR, the flag is false and the resize below cuts the line to "abc".
    if (carriage_return && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) line.resize(limit);
    // An empty line, or a last line without a line end, still counts as read.
    return any;
}

void StdConsole::error_line(std::string_view text)
{
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

Console& console() { return *current_console; }
void set_console(Console& c) { current_console = &c; }

void terminal_line_end() { console().write("\n"); }

std::string decimal(std::int64_t value)
{
    std::array<char, 24> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

bool TextFile::create(const std::string& path)
{
    abandon();
    file_ = create_output_file(path);
    if (!file_) return false;
    path_ = path;
    used_ = 0;
    capacity_ = is_regular_file(file_) ? regular_file_buffer_size : buffer_size;
    return true;
}

void TextFile::put_long(std::string_view text)
{
    // With capacity 4096 and 4000 bytes used, a 5000-byte text goes in as 96, 4096 and 808 bytes,
    // with a flush before the second and third. Flushing a full buffer first keeps n above zero,
    // so the loop ends.
    while (!text.empty()) {
        if (used_ == capacity_) flush();
        std::size_t n = std::min(text.size(), capacity_ - used_);
        std::memcpy(buffer_.data() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

bool TextFile::flush_buffer()
{
    // With no file open, the buffered text is dropped and this counts as success.
    bool ok = !file_ || write_all(file_, std::span<const char>(buffer_.data(), used_));
    used_ = 0;
    return ok;
}

void TextFile::flush()
{
    if (!flush_buffer()) io_failure("write", path_, errno);
}

void TextFile::close()
{
    if (!file_) return;
    if (!flush_buffer()) io_failure("write", path_, errno);
    if (!close_checked(file_)) io_failure("write", path_, errno);
}

void TextFile::close_quietly()
{
    if (!file_) return;
    flush_buffer();
    file_.reset();
}

void TextFile::abandon()
{
    file_.reset();
    used_ = 0;
}

void fill_char_tables()
{
    for (int c = 0; c < 256; ++c) {
        bool shown = c >= 32 && c <= 126;
        printable[static_cast<std::size_t>(c)] = shown ? static_cast<char>(c) : '?';
        input_code[static_cast<std::size_t>(c)] = shown ? static_cast<unsigned char>(c) : 32;
    }
}

void stop_run(std::string_view reason)
{
    // If this close fails, io_failure throws first: the exit code is then exit_file and the reason
    // is not repeated on standard error.
    document_file.close();
    message_file.close();
    console().error_line(text_of("pelkar: ", reason, "; see ", message_file.path()));
    throw RunStop{exit_failed};
}

void stop_with_reason(std::string_view reason)
{
    message_file.put(' ');
    message_file.put(reason);
    stop_run(reason);
}

void capacity_exceeded(std::string_view what, int limit)
{
    stop_with_reason(text_of("PELKAR capacity exceeded (", what, "=", limit, ")!"));
}

// The error number comes in by value, so closing the files cannot change it before it is reported.
// The path may refer to a TextFile's own path_, which abandon leaves intact.
void io_failure(std::string_view action, const std::string& path, int error)
{
    // The files are abandoned: their buffers would only fail again.
    document_file.abandon();
    message_file.abandon();
    console().error_line("! Cannot " + std::string(action) + " file " + path + ": " +
                         std::strerror(error));
    throw RunStop{exit_file};
}

void end_run(int exit_code) { throw RunStop{exit_code}; }

}  // namespace pelkar
