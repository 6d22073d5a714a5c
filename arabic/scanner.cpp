/*
 * Picks the byte or UTF-8 scanner once per run, after options are parsed.
 */
#include "scanner.hpp"

namespace tavrelin {

void scan_input(std::FILE* in, ScanState& state, OutputBuffer& err)
{
    InputBuffer input(in, state.out, err);
    if (state.config.utf8)
        scan_utf8(state, input);
    else
        scan_bytes(state, input);
}

}  // namespace tavrelin
