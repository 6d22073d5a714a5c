// The run of the filter: options, the scan of the input, the exit status.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "output_buffer.hpp"

namespace tavrelin {

// Runs the filter with the arguments `args` (without the program name)
// over `in`, writing the TeX text on `out` and diagnostics on `err`, and
// returns the exit status: 0 after the help text or a complete scan, 1
// after a fatal scanner error, a full or empty mode stack, or a failed
// write of the output. Every run starts from the default settings. As the
// first argument, "--help" writes the help text and "--version" the
// version on `out`, and the run ends with status 0 reading no input.
int run(std::span<const std::string_view> args, std::FILE* in, OutputBuffer& out,
        OutputBuffer& err);

}  // namespace tavrelin
