/*
 * Feeds the scanner from a stdio stream through one movable block of memory. When the scanner runs
 * out of text, refill() slides the bytes still needed to the front, doubles the block if that
 * frees no room, and has read_into() append new bytes at `lim`. The caller must go on with the
 * returned positions, since the old pointers may point at shifted text or freed memory.
 */
#include "input_buffer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

#include "errors.hpp"

namespace tavrelin {

namespace {

// Gives null instead of throwing when memory runs out, so that each caller can stop with its own
// message.
std::unique_ptr<unsigned char[]> allocate(std::size_t size)
{
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size]);
}

}  // namespace

InputBuffer::InputBuffer(std::FILE* in, OutputBuffer& out, OutputBuffer& err)
    : in_(in), out_(out), err_(err), data_(allocate(initial_size + 3))
{
    if (!data_) fatal("out of dynamic memory in yy_create_buffer()");
    const int fd = fileno(in_);
    interactive_ = fd >= 0 && isatty(fd) != 0;
    // The input starts at a line start, after an empty line, and holds
    // nothing yet.
    data_[0] = '\n';
    data_[1] = '\n';
    data_[2] = 0;
}

void InputBuffer::fatal(std::string_view message) const
{
    err_.write(message);
    err_.put('\n');
    err_.flush();
    throw RunStop{1};
}

std::size_t InputBuffer::read_into(unsigned char* p, std::size_t room)
{
    if (interactive_) {
        // Whoever types the input sees what the lines so far gave before
        // the next one is awaited.
        out_.flush_stream();
        std::size_t n = 0;
        int c = 0;
        while (n < room && (c = std::getc(in_)) != EOF) {
            p[n++] = static_cast<unsigned char>(c);
            if (c == '\n') break;
        }
        if (c == EOF && std::ferror(in_)) fatal("input in flex scanner failed");
        return n;
    }
    std::size_t n = 0;
    errno = 0;
    while ((n = std::fread(p, 1, room, in_)) == 0 && std::ferror(in_)) {
        if (errno != EINTR) fatal("input in flex scanner failed");
        errno = 0;
        // The error flag is sticky: left set, it would make a later end of input look like a
        // failed read.
        std::clearerr(in_);
    }
    return n;
}

InputBuffer::Refilled InputBuffer::refill(Positions p, OutputBuffer* copy_to)
{
    // These refer to the fields of the by-value `p`, so every update below reaches the returned
    // positions.
    const unsigned char*& tok = p.tok;
    const unsigned char*& cur = p.cur;
    const unsigned char*& mar = p.mar;
    const unsigned char*& lim = p.lim;
    // Here nothing is copied and `tok` stays put; the call that first meets the end has already
    // done both.
    if (at_end_) return {p, false};
    if (copy_to != nullptr) {
        copy_to->write(reinterpret_cast<const char*>(tok), static_cast<std::size_t>(cur - tok));
        tok = cur;
    }
    // Keep the two bytes before the token, then the token and what
    // follows it.
    unsigned char* const base = data_.get();
    const std::size_t keep_from = static_cast<std::size_t>(tok - 2 - base);
    const std::size_t kept = static_cast<std::size_t>(lim - base) - keep_from;
    std::memmove(base, base + keep_from, kept);
    // Growing by the distance the text moved keeps offset() the same for each byte.
    dropped_ += keep_from;
    const auto moved = [&](const unsigned char* q) {
        return q - static_cast<std::ptrdiff_t>(keep_from);
    };
    tok = moved(tok);
    cur = moved(cur);
    mar = moved(mar);
    lim = moved(lim);

    std::size_t room = size_ + 2 - kept;
    if (room == 0) {
        // The token fills the whole buffer: double it, up to the most a
        // token may take.
        if (size_ >= max_size) fatal("fatal error - scanner input buffer overflow");
        // From 1048576 the minimum is max_size, 1048577, which leaves room for one more byte.
        const std::size_t new_size = std::min(2 * size_, max_size);
        std::unique_ptr<unsigned char[]> bigger = allocate(new_size + 3);
        if (!bigger) fatal("fatal error - scanner input buffer overflow");
        std::memcpy(bigger.get(), base, kept);
        const auto rebased = [&](const unsigned char* q) { return bigger.get() + (q - base); };
        tok = rebased(tok);
        cur = rebased(cur);
        mar = rebased(mar);
        lim = rebased(lim);
        room = new_size - size_;
        size_ = new_size;
        // This frees the old block, so the copy and the rebasing must come first.
        data_ = std::move(bigger);
    }
    unsigned char* const end = data_.get() + (lim - data_.get());
    const std::size_t n = read_into(end, room < read_size ? room : read_size);
    end[n] = 0;
    lim = end + n;
    if (n == 0) at_end_ = true;
    return {p, n != 0};
}

}  // namespace tavrelin
