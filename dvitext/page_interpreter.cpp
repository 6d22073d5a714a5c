#include "page_interpreter.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace pelkar {

std::int32_t rule_size(std::int32_t length, double conv)
{
    double product = length * conv;
    if (std::isnan(product)) return 0;
    double t = std::trunc(product);
    if (t < product) t += 1;
    if (t >= int32_max) return int32_max;
    if (t <= int32_min) return int32_min;
    return static_cast<std::int32_t>(t);
}

namespace {

// Whether a move by q, with s the current font's space, recomputes the
// running column (or row) from the exact position; smaller moves add their
// own rounded size to it.
constexpr bool resets_column(std::int64_t q, std::int64_t s) { return q >= s || q <= -4 * s; }
constexpr bool resets_row(std::int64_t q, std::int64_t s) { return (q < 0 ? -q : q) >= 5 * s; }

// The running position `running` kept within max_drift of the rounded
// exact position.
inline std::int32_t drift_corrected(std::int32_t running, double exact)
{
    const std::int32_t t = round_to_int32(exact);
    if (std::int64_t{t} - running > max_drift) return saturate_int32(std::int64_t{t} - max_drift);
    if (std::int64_t{running} - t > max_drift) return saturate_int32(std::int64_t{t} + max_drift);
    return running;
}

// The in-block run's step for each opcode, from the command table.
struct RunStep {
    RunKind kind = RunKind::stop;
    std::uint8_t length = 0;  // the command with its parameters
};

constexpr std::array<RunStep, 256> run_steps = [] {
    std::array<RunStep, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const CommandInfo& info = dvi_commands[i];
        RunKind kind = RunKind::stop;
        switch (info.command) {
        case Command::right:
        case Command::w:
        case Command::x:
            kind = RunKind::across;
            break;
        case Command::down:
        case Command::y:
        case Command::z:
            kind = RunKind::down;
            break;
        case Command::push:
            kind = RunKind::push;
            break;
        case Command::pop:
            kind = RunKind::pop;
            break;
        case Command::fnt:
            kind = RunKind::font;
            break;
        case Command::set_char:
        case Command::put_char:
            kind = RunKind::character;
            break;
        case Command::nop:
            kind = RunKind::nop;
            break;
        default:
            continue;
        }
        t[i] = RunStep{kind, static_cast<std::uint8_t>(1 + info.length + info.more)};
    }
    return t;
}();

bool drift_too_low(double conv, std::int64_t t, double column)
{
    return !(conv * static_cast<double>(t) - column > -(max_drift + 0.5));
}
bool drift_too_high(double conv, std::int64_t t, double column)
{
    return !(conv * static_cast<double>(t) - column < max_drift + 0.5);
}

// The first t in first..last for which pred holds, pred being false up to
// some t and true from there on; last + 1 when there is none.
template <class Pred> std::int64_t first_true(std::int64_t first, std::int64_t last, Pred pred)
{
    while (first <= last) {
        const std::int64_t middle = first + (last - first) / 2;
        if (pred(middle))
            last = middle - 1;
        else
            first = middle + 1;
    }
    return first;
}

// An empty instruction that takes each value in a register and may change
// it, as far as the compiler knows. Put before and after the loop over a
// word's characters on the original grid, it makes the compiler keep the
// loop's own copies of the position and the row in registers: without it
// GCC merges them with the in-block run's values, which it keeps on the
// stack, and every character pays a store and a load. (On the reading grid
// the same costs more than it saves.)
template <class Value> [[gnu::always_inline]] inline void in_register(Value& value)
{
    asm("" : "+r"(value));
}
template <class... Values> [[gnu::always_inline]] inline void in_registers(Values&... values)
{
    (in_register(values), ...);
}

// Whether |value| <= bound (bound >= 0), in one comparison.
constexpr bool within_magnitude(std::int64_t value, std::int64_t bound)
{
    return static_cast<std::uint64_t>(value + bound) <= static_cast<std::uint64_t>(2 * bound);
}

}  // namespace

