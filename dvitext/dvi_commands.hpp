// The commands of the DVI format: one table, by opcode, of what each
// command is and how its parameters are laid out. Every reader of DVI
// commands (the postamble, the pages passed over, the page interpreter)
// takes the parameter widths and kinds from it.
#pragma once

#include <array>
#include <cstdint>

namespace pelkar {

// The opcodes, by name. A name ending in a digit n takes an n-byte first
// parameter; set_char_0..set_char_127 and fnt_num_0..fnt_num_63 carry their
// value in the opcode itself.
namespace op {
inline constexpr int set_char_0 = 0, set_char_127 = 127;
inline constexpr int set1 = 128, set2 = 129, set3 = 130, set4 = 131;
inline constexpr int set_rule = 132;
inline constexpr int put1 = 133, put2 = 134, put3 = 135, put4 = 136;
inline constexpr int put_rule = 137;
inline constexpr int nop = 138, bop = 139, eop = 140, push = 141, pop = 142;
inline constexpr int right1 = 143, right2 = 144, right3 = 145, right4 = 146;
inline constexpr int w0 = 147, w1 = 148, w2 = 149, w3 = 150, w4 = 151;
inline constexpr int x0 = 152, x1 = 153, x2 = 154, x3 = 155, x4 = 156;
inline constexpr int down1 = 157, down2 = 158, down3 = 159, down4 = 160;
inline constexpr int y0 = 161, y1 = 162, y2 = 163, y3 = 164, y4 = 165;
inline constexpr int z0 = 166, z1 = 167, z2 = 168, z3 = 169, z4 = 170;
inline constexpr int fnt_num_0 = 171, fnt_num_63 = 234;
inline constexpr int fnt1 = 235, fnt2 = 236, fnt3 = 237, fnt4 = 238;
inline constexpr int xxx1 = 239, xxx2 = 240, xxx3 = 241, xxx4 = 242;
inline constexpr int fnt_def1 = 243, fnt_def2 = 244, fnt_def3 = 245, fnt_def4 = 246;
inline constexpr int pre = 247, post = 248, post_post = 249;
inline constexpr int first_undefined = 250, last_undefined = 255;
}  // namespace op

// What a command is.
enum class Command : std::uint8_t {
    undefined,  // 250..255
    set_char,   // set_char_i, set1..set4: typeset a character and move right
    put_char,   // put1..put4: typeset a character
    set_rule,   // typeset a rule and move right
    put_rule,   // typeset a rule
    nop,
    bop,
    eop,
    push,
    pop,
    right,  // right1..right4
    w,      // w0 moves by w; w1..w4 set w and move by it
    x,
    down,  // down1..down4
    y,
    z,
    fnt,      // fnt_num_i, fnt1..fnt4: select a font
    xxx,      // a special: its length, then as many bytes
    fnt_def,  // a font definition: the font number, then the rest
    pre,
    post,
    post_post,
};

// How a command's first parameter is found.
enum class Parameter : std::uint8_t {
    none,            // nothing is read; the value is 0
    opcode,          // set_char_i: the opcode itself
    font_number,     // fnt_num_i: the opcode minus fnt_num_0
    unsigned_bytes,  // `length` bytes, most significant first (4 bytes: signed)
    signed_bytes,    // `length` bytes, two's complement
    spacing,         // w0 x0 y0 z0: the register's value
};

struct CommandInfo {
    Command command = Command::undefined;
    Parameter parameter = Parameter::none;
    std::uint8_t length = 0;  // bytes of the first parameter
    // Bytes of the further parameters of a fixed size (the width of a rule).
    std::uint8_t more = 0;
};

inline constexpr std::array<CommandInfo, 256> dvi_commands = [] {
    std::array<CommandInfo, 256> t{};  // 250..255: undefined, no parameter
    auto set = [&t](int opcode, Command c, Parameter p = Parameter::none, int length = 0) {
        t[static_cast<std::size_t>(opcode)] =
            CommandInfo{c, p, static_cast<std::uint8_t>(length), 0};
    };
    for (int c = op::set_char_0; c <= op::set_char_127; ++c)
        set(c, Command::set_char, Parameter::opcode);
    for (int c = op::fnt_num_0; c <= op::fnt_num_63; ++c)
        set(c, Command::fnt, Parameter::font_number);
    // The 1- to 4-byte forms follow each other in the opcode order.
    for (int n = 1; n <= 4; ++n) {
        set(op::set1 + n - 1, Command::set_char, Parameter::unsigned_bytes, n);
        set(op::put1 + n - 1, Command::put_char, Parameter::unsigned_bytes, n);
        set(op::fnt1 + n - 1, Command::fnt, Parameter::unsigned_bytes, n);
        set(op::xxx1 + n - 1, Command::xxx, Parameter::unsigned_bytes, n);
        set(op::fnt_def1 + n - 1, Command::fnt_def, Parameter::unsigned_bytes, n);
        set(op::right1 + n - 1, Command::right, Parameter::signed_bytes, n);
        set(op::down1 + n - 1, Command::down, Parameter::signed_bytes, n);
        set(op::w0 + n, Command::w, Parameter::signed_bytes, n);
        set(op::x0 + n, Command::x, Parameter::signed_bytes, n);
        set(op::y0 + n, Command::y, Parameter::signed_bytes, n);
        set(op::z0 + n, Command::z, Parameter::signed_bytes, n);
    }
    set(op::w0, Command::w, Parameter::spacing);
    set(op::x0, Command::x, Parameter::spacing);
    set(op::y0, Command::y, Parameter::spacing);
    set(op::z0, Command::z, Parameter::spacing);
    // The rule's height, then its width.
    set(op::set_rule, Command::set_rule, Parameter::signed_bytes, 4);
    set(op::put_rule, Command::put_rule, Parameter::signed_bytes, 4);
    t[op::set_rule].more = t[op::put_rule].more = 4;
    set(op::nop, Command::nop);
    set(op::bop, Command::bop);
    set(op::eop, Command::eop);
    set(op::push, Command::push);
    set(op::pop, Command::pop);
    set(op::pre, Command::pre);
    set(op::post, Command::post);
    set(op::post_post, Command::post_post);
    return t;
}();

inline constexpr const CommandInfo& dvi_command(int opcode)
{
    return dvi_commands[static_cast<std::size_t>(opcode & 0xFF)];
}

// The spacing registers, DVI units; w0 x0 y0 z0 move by them.
struct SpacingRegisters {
    std::int32_t w = 0, x = 0, y = 0, z = 0;
};

// The value of a spacing register that a w, x, y or z command names.
constexpr std::int32_t spacing_register(Command c, const SpacingRegisters& r)
{
    return c == Command::w ? r.w : c == Command::x ? r.x : c == Command::y ? r.y : r.z;
}

// Sets the spacing register that a w, x, y or z command names (right and
// down name none).
constexpr void set_spacing_register(Command c, SpacingRegisters& r, std::int32_t value)
{
    if (c == Command::w) r.w = value;
    if (c == Command::x) r.x = value;
    if (c == Command::y) r.y = value;
    if (c == Command::z) r.z = value;
}

// Bytes that may be read after the last parameter byte of a command by
// parameter_from_bytes: a buffer it reads from holds this many more.
inline constexpr int parameter_read_slack = 3;

// The first parameter of a command as the table says, from its parameter
// bytes (info.length of them at `bytes`, and parameter_read_slack more that
// may be read but do not count).
constexpr std::int32_t parameter_from_bytes(const CommandInfo& info, int opcode,
                                            const std::uint8_t* bytes,
                                            const SpacingRegisters& registers)
{
    switch (info.parameter) {
    case Parameter::none:
        return 0;
    case Parameter::opcode:
        return opcode;
    case Parameter::font_number:
        return opcode - op::fnt_num_0;
    case Parameter::spacing:
        return spacing_register(info.command, registers);
    case Parameter::unsigned_bytes:
    case Parameter::signed_bytes:
        break;
    }
    // Four bytes, most significant first, of which the first `length` count:
    // shifted down with their sign, or without.
    const std::uint32_t v = static_cast<std::uint32_t>(bytes[0]) << 24 |
                            static_cast<std::uint32_t>(bytes[1]) << 16 |
                            static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    const int unused = 32 - 8 * info.length;
    if (info.parameter == Parameter::signed_bytes) return static_cast<std::int32_t>(v) >> unused;
    return static_cast<std::int32_t>(v >> unused);
}

}  // namespace pelkar
