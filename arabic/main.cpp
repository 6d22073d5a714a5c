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
    tavrelin::OutputBuffer out(stdout);
    tavrelin::OutputBuffer err(stderr);
    return tavrelin::run(args, stdin, out, err);
}
