/*
 * Carries text to the terminal and to the output files, and ends a run that cannot go on. Text put
 * into a TextFile gathers in its buffer, goes out when that is full or the file is finished, and
 * gets its final name only at commit. A failed write or commit throws RunStop through stop_run,
 * and finish_stopped_run then either drops both files or completes them with the reason as the
 * last text.
 */
#include "report.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace pelkar {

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
    // With limit 3, "abc" CR LF is held as four characters and loses its CR here; "abcd" CR LF
    // never stored the CR, so back() is 'd' and the resize cuts it to "abc".
    if (carriage_return && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) line.resize(limit);
    // An empty line gives true with an empty string; only input that ends before any character
    // gives false.
    return any;
}

void StdConsole::error_line(std::string_view text)
{
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

std::string decimal(std::int64_t value)
{
    std::array<char, 24> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

bool TextFile::create(const std::string& path)
{
    abandon();
    std::optional<NewOutput> output = start_output(path);
    if (!output) return false;
    file_ = std::move(output->file);
    output_ = std::move(*output);
    path_ = path;
    used_ = 0;
    capacity_ = is_regular_file(file_) ? regular_file_buffer_size : buffer_size;
    return true;
}

void TextFile::put_long(std::string_view text)
{
    // With 4000 of 4096 bytes used, a text of 5000 goes in as 96, 4096 and 808 bytes, with a flush
    // before the second and third.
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
    bool ok = !file_ || write_all(file_, std::span<const char>(buffer_.data(), used_));
    // Emptied even after a failed write, so the same bytes are not tried again.
    used_ = 0;
    return ok;
}

void TextFile::flush()
{
    if (!flush_buffer()) stop_run(exit_file, file_error_text("write", path_, errno));
}

void TextFile::finish()
{
    if (!file_) return;
    const bool written = flush_buffer();
    if (!written || !close_checked(file_)) {
        // Saved first, because abandon may change errno.
        const int error = errno;
        abandon();
        stop_run(exit_file, file_error_text("write", path_, error));
    }
}

void TextFile::commit()
{
    if (file_) finish();
    if (!commit_output(output_)) {
        const int error = errno;
        output_ = NewOutput{};
        stop_run(exit_file, file_error_text("write", path_, error));
    }
    // Forgetting the output keeps a later abandon, such as the destructor's, from discarding the
    // committed file.
    output_ = NewOutput{};
}

void TextFile::abandon()
{
    file_.reset();
    discard_output(output_);
    output_ = NewOutput{};
    used_ = 0;
}

void stop_run(int status, std::string reason) { throw RunStop{status, std::move(reason)}; }

void close_outputs(Outputs& outputs)
{
    // Both files are finished before either is committed, so a failed last write leaves both names
    // untouched.
    outputs.document_file.finish();
    outputs.message_file.finish();
    outputs.document_file.commit();
    outputs.message_file.commit();
}

void finish_stopped_run(Outputs& outputs, Console& console, const RunStop& stop)
{
    if (stop.reason.empty() || stop.status == exit_file) {
        // A run that failed: its new files go, older ones stay as they were.
        outputs.document_file.abandon();
        outputs.message_file.abandon();
        if (!stop.reason.empty()) console.error_line("! " + stop.reason);
        return;
    }
    if (!outputs.message_file.is_open()) {
        // Stopped before the outputs were created (a bad preamble).
        console.error_line("pelkar: " + stop.reason);
        return;
    }
    outputs.message_file.put(' ');
    outputs.message_file.put(stop.reason);
    // May itself throw RunStop, and then the line below is not printed.
    close_outputs(outputs);
    console.error_line(text_of("pelkar: ", stop.reason, "; see ", outputs.message_file.path()));
}

std::string capacity_text(std::string_view what, int limit)
{
    return text_of("PELKAR capacity exceeded (", what, "=", limit, ")!");
}

std::string file_error_text(std::string_view action, const std::string& path, int error)
{
    return text_of("Cannot ", action, " file ", path, ": ", std::strerror(error));
}

}  // namespace pelkar
