// The three line-end conversions. Each reads its input a block at a time and
// finds line ends with memchr, so that the bytes between them are copied in
// runs rather than one by one:
//
// - to UNIX, only CRs need work: a CR becomes LF and swallows an LF right
//   after it; lone LFs are already right. The result is never longer than
//   the input, so the block is rewritten in place.
// - to MAC, only LFs need work: an LF right after a CR belongs to that CR
//   and goes, any other LF becomes CR. Also rewritten in place.
// - to DOS, both: every line end becomes CR LF, and the result may be twice
//   as long as the input, so it goes to a second buffer.
//
// A CR at the end of a block looks ahead into the next block: an LF there
// belongs to the same line end.
#include "eolconv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace eolconv {

namespace {

constexpr unsigned char cr = 13;
constexpr unsigned char lf = 10;

// The next byte equal to c in [from, end), or end.
unsigned char* next_byte(unsigned char* from, unsigned char* end, unsigned char c) {
    void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<unsigned char*>(found) : end;
}

// Moves the run [from, to) down to out (out <= from); returns its new end.
unsigned char* move_run(unsigned char* out, const unsigned char* from, const unsigned char* to) {
    const auto length = static_cast<std::size_t>(to - from);
    if (out != from) {
        std::memmove(out, from, length);
    }
    return out + length;
}

// Converts block[0, count) to UNIX line ends in place; returns the end of the
// result. after_cr tells whether the previous block ended with a CR, and is
// set for the next block.
unsigned char* block_to_unix(unsigned char* block, std::size_t count, bool& after_cr) {
    unsigned char* p = block;
    unsigned char* const end = block + count;
    if (after_cr && *p == lf) {
        ++p;
    }
    after_cr = false;
    unsigned char* out = block;
    for (;;) {
        unsigned char* const at = next_byte(p, end, cr);
        out = move_run(out, p, at);
        if (at == end) {
            return out;
        }
        *out++ = lf;
        p = at + 1;
        if (p == end) {
            after_cr = true;
        } else if (*p == lf) {
            ++p;
        }
    }
}

// As block_to_unix, to MAC line ends.
unsigned char* block_to_mac(unsigned char* block, std::size_t count, bool& after_cr) {
    unsigned char* p = block;
    unsigned char* const end = block + count;
    const bool ends_with_cr = end[-1] == cr;
    unsigned char* out = block;
    for (;;) {
        unsigned char* const at = next_byte(p, end, lf);
        // The byte before this LF in the input: within the run just found it
        // is still unmoved; an empty run follows an LF, or starts the block.
        const bool part_of_cr_lf = at > p ? at[-1] == cr : p == block && after_cr;
        out = move_run(out, p, at);
        if (at == end) {
            break;
        }
        if (!part_of_cr_lf) {
            *out++ = cr;
        }
        p = at + 1;
    }
    after_cr = ends_with_cr;
    return out;
}

// Converts input[0, count) to DOS line ends into output, which holds at
// least 2 * count bytes; returns the end of the result.
unsigned char* block_to_dos(unsigned char* input, std::size_t count, unsigned char* output,
                            bool& after_cr) {
    unsigned char* p = input;
    unsigned char* const end = input + count;
    if (after_cr && *p == lf) {
        ++p;
    }
    after_cr = false;
    unsigned char* out = output;
    unsigned char* next_cr = next_byte(p, end, cr);
    unsigned char* next_lf = next_byte(p, end, lf);
    for (;;) {
        unsigned char* const at = std::min(next_cr, next_lf);
        const auto run = static_cast<std::size_t>(at - p);
        std::memcpy(out, p, run);
        out += run;
        if (at == end) {
            return out;
        }
        *out++ = cr;
        *out++ = lf;
        p = at + 1;
        if (at == next_cr) {
            if (p == end) {
                after_cr = true;
            } else if (*p == lf) {
                ++p;
            }
        }
        if (next_cr < p) {
            next_cr = next_byte(p, end, cr);
        }
        if (next_lf < p) {
            next_lf = next_byte(p, end, lf);
        }
    }
}

std::span<const unsigned char> result(const unsigned char* begin, const unsigned char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

void conv_to_dos(byte_source& in, byte_sink& out) {
    std::vector<unsigned char> input(conv_block_size);
    std::vector<unsigned char> output(2 * conv_block_size);
    bool after_cr = false;
    while (const std::size_t count = in.read(input)) {
        out.write(result(output.data(), block_to_dos(input.data(), count, output.data(), after_cr)));
    }
}

void conv_to_mac(byte_source& in, byte_sink& out) {
    std::vector<unsigned char> block(conv_block_size);
    bool after_cr = false;
    while (const std::size_t count = in.read(block)) {
        out.write(result(block.data(), block_to_mac(block.data(), count, after_cr)));
    }
}

void conv_to_unix(byte_source& in, byte_sink& out) {
    std::vector<unsigned char> block(conv_block_size);
    bool after_cr = false;
    while (const std::size_t count = in.read(block)) {
        out.write(result(block.data(), block_to_unix(block.data(), count, after_cr)));
    }
}

}  // namespace eolconv
