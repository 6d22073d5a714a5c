#include "byte_input.hpp"

#include <algorithm>
#include <cerrno>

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
    if (!d.file_exhausted) {
        std::optional<std::size_t> n = read_full(d.file, d.buffer);
        if (!n) io_failure("read", d.path, errno);
        got = static_cast<int>(*n);
        d.file_exhausted = got < dvi_buf_size;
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
    std::optional<std::int64_t> length = file_size(d.file);
    if (!length) io_failure("read", d.path, errno);
    d.length = *length;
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
        if (!seek_to(d.file, base)) io_failure("read", d.path, errno);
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

namespace {

// How a command's first parameter is found.
enum class Parameter : std::uint8_t {
    none,         // nothing is read; the value is 0
    opcode,       // set_char_i: the opcode itself
    font_number,  // fnt_num_i: the opcode minus fnt_num_0
    u8,
    u16,
    u24,
    s8,
    s16,
    s24,
    s32,
    w,
    x,
    y,
    z,
};

constexpr std::array<Parameter, 256> parameter_table()
{
    std::array<Parameter, 256> t{};  // Parameter::none: nop, bop, eop, push, pop, pre, post,
                                     // post_post and the undefined opcodes
    auto set = [&t](int opcode, Parameter p) { t[static_cast<std::size_t>(opcode)] = p; };
    for (int c = op::set_char_0; c <= op::set_char_127; ++c) set(c, Parameter::opcode);
    for (int c = op::fnt_num_0; c <= op::fnt_num_63; ++c) set(c, Parameter::font_number);
    // The 1- to 4-byte forms follow each other in the opcode order.
    for (int first : {op::set1, op::put1, op::fnt1, op::xxx1, op::fnt_def1}) {
        set(first, Parameter::u8);
        set(first + 1, Parameter::u16);
        set(first + 2, Parameter::u24);
        set(first + 3, Parameter::s32);
    }
    for (int first : {op::right1, op::w1, op::x1, op::down1, op::y1, op::z1}) {
        set(first, Parameter::s8);
        set(first + 1, Parameter::s16);
        set(first + 2, Parameter::s24);
        set(first + 3, Parameter::s32);
    }
    set(op::set_rule, Parameter::s32);  // the rule's height
    set(op::put_rule, Parameter::s32);
    set(op::w0, Parameter::w);
    set(op::x0, Parameter::x);
    set(op::y0, Parameter::y);
    set(op::z0, Parameter::z);
    return t;
}

constexpr std::array<Parameter, 256> parameters = parameter_table();

}  // namespace

std::int32_t first_parameter(int opcode)
{
    switch (parameters[static_cast<std::size_t>(opcode & 0xFF)]) {
    case Parameter::none:
        return 0;
    case Parameter::opcode:
        return opcode;
    case Parameter::font_number:
        return opcode - op::fnt_num_0;
    case Parameter::u8:
        return dvi_read_u8();
    case Parameter::u16:
        return dvi_read_u16();
    case Parameter::u24:
        return dvi_read_u24();
    case Parameter::s8:
        return dvi_read_s8();
    case Parameter::s16:
        return dvi_read_s16();
    case Parameter::s24:
        return dvi_read_s24();
    case Parameter::s32:
        return dvi_read_s32();
    case Parameter::w:
        return w;
    case Parameter::x:
        return x;
    case Parameter::y:
        return y;
    case Parameter::z:
        return z;
    }
    return 0;
}

}  // namespace pelkar
