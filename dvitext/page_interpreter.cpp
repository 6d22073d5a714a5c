#include "page_interpreter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "byte_input.hpp"
#include "dvi_structure.hpp"
#include "fonts.hpp"
#include "options.hpp"
#include "page_grid.hpp"
#include "report.hpp"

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

// The commands that place_line_run takes on: characters, moves with a
// parameter of at most 3 bytes, push, pop and fnt_num.
enum class InLine : std::uint8_t { no, character, across, down, push, pop, font };

constexpr std::array<InLine, 256> in_line_commands = [] {
    std::array<InLine, 256> t{};
    auto set = [&t](int opcode, InLine kind) { t[static_cast<std::size_t>(opcode)] = kind; };
    for (int c = op::set_char_0; c <= op::set_char_127; ++c) set(c, InLine::character);
    for (int c : {op::right1, op::right2, op::right3, op::w0, op::w1, op::w2, op::w3, op::x0,
                  op::x1, op::x2, op::x3})
        set(c, InLine::across);
    for (int c : {op::down1, op::down2, op::down3, op::y0, op::y1, op::y2, op::y3, op::z0, op::z1,
                  op::z2, op::z3})
        set(c, InLine::down);
    set(op::push, InLine::push);
    set(op::pop, InLine::pop);
    for (int c = op::fnt_num_0; c <= op::fnt_num_63; ++c) set(c, InLine::font);
    return t;
}();

// The length of the parameter of each move taken on by place_line_run:
// the distance of the opcode from its 0- or 1-byte form.
constexpr std::array<std::uint8_t, 256> move_parameter_lengths = [] {
    std::array<std::uint8_t, 256> t{};
    for (int n = 1; n <= 3; ++n) {
        for (int zero_form : {op::w0, op::x0, op::y0, op::z0})
            t[static_cast<std::size_t>(zero_form + n)] = static_cast<std::uint8_t>(n);
        for (int one_form : {op::right1, op::down1})
            t[static_cast<std::size_t>(one_form + n - 1)] = static_cast<std::uint8_t>(n);
    }
    return t;
}();

// Whether |value| <= bound (bound >= 0), in one comparison.
constexpr bool within_magnitude(std::int64_t value, std::int64_t bound)
{
    return static_cast<std::uint64_t>(value + bound) <= static_cast<std::uint64_t>(2 * bound);
}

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

