#include "byte_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "report.hpp"

namespace pelkar {

ByteInput dvi_input;
double tfm_conv = 0;
double true_h_conv = 0;
double h_conv = 0;
double v_conv = 0;
std::int32_t w = 0, x = 0, y = 0, z = 0;
bool postamble_reached = false;
bool location_shown = false;

void reset_byte_input()
{
    dvi_input.file.reset();
    dvi_input.path.clear();
    dvi_input.fill = 0;
    dvi_input.index = 0;
    dvi_input.block_start = 0;
    dvi_input.next_block = 0;
    dvi_input.position = 0;
    dvi_input.length = 0;
    dvi_input.at_end = true;
    dvi_input.file_exhausted = false;
    tfm_conv = true_h_conv = h_conv = v_conv = 0;
    w = x = y = z = 0;
    postamble_reached = false;
    location_shown = false;
}

void dvi_refill()
{
    ByteInput& d = dvi_input;
    int got = 0;
    while (!d.file_exhausted && got < dvi_buf_size) {
        ssize_t n = ::read(d.file.get(), d.buffer.data() + got,
                           static_cast<std::size_t>(dvi_buf_size - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            io_failure("read", d.path, errno);
        }
        if (n == 0) {
            d.file_exhausted = true;
            break;
        }
        got += static_cast<int>(n);
    }
    d.at_end = got == 0;
    if (d.at_end) d.buffer[0] = 0;
    d.fill = got;
    d.index = 0;
    d.block_start = d.next_block;
    d.next_block += got;
}

void dvi_open(UniqueFd file, std::string path)
{
    reset_byte_input();
    ByteInput& d = dvi_input;
    d.file = std::move(file);
    d.path = std::move(path);
    struct stat st {};
    if (::fstat(d.file.get(), &st) != 0) io_failure("read", d.path, errno);
    d.length = st.st_size;
    d.next_block = 0;
    dvi_refill();
    d.position = 0;
}

void dvi_seek(std::int64_t n)
{
    ByteInput& d = dvi_input;
    d.position = n;
    std::int64_t base = n & ~static_cast<std::int64_t>(dvi_buf_size - 1);
    if (base != d.block_start) {
        d.next_block = base;
        if (::lseek(d.file.get(), base, SEEK_SET) < 0) io_failure("read", d.path, errno);
        d.file_exhausted = false;
        dvi_refill();
    }
    d.index = static_cast<int>(n - d.block_start);
    // Past the valid bytes of the block (the file ends inside it or before
    // it): nothing is left to read.
    d.at_end = d.index >= d.fill;
}

void dvi_skip(std::int64_t count, bool* unprintable)
{
    ByteInput& d = dvi_input;
    while (count > 0 && !d.at_end) {
        if (d.index >= d.fill) {
            dvi_refill();
            continue;
        }
        int n = static_cast<int>(std::min<std::int64_t>(count, d.fill - d.index));
        if (unprintable != nullptr && !*unprintable) {
            auto first = d.buffer.begin() + d.index;
            *unprintable =
                std::any_of(first, first + n, [](std::uint8_t b) { return b < 32 || b > 126; });
        }
        d.index += n;
        d.position += n;
        count -= n;
        if (d.index >= d.fill) dvi_refill();
    }
    if (count > 0) {
        // Past the end every byte reads as 0.
        d.position += count;
        if (unprintable != nullptr) *unprintable = true;
    }
}

std::int32_t first_parameter(int opcode)
{
    switch (opcode) {
    case 128:
    case 133:
    case 235:
    case 239:
    case 243:
        return dvi_read_u8();
    case 129:
    case 134:
    case 236:
    case 240:
    case 244:
        return dvi_read_u16();
    case 130:
    case 135:
    case 237:
    case 241:
    case 245:
        return dvi_read_u24();
    case 131:
    case 132:
    case 136:
    case 137:
    case 146:
    case 151:
    case 156:
    case 160:
    case 165:
    case 170:
    case 238:
    case 242:
    case 246:
        return dvi_read_s32();
    case 143:
    case 148:
    case 153:
    case 157:
    case 162:
    case 167:
        return dvi_read_s8();
    case 144:
    case 149:
    case 154:
    case 158:
    case 163:
    case 168:
        return dvi_read_s16();
    case 145:
    case 150:
    case 155:
    case 159:
    case 164:
    case 169:
        return dvi_read_s24();
    case 147:
        return w;
    case 152:
        return x;
    case 161:
        return y;
    case 166:
        return z;
    default:
        if (opcode < 128) return opcode;
        if (opcode >= 171 && opcode <= 234) return opcode - 171;
        return 0;  // nop, bop, eop, push, pop, pre, post, post_post, undefined
    }
}

}  // namespace pelkar
