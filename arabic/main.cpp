// tavrelin: Arabic transliteration filter from standard input to standard
// output.
#include <cstdio>
#include <string_view>
#include <vector>

#include "output_buffer.hpp"
#include "run.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    tavrelin::output_buffer out(stdout);
    tavrelin::output_buffer err(stderr);
    const int status = tavrelin::run(args, stdin, out, err);
    if (std::fflush(stdout) != 0 && status == 0) {
        std::fputs("\n Cannot write the output: I quit...\n", stderr);
        return 1;
    }
    return status;
}