// Begins a report for the command in hand: its location the first time,
// a blank before every further report of the same command.
template <class... Parts> void PageInterpreter::report_error(const Parts&... text)
{
    if (!dvi_.location_shown) {
        messages_.write(page_.command_location, ": ");
        dvi_.location_shown = true;
    } else {
        messages_.put(' ');
    }
    messages_.write(text...);
}

void PageInterpreter::end_command_line()
{
    messages_.put(' ');
    messages_.line_end();
}

template <PageInterpreter::Axis axis> std::int32_t& PageInterpreter::max_reported()
{
    return axis == Axis::horizontal ? dvi_.maxh : dvi_.maxv;
}
template <PageInterpreter::Axis axis> std::int32_t& PageInterpreter::max_abs()
{
    return axis == Axis::horizontal ? page_.max_abs_h : page_.max_abs_v;
}
template <PageInterpreter::Axis axis> double PageInterpreter::conv() const
{
    return axis == Axis::horizontal ? dvi_.conv.h_conv : dvi_.conv.v_conv;
}

// A new largest position, reported when it passes the postamble's value
// by more than the slack.
template <PageInterpreter::Axis axis>
[[gnu::noinline]] void PageInterpreter::note_extreme(std::int32_t magnitude)
{
    if (magnitude > std::int64_t{max_reported<axis>()} + warning_slack) {
        report_error(axis == Axis::horizontal ? "warning: |h|>" : "warning: |v|>",
                     max_reported<axis>(), "!");
        max_reported<axis>() = magnitude;
    }
    max_abs<axis>() = magnitude;
}

// The position after a move by q that would leave the 32-bit range: the
// move is cut at the range's bound, and reported.
template <PageInterpreter::Axis axis>
[[gnu::noinline]] std::int64_t PageInterpreter::clamped_target(std::int32_t position,
                                                               std::int64_t q)
{
    const std::int64_t pos = position;
    if (pos > 0 && q > 0 && pos > max_dvi_value - q) {
        report_error("arithmetic overflow! parameter changed from ", q, " to ",
                     max_dvi_value - pos);
        q = max_dvi_value - pos;
    } else if (pos < 0 && q < 0 && -pos > q + max_dvi_value) {
        report_error("arithmetic overflow! parameter changed from ", q, " to ",
                     -pos - max_dvi_value);
        q = -pos - max_dvi_value;
    }
    return pos + q;
}

// The end of a move to `target`, which lies within the 32-bit range: the
// running position is kept within max_drift of the rounded exact one.
template <PageInterpreter::Axis axis, bool in_drift_columns>
[[gnu::always_inline]] inline void PageInterpreter::finish_move(Cursor& at, const Scale& k,
                                                                std::int64_t target)
{
    constexpr bool across = axis == Axis::horizontal;
    std::int32_t& running = across ? at.hh : at.vv;
    if constexpr (across) {
        // The same check in integers, for the columns that have a range.
        if (in_drift_columns || static_cast<std::uint32_t>(running) < drift_columns) {
            const DriftRange& r = drift_ranges_[static_cast<std::size_t>(running)];
            if (static_cast<std::uint64_t>(target - r.first) <= r.span) {
                at.h = static_cast<std::int32_t>(target);
                return;
            }
        }
    }
    const double exact = (across ? k.h_conv : k.v_conv) * static_cast<double>(target);
    // Closer than max_drift + 1/2 to the running position, the rounded exact
    // position is within max_drift of it: nothing to correct, and no need to
    // round. (The difference of the two is exact in double precision.)
    const double distance = exact - running;
    constexpr double safe = max_drift + 0.5;
    if (!(distance > -safe && distance < safe)) [[unlikely]]
        running = drift_corrected(running, exact);
    (across ? at.h : at.v) = static_cast<std::int32_t>(target);
}

