// pelkar: DVI-to-text converter.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "run.hpp"

int main(int argc, char** argv)
{
    // A file grown past the file size limit is a write failure (EFBIG),
    // reported as any other, not the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    pelkar::StdConsole terminal;
    int code = pelkar::run_converter(args, pelkar::process_environment, terminal);
    std::fflush(stdout);
    return code;
}
