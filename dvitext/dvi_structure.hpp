// The DVI file's framing: preamble, postamble, the chain of back-pointers,
// the starting page and the pages passed over before it.
#pragma once

#include <array>
#include <cstdint>

namespace pelkar {

// DVI opcodes that the structure reader tests.
namespace op {
inline constexpr int set_rule = 132, put_rule = 137, nop = 138, bop = 139, eop = 140;
inline constexpr int push = 141, pop = 142;
inline constexpr int xxx1 = 239, xxx4 = 242, fnt_def1 = 243, fnt_def4 = 246;
inline constexpr int pre = 247, post = 248, post_post = 249;
inline constexpr int id_byte = 2, signature = 223;
}  // namespace op

inline constexpr std::int32_t initial_max_dimension = 2147483548;  // 2^31 - 1 - 99
inline constexpr int bop_length = 45;

struct DviStructure {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    std::int32_t magnification = 0;
    std::int64_t postamble_location = 0;
    std::int32_t last_page_pointer = 0;
    std::int32_t maxv = initial_max_dimension;
    std::int32_t maxh = initial_max_dimension;
    int maxstackdepth = 101;
    int totalpages = 0;
    std::array<std::int32_t, 10> page_counts{};
    std::int64_t after_preamble = 0;
    std::int64_t start_location = -1;
    std::int64_t expected_back_pointer = -1;
    std::int64_t pages_counted = 0;
    bool start_found = false;
};

extern DviStructure dvi;

void reset_dvi_structure();

// True when the counts of the page read last match the starting page.
bool start_matches();

// Reads the next bop of the page sequence (font definitions before it are
// handled); sets postamble_reached instead when it meets post.
void read_bop();

// Preamble, postamble, starting page and the pages before it, in order.
void read_dvi_structure();

}  // namespace pelkar
