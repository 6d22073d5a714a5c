// The page interpreter: executes the commands of one page and puts its
// characters and rules on the page grid; and the page loop.
#pragma once

#include <array>
#include <cstdint>

#include "byte_input.hpp"
#include "dvi_commands.hpp"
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

// Where the page interpreter is on the page, and the font it sets in.
struct Cursor {
    std::int32_t h = 0, v = 0;    // DVI units
    std::int32_t hh = 0, vv = 0;  // columns and rows
    // The current font (see choose_font).
    const FontInUse* font = nullptr;
};

// What the in-block run does with a command other than set_char_i: a move
// across or down, push, pop, a font change, a character of set1..set4 or
// put1..put4, nop; or leave it to the command cycle (stop).
enum class RunKind : std::uint8_t { stop, across, down, push, pop, font, character, nop };

// What push saves and pop restores.
struct PositionEntry {
    std::int32_t h, v, w, x, y, z, hh, vv;
};

struct PageState {
    Cursor at;
    // The spacing registers, which only moves read: kept here rather than
    // in the cursor that the in-block run holds.
    SpacingRegisters registers;
    int stack_level = 0;
    std::array<PositionEntry, stack_size> position_stack{};
    std::int64_t command_location = 0;
    // Run-wide extremes.
    std::int32_t max_abs_h = 0, max_abs_v = 0;
    int max_stack_reached = 0;
};

// The smallest integer not less than length x conv (saturated to 32 bits).
std::int32_t rule_size(std::int32_t length, double conv);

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
    // The conversion factors and the largest magnitudes of the position
    // met so far, which the common case of a move stays within.
    struct Scale {
        double h_conv, v_conv;
        std::int64_t max_abs_h, max_abs_v;
        template <bool across> std::int64_t max_abs() const
        {
            return across ? max_abs_h : max_abs_v;
        }
    };
    Scale scale() const
    {
        return {dvi_.conv.h_conv, dvi_.conv.v_conv, page_.max_abs_h, page_.max_abs_v};
    }

    template <class... Parts> void report_error(const Parts&... text);
    // Ends the message line of a command that reported anything.
    void end_command_line();
    template <Axis axis> std::int32_t& max_reported();
    template <Axis axis> std::int32_t& max_abs();
    template <Axis axis> double conv() const;
    template <Axis axis> void note_extreme(std::int32_t magnitude);
    template <Axis axis> std::int64_t clamped_target(std::int32_t position, std::int64_t q);
    template <Axis axis, bool in_drift_columns = false>
    void finish_move(Cursor& at, const Scale& k, std::int64_t target);
    template <Axis axis> void move_by(Cursor& at, std::int64_t q);
    template <Axis axis> bool step_running(Cursor& at, const Scale& k, std::int32_t q);
    template <Axis axis> bool move_common(Cursor& at, const Scale& k, std::int32_t q);
    template <Axis axis> void move(Cursor& at, std::int32_t q);
    void choose_font(Cursor& at, int f) const;
    CharMetrics metrics_of(const Cursor& at, int code) const;
    bool put_common(PageGrid::Row& row, const Cursor& at, const CharMetrics& m, int code);
    bool put_common(ReadingGrid& grid, const Cursor& at, const CharMetrics& m, int code);
    bool put_common(ReadingGrid::WordEnd& word, const Cursor& at, const CharMetrics& m, int code);
    static bool joins_words(const Cursor& at);
    template <bool set_char_code, class Target>
    bool set_character_common(Cursor& at, const Scale& k, Target& target, int code, bool advance);
    void set_character(Cursor& at, std::int32_t p, bool advance);
    void report_invalid_character(int code, int font);
    void set_rule(Cursor& at, std::int32_t height, std::int32_t width, bool advance);
    int loaded_font(std::int32_t k) const;
    int select_font(std::int32_t k);
    void skip_special(std::int32_t p);
    void save_position(const Cursor& at);
    void restore_position(Cursor& at);
    bool push_common(const Cursor& at);
    // The cursor is passed and returned whole, so that the caller may keep
    // its own in registers.
    bool push(Cursor at);
    Cursor pop(Cursor at);
    template <class Target>
    bool execute_common(Cursor& at, const Scale& k, Target& target, RunKind kind, int opcode,
                        const std::uint8_t* bytes);
    Outcome execute(Cursor& at, const CommandInfo& info, int opcode, std::int32_t p,
                    std::int32_t more);
    bool run_may_start() const;
    template <class Target> void run_in_block();

    DviFile& dvi_;
    DviInput& in_;
    FontTable& fonts_;
    PageGrid& grid_;
    Outputs& outputs_;
    TextFile& messages_;
    ReadingGrid* text_grid_;
    PageState page_;
    // The drift check of a horizontal move, |h_conv x t - k| < max_drift +
    // 1/2 in double precision for the new exact position t and the running
    // column k, in integers for the columns 0..drift_columns-1: the
    // positions that pass are first..first + span. (The product and the
    // difference are monotonic in t, so the positions that pass form one
    // range; its ends are found with the very expression they stand for.)
    static constexpr int drift_columns = 256;
    // A character of the common case, from the last grid column, ends
    // within the drift columns.
    static_assert(max_common_advance <= drift_columns - grid_columns);
    struct DriftRange {
        std::int64_t first = 0;
        std::uint64_t span = 0;
    };
    void make_drift_ranges(double conv);
    std::array<DriftRange, drift_columns> drift_ranges_{};
    double drift_conv_ = 0;  // the factor the ranges are for; 0 before the first page
};

// Converts up to max_pages pages from the starting page on, writing each
// page's heading to the message file; an abandoned page stops the run.
void convert_pages(PageInterpreter& interpreter, DviFile& dvi, FontTable& fonts,
                   TextFile& message_file, const PageSelection& selection);

}  // namespace pelkar
