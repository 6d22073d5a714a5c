// The converter's run, from the command line to the exit code.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "dvi_structure.hpp"
#include "fonts.hpp"
#include "options.hpp"
#include "page_interpreter.hpp"
#include "report.hpp"

namespace pelkar {

// Called at the end of a run that got as far as reading the DVI file, with
// the objects the run owned, before they go.
using RunInspector =
    std::function<void(const DviFile& dvi, const FontTable& fonts, const PageState& page)>;

// Runs the converter on the arguments (without the program name), with the
// given environment and terminal, and returns the exit code. A first
// argument "--help" or "--version" writes the usage text or the version on
// the terminal and returns 0 at once. Otherwise: 0 after the normal end, 1
// when the run stopped without finishing its job, 4 when a file could not
// be opened, created, read or written. Every file is closed when it
// returns, so runs can follow one another in one process.
int run_converter(std::span<const std::string> args, const EnvLookup& env, Console& terminal,
                  const RunInspector& inspect = {});

}  // namespace pelkar
