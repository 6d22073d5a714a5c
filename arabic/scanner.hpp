// The scanner: reads the input from its first byte to its end as tokens and
// performs each token's action on the scan state.
#pragma once

#include <cstdio>

#include "input_buffer.hpp"
#include "modes.hpp"

namespace tavrelin {

// Scans `in` to its end, starting in Latin text mode at a line start, with
// the scanner for bytes or, with -utf8, for UTF-8; writes the last pending
// word at the end of input. Stops the run (RunStop, status 1) on a fatal
// scanner error (unreadable input, no memory for the input buffer, a token
// too long for it), whose message goes to `err`, and when
// the mode stack is full or empty, after writing the message; output
// written before stays written.
void scan_input(std::FILE* in, ScanState& state, OutputBuffer& err);

// The two scanners generated from the rules, over `input` to its end.
void scan_bytes(ScanState& s, InputBuffer& input);
void scan_utf8(ScanState& s, InputBuffer& input);

}  // namespace tavrelin