// Moves the exact position by q (move right, or move down), keeping it
// within 32 bits, and notes a new extreme position.
template <PageInterpreter::Axis axis> void PageInterpreter::move_by(Cursor& at, std::int64_t q)
{
    const Scale k = scale();
    const std::int32_t position = axis == Axis::horizontal ? at.h : at.v;
    std::int64_t target = std::int64_t{position} + q;
    if (within_magnitude(target, k.max_abs<axis == Axis::horizontal>())) {
        finish_move<axis>(at, k, target);
        return;
    }
    if (target > max_dvi_value || target < -max_dvi_value)
        target = clamped_target<axis>(position, q);
    finish_move<axis>(at, k, target);
    // A parameter of -2^31 from a position of 0 gives a position whose
    // magnitude does not fit 32 bits: it saturates.
    const std::int32_t magnitude = saturate_int32(target < 0 ? -target : target);
    if (magnitude > max_abs<axis>()) note_extreme<axis>(magnitude);
}

// The running column or row after a move by q (right, w, x; down, y, z):
// recomputed from the exact position for a move of at least the current
// font's space (true), moved by the move's own rounded size otherwise.
template <PageInterpreter::Axis axis>
[[gnu::always_inline]] inline bool PageInterpreter::step_running(Cursor& at, const Scale& k,
                                                                 std::int32_t q)
{
    constexpr bool across = axis == Axis::horizontal;
    const double conv = across ? k.h_conv : k.v_conv;
    const std::int64_t s = at.font->space;
    std::int32_t& running = across ? at.hh : at.vv;
    const std::int32_t position = across ? at.h : at.v;
    if (across ? resets_column(q, s) : resets_row(q, s)) {
        running = round_to_int32(conv * static_cast<double>(std::int64_t{position} + q));
        return true;
    }
    running = saturate_int32(std::int64_t{running} + round_to_int32(conv * q));
    return false;
}

template <PageInterpreter::Axis axis>
[[gnu::always_inline]] inline bool PageInterpreter::move_common(Cursor& at, const Scale& k,
                                                                std::int32_t q)
{
    const std::int64_t target = std::int64_t{axis == Axis::horizontal ? at.h : at.v} + q;
    if (!within_magnitude(target, k.max_abs<axis == Axis::horizontal>())) return false;
    if (step_running<axis>(at, k, q))
        // The running position is the rounded exact one: within the drift.
        (axis == Axis::horizontal ? at.h : at.v) = static_cast<std::int32_t>(target);
    else
        finish_move<axis>(at, k, target);
    return true;
}

template <PageInterpreter::Axis axis> void PageInterpreter::move(Cursor& at, std::int32_t q)
{
    const Scale k = scale();
    if (move_common<axis>(at, k, q)) return;
    step_running<axis>(at, k, q);
    move_by<axis>(at, q);
}

// The common case of placing a character on the original grid: in a row
// in use (held in `row`, which the caller has checked), inside the grid,
// stored as its cell.
[[gnu::always_inline]] inline bool PageInterpreter::put_common(PageGrid::Row& row, const Cursor& at,
                                                               const CharMetrics& m, int)
{
    return PageGrid::put_cell_in_row(row, m.cell, std::int64_t{at.hh} + 1);
}

// The same on the reading grid, which brings any row of the page into use
// itself and places any character inside the grid (keeping the line placed
// last for the characters that follow it). Every font with metrics has its
// characters' texts (set when it was loaded).
[[gnu::always_inline]] inline bool PageInterpreter::put_common(ReadingGrid& grid, const Cursor& at,
                                                               const CharMetrics& m, int code)
{
    if (static_cast<std::uint32_t>(at.hh) >= grid_columns ||
        static_cast<std::uint32_t>(at.vv) >= grid_rows)
        return false;
    const FontText& text = *at.font->text;
    grid.put_char(messages_, (*text.shown)[static_cast<std::size_t>(code)],
                  CharacterPlace{at.hh + 1, at.vv + 1, at.h, m.width, at.v, text.space_threshold,
                                 text.backward_limit});
    return true;
}

// The same for a further letter of the word placed last (see
// ReadingGrid::WordEnd): false, with nothing done, when it is not one the
// word end takes.
[[gnu::always_inline]] inline bool PageInterpreter::put_common(ReadingGrid::WordEnd& word,
                                                               const Cursor& at, const CharMetrics&,
                                                               int code)
{
    if (static_cast<std::uint32_t>(at.hh) >= grid_columns) return false;
    return ReadingGrid::put_next(word, code);
}

