#include "byte_input.hpp"

#include <algorithm>
#include <cerrno>

#include "report.hpp"

namespace pelkar {

void dvi_refill(DviInput& d)
{
    // The next block is inside the read-ahead area, or just after it.
    std::int64_t offset = d.next_block - d.ahead_start;
    if (offset >= d.ahead_fill && !d.file_exhausted) {
        const auto wanted = static_cast<std::size_t>(d.ahead_blocks * dvi_buf_size);
        std::optional<std::size_t> n =
            read_full_at(d.file, std::span<std::uint8_t>(d.ahead.data(), wanted), d.next_block);
        if (!n) stop_run(exit_file, file_error_text("read", d.path, errno));
        d.ahead_start = d.next_block;
        d.ahead_fill = static_cast<std::int64_t>(*n);
        d.file_exhausted = *n < wanted;
        d.ahead_blocks = std::min<std::int64_t>(2 * d.ahead_blocks, read_ahead_blocks);
        offset = 0;
    }
    const std::int64_t got = std::clamp<std::int64_t>(d.ahead_fill - offset, 0, dvi_buf_size);
    d.at_end = got == 0;
    d.buffer = d.at_end ? &DviInput::empty_block : d.ahead.data() + offset;
    d.fill = got;
    d.index = 0;
    d.block_start = d.next_block;
    d.next_block += got;
}

void dvi_open(DviInput& d, UniqueFd file, std::string path)
{
    // Everything but the read-ahead bytes, which are read before use.
    d.fill = 0;
    d.index = 0;
    d.block_start = 0;
    d.at_end = true;
    d.file_exhausted = false;
    d.buffer = &DviInput::empty_block;
    d.ahead_start = 0;
    d.ahead_fill = 0;
    d.ahead_blocks = 1;
    d.file = std::move(file);
    d.path = std::move(path);
    std::optional<std::int64_t> length = file_size(d.file);
    if (!length) stop_run(exit_file, file_error_text("read", d.path, errno));
    d.length = *length;
    d.next_block = 0;
    dvi_refill(d);
}

void dvi_seek(DviInput& d, std::int64_t n)
{
    std::int64_t base = n & ~static_cast<std::int64_t>(dvi_buf_size - 1);
    if (base != d.block_start) {
        d.next_block = base;
        // The block is read from the file again, alone.
        d.file_exhausted = false;
        d.ahead_start = base;
        d.ahead_fill = 0;
        d.ahead_blocks = 1;
        dvi_refill(d);
    }
    d.index = n - d.block_start;
    // Past the valid bytes of the block (the file ends inside it or before
    // it): nothing is left to read.
    d.at_end = d.index >= d.fill;
}

void dvi_skip(DviInput& d, std::int64_t count, bool* unprintable)
{
    while (count > 0 && !d.at_end) {
        if (d.index >= d.fill) {
            dvi_refill(d);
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
        if (d.index >= d.fill) dvi_refill(d);
    }
    if (count > 0) {
        // Past the end every byte reads as 0.
        d.index += count;
        if (unprintable != nullptr) *unprintable = true;
    }
}

}  // namespace pelkar
