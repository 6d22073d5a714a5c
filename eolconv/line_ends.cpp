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
#include "eolconv.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace eolconv {

namespace {

constexpr unsigned char cr = 13;
constexpr unsigned char lf = 10;

// The converted text goes out in multiples of this many bytes, at offsets
// that are multiples of it too: the page cache keeps a file in pages, and in
// larger folios where it can, and a write that starts or ends inside one
// costs the kernel a partial update (measured: a third more time per run).
constexpr std::size_t write_unit = 64 * 1024;

// The next byte equal to c in [from, end), or end.
unsigned char* next_byte(unsigned char* from, unsigned char* end, unsigned char c)
{
    void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<unsigned char*>(found) : end;
}

// Moves the run [from, to) down to out (out <= from); returns its new end.
unsigned char* move_run(unsigned char* out, const unsigned char* from, const unsigned char* to)
{
    const auto length = static_cast<std::size_t>(to - from);
    if (out != from) {
        std::memmove(out, from, length);
    }
    return out + length;
}

// Converts block[0, count) to UNIX line ends in place; returns the end of the
// result. after_cr tells whether the previous block ended with a CR, and is
// set for the next block.
unsigned char* block_to_unix(unsigned char* block, std::size_t count, bool& after_cr)
{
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
unsigned char* block_to_mac(unsigned char* block, std::size_t count, bool& after_cr)
{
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
                            bool& after_cr)
{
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

// Writes the whole write units at the front of buffer[0, end) and moves the
// rest to the front; returns the size of that rest.
std::size_t write_whole_units(ByteSink& out, unsigned char* buffer, const unsigned char* end)
{
    const auto total = static_cast<std::size_t>(end - buffer);
    const std::size_t rest = total % write_unit;
    if (total > rest) {
        out.write({buffer, total - rest});
        std::memmove(buffer, end - rest, rest);
    }
    return rest;
}

}  // namespace

// Each conversion keeps fewer than write_unit bytes of converted text at the
// front of its output buffer between blocks; they go out with the next
// write, or last.

void conv_to_dos(ByteSource& in, ByteSink& out)
{
    std::vector<unsigned char> input(conv_block_size);
    // Worst case: every input byte is a line end that grows to CR LF.
    std::vector<unsigned char> output(write_unit + 2 * conv_block_size);
    std::size_t kept = 0;
    bool after_cr = false;
    while (const std::size_t count = in.read(input)) {
        unsigned char* const end =
            block_to_dos(input.data(), count, output.data() + kept, after_cr);
        kept = write_whole_units(out, output.data(), end);
    }
    out.write({output.data(), kept});
}

void conv_to_mac(ByteSource& in, ByteSink& out)
{
    std::vector<unsigned char> buffer(write_unit + conv_block_size);
    std::size_t kept = 0;
    bool after_cr = false;
    while (const std::size_t count = in.read({buffer.data() + kept, conv_block_size})) {
        kept = write_whole_units(out, buffer.data(),
                                 block_to_mac(buffer.data() + kept, count, after_cr));
    }
    out.write({buffer.data(), kept});
}

void conv_to_unix(ByteSource& in, ByteSink& out)
{
    std::vector<unsigned char> buffer(write_unit + conv_block_size);
    std::size_t kept = 0;
    bool after_cr = false;
    while (const std::size_t count = in.read({buffer.data() + kept, conv_block_size})) {
        kept = write_whole_units(out, buffer.data(),
                                 block_to_unix(buffer.data() + kept, count, after_cr));
    }
    out.write({buffer.data(), kept});
}

}  // namespace eolconv