// Whether the letters of a word that follow its first go on at the
// reading grid's word end (see ReadingGrid::WordEnd).
bool PageInterpreter::joins_words(const Cursor& at)
{
    return at.font->text->space_threshold > 0 && at.font->text->backward_limit > 0;
}

// The common case of set_char, set and put: a character the font has with
// a small advance (a cell in its metrics), placed inside the grid (on the
// row or line `target` holds, see put_common), whose advance reaches no new
// extreme.
// `set_char_code`: the code is below set_char_codes.
template <bool set_char_code, class Target>
[[gnu::always_inline]] inline bool PageInterpreter::set_character_common(Cursor& at, const Scale& k,
                                                                         Target& target, int code,
                                                                         bool advance)
{
    const CharMetrics m = set_char_code ? at.font->metrics[code].common() : metrics_of(at, code);
    if (m.cell == 0) return false;
    const std::int64_t h = std::int64_t{at.h} + m.width;
    if (advance && !within_magnitude(h, k.max_abs_h)) return false;
    if (!put_common(target, at, m, code)) return false;
    if (!advance) return true;
    // The column was within the grid: the sum needs no saturation, and lies
    // within the drift columns.
    at.hh += m.pixels;
    finish_move<Axis::horizontal, true>(at, k, h);
    return true;
}

void PageInterpreter::set_character(Cursor& at, std::int32_t p, bool advance)
{
    const int code = p & 0xFF;
    bool done = false;
    if (text_grid_ != nullptr) {
        done = set_character_common<false>(at, scale(), *text_grid_, code, advance);
    } else {
        PageGrid::Row row = grid_.take_row(std::int64_t{at.vv} + 1);
        if (row.cells != nullptr)
            done = set_character_common<false>(at, scale(), row, code, advance);
        grid_.hand_back(row, std::int64_t{at.vv} + 1);
    }
    if (done) return;
    const CharMetrics m = metrics_of(at, code);
    if (m.width == no_width) {
        report_invalid_character(code, at.font->index);
        return;
    }
    const FontText& text = *at.font->text;
    if (text_grid_ != nullptr && text.shown != nullptr)
        text_grid_->put_char(messages_, (*text.shown)[static_cast<std::size_t>(code)],
                             CharacterPlace{saturate_int32(std::int64_t{at.hh} + 1),
                                            saturate_int32(std::int64_t{at.vv} + 1), at.h, m.width,
                                            at.v, text.space_threshold, text.backward_limit});
    else
        grid_.put_char_cell(messages_, code, std::int64_t{at.hh} + 1, std::int64_t{at.vv} + 1);
    if (!advance) return;
    at.hh = saturate_int32(std::int64_t{at.hh} + m.pixels);
    move_by<Axis::horizontal>(at, m.width);
}

void PageInterpreter::make_drift_ranges(double conv)
{
    // Every position a move reaches is within 32 bits.
    constexpr std::int64_t first = int32_min, last = int32_max;
    // The first position where pred holds, looked for first among the few
    // around `estimate`, where it is unless the factor is extreme: there
    // when pred fails below them and holds above.
    auto first_true_near = [&](double estimate, auto pred) {
        constexpr std::int64_t reach = 4;
        if (estimate > first && estimate < last) {
            const auto t = static_cast<std::int64_t>(estimate);
            const std::int64_t below = std::max(first, t - reach),
                               above = std::min(last, t + reach);
            if (!pred(below) && pred(above)) return first_true(below, above, pred);
        }
        return first_true(first, last, pred);
    };
    constexpr double reach = max_drift + 0.5;
    for (int k = 0; k < drift_columns; ++k) {
        const double column = k;
        const std::int64_t low = first_true_near((column - reach) / conv, [&](std::int64_t t) {
            return !drift_too_low(conv, t, column);
        });
        const std::int64_t high =
            first_true_near((column + reach) / conv,
                            [&](std::int64_t t) { return drift_too_high(conv, t, column); }) -
            1;
        // No position passes: a first beyond every position, and a span of 0.
        drift_ranges_[static_cast<std::size_t>(k)] =
            low <= high ? DriftRange{low, static_cast<std::uint64_t>(high - low)}
                        : DriftRange{last + 1, 0};
    }
    drift_conv_ = conv;
}

