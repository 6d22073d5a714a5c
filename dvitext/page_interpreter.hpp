// The page interpreter: executes the commands of one page and puts its
// characters and rules on the page grid; and the page loop.
#pragma once

#include <array>
#include <cstdint>

#include "byte_input.hpp"

namespace pelkar {

inline constexpr int stack_size = 100;
inline constexpr std::int32_t max_drift = 2;
inline constexpr std::int32_t max_dvi_value = int32_max;
inline constexpr std::int64_t warning_slack = 99;

struct PositionEntry {
    std::int32_t h, v, w, x, y, z, hh, vv;
};

struct PageState {
    std::int32_t h = 0, v = 0;    // DVI units
    std::int32_t hh = 0, vv = 0;  // columns and rows
    int stack_level = 0;
    std::array<PositionEntry, stack_size> position_stack{};
    int current_font = 0;
    std::int64_t command_location = 0;
    // Run-wide extremes.
    std::int32_t max_abs_h = 0, max_abs_v = 0;
    int max_stack_reached = 0;
};

extern PageState page;

void reset_page_interpreter();

// The smallest integer not less than length x conv (saturated to 32 bits).
std::int32_t rule_size(std::int32_t length, double conv);

// Interprets one page whose bop has been read. True when it ended with eop
// and was written; false when it had to be abandoned (the message line has
// been ended with "!").
bool interpret_page();

// Converts up to max_pages pages from the starting page on.
void convert_pages();

}  // namespace pelkar