// What a move works on, by axis.
template <PageInterpreter::Axis axis> std::int32_t& PageInterpreter::position()
{
    return axis == Axis::horizontal ? page_.h : page_.v;
}
template <PageInterpreter::Axis axis> std::int32_t& PageInterpreter::rounded()
{
    return axis == Axis::horizontal ? page_.hh : page_.vv;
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

// The uncommon parts of a move, out of the way of the common one: the
// overflow clamp and a new largest position.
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

// Keeps the running position within max_drift of t, the rounded exact one.
template <PageInterpreter::Axis axis>
[[gnu::noinline]] void PageInterpreter::correct_drift(double exact)
{
    std::int32_t& rounded = this->rounded<axis>();
    const std::int32_t t = round_to_int32(exact);
    if (std::int64_t{t} - rounded > max_drift)
        rounded = saturate_int32(std::int64_t{t} - max_drift);
    else if (std::int64_t{rounded} - t > max_drift)
        rounded = saturate_int32(std::int64_t{t} + max_drift);
}

// `target` is the new exact position and `exact` its product with the
// conversion factor; `target` lies within -max_dvi_value..max_dvi_value
// unless the move was clamped from a position of 0.
template <PageInterpreter::Axis axis, bool clamped>
void PageInterpreter::finish_move(std::int64_t target, double exact)
{
    // Closer than max_drift + 1/2 to the running position, the rounded exact
    // position is within max_drift of it: nothing to correct, and no need to
    // round. (The difference of the two is exact in double precision.)
    const double distance = exact - rounded<axis>();
    constexpr double safe = max_drift + 0.5;
    if (!(distance > -safe && distance < safe)) [[unlikely]]
        correct_drift<axis>(exact);
    position<axis>() = static_cast<std::int32_t>(target);
    // A parameter of -2^31 from a position of 0 gives a position whose
    // magnitude does not fit 32 bits: it saturates.
    const std::int64_t absolute = target < 0 ? -target : target;
    const std::int32_t magnitude =
        clamped ? saturate_int32(absolute) : static_cast<std::int32_t>(absolute);
    if (magnitude > max_abs<axis>()) note_extreme<axis>(magnitude);
}

template <PageInterpreter::Axis axis>
[[gnu::noinline]] void PageInterpreter::clamped_move(std::int64_t q)
{
    std::int64_t pos = position<axis>();
    if (pos > 0 && q > 0 && pos > max_dvi_value - q) {
        report_error("arithmetic overflow! parameter changed from ", q, " to ",
                     max_dvi_value - pos);
        q = max_dvi_value - pos;
    } else if (pos < 0 && q < 0 && -pos > q + max_dvi_value) {
        report_error("arithmetic overflow! parameter changed from ", q, " to ",
                     -pos - max_dvi_value);
        q = -pos - max_dvi_value;
    }
    std::int64_t target = pos + q;
    finish_move<axis, true>(target, conv<axis>() * static_cast<double>(target));
}

// Moves the exact position by q (move right, or move down), keeping it
// within 32 bits and the rounded position within max_drift of it.
template <PageInterpreter::Axis axis> inline void PageInterpreter::move_by(std::int64_t q)
{
    std::int64_t target = position<axis>() + q;
    // Only a move that leaves -max_dvi_value..max_dvi_value is clamped.
    if (target > max_dvi_value || target < -max_dvi_value) [[unlikely]] {
        clamped_move<axis>(q);
        return;
    }
    finish_move<axis>(target, conv<axis>() * static_cast<double>(target));
}

std::int32_t PageInterpreter::font_space() const
{
    return fonts_.fonts[static_cast<std::size_t>(page_.current_font)].font_space;
}

// A move that resets the running position to the rounded exact one: the
// same rounding serves the drift check, which then has nothing to correct.
template <PageInterpreter::Axis axis> void PageInterpreter::move_to_exact(std::int32_t q)
{
    std::int64_t target = std::int64_t{position<axis>()} + q;
    const double exact = conv<axis>() * static_cast<double>(target);
    rounded<axis>() = round_to_int32(exact);
    if (target > max_dvi_value || target < -max_dvi_value) [[unlikely]] {
        clamped_move<axis>(q);
        return;
    }
    finish_move<axis>(target, exact);
}

void PageInterpreter::horizontal_move(std::int32_t q)
{
    std::int64_t s = font_space();
    if (resets_column(q, s)) {
        move_to_exact<Axis::horizontal>(q);
        return;
    }
    page_.hh = saturate_int32(std::int64_t{page_.hh} + round_to_int32(dvi_.conv.h_conv * q));
    move_by<Axis::horizontal>(q);
}

void PageInterpreter::vertical_move(std::int32_t q)
{
    std::int64_t s = font_space();
    if (resets_row(q, s)) {
        move_to_exact<Axis::vertical>(q);
        return;
    }
    page_.vv = saturate_int32(std::int64_t{page_.vv} + round_to_int32(dvi_.conv.v_conv * q));
    move_by<Axis::vertical>(q);
}

// set_char/set/put: the character's cell, and for set its advance.
inline void PageInterpreter::place_character(std::int32_t p, bool advance)
{
    int code = p & 0xFF;
    const FontEntry& f = fonts_.fonts[static_cast<std::size_t>(page_.current_font)];
    std::int32_t width = no_width;
    std::size_t index = 0;
    if (code >= f.font_first_char && code <= f.font_last_char) {
        index = static_cast<std::size_t>(f.font_width_base + code);
        width = fonts_.tfm_widths[index];
    }
    if (width == no_width) {
        report_error("character ", code, " invalid in font ");
        print_font_name(fonts_, messages_, page_.current_font);
        if (page_.current_font != invalid_font) messages_.put('!');
        return;
    }
    const FontText& text = fonts_.texts[static_cast<std::size_t>(page_.current_font)];
    if (text_grid_ != nullptr && text.shown != nullptr) {
        text_grid_->put_char(messages_, (*text.shown)[static_cast<std::size_t>(code)],
                             CharacterPlace{saturate_int32(std::int64_t{page_.hh} + 1),
                                            saturate_int32(std::int64_t{page_.vv} + 1), page_.h,
                                            width, page_.v, text.space_threshold,
                                            text.backward_limit});
    } else {
        grid_.put_char_cell(messages_, code, std::int64_t{page_.hh} + 1,
                            std::int64_t{page_.vv} + 1);
    }
    if (!advance) return;
    page_.hh = saturate_int32(std::int64_t{page_.hh} + fonts_.pixel_widths[index]);
    move_by<Axis::horizontal>(width);
}

void PageInterpreter::make_drift_ranges(double conv)
{
    // Every position the in-line run checks is within 32 bits.
    constexpr std::int64_t first = int32_min, last = int32_max;
    for (int k = 0; k < drift_columns; ++k) {
        const double column = k;
        const std::int64_t low = first_true(
            first, last, [&](std::int64_t t) { return !drift_too_low(conv, t, column); });
        const std::int64_t high =
            first_true(first, last,
                       [&](std::int64_t t) { return drift_too_high(conv, t, column); }) -
            1;
        // No position passes: a first beyond every position, and a span of 0.
        drift_ranges_.columns[static_cast<std::size_t>(k)] =
            low <= high ? DriftRange{low, static_cast<std::uint64_t>(high - low)}
                        : DriftRange{last + 1, 0};
    }
    drift_ranges_.conv = conv;
}

// Whether the exact position t leaves the running column k (0..drift_columns-1)
// in place.
inline bool PageInterpreter::within_drift(std::int64_t t, std::int32_t k) const
{
    const DriftRange& r = drift_ranges_.columns[static_cast<std::size_t>(k)];
    return static_cast<std::uint64_t>(t - r.first) <= r.span;
}

// Carries out the common commands of a page straight from the block
// buffer, as long as each is the common case: a character the current font
// has, in a grid column of a row already in use; a move that reaches no new
// extreme (and so stays within 32 bits); a push to a depth reached before,
// a pop from a non-empty stack, a font number that was defined. The first
// command that is anything else is left unread for the command cycle,
// which does everything it needs. Nothing done here can report, so the
// commands' locations are not noted; and no byte taken here is the last of
// the buffer, so there is no refill and no end of the file to check.
void PageInterpreter::place_line_run()
{
    DviInput& d = in_;
    const std::int64_t last_index = d.fill - 1;
    std::int64_t index = d.index;
    const std::uint8_t* const bytes = d.buffer;
    // Everything the loop reads is held in locals: its stores into the row
    // and the position could otherwise stand for stores into the font
    // table, and every value would be fetched again for every character.
    // The row of vv, when it is in use; its length is kept here meanwhile.
    std::int64_t row = 0;
    char8_t* cells = nullptr;
    int length = 0;
    auto take_row = [&] {
        if (cells != nullptr) grid_.row_length[static_cast<std::size_t>(row)] = length;
        row = std::int64_t{page_.vv} + 1;
        cells = nullptr;
        if (row >= 1 && row <= grid_.rows_used) {
            cells = grid_.cells[static_cast<std::size_t>(row)].data();
            length = grid_.row_length[static_cast<std::size_t>(row)];
        }
    };
    // The current font: the metrics of its set_char codes, and its space.
    const CharMetrics* metrics = nullptr;
    std::int64_t space = 0;
    // What the font's characters show, for the reading grid.
    const FontText* text = nullptr;
    auto take_font = [&] {
        const auto f = static_cast<std::size_t>(page_.current_font);
        metrics = fonts_.set_char_metrics[f].data();
        space = fonts_.fonts[f].font_space;
        text = &fonts_.texts[f];
    };
    take_row();
    take_font();
    const std::int64_t max_abs_h = page_.max_abs_h;
    const std::int64_t max_abs_v = page_.max_abs_v;
    const double conv = dvi_.conv.h_conv;
    constexpr double safe = max_drift + 0.5;
    std::int32_t h = page_.h;
    std::int32_t hh = page_.hh;
    std::int32_t w_value = page_.registers.w;
    std::int32_t x_value = page_.registers.x;
    while (index < last_index) {
        const int code = bytes[index];
        const InLine kind = in_line_commands[static_cast<std::size_t>(code)];
        if (kind == InLine::character && text_grid_ != nullptr) {
            // The characters of a word, on the reading grid.
            if (text->shown == nullptr || static_cast<std::uint32_t>(page_.vv) >= grid_rows) break;
            bool uncommon = false;
            // What stays the same for the whole word, in locals: the grid's
            // stores could otherwise stand for stores into these.
            ReadingGrid& text_grid = *text_grid_;
            const ShownFont& shown = *text->shown;
            const std::int32_t char_row = page_.vv + 1;
            const std::int64_t baseline = page_.v;
            const std::int64_t threshold = text->space_threshold;
            const std::int64_t backward = text->backward_limit;
            do {
                const int c = bytes[index];
                const CharMetrics m = metrics[c];
                const std::int64_t target = std::int64_t{h} + m.width;
                if (m.cell == 0 || static_cast<std::uint32_t>(hh) >= grid_columns ||
                    !within_magnitude(target, max_abs_h)) {
                    uncommon = true;
                    break;
                }
                text_grid.put_char(
                    messages_, shown[static_cast<std::size_t>(c)],
                    CharacterPlace{hh + 1, char_row, h, m.width, baseline, threshold, backward});
                hh += m.pixels;
                h = static_cast<std::int32_t>(target);
                if (!within_drift(target, hh)) [[unlikely]] {
                    page_.hh = hh;
                    correct_drift<Axis::horizontal>(conv * static_cast<double>(target));
                    hh = page_.hh;
                }
                ++index;
            } while (index < last_index && bytes[index] <= op::set_char_127);
            if (uncommon) break;
            continue;
        }
        if (kind == InLine::character) {
            // The characters of a word, one after the other.
            if (cells == nullptr) break;
            bool uncommon = false;
            do {
                const CharMetrics m = metrics[bytes[index]];
                const std::int64_t target = std::int64_t{h} + m.width;
                // Column hh + 1 within 1..grid_columns.
                if (m.cell == 0 || static_cast<std::uint32_t>(hh) >= grid_columns ||
                    !within_magnitude(target, max_abs_h)) {
                    uncommon = true;
                    break;
                }
                const int column = hh + 1;
                // A gap left of the character holds blanks already.
                if (length < column) length = column;
                cells[column] = m.cell;
                // Within 0..drift_columns - 1: the metrics bound the advance.
                hh += m.pixels;
                h = static_cast<std::int32_t>(target);
                if (!within_drift(target, hh)) [[unlikely]] {
                    page_.hh = hh;
                    correct_drift<Axis::horizontal>(conv * static_cast<double>(target));
                    hh = page_.hh;
                }
                ++index;
            } while (index < last_index && bytes[index] <= op::set_char_127);
            if (uncommon) break;
            continue;
        }
        if (kind == InLine::across || kind == InLine::down) {
            const int parameter_length = move_parameter_lengths[static_cast<std::size_t>(code)];
            if (index + parameter_length >= last_index) break;
            std::int32_t q = 0;
            if (parameter_length == 0) {
                q = code == op::w0   ? w_value
                    : code == op::x0 ? x_value
                    : code == op::y0 ? page_.registers.y
                                     : page_.registers.z;
            } else {
                // Signed, most significant byte first.
                const std::uint8_t* p = bytes + index + 1;
                q = parameter_length == 1 ? static_cast<std::int8_t>(p[0])
                    : parameter_length == 2
                        ? static_cast<std::int8_t>(p[0]) * 256 + p[1]
                        : (static_cast<std::int8_t>(p[0]) * 256 + p[1]) * 256 + p[2];
            }
            if (kind == InLine::across) {
                const std::int64_t target = std::int64_t{h} + q;
                if ((target < 0 ? -target : target) > max_abs_h) break;
                if (code >= op::w1 && code <= op::w3) w_value = q;
                if (code >= op::x1 && code <= op::x3) x_value = q;
                const double exact = conv * static_cast<double>(target);
                if (resets_column(q, space)) {
                    // The running column is recomputed from the exact
                    // position, which the drift check then finds in place.
                    hh = round_to_int32(exact);
                } else {
                    hh = saturate_int32(std::int64_t{hh} + round_to_int32(conv * q));
                    if (!(std::fabs(exact - hh) < safe)) [[unlikely]] {
                        page_.hh = hh;
                        correct_drift<Axis::horizontal>(exact);
                        hh = page_.hh;
                    }
                }
                h = static_cast<std::int32_t>(target);
            } else {
                const std::int64_t target = std::int64_t{page_.v} + q;
                if ((target < 0 ? -target : target) > max_abs_v) break;
                if (code >= op::y1 && code <= op::y3) page_.registers.y = q;
                if (code >= op::z1) page_.registers.z = q;
                const double exact = dvi_.conv.v_conv * static_cast<double>(target);
                if (resets_row(q, space)) {
                    page_.vv = round_to_int32(exact);
                } else {
                    page_.vv = saturate_int32(std::int64_t{page_.vv} +
                                              round_to_int32(dvi_.conv.v_conv * q));
                    if (!(std::fabs(exact - page_.vv) < safe)) [[unlikely]]
                        correct_drift<Axis::vertical>(exact);
                }
                page_.v = static_cast<std::int32_t>(target);
                take_row();
            }
            index += 1 + parameter_length;
            continue;
        }
        if (kind == InLine::push) {
            // A new depth may need reporting.
            if (page_.stack_level >= page_.max_stack_reached || page_.stack_level >= stack_size)
                break;
            page_.position_stack[static_cast<std::size_t>(page_.stack_level++)] = PositionEntry{
                h, page_.v, w_value, x_value, page_.registers.y, page_.registers.z, hh, page_.vv};
        } else if (kind == InLine::pop) {
            if (page_.stack_level == 0) break;
            const PositionEntry& e =
                page_.position_stack[static_cast<std::size_t>(--page_.stack_level)];
            h = e.h;
            page_.v = e.v;
            w_value = e.w;
            x_value = e.x;
            page_.registers.y = e.y;
            page_.registers.z = e.z;
            hh = e.hh;
            if (e.vv != page_.vv) {
                page_.vv = e.vv;
                take_row();
            }
        } else if (kind == InLine::font) {
            const int f = fonts_.fnt_num_fonts[static_cast<std::size_t>(code - op::fnt_num_0)];
            if (f == no_font) break;  // never defined
            page_.current_font = f;
            take_font();
        } else {
            break;
        }
        ++index;
    }
    if (cells != nullptr) grid_.row_length[static_cast<std::size_t>(row)] = length;
    page_.h = h;
    page_.hh = hh;
    page_.registers.w = w_value;
    page_.registers.x = x_value;
    d.index = index;
}

// set_rule/put_rule: height a[4] width b[4]; the rule rests on the current row.
void PageInterpreter::draw_rule(std::int32_t a, std::int32_t b)
{
    if (a <= 0 || b <= 0) return;
    const std::int32_t first = saturate_int32(std::int64_t{page_.hh} + 1);
    const std::int32_t last =
        saturate_int32(std::int64_t{page_.hh} + rule_size(b, dvi_.conv.h_conv));
    const std::int32_t top =
        saturate_int32(std::int64_t{page_.vv} + 2 - rule_size(a, dvi_.conv.v_conv));
    const std::int32_t bottom = saturate_int32(std::int64_t{page_.vv} + 1);
    if (text_grid_ != nullptr)
        text_grid_->put_rule(messages_, first, last, top, bottom);
    else
        grid_.put_rule_cells(messages_, first, last, top, bottom);
}

void PageInterpreter::select_font(std::int32_t k)
{
    for (int f = 0; f < fonts_.font_count; ++f) {
        if (fonts_.fonts[static_cast<std::size_t>(f)].font_number == k) {
            page_.current_font = f;
            return;
        }
    }
    page_.current_font = invalid_font;
    report_error("invalid font selection: font ", k, " was never defined!");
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

// Returns false when the page must be abandoned.
bool PageInterpreter::push()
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
    page_.position_stack[static_cast<std::size_t>(page_.stack_level++)] =
        PositionEntry{page_.h,           page_.v,           page_.registers.w, page_.registers.x,
                      page_.registers.y, page_.registers.z, page_.hh,          page_.vv};
    return true;
}

void PageInterpreter::pop()
{
    if (page_.stack_level == 0) {
        report_error("(illegal at level zero)!");
        return;
    }
    const PositionEntry& e = page_.position_stack[static_cast<std::size_t>(--page_.stack_level)];
    page_.h = e.h;
    page_.v = e.v;
    page_.registers.w = e.w;
    page_.registers.x = e.x;
    page_.registers.y = e.y;
    page_.registers.z = e.z;
    page_.hh = e.hh;
    page_.vv = e.vv;
}

// The moves, push and pop, the most frequent commands after set_char, are
// found in one jump; the ranges of characters and fonts after it.
PageInterpreter::Outcome PageInterpreter::execute(int opcode, std::int32_t p)
{
    switch (opcode) {
    case op::set_rule: {  // a[4] b[4]
        std::int32_t b = dvi_read_s32(in_);
        draw_rule(p, b);
        page_.hh = saturate_int32(std::int64_t{page_.hh} + rule_size(b, dvi_.conv.h_conv));
        move_by<Axis::horizontal>(b);
        return Outcome::done;
    }
    case op::put_rule:  // a[4] b[4]
        draw_rule(p, dvi_read_s32(in_));
        return Outcome::done;
    case op::nop:
        return Outcome::done;
    case op::bop:
        report_error("bop occurred before eop!");
        return Outcome::abandon;
    case op::eop:
        return Outcome::end_of_page;
    case op::push:
        return push() ? Outcome::done : Outcome::abandon;
    case op::pop:
        pop();
        return Outcome::done;
    case op::right1:
    case op::right2:
    case op::right3:
    case op::right4:
    case op::w0:
    case op::x0:
        horizontal_move(p);
        return Outcome::done;
    case op::w1:
    case op::w2:
    case op::w3:
    case op::w4:
        page_.registers.w = p;
        horizontal_move(p);
        return Outcome::done;
    case op::x1:
    case op::x2:
    case op::x3:
    case op::x4:
        page_.registers.x = p;
        horizontal_move(p);
        return Outcome::done;
    case op::down1:
    case op::down2:
    case op::down3:
    case op::down4:
    case op::y0:
    case op::z0:
        vertical_move(p);
        return Outcome::done;
    case op::y1:
    case op::y2:
    case op::y3:
    case op::y4:
        page_.registers.y = p;
        vertical_move(p);
        return Outcome::done;
    case op::z1:
    case op::z2:
    case op::z3:
    case op::z4:
        page_.registers.z = p;
        vertical_move(p);
        return Outcome::done;
    case op::xxx1:
    case op::xxx2:
    case op::xxx3:
    case op::xxx4:
        skip_special(p);
        return Outcome::done;
    case op::fnt_def1:
    case op::fnt_def2:
    case op::fnt_def3:
    case op::fnt_def4:
        define_font(fonts_, dvi_, messages_, p);
        return Outcome::done;
    case op::pre:
        report_error("preamble command within a page!");
        return Outcome::abandon;
    case op::post:
    case op::post_post:
        report_error("postamble command within a page!");
        return Outcome::abandon;
    default:
        break;
    }
    if (opcode <= op::set4) {
        place_character(p, true);
    } else if (opcode >= op::put1 && opcode <= op::put4) {
        place_character(p, false);
    } else if (opcode >= op::fnt_num_0 && opcode <= op::fnt4) {
        select_font(p);
    } else {  // op::first_undefined..op::last_undefined
        report_error("undefined command ", opcode, "!");
    }
    return Outcome::done;
}

// Whether the next command can start an in-line run: one it takes on, and
// not a character that would stop it at once, being outside the grid or in
// a row not in use yet (as on a page set far outside the grid).
bool PageInterpreter::run_may_start() const
{
    const DviInput& d = in_;
    if (d.index >= d.fill - 1) return false;
    const InLine kind = in_line_commands[d.buffer[d.index]];
    if (kind != InLine::character) return kind != InLine::no;
    // The reading grid brings any row of the page into use itself.
    const int rows = text_grid_ != nullptr ? grid_rows : grid_.rows_used;
    return static_cast<std::uint32_t>(page_.hh) < grid_columns && page_.vv >= 0 && page_.vv < rows;
}

bool PageInterpreter::interpret_page()
{
    grid_.clear_page();
    if (text_grid_ != nullptr) text_grid_->clear_page();
    if (drift_ranges_.conv != dvi_.conv.h_conv) make_drift_ranges(dvi_.conv.h_conv);
    page_.current_font = invalid_font;
    page_.stack_level = 0;
    page_.h = page_.v = page_.hh = page_.vv = 0;
    page_.registers = SpacingRegisters{};
    for (;;) {
        if (run_may_start()) place_line_run();
        page_.command_location = dvi_position(in_);
        dvi_.location_shown = false;
        int opcode = dvi_read_u8(in_);
        // set_char_0..set_char_127, most of a page, carry their code as opcode.
        if (opcode <= op::set_char_127) {
            if (dvi_at_end(in_)) fail_bad_dvi("the file ended prematurely");
            place_character(opcode, true);
            if (dvi_.location_shown) {
                messages_.put(' ');
                messages_.line_end();
            }
            continue;
        }
        std::int32_t p = first_parameter(in_, opcode, page_.registers);
        if (dvi_at_end(in_)) fail_bad_dvi("the file ended prematurely");
        switch (execute(opcode, p)) {
        case Outcome::done:
            if (dvi_.location_shown) {
                messages_.put(' ');
                messages_.line_end();
            }
            break;
        case Outcome::abandon:
            messages_.put('!');
            messages_.line_end();
            return false;
        case Outcome::end_of_page:
            if (page_.stack_level != 0)
                report_error("stack not empty at end of page (level ", page_.stack_level, ")!");
            messages_.put(' ');
            messages_.line_end();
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
