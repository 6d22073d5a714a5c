/*
 * Checks a DVI file's frame and leaves its input just after the bop of the page where output is to
 * start. read_preamble comes first, as it fills the units, conversion factors and end-of-preamble
 * position that the rest needs. read_dvi_structure then finds the postamble from the file's end,
 * follows the page links backwards to choose the starting page, and reads forward to it. The
 * results and the input position live in the shared DviFile, so each step relies on the one
 * before. Mismatches that still allow reading go to the message file, while a broken structure
 * goes to fail_bad_dvi.
 */
#include "dvi_structure.hpp"

#include <array>
#include <cstdio>

#include "byte_input.hpp"
#include "fonts.hpp"
#include "options.hpp"
#include "report.hpp"

namespace pelkar {

namespace {

// The units TeX writes in the preamble: a DVI unit is numerator/denominator
// tenths of a micrometre, which makes it a scaled point (2^-16 pt).
constexpr double tex_numerator = 25400000;
constexpr double tex_denominator = 473628672;  // 7227 x 2^16
// A TFM design size is a fix_word (2^-20 pt): 16 of them make a scaled point.
constexpr double tfm_units_per_scaled_point = 16;
constexpr double tenth_micrometres_per_inch = 254000;
// The magnification that leaves sizes as they are.
constexpr double unit_magnification = 1000;
// Where the identification byte of the preamble is.
constexpr int preamble_id_position = 1;

}  // namespace

// Counts not given match anything: if only count 0 is given, as 5, a page numbered 5, 3, 0, ...
// matches. A negative start_last compares nothing, so every page matches.
bool start_matches(const DviFile& dvi, const StartPage& start)
{
    for (int k = 0; k <= start.start_last; ++k) {
        auto kk = static_cast<std::size_t>(k);
        if (start.start_given[kk] && dvi.page_counts[kk] != start.start_count[kk]) return false;
    }
    return true;
}

namespace {

// The input must stand just after a bop byte. It is left at the page's back pointer, which both
// callers read next.
void read_page_counts(DviFile& dvi)
{
    for (std::int32_t& c : dvi.page_counts) c = dvi_read_s32(dvi.input);
}

// Reads bytes while they are font definitions, each handed to define_font
// (and, in the postamble, followed by the end of its message line), or
// nops; returns the first other byte. Between pages the end of the file
// stops the run.
int skip_font_definitions(DviFile& dvi, FontTable& fonts, TextFile& message_file, bool in_postamble)
{
    DviInput& in = dvi.input;
    for (;;) {
        if (!in_postamble && dvi_at_end(in)) fail_bad_dvi("the file ended prematurely");
        const int k = dvi_read_u8(in);
        const Command c = dvi_command(k).command;
        if (c == Command::fnt_def) {
            define_font(fonts, dvi, message_file, first_parameter(in, k, {}));
            if (in_postamble) {
                message_file.put(' ');
                message_file.line_end();
            }
        } else if (c != Command::nop) {
            return k;
        }
    }
}

// What the preamble said, into the message file.
void report_preamble(const DviFile& dvi, TextFile& message_file)
{
    if (dvi.preamble_id != dvi_id_byte) {
        message_file.write("identification in byte ", preamble_id_position, " should be ",
                           dvi_id_byte, "!");
        message_file.line_end();
    }
    message_file.write("numerator/denominator=", dvi.numerator, "/", dvi.denominator);
    message_file.line_end();
    std::array<char, 400> shown{};  // wide enough for any double in %f
    std::snprintf(shown.data(), shown.size(), "%16.8f", dvi.conv.h_conv);
    message_file.write("magnification=", dvi.magnification, "; ", shown.data(),
                       " pixels per DVI unit");
    message_file.line_end();
    message_file.put('\'');
    // The cast keeps bytes above 127 from becoming negative indices where char is signed.
    for (char b : dvi.comment) message_file.put(printable[static_cast<unsigned char>(b)]);
    message_file.put('\'');
    message_file.line_end();
}

// post p[4] num[4] den[4] mag[4] l[4] u[4] s[2] t[2] <font definitions>
// post_post q[4] i[1] 223...
void read_postamble(DviFile& dvi, FontTable& fonts, TextFile& message_file)
{
    DviInput& in = dvi.input;
    dvi.location_shown = false;
    // find_postamble has already read the post byte and the page pointer after it, so the header
    // length is taken off to get back to post itself.
    dvi.postamble_location = dvi_position(in) - post_header_length;
    message_file.write("Postamble starts at byte ", dvi.postamble_location, ".");
    message_file.line_end();
    // Each comparison also consumes its four bytes, so all three must stay, in this order. On a
    // mismatch the preamble's values remain in use.
    if (dvi_read_s32(in) != dvi.numerator) {
        message_file.put("numerator doesn't match the preamble!");
        message_file.line_end();
    }
    if (dvi_read_s32(in) != dvi.denominator) {
        message_file.put("denominator doesn't match the preamble!");
        message_file.line_end();
    }
    if (dvi_read_s32(in) != dvi.magnification) {
        message_file.put("magnification doesn't match the preamble!");
        message_file.line_end();
    }
    dvi.maxv = dvi_read_s32(in);
    dvi.maxh = dvi_read_s32(in);
    message_file.write("maxv=", dvi.maxv, ", maxh=", dvi.maxh);
    dvi.maxstackdepth = dvi_read_u16(in);
    dvi.totalpages = dvi_read_u16(in);
    message_file.write(", maxstackdepth=", dvi.maxstackdepth, ", totalpages=", dvi.totalpages);
    message_file.line_end();

    int k = skip_font_definitions(dvi, fonts, message_file, true);
    // The byte returned has already been read, hence the position less one in the message.
    if (k != op::post_post) {
        message_file.write("byte ", dvi_position(in) - 1, " is not postpost!");
        message_file.line_end();
    }
    if (dvi_read_s32(in) != dvi.postamble_location) {
        message_file.write("bad postamble pointer in byte ", dvi_position(in) - dvi_pointer_length,
                           "!");
        message_file.line_end();
    }
    if (dvi_read_u8(in) != dvi_id_byte) {
        message_file.write("identification in byte ", dvi_position(in) - 1, " should be ",
                           dvi_id_byte, "!");
        message_file.line_end();
    }
    // p is the first byte after the identification. Starting k as a signature byte lets the loop
    // begin, and lets a file that ends right here pass the next test and be reported as having 0
    // signature bytes.
    std::int64_t p = dvi_position(in);
    k = dvi_signature_byte;
    while (k == dvi_signature_byte && !dvi_at_end(in)) k = dvi_read_u8(in);
    if (k != dvi_signature_byte)
        fail_bad_dvi("signature in byte ", dvi_position(in) - 1, " should be ", dvi_signature_byte);
    if (dvi_position(in) < p + min_signature_bytes) {
        message_file.write("not enough signature bytes at end of file (", dvi_position(in) - p,
                           ")");
        message_file.line_end();
    }
}

// Searches backwards over the signature bytes for the identification byte. The few bytes after the
// starting point of the search are not looked at here; read_postamble reads them when it goes
// forward to the end.
void find_postamble(DviFile& dvi, FontTable& fonts, TextFile& message_file)
{
    DviInput& in = dvi.input;
    std::int64_t n = dvi_length(in);
    if (n < min_dvi_length) fail_bad_dvi("only ", n, " bytes long");
    std::int64_t m = n - signature_search_start;
    int k;
    do {
        if (m == 0) fail_bad_dvi("all 223s");
        dvi_seek(in, m);
        k = dvi_read_u8(in);
        // Runs for the identification byte too, so m ends one byte before it. With that byte at
        // 100, m is 99 and the four-byte pointer fills 96 to 99.
        --m;
    } while (k == dvi_signature_byte);
    if (k != dvi_id_byte) fail_bad_dvi("ID byte is ", k);
    // The post pointer ends at m; one that would start before the file
    // cannot be valid.
    const std::int64_t pointer_at = m - (dvi_pointer_length - 1);
    std::int32_t q = 0;
    if (pointer_at >= 0) {
        dvi_seek(in, pointer_at);
        q = dvi_read_s32(in);
    }
    // The upper bound keeps room for the postamble's fixed part between post and the pointer. It
    // also refuses the case of no room for a pointer, where q is still 0 and pointer_at is
    // negative.
    if (q < 0 || q > pointer_at - min_post_to_pointer)
        fail_bad_dvi("post pointer ", q, " at byte ", pointer_at);
    dvi_seek(in, q);
    if (dvi_read_u8(in) != op::post) fail_bad_dvi("byte ", q, " is not post");
    dvi.postamble_location = q;
    dvi.last_page_pointer = dvi_read_s32(in);
    dvi.postamble_reached = true;
    read_postamble(dvi, fonts, message_file);
    // From here on the flag means that no page is left. If it stayed set, read_dvi_structure would
    // not go on to the pages.
    dvi.postamble_reached = false;
}

// Walks the back-pointers from the last page to the first; the starting
// page is the first page, in file order, that matches.
void find_starting_page(DviFile& dvi, TextFile& message_file, const StartPage& start)
{
    DviInput& in = dvi.input;
    dvi.start_location = -1;
    std::int64_t q = dvi.postamble_location;
    std::int64_t p = dvi.last_page_pointer;
    if (p < 0) {
        dvi.postamble_reached = true;  // no pages at all
    } else {
        do {
            // Each link must lie at least a minimal page before the last one, so q keeps falling
            // and a circular chain cannot loop for ever.
            if (p > q - min_page_length) fail_bad_dvi("page link ", p, " after byte ", q);
            q = p;
            dvi_seek(in, q);
            if (dvi_read_u8(in) != op::bop) fail_bad_dvi("byte ", q, " is not bop");
            ++dvi.pages_counted;
            read_page_counts(dvi);
            p = dvi_read_s32(in);
            if (start_matches(dvi, start)) {
                // Later matches overwrite earlier ones, and the walk runs backwards, so the
                // earliest page wins. With pages at 100, 200 and 300 of which the last two match,
                // start_location is 300, then 200, and the back pointer expected there is 100.
                dvi.start_location = q;
                dvi.expected_back_pointer = p;
            }
        } while (p >= 0);
        if (dvi.start_location < 0) {
            stop_run(exit_failed, "starting page number could not be found!");
        }
        // The first page: read the font definitions before its bop too.
        if (dvi.expected_back_pointer < 0) dvi.start_location = dvi.after_preamble;
        dvi_seek(in, dvi.start_location);
    }
    if (dvi.pages_counted != dvi.totalpages) {
        message_file.write("there are really ", dvi.pages_counted, " pages, not ", dvi.totalpages,
                           "!");
        message_file.line_end();
    }
}

// Passes over pages up to the starting page, whose bop it leaves read.
void pass_over_pages(DviFile& dvi, FontTable& fonts, TextFile& message_file, const StartPage& start)
{
    DviInput& in = dvi.input;
    for (;;) {
        dvi.location_shown = false;
        read_bop(dvi, fonts, message_file);
        if (dvi.postamble_reached) return;
        if (!dvi.start_found && start_matches(dvi, start)) {
            dvi.start_found = true;
            return;
        }
        for (;;) {
            if (dvi_at_end(in)) fail_bad_dvi("the file ended prematurely");
            std::int64_t location = dvi_position(in);
            const int k = dvi_read_u8(in);
            const CommandInfo& info = dvi_command(k);
            // Movements have no effect on a page passed over, so empty spacing registers will do;
            // only the number of bytes consumed matters.
            const std::int32_t p = first_parameter(in, k, {});
            // For a rule, p is the height and the four bytes of the width are still to come; left
            // unread, they would be taken for commands. For the other commands more is 0.
            dvi_skip(in, info.more, nullptr);
            bool page_end = false;
            switch (info.command) {
            case Command::fnt_def:
                define_font(fonts, dvi, message_file, p);
                message_file.put(' ');
                message_file.line_end();
                break;
            case Command::xxx:
                // A four-byte length is signed and may come out negative; as with 0, nothing is
                // skipped then.
                if (p > 0) dvi_skip(in, p, nullptr);
                break;
            case Command::bop:
            case Command::pre:
            case Command::post:
            case Command::post_post:
            case Command::undefined:
                fail_bad_dvi("illegal command at byte ", location);
            // A break here leaves only the switch, so the flag carries the end of the page out to
            // the inner loop.
            case Command::eop:
                page_end = true;
                break;
            default:
                break;
            }
            if (page_end) break;
        }
    }
}

}  // namespace

// Starts between pages and ends at the first command of the next page. When it meets post instead,
// it sets postamble_reached and leaves the page counts as they were, so callers must test the flag
// before using them.
void read_bop(DviFile& dvi, FontTable& fonts, TextFile& message_file)
{
    DviInput& in = dvi.input;
    const int k = skip_font_definitions(dvi, fonts, message_file, false);
    if (k == op::post) {
        dvi.postamble_reached = true;
        return;
    }
    std::int64_t bop_location = dvi_position(in) - 1;
    if (k != op::bop) fail_bad_dvi("byte ", bop_location, " is not bop");
    read_page_counts(dvi);
    std::int32_t back_pointer = dvi_read_s32(in);
    if (back_pointer != dvi.expected_back_pointer) {
        message_file.write("backpointer in byte ", dvi_position(in) - dvi_pointer_length,
                           " should be ", dvi.expected_back_pointer, "!");
        message_file.line_end();
    }
    // Set even after a mismatch, so one bad link is reported once. With bops at 100 and 300, the
    // second page is expected to point to 100.
    dvi.expected_back_pointer = bop_location;
}

// pre i[1] num[4] den[4] mag[4] k[1] x[k]
void read_preamble(DviFile& dvi)
{
    DviInput& in = dvi.input;
    ConversionFactors& conv = dvi.conv;
    if (dvi_read_u8(in) != op::pre) fail_bad_dvi("First byte isn't start of preamble!");
    dvi.preamble_id = dvi_read_u8(in);
    dvi.numerator = dvi_read_s32(in);
    // The numerator and denominator are both divisors in the conversions below, so zero must be
    // stopped here.
    if (dvi.numerator <= 0) fail_bad_dvi("numerator is ", dvi.numerator);
    dvi.denominator = dvi_read_s32(in);
    if (dvi.denominator <= 0) fail_bad_dvi("denominator is ", dvi.denominator);
    double num = dvi.numerator, den = dvi.denominator;
    // From fix_words to DVI units. With TeX's own units both ratios are 1 and the factor is 1/16:
    // a design size of 10 pt, 10 x 2^20, becomes 655360 units, which is 10 x 2^16 scaled points.
    conv.tfm_conv = (tex_numerator / num) * (den / tex_denominator) / tfm_units_per_scaled_point;
    // Inches per DVI unit times the resolution. TeX's units give 100/473628672 inch, so 600 pixels
    // per inch would make about 0.00012668 pixels per unit.
    conv.h_conv = (num / tenth_micrometres_per_inch) * (h_resolution / den);
    conv.v_conv = (num / tenth_micrometres_per_inch) * (v_resolution / den);
    dvi.magnification = dvi_read_s32(in);
    if (dvi.magnification <= 0) fail_bad_dvi("magnification is ", dvi.magnification);
    // Keeps the factor without magnification before h_conv is scaled. A magnification of 1200
    // multiplies h_conv by 1.2; the divisor is a double, so the fraction is not lost.
    conv.true_h_conv = conv.h_conv;
    conv.h_conv = conv.true_h_conv * (dvi.magnification / unit_magnification);
    // The length is a single byte, so the comment holds at most 255 characters and may be empty.
    const int k = dvi_read_u8(in);
    dvi.comment.clear();
    for (int i = 0; i < k; ++i) dvi.comment.push_back(static_cast<char>(dvi_read_u8(in)));
    dvi.after_preamble = dvi_position(in);
}

void read_dvi_structure(DviFile& dvi, FontTable& fonts, TextFile& message_file,
                        const StartPage& start)
{
    report_preamble(dvi, message_file);
    // Must precede the search for the starting page, which begins from the postamble location and
    // last page pointer found here.
    find_postamble(dvi, fonts, message_file);
    find_starting_page(dvi, message_file, start);
    // A file without pages has nothing to pass over: it ends normally.
    if (!dvi.postamble_reached) pass_over_pages(dvi, fonts, message_file, start);
}

}  // namespace pelkar
