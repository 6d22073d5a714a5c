// The page interpreter: executes the commands of one page and puts its
// characters and rules on the page grid; and the page loop.
#pragma once

#include <array>
#include <cstdint>

#include "byte_input.hpp"
#include "dvi_structure.hpp"
#include "fonts.hpp"
#include "options.hpp"
#include "page_grid.hpp"
#include "reading_grid.hpp"
#include "report.hpp"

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
    SpacingRegisters registers;
    int stack_level = 0;
    std::array<PositionEntry, stack_size> position_stack{};
    int current_font = 0;
    std::int64_t command_location = 0;
    // Run-wide extremes.
    std::int32_t max_abs_h = 0, max_abs_v = 0;
    int max_stack_reached = 0;
};

// The smallest integer not less than length x conv (saturated to 32 bits).
std::int32_t rule_size(std::int32_t length, double conv);

// The drift check of the running column k against the exact position t,
// |h_conv x t - k| < max_drift + 1/2 in double precision, in integers for
// the columns a character of the in-line run can end in: the positions
// that pass are first..first + span.
inline constexpr int drift_columns = grid_columns + max_run_advance;
struct DriftRange {
    std::int64_t first = 0;
    std::uint64_t span = 0;
};
struct DriftRanges {
    double conv = 0;  // the factor the ranges are for; 0 before the first page
    std::array<DriftRange, drift_columns> columns{};
};

// Executes the pages of a DVI file, putting them on the grid and writing
// each to the document file at its eop.
class PageInterpreter {
public:
    // With a reading grid the characters and rules go there instead of
    // on `grid` (the reading placement); without one, the original
    // placement.
    PageInterpreter(DviFile& dvi, FontTable& fonts, PageGrid& grid, Outputs& outputs,
                    ReadingGrid* text_grid = nullptr)
        : dvi_(dvi), in_(dvi.input), fonts_(fonts), grid_(grid), outputs_(outputs),
          messages_(outputs.message_file), text_grid_(text_grid)
    {
    }

    // Interprets one page whose bop has been read. True when it ended with
    // eop and was written; false when it had to be abandoned (the message
    // line has been ended with "!"). The end of the file stops the run.
    bool interpret_page();

    const PageState& page() const { return page_; }

private:
    enum class Axis { horizontal, vertical };
    enum class Outcome { done, end_of_page, abandon };

    template <class... Parts> void report_error(const Parts&... text);
    template <Axis axis> std::int32_t& position();
    template <Axis axis> std::int32_t& rounded();
    template <Axis axis> std::int32_t& max_reported();
    template <Axis axis> std::int32_t& max_abs();
    template <Axis axis> double conv() const;
    template <Axis axis> void note_extreme(std::int32_t magnitude);
    template <Axis axis> void correct_drift(double exact);
    template <Axis axis, bool clamped = false> void finish_move(std::int64_t target, double exact);
    template <Axis axis> void clamped_move(std::int64_t q);
    template <Axis axis> void move_by(std::int64_t q);
    template <Axis axis> void move_to_exact(std::int32_t q);
    std::int32_t font_space() const;
    void horizontal_move(std::int32_t q);
    void vertical_move(std::int32_t q);
    void place_character(std::int32_t p, bool advance);
    void make_drift_ranges(double conv);
    bool within_drift(std::int64_t t, std::int32_t k) const;
    void place_line_run();
    void draw_rule(std::int32_t a, std::int32_t b);
    void select_font(std::int32_t k);
    void skip_special(std::int32_t p);
    bool push();
    void pop();
    Outcome execute(int opcode, std::int32_t p);
    bool run_may_start() const;

    DviFile& dvi_;
    DviInput& in_;
    FontTable& fonts_;
    PageGrid& grid_;
    Outputs& outputs_;
    TextFile& messages_;
    ReadingGrid* text_grid_;
    PageState page_;
    DriftRanges drift_ranges_;
};

// Converts up to max_pages pages from the starting page on, writing each
// page's heading to the message file; an abandoned page stops the run.
void convert_pages(PageInterpreter& interpreter, DviFile& dvi, FontTable& fonts,
                   TextFile& message_file, const PageSelection& selection);

}  // namespace pelkar
