#pragma once
// A command line for WinExec, with what the Linux loader needs to know about
// it: where the arguments begin, and whether it is the direct form (a program
// named by the user's environment, started on one file).

#include <cstddef>
#include <string>

struct TCommandLine {
    std::string Text;
    // Offset in Text where the arguments given by the caller begin.
    std::size_t ArgumentsAt = 0;
    bool Direct = false;
};
