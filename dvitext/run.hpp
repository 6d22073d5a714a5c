// The converter's run, from the command line to the exit code.
#pragma once

#include <span>
#include <string>

#include "options.hpp"
#include "report.hpp"

namespace pelkar {

// Resets every table and flag of the converter to its state at start-up.
void reset_converter();

// Runs the converter on the arguments (without the program name), with the
// given environment and terminal, and returns the exit code. A first
// argument "--help" or "--version" writes the usage text or the version on
// the terminal and returns 0 at once. Otherwise: 0 after the
// normal end, 1 when the run stopped without finishing its job, 4 when a
// file could not be opened, created, read or written. Every file is closed
// when it returns, so runs can follow one another in one process.
int run_converter(std::span<const std::string> args, const EnvLookup& env, Console& terminal);

}  // namespace pelkar