void PageInterpreter::choose_font(Cursor& at, int f) const
{
    at.font = &fonts_.in_use[static_cast<std::size_t>(f)];
}

[[gnu::always_inline]] inline CharMetrics PageInterpreter::metrics_of(const Cursor& at,
                                                                      int code) const
{
    return fonts_.char_metrics(at.font->index, code);
}

void PageInterpreter::report_invalid_character(int code, int font)
{
    report_error("character ", code, " invalid in font ");
    print_font_name(fonts_, messages_, font);
    if (font != invalid_font) messages_.put('!');
}

// set_rule, put_rule: height a[4] width b[4]; the rule rests on the
// current row, and set_rule moves right by its width.
void PageInterpreter::set_rule(Cursor& at, std::int32_t a, std::int32_t b, bool advance)
{
    const ConversionFactors& conv = dvi_.conv;
    if (a > 0 && b > 0) {
        const std::int32_t first = saturate_int32(std::int64_t{at.hh} + 1);
        const std::int32_t last = saturate_int32(std::int64_t{at.hh} + rule_size(b, conv.h_conv));
        const std::int32_t top =
            saturate_int32(std::int64_t{at.vv} + 2 - rule_size(a, conv.v_conv));
        const std::int32_t bottom = saturate_int32(std::int64_t{at.vv} + 1);
        if (text_grid_ != nullptr)
            text_grid_->put_rule(messages_, first, last, top, bottom);
        else
            grid_.put_rule_cells(messages_, first, last, top, bottom);
    }
    if (!advance) return;
    at.hh = saturate_int32(std::int64_t{at.hh} + rule_size(b, conv.h_conv));
    move_by<Axis::horizontal>(at, b);
}

// The loaded font with the DVI number k; the invalid font, reported, when
// there is none.
[[gnu::always_inline]] inline int PageInterpreter::loaded_font(std::int32_t k) const
{
    if (k >= 0 && k < fnt_num_count) return fonts_.fnt_num_fonts[static_cast<std::size_t>(k)];
    return no_font;
}

int PageInterpreter::select_font(std::int32_t k)
{
    if (const int f = loaded_font(k); f != no_font) return f;
    if (k < 0 || k >= fnt_num_count) {
        for (int f = 0; f < fonts_.font_count; ++f)
            if (fonts_.fonts[static_cast<std::size_t>(f)].font_number == k) return f;
    }
    report_error("invalid font selection: font ", k, " was never defined!");
    return invalid_font;
}

// xxx1..xxx4: k[1..4] x[k]
void PageInterpreter::skip_special(std::int32_t p)
{
    if (p < 0) {
        report_error("string of negative length!");
        return;
    }
    bool unprintable = false;
    dvi_skip(in_, p, &unprintable);
    if (unprintable) report_error("non-ASCII character in xxx command!");
}

// A push to a depth reached before, or a pop from a non-empty stack: with
// nothing to report.
[[gnu::always_inline]] inline bool PageInterpreter::push_common(const Cursor& at)
{
    if (page_.stack_level >= page_.max_stack_reached || page_.stack_level >= stack_size)
        return false;
    save_position(at);
    return true;
}

[[gnu::always_inline]] inline void PageInterpreter::save_position(const Cursor& at)
{
    const SpacingRegisters& r = page_.registers;
    page_.position_stack[static_cast<std::size_t>(page_.stack_level++)] =
        PositionEntry{at.h, at.v, r.w, r.x, r.y, r.z, at.hh, at.vv};
}

[[gnu::always_inline]] inline void PageInterpreter::restore_position(Cursor& at)
{
    const PositionEntry& e = page_.position_stack[static_cast<std::size_t>(--page_.stack_level)];
    at.h = e.h;
    at.v = e.v;
    page_.registers = SpacingRegisters{e.w, e.x, e.y, e.z};
    at.hh = e.hh;
    at.vv = e.vv;
}

