// The scanner: reads the input from its first byte to its end as tokens and
// performs each token's action on the scan state.
#pragma once

#include <cstdio>

#include "modes.hpp"

namespace tavrelin {

/// Scans `in` to its end, starting in Latin text mode at a line start, and
/// writes the last pending word at the end of input. Throws scanner_error on
/// a fatal scanner error (unreadable input, no memory for the input buffer)
/// and mode_stack_error when the mode stack is full or empty; output written
/// before stays written.
void scan_input(std::FILE* in, scan_state& state);

}  // namespace tavrelin
