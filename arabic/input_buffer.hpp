// The scanner's input buffer: what has been read of the input and not yet
// scanned, refilled as the scanner needs more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "output_buffer.hpp"

namespace tavrelin {

// Holds initial_size bytes of text between two end markers: in front, the
// two bytes before the current token (two line feeds at the start of the
// input), which tell whether the token begins a line and a paragraph;
// behind, the sentinel byte 0 the scanner stops at to ask for more. Refills read at most read_size
// bytes, or, from a terminal, what the terminal delivers up to a line end.
// When a token has taken all the room, the room is doubled, up to what a
// token of max_token_size bytes and the byte after it need.
class InputBuffer {
public:
    static constexpr std::size_t initial_size = 16384;
    static constexpr std::size_t read_size = 8192;
    // The longest token the scanner holds whole (tokens that are only
    // copied need no room of their own): 1 MiB.
    static constexpr std::size_t max_token_size = std::size_t{1} << 20;
    static constexpr std::size_t max_size = max_token_size + 1;

    // Reads `in`; the output written so far goes to its stream before each
    // read from a terminal. A fatal error writes its message and a line
    // feed on `err` and stops the run (RunStop, status 1): here when there
    // is no memory for the buffer.
    InputBuffer(std::FILE* in, OutputBuffer& out, OutputBuffer& err);

    // The first byte of the input; its end marker is already in place.
    const unsigned char* start() const { return data_.get() + 2; }

    // The scanner's positions in the buffer: the token's start, the
    // current place, the last accepting place, the end of the text read.
    struct Positions {
        const unsigned char* tok;
        const unsigned char* cur;
        const unsigned char* mar;
        const unsigned char* lim;
    };

    // Brings more input behind `lim`, keeping the text from the second byte
    // before `tok` on (all positions are moved with it). When `copy_to` is given,
    // the token so far, [tok, cur), is written there first and the token
    // then starts at `cur`: a copy-only token needs no room of its own.
    // Says false at the end of input. Stops the run (status 1, with its
    // message) when the input cannot be read or the buffer cannot grow: no
    // memory, or a token longer than max_token_size.
    struct Refilled {
        Positions at;  // the positions moved with the text
        bool more;     // false at the end of input
    };
    // Called once for every read_size bytes at most: marked cold, so that the
    // scanners keep the many places that call it apart from their token
    // loops, whose code then fits in far fewer cache lines.
    [[gnu::cold]] Refilled refill(Positions p, OutputBuffer* copy_to);

    // Whether the input has ended: nothing more comes after `lim`.
    bool at_end() const { return at_end_; }

    // The place of `p` in the whole input, counted from its first byte.
    std::uint64_t offset(const unsigned char* p) const
    {
        return dropped_ + static_cast<std::uint64_t>(p - start());
    }

private:
    std::size_t read_into(unsigned char* p, std::size_t room);
    // Writes `message` and a line feed on the error stream and stops the
    // run with status 1.
    [[noreturn]] void fatal(std::string_view message) const;

    std::FILE* in_;
    OutputBuffer& out_;
    OutputBuffer& err_;
    bool interactive_;
    bool at_end_ = false;
    std::size_t size_ = initial_size;
    std::unique_ptr<unsigned char[]> data_;  // size_ + 3 bytes
    std::uint64_t dropped_ = 0;              // bytes shifted out in front
};

}  // namespace tavrelin