// Returns false when the page must be abandoned.
bool PageInterpreter::push(Cursor at)
{
    if (page_.stack_level == page_.max_stack_reached) {
        page_.max_stack_reached = page_.stack_level + 1;
        if (page_.stack_level == dvi_.maxstackdepth)
            report_error("deeper than claimed in postamble!");
    }
    if (page_.stack_level == stack_size) {
        report_error("PELKAR capacity exceeded (stack size=", stack_size, ")");
        return false;
    }
    save_position(at);
    return true;
}

Cursor PageInterpreter::pop(Cursor at)
{
    if (page_.stack_level == 0) {
        report_error("(illegal at level zero)!");
        return at;
    }
    restore_position(at);
    return at;
}

// What each command does, once its parameters are read: p is the first,
// `more` the rule's width.
[[gnu::always_inline]] inline PageInterpreter::Outcome
PageInterpreter::execute(Cursor& at, const CommandInfo& info, int opcode, std::int32_t p,
                         std::int32_t more)
{
    // w1..w4, x1..x4, y1..y4, z1..z4 set their register to the parameter
    // (right and down name none).
    const bool sets_register = info.parameter != Parameter::spacing;
    switch (info.command) {
    case Command::set_char:
        set_character(at, p, true);
        break;
    case Command::put_char:
        set_character(at, p, false);
        break;
    case Command::set_rule:
        set_rule(at, p, more, true);
        break;
    case Command::put_rule:
        set_rule(at, p, more, false);
        break;
    case Command::nop:
        break;
    case Command::bop:
        report_error("bop occurred before eop!");
        return Outcome::abandon;
    case Command::eop:
        return Outcome::end_of_page;
    case Command::push:
        if (!push(at)) return Outcome::abandon;
        break;
    case Command::pop:
        at = pop(at);
        break;
    case Command::right:
    case Command::w:
    case Command::x:
        if (sets_register) set_spacing_register(info.command, page_.registers, p);
        move<Axis::horizontal>(at, p);
        break;
    case Command::down:
    case Command::y:
    case Command::z:
        if (sets_register) set_spacing_register(info.command, page_.registers, p);
        move<Axis::vertical>(at, p);
        break;
    case Command::fnt:
        choose_font(at, select_font(p));
        break;
    case Command::xxx:
        skip_special(p);
        break;
    case Command::fnt_def:
        define_font(fonts_, dvi_, messages_, p);
        break;
    case Command::pre:
        report_error("preamble command within a page!");
        return Outcome::abandon;
    case Command::post:
    case Command::post_post:
        report_error("postamble command within a page!");
        return Outcome::abandon;
    case Command::undefined:
        report_error("undefined command ", opcode, "!");
        break;
    }
    return Outcome::done;
}

// The common case of the commands the in-block run takes on (those other
// than set_char_i), done with nothing to report: the cases execute would do
// without a report or a call out of line. `kind` is the command's run step;
// its parameters are at `bytes`, each read as the command table says.
// False, with nothing done, otherwise.
template <class Target>
[[gnu::always_inline]] inline bool
PageInterpreter::execute_common(Cursor& at, const Scale& k, Target& target, RunKind kind,
                                int opcode, const std::uint8_t* bytes)
{
    const CommandInfo& info = dvi_command(opcode);
    // Each case reads the parameter in the one form its commands have.
    auto bytes_value = [&](Parameter form) {
        CommandInfo i = info;
        i.parameter = form;
        return parameter_from_bytes(i, opcode, bytes, page_.registers);
    };
    // Tests one after the other, the commands of running text first,
    // rather than a switch: a switch becomes one indirect jump whose target
    // changes from command to command, and is mispredicted again and again.
    if (kind == RunKind::across || kind == RunKind::down) {
        // right and down move by their parameter; w, x, y and z by their
        // register (w0 ...) or by a parameter they set it to.
        const bool by_register = info.parameter == Parameter::spacing;
        const std::int32_t q = by_register ? spacing_register(info.command, page_.registers)
                                           : bytes_value(Parameter::signed_bytes);
        const bool moved = kind == RunKind::across ? move_common<Axis::horizontal>(at, k, q)
                                                   : move_common<Axis::vertical>(at, k, q);
        if (!moved) return false;
        if (!by_register) set_spacing_register(info.command, page_.registers, q);
        return true;
    }
    if (kind == RunKind::push) return push_common(at);
    if (kind == RunKind::pop) {
        if (page_.stack_level == 0) return false;
        restore_position(at);
        return true;
    }
    if (kind == RunKind::font) {
        const std::int32_t n = info.parameter == Parameter::font_number
                                   ? opcode - op::fnt_num_0
                                   : bytes_value(Parameter::unsigned_bytes);
        const int f = loaded_font(n);
        if (f == no_font) return false;
        choose_font(at, f);
        return true;
    }
    if (kind == RunKind::character) {
        // The original grid's row must be in use.
        if constexpr (std::is_same_v<Target, PageGrid::Row>)
            if (target.cells == nullptr) return false;
        return set_character_common<false>(at, k, target,
                                           bytes_value(Parameter::unsigned_bytes) & 0xFF,
                                           info.command == Command::set_char);
    }
    return kind == RunKind::nop;
}

