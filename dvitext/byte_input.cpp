/*
 * Feeds a DVI file to its readers block by block through the shared dvi_input, whose position in
 * the file is block_start + index. dvi_open comes first: it resets the shared state and loads the
 * first block. dvi_refill moves on to the following block, taking it from a read-ahead area where
 * it can; dvi_seek and dvi_skip move the position and call it when they leave the current block.
 */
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
    dvi_input.length = 0;
    dvi_input.at_end = true;
    dvi_input.file_exhausted = false;
    dvi_input.buffer = &ByteInput::empty_block;
    dvi_input.ahead_start = 0;
    dvi_input.ahead_fill = 0;
    dvi_input.ahead_blocks = 1;
    tfm_conv = true_h_conv = h_conv = v_conv = 0;
    w = x = y = z = 0;
    postamble_reached = false;
    location_shown = false;
}

void dvi_refill()
{
    ByteInput& d = dvi_input;
    // The next block is inside the read-ahead area, or just after it.
    std::int64_t offset = d.next_block - d.ahead_start;
    if (offset >= d.ahead_fill && !d.file_exhausted) {
        const auto wanted = static_cast<std::size_t>(d.ahead_blocks * dvi_buf_size);
        std::optional<std::size_t> n =
            read_full_at(d.file, std::span<std::uint8_t>(d.ahead.data(), wanted), d.next_block);
        if (!n) io_failure("read", d.path, errno);
        d.ahead_start = d.next_block;
        d.ahead_fill = static_cast<std::int64_t>(*n);
        // A read shorter than asked marks the end of the file, so later refills past the area give
        // an empty block without another read.
        d.file_exhausted = *n < wanted;
        // Sequential reading doubles the next read (1, 2, 4 blocks...) up to read_ahead_blocks; a
        // seek to another block starts again at 1.
        d.ahead_blocks = std::min<std::int64_t>(2 * d.ahead_blocks, read_ahead_blocks);
        offset = 0;
    }
    // Zero once offset reaches ahead_fill; a partial last block gives fewer than dvi_buf_size.
    const std::int64_t got = std::clamp<std::int64_t>(d.ahead_fill - offset, 0, dvi_buf_size);
    d.at_end = got == 0;
    d.buffer = d.at_end ? &ByteInput::empty_block : d.ahead.data() + offset;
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
}

void dvi_seek(std::int64_t n)
{
    ByteInput& d = dvi_input;
    // Rounds down to a block start, which needs a power of two: were dvi_buf_size 1024, 2500 would
    // give 2048.
    std::int64_t base = n & ~static_cast<std::int64_t>(dvi_buf_size - 1);
    if (base != d.block_start) {
        d.next_block = base;
        // The block is read from the file again, alone.
        d.file_exhausted = false;
        d.ahead_start = base;
        // With nothing in the area, offset 0 already lies outside it, which forces dvi_refill to
        // read.
        d.ahead_fill = 0;
        d.ahead_blocks = 1;
        dvi_refill();
    }
    d.index = n - d.block_start;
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
        std::int64_t n = std::min(count, d.fill - d.index);
        if (unprintable != nullptr && !*unprintable) {
            const std::uint8_t* first = d.buffer + d.index;
            *unprintable =
                std::any_of(first, first + n, [](std::uint8_t b) { return b < 32 || b > 126; });
        }
        d.index += n;
        count -= n;
        // Refilling at once sets at_end as soon as the last byte is passed, ending the loop.
        if (d.index >= d.fill) dvi_refill();
    }
    if (count > 0) {
        // Past the end every byte reads as 0.
        d.index += count;
        if (unprintable != nullptr) *unprintable = true;
    }
}

}  // namespace pelkar
