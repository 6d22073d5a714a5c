// DVI byte input: the block buffer and the readers of 1 to 4 bytes.
//
// The DVI file is read through one buffer of dvi_buf_size bytes that always
// holds a block starting at a multiple of dvi_buf_size. Reads past the end
// of the file give 0 bytes while the position keeps counting. All positions
// are byte numbers from 0; they are kept in 64 bits so that counting past
// the end, or skipping a long special, cannot overflow.
//
// Underneath, the blocks come from a read-ahead area: a seek reads just the
// block it lands in, and every further block read in sequence doubles the
// amount fetched at once, up to read_ahead_blocks blocks. Reading a file from
// start to end thus costs one read call per read_ahead_blocks blocks instead
// of one per block, while the
// back-pointer walk from the last page to the first reads a single block
// per page as before. Every read names its file position, so a seek makes
// no call of its own.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "dvi_commands.hpp"
#include "host_files.hpp"

namespace pelkar {

// The bounds of the 32-bit values of DVI and TFM files.
inline constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// The identification byte of the DVI format, after pre and after post_post,
// and the byte that pads the file's end.
inline constexpr int dvi_id_byte = 2;
inline constexpr int dvi_signature_byte = 223;

// The \count0..\count9 registers that a bop carries and that select the
// starting page.
inline constexpr int count_registers = 10;
using PageCounts = std::array<std::int32_t, count_registers>;

inline constexpr int dvi_buf_size = 1024;
// The most blocks one sequential read of the file fetches.
inline constexpr int read_ahead_blocks = 64;

// The byte input of the DVI file.
struct DviInput {
    UniqueFd file;
    std::string path;
    // The block buffer: the block's bytes within `ahead` (a 0 byte when the
    // block is empty).
    const std::uint8_t* buffer = &empty_block;
    std::int64_t fill = 0;  // valid bytes in the buffer
    // The next byte in the buffer; past the end of the file it goes on
    // counting beyond `fill`, so that block_start + index is always the
    // position of the next byte to be read.
    std::int64_t index = 0;
    std::int64_t block_start = 0;  // file position of buffer[0]
    std::int64_t next_block = 0;   // file position just after the valid bytes
    std::int64_t length = 0;       // size of the file
    bool at_end = true;            // the last byte has been taken
    bool file_exhausted = false;   // the file had nothing more at the end of `ahead`
    // The bytes last read from the file, from the block start ahead_start
    // on, and room for the bytes parameter_from_bytes may read beyond them.
    std::array<std::uint8_t, read_ahead_blocks * dvi_buf_size + parameter_read_slack> ahead{};
    std::int64_t ahead_start = 0;
    std::int64_t ahead_fill = 0;
    // Blocks the next read of the file fetches: 1 after a seek, doubled by
    // every read in sequence.
    std::int64_t ahead_blocks = 1;
    static constexpr std::uint8_t empty_block = 0;
};

// Sets up the byte input at position 0 on an open DVI file; a file whose
// size cannot be told stops the run (exit_file).
void dvi_open(DviInput& d, UniqueFd file, std::string path);
void dvi_refill(DviInput& d);

inline std::uint8_t dvi_read_u8(DviInput& d)
{
    if (d.index >= d.fill) {
        ++d.index;  // past the end of the file: a 0 byte
        return 0;
    }
    std::uint8_t b = d.buffer[d.index];
    if (++d.index == d.fill) dvi_refill(d);
    return b;
}
// The n bytes from the read position on, most significant first, taken
// straight from the buffer when it holds them and one more: the buffer
// then needs no refill and the end of the file cannot be reached. False,
// reading nothing, otherwise.
template <int n> inline bool dvi_take_in_block(DviInput& d, std::uint32_t& value)
{
    if (d.index + n >= d.fill) return false;
    const std::uint8_t* p = d.buffer + d.index;
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    d.index += n;
    value = v;
    return true;
}

inline std::int32_t dvi_read_u16(DviInput& d)
{
    if (std::uint32_t v; dvi_take_in_block<2>(d, v)) return static_cast<std::int32_t>(v);
    std::int32_t a = dvi_read_u8(d);
    return a * 256 + dvi_read_u8(d);
}
inline std::int32_t dvi_read_s32(DviInput& d)
{
    if (std::uint32_t v; dvi_take_in_block<4>(d, v)) return static_cast<std::int32_t>(v);
    std::uint32_t a = dvi_read_u8(d);
    a = a << 8 | dvi_read_u8(d);
    a = a << 8 | dvi_read_u8(d);
    a = a << 8 | dvi_read_u8(d);
    return static_cast<std::int32_t>(a);
}

inline std::int64_t dvi_position(const DviInput& d) { return d.block_start + d.index; }
inline bool dvi_at_end(const DviInput& d) { return d.at_end; }
inline std::int64_t dvi_length(const DviInput& d) { return d.length; }

// The next read starts at position n (n >= 0).
void dvi_seek(DviInput& d, std::int64_t n);

// Passes over `count` bytes as if each were read with dvi_read_u8; bytes
// past the end of the file are passed over at once. When `unprintable` is
// given it is set if any byte passed over (a 0 past the end included) lies
// outside 32..126.
void dvi_skip(DviInput& d, std::int64_t count, bool* unprintable);

// The first parameter of the command with this opcode, read from the file
// as the command table says; w0 x0 y0 z0 give the register's value.
std::int32_t first_parameter(DviInput& d, int opcode, const SpacingRegisters& r);

inline std::int32_t first_parameter(DviInput& d, int opcode, const SpacingRegisters& r)
{
    const CommandInfo& info = dvi_command(opcode);
    const int n = info.length;
    // Straight from the buffer when it holds the bytes and one more: no
    // refill, and the end of the file cannot be reached.
    if (n == 0) return parameter_from_bytes(info, opcode, nullptr, r);
    // The block buffer lies in `ahead`, which holds the slack after it.
    if (d.index + n < d.fill) {
        const std::uint8_t* bytes = d.buffer + d.index;
        d.index += n;
        return parameter_from_bytes(info, opcode, bytes, r);
    }
    std::array<std::uint8_t, 4 + parameter_read_slack> bytes{};
    for (int i = 0; i < n; ++i) bytes[static_cast<std::size_t>(i)] = dvi_read_u8(d);
    return parameter_from_bytes(info, opcode, bytes.data(), r);
}

// Rounding to the nearest integer, halves away from zero; a value outside
// the 32-bit range saturates at its bound (NaN gives 0). Called for every
// character and move, so it stays inline and out of libm.
inline std::int32_t round_to_int32(double value)
{
    // (Within +-(2^31 - 1/2), as nearly every value is, in one comparison.)
    if (!(std::fabs(value) < int32_max + 0.5)) [[unlikely]] {
        if (!(value > int32_min - 0.5)) return value < 0 ? int32_min : 0;  // NaN gives 0
        if (value >= int32_max + 0.5) return int32_max;
    }
    // Truncating value plus the largest double below 1/2 (with the value's
    // sign) rounds it: below 2^52 in magnitude, a fraction of 1/2 or more
    // makes a sum that rounds up to the next integer, a smaller one a sum
    // that stays below it. One addition and one conversion, without
    // branches (which way a fraction goes is unpredictable).
    constexpr double below_half = 0.49999999999999994;
    static_assert(below_half < 0.5 && below_half + 0x1p-54 == 0.5);
    return static_cast<std::int32_t>(value + std::copysign(below_half, value));
}

// A 64-bit value saturated into the 32-bit range.
inline std::int32_t saturate_int32(std::int64_t value)
{
    return value > int32_max   ? int32_max
           : value < int32_min ? int32_min
                               : static_cast<std::int32_t>(value);
}

}  // namespace pelkar
