// The three line-end conversions. They share one scheme: a block of input is
// scanned with memchr for the next CR and the next LF, the bytes between line
// ends are copied as they are, and each line end is written in the target
// form. A CR at the end of a block looks ahead into the next block: an LF
// there belongs to the same line end.
#include "eolconv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace eolconv {

namespace {

constexpr unsigned char cr = 13;
constexpr unsigned char lf = 10;

constexpr std::array<unsigned char, 2> dos_line_end{cr, lf};
constexpr std::array<unsigned char, 1> mac_line_end{cr};
constexpr std::array<unsigned char, 1> unix_line_end{lf};

// The next byte equal to c in [from, end), or end.
const unsigned char* next_byte(const unsigned char* from, const unsigned char* end,
                               unsigned char c) {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
}

void convert_line_ends(byte_source& in, byte_sink& out,
                       std::span<const unsigned char> line_end) {
    std::vector<unsigned char> input(conv_block_size);
    // Worst case: every input byte is a line end that grows to CR LF.
    std::vector<unsigned char> output(conv_block_size * 2);
    bool after_cr = false;  // the previous block ended with a CR

    for (;;) {
        const std::size_t count = in.read(input);
        if (count == 0) {
            return;
        }
        const unsigned char* p = input.data();
        const unsigned char* const end = p + count;
        unsigned char* o = output.data();

        if (after_cr && *p == lf) {
            ++p;  // the second half of a CR LF split by the block boundary
        }
        after_cr = false;

        const unsigned char* next_cr = next_byte(p, end, cr);
        const unsigned char* next_lf = next_byte(p, end, lf);
        for (;;) {
            const unsigned char* const line_end_at = std::min(next_cr, next_lf);
            const auto text = static_cast<std::size_t>(line_end_at - p);
            std::memcpy(o, p, text);
            o += text;
            if (line_end_at == end) {
                break;
            }
            std::memcpy(o, line_end.data(), line_end.size());
            o += line_end.size();
            p = line_end_at + 1;
            if (line_end_at == next_cr) {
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
        out.write(std::span<const unsigned char>(output.data(), o));
    }
}

}  // namespace

void conv_to_dos(byte_source& in, byte_sink& out) {
    convert_line_ends(in, out, dos_line_end);
}

void conv_to_mac(byte_source& in, byte_sink& out) {
    convert_line_ends(in, out, mac_line_end);
}

void conv_to_unix(byte_source& in, byte_sink& out) {
    convert_line_ends(in, out, unix_line_end);
}

}  // namespace eolconv
