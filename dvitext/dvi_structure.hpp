// The DVI file's framing: preamble, postamble, the chain of back-pointers,
// the starting page and the pages passed over before it.
#pragma once

#include <cstdint>
#include <string>

#include "byte_input.hpp"
#include "report.hpp"

namespace pelkar {

// Sizes in bytes of the DVI file's framing.
inline constexpr int dvi_pointer_length = 4;  // a byte position in the file
// bop c0[4]..c9[4] p[4]
inline constexpr int bop_length = 1 + 4 * count_registers + dvi_pointer_length;
// The shortest page: its bop and an eop.
inline constexpr int min_page_length = bop_length + 1;
// post p[4]: where the postamble's values begin.
inline constexpr int post_header_length = 1 + dvi_pointer_length;
// From post to the pointer after post_post in a postamble without font
// definitions: post p[4] num[4] den[4] mag[4] l[4] u[4] s[2] t[2] post_post.
inline constexpr int min_post_to_pointer = 29 + 1;
// Bytes at the file's end that the search for the identification byte
// starts from (the last three are not examined).
inline constexpr int signature_search_start = 4;
// TeX ends the file with at least four signature bytes.
inline constexpr int min_signature_bytes = 4;
// pre i[1] num[4] den[4] mag[4] k[1], post ... and the signature.
inline constexpr int min_dvi_length = 53;

// Character columns and text rows per inch, unmagnified.
inline constexpr double h_resolution = 13.76582;
inline constexpr double v_resolution = 6.0225;

// The conversion factors, set from the preamble.
struct ConversionFactors {
    double tfm_conv = 0;     // TFM design-size units -> DVI units
    double true_h_conv = 0;  // DVI units -> character columns, unmagnified
    double h_conv = 0;       // DVI units -> character columns, magnified
    double v_conv = 0;       // DVI units -> text rows (never magnified)
};

// Until the postamble is read: the largest value less the report slack.
inline constexpr std::int32_t initial_max_dimension = int32_max - 99;
// Until the postamble is read: one more than the position stack holds.
inline constexpr int initial_max_stack_depth = 101;

// The DVI file being read: its byte input, the values taken from its
// preamble and postamble, the conversion factors and the reading state the
// reading parts share.
struct DviFile {
    DviInput input;
    ConversionFactors conv;
    int preamble_id = dvi_id_byte;
    std::string comment;  // the preamble's, as its bytes
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    std::int32_t magnification = 0;
    std::int64_t postamble_location = 0;
    std::int32_t last_page_pointer = 0;
    std::int32_t maxv = initial_max_dimension;
    std::int32_t maxh = initial_max_dimension;
    int maxstackdepth = initial_max_stack_depth;
    int totalpages = 0;
    PageCounts page_counts{};
    std::int64_t after_preamble = 0;
    std::int64_t start_location = -1;
    std::int64_t expected_back_pointer = -1;
    std::int64_t pages_counted = 0;
    bool start_found = false;
    // Set while the postamble's font definitions are read, and for good
    // once the page sequence meets post (or the file has no pages).
    bool postamble_reached = false;
    // True once the location of the command in hand has been written.
    bool location_shown = false;
};

struct FontTable;
struct StartPage;

// True when the counts of the page read last match the starting page.
bool start_matches(const DviFile& dvi, const StartPage& start);

// Reads the next bop of the page sequence (font definitions before it are
// handled); sets postamble_reached instead when it meets post. A file that
// ends first, or a byte that is no bop, stops the run.
void read_bop(DviFile& dvi, FontTable& fonts, TextFile& message_file);

// Reads the preamble of the DVI file just opened and sets the conversion
// factors, writing nothing; a bad preamble stops the run.
void read_preamble(DviFile& dvi);

// Writes what the preamble said (read_preamble) into the message file,
// then reads the postamble, finds the starting page and passes over the
// pages before it; every fatal fault of the file stops the run.
void read_dvi_structure(DviFile& dvi, FontTable& fonts, TextFile& message_file,
                        const StartPage& start);

}  // namespace pelkar