// The commands of the page straight from the block buffer, with the cursor
// held here, as long as each is its common case (execute_common) and ends,
// with its parameters, before the buffer's last byte: no refill, no end of
// the file, no report, so the commands' locations are not noted. The first
// command that is anything else is left unread for the command cycle.
// Target is what characters are placed on: the original grid's row
// (PageGrid::Row), held here, or the reading grid.
template <class Target> void PageInterpreter::run_in_block()
{
    constexpr bool reading = std::is_same_v<Target, ReadingGrid>;
    DviInput& d = in_;
    const std::uint8_t* const bytes = d.buffer;
    const std::int64_t last_index = d.fill - 1;
    std::int64_t index = d.index;
    Cursor at = page_.at;
    // Nothing the run does changes the scale, or brings rows of the
    // original grid into use.
    const Scale k = scale();
    PageGrid::Row row;
    if constexpr (!reading) row = grid_.take_row(std::int64_t{at.vv} + 1);
    Target& target = [&]() -> Target& {
        if constexpr (reading)
            return *text_grid_;
        else
            return row;
    }();
    while (index < last_index) {
        const int opcode = bytes[index];
        if (opcode <= op::set_char_127) {
            // The characters of a word: their code is their opcode.
            if constexpr (reading) {
                // Those after the first follow it with no move in between;
                // one the word end does not take starts over as a first.
                if (!set_character_common<true>(at, k, target, opcode, true)) break;
                ++index;
                if (!joins_words(at)) continue;
                ReadingGrid::WordEnd word = target.word_end(*at.font->text->shown);
                if (word.cells == nullptr) continue;
                const std::int64_t first = index;
                while (index < last_index && bytes[index] <= op::set_char_127 &&
                       set_character_common<true>(at, k, word, bytes[index], true))
                    ++index;
                if (index != first) {
                    const auto last = static_cast<std::size_t>(bytes[index - 1]);
                    target.end_word(word, at.h, at.font->metrics[last].width,
                                    (*at.font->text->shown)[last].letter);
                }
            } else {
                // In a row in use. A character the font has, inside the
                // grid below the rows in use, brings them into use, as
                // placing it does (here or in the command cycle).
                if (row.cells == nullptr) {
                    if (at.font->metrics[opcode].width == no_width) break;
                    row = grid_.take_new_row(std::int64_t{at.vv} + 1, std::int64_t{at.hh} + 1);
                    if (row.cells == nullptr) break;
                }
                bool placed = true;
                Cursor pen = at;  // the word's own copy (see in_registers)
                in_registers(pen.h, pen.hh, row.cells, row.length);
                do {
                    placed = set_character_common<true>(pen, k, target, bytes[index], true);
                    if (!placed) break;
                    ++index;
                } while (index < last_index && bytes[index] <= op::set_char_127);
                in_registers(pen.h, pen.hh, row.cells, row.length);
                at.h = pen.h;
                at.hh = pen.hh;
                if (!placed) break;
            }
            continue;
        }
        const RunStep step = run_steps[static_cast<std::size_t>(opcode)];
        if (step.length == 0 || index + step.length > last_index) break;
        const std::int32_t vv = at.vv;
        if (!execute_common(at, k, target, step.kind, opcode, bytes + index + 1)) break;
        index += step.length;
        if constexpr (!reading) {
            if (at.vv != vv) {
                grid_.hand_back(row, std::int64_t{vv} + 1);
                row = grid_.take_row(std::int64_t{at.vv} + 1);
            }
        }
    }
    if constexpr (!reading) grid_.hand_back(row, std::int64_t{at.vv} + 1);
    d.index = index;
    page_.at = at;
}

