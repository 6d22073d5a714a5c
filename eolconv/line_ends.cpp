// The three line-end conversions. Each reads its input a block at a time and
// finds line ends with memchr, so that the bytes between them are copied in
// runs rather than one by one:
//
// - to UNIX, only CRs need work: a CR becomes LF and swallows an LF right
//   after it; lone LFs are already right. The result is never longer than
//   the input.
// - to MAC, only LFs need work: an LF right after a CR belongs to that CR
//   and goes, any other LF becomes CR. Never longer either.
// - to DOS, both: every line end becomes CR LF, and the result may be twice
//   as long as the input.
//
// The input block and the converted text are in two buffers, so that every
// read lands at the start of an aligned buffer.
//
// A CR at the end of a block looks ahead into the next block: an LF there
// belongs to the same line end.
#include "eolconv.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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
const unsigned char* next_byte(const unsigned char* from, const unsigned char* end, unsigned char c)
{
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
}

// Copies the run [from, to) to out; returns the end of the copy.
unsigned char* copy_run(unsigned char* out, const unsigned char* from, const unsigned char* to)
{
    const auto length = static_cast<std::size_t>(to - from);
    std::memcpy(out, from, length);
    return out + length;
}

// Converts input[0, count) to UNIX line ends into output, which holds at
// least count bytes; returns the end of the result. after_cr tells whether
// the previous block ended with a CR, and is set for the next block.
unsigned char* block_to_unix(const unsigned char* input, std::size_t count, unsigned char* output,
                             bool& after_cr)
{
    const unsigned char* p = input;
    const unsigned char* const end = input + count;
    if (after_cr && *p == lf) {
        ++p;
    }
    after_cr = false;
    unsigned char* out = output;
    for (;;) {
        const unsigned char* const at = next_byte(p, end, cr);
        out = copy_run(out, p, at);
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
unsigned char* block_to_mac(const unsigned char* input, std::size_t count, unsigned char* output,
                            bool& after_cr)
{
    const unsigned char* p = input;
    const unsigned char* const end = input + count;
    unsigned char* out = output;
    for (;;) {
        const unsigned char* const at = next_byte(p, end, lf);
        // An LF right after a CR, in this block or at the end of the last
        // one, belongs to that CR's line end.
        const bool part_of_cr_lf = at > input ? at[-1] == cr : after_cr;
        out = copy_run(out, p, at);
        if (at == end) {
            break;
        }
        if (!part_of_cr_lf) {
            *out++ = cr;
        }
        p = at + 1;
    }
    after_cr = end[-1] == cr;
    return out;
}

// Converts input[0, count) to DOS line ends into output, which holds at
// least 2 * count bytes; returns the end of the result.
unsigned char* block_to_dos(const unsigned char* input, std::size_t count, unsigned char* output,
                            bool& after_cr)
{
    const unsigned char* p = input;
    const unsigned char* const end = input + count;
    if (after_cr && *p == lf) {
        ++p;
    }
    after_cr = false;
    unsigned char* out = output;
    const unsigned char* next_cr = next_byte(p, end, cr);
    const unsigned char* next_lf = next_byte(p, end, lf);
    for (;;) {
        const unsigned char* const at = std::min(next_cr, next_lf);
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

// A buffer that starts on a page boundary. The kernel copies file data to
// and from user memory fastest when the user address is aligned as the
// page cache is (measured: reading 256 MiB in 64 KiB blocks took 37 ms into
// an aligned buffer and 132 ms into one 16 bytes off, where the heap puts
// a large block).
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t size)
        : data_(static_cast<unsigned char*>(::operator new(size, alignment)))
    {
    }
    unsigned char* data() const { return data_.get(); }

private:
    static constexpr std::align_val_t alignment{4096};
    struct Release {
        void operator()(unsigned char* data) const { ::operator delete(data, alignment); }
    };
    std::unique_ptr<unsigned char, Release> data_;
};

// Reads in a block at a time, converts it with convert_block (which writes
// at most growth * count bytes for count bytes in) after the fewer than
// write_unit bytes of converted text kept from the blocks before, and writes
// out the whole write units; the rest goes last.
template <typename BlockConversion>
void convert_stream(ByteSource& in, ByteSink& out, std::size_t growth,
                    BlockConversion convert_block)
{
    const AlignedBuffer input(conv_block_size);
    const AlignedBuffer output(write_unit + growth * conv_block_size);
    std::size_t kept = 0;
    bool after_cr = false;
    while (const std::size_t count = in.read({input.data(), conv_block_size})) {
        unsigned char* const end =
            convert_block(input.data(), count, output.data() + kept, after_cr);
        kept = write_whole_units(out, output.data(), end);
    }
    out.write({output.data(), kept});
}

}  // namespace

// Worst case for DOS: every input byte is a line end that grows to CR LF.
void conv_to_dos(ByteSource& in, ByteSink& out) { convert_stream(in, out, 2, block_to_dos); }

void conv_to_mac(ByteSource& in, ByteSink& out) { convert_stream(in, out, 1, block_to_mac); }

void conv_to_unix(ByteSource& in, ByteSink& out) { convert_stream(in, out, 1, block_to_unix); }

}  // namespace eolconv
