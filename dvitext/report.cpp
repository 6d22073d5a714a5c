#include "report.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pelkar {

TextFile message_file;
TextFile document_file;
std::array<char, 256> printable{};
std::array<unsigned char, 256> input_code{};

namespace {
StdConsole std_console;
Console* current_console = &std_console;

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

void StdConsole::write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool StdConsole::read_line(std::string& line)
{
    std::fflush(stdout);
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    path_ = path;
    used_ = 0;
    return true;
}

void TextFile::put(std::string_view text)
{
    while (!text.empty()) {
        if (used_ == buffer_size) flush();
        std::size_t n = std::min(text.size(), buffer_size - used_);
        std::memcpy(buffer_.data() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void TextFile::put_int(std::int64_t value)
{
    std::array<char, 24> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    put(std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

bool TextFile::flush_buffer()
{
    bool ok = fd_ < 0 || write_all(fd_, buffer_.data(), used_);
    used_ = 0;
    return ok;
}

void TextFile::flush()
{
    if (!flush_buffer()) io_failure("write", path_, errno);
}

void TextFile::close()
{
    if (fd_ < 0) return;
    if (!flush_buffer()) io_failure("write", path_, errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) io_failure("write", path_, errno);
}

void TextFile::close_quietly()
{
    if (fd_ < 0) return;
    flush_buffer();
    ::close(fd_);
    fd_ = -1;
}

void TextFile::abandon()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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

void stop_run()
{
    document_file.close();
    message_file.close();
    throw RunStop{exit_failed};
}

void capacity_exceeded(std::string_view what, int limit)
{
    message_file.write(" PELKAR capacity exceeded (", what, "=", limit, ")!");
    stop_run();
}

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