// Whether the next command can start an in-block run: not a character
// that would stop it at once, being outside the grid (as on a page set far
// outside it), nor a command the run leaves to the command cycle.
bool PageInterpreter::run_may_start() const
{
    const DviInput& d = in_;
    if (d.index >= d.fill - 1) return false;
    const int opcode = d.buffer[d.index];
    const Cursor& at = page_.at;
    // Left of the grid or right of it, the run would soon stop at a
    // character it cannot place: what it saves on the moves before is
    // less than it takes to start and leave it.
    if (static_cast<std::uint32_t>(at.hh) >= grid_columns) return false;
    if (opcode > op::set_char_127) return run_steps[static_cast<std::size_t>(opcode)].length != 0;
    // Either grid brings any row of the page into use for it.
    return static_cast<std::uint32_t>(at.vv) < grid_rows;
}

bool PageInterpreter::interpret_page()
{
    grid_.clear_page();
    if (text_grid_ != nullptr) text_grid_->clear_page();
    if (drift_conv_ != dvi_.conv.h_conv) make_drift_ranges(dvi_.conv.h_conv);
    page_.at = Cursor{};
    page_.registers = SpacingRegisters{};
    choose_font(page_.at, invalid_font);
    page_.stack_level = 0;
    dvi_.location_shown = false;
    for (;;) {
        if (run_may_start()) {
            if (text_grid_ != nullptr)
                run_in_block<ReadingGrid>();
            else
                run_in_block<PageGrid::Row>();
        }
        Outcome outcome;
        {
            // The command cycle: one command, read byte by byte.
            page_.command_location = dvi_position(in_);
            dvi_.location_shown = false;
            const int opcode = dvi_read_u8(in_);
            const CommandInfo& info = dvi_command(opcode);
            const std::int32_t p = first_parameter(in_, opcode, page_.registers);
            if (dvi_at_end(in_)) fail_bad_dvi("the file ended prematurely");
            const std::int32_t more = info.more != 0 ? dvi_read_s32(in_) : 0;
            outcome = execute(page_.at, info, opcode, p, more);
        }
        switch (outcome) {
        case Outcome::done:
            if (dvi_.location_shown) {
                end_command_line();
                dvi_.location_shown = false;
            }
            break;
        case Outcome::abandon:
            messages_.put('!');
            messages_.line_end();
            return false;
        case Outcome::end_of_page:
            if (page_.stack_level != 0)
                report_error("stack not empty at end of page (level ", page_.stack_level, ")!");
            end_command_line();
            if (text_grid_ != nullptr)
                text_grid_->write_page(messages_, outputs_.document_file);
            else
                grid_.write_page(outputs_.document_file);
            return true;
        }
    }
}

void convert_pages(PageInterpreter& interpreter, DviFile& dvi, FontTable& fonts,
                   TextFile& message_file, const PageSelection& selection)
{
    const int start_last = selection.start.start_last;
    for (std::int32_t pages_left = selection.max_pages; !dvi.postamble_reached && pages_left > 0;
         --pages_left) {
        message_file.put(' ');
        message_file.line_end();
        message_file.write(dvi_position(dvi.input) - bop_length, ": beginning of page ");
        for (int k = 0; k <= start_last; ++k) {
            message_file.put_int(dvi.page_counts[static_cast<std::size_t>(k)]);
            message_file.put(k < start_last ? '.' : ' ');
        }
        message_file.line_end();
        if (!interpreter.interpret_page()) fail_bad_dvi("page ended unexpectedly");
        read_bop(dvi, fonts, message_file);
    }
}

}  // namespace pelkar
