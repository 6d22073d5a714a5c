// pelkar: DVI-to-text converter.
#include <cstdio>
#include <string>
#include <vector>

#include "run.hpp"

int main(int argc, char** argv)
{
    // Skips the program name; when argc is 0 the range starts at argv itself and stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    pelkar::StdConsole terminal;
    int code = pelkar::run_converter(args, pelkar::process_environment, terminal);
    std::fflush(stdout);
    return code;
}
