// Two ways of running the filter in tests: in-process through the library,
// and as the built program in a child process with real standard streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"

namespace tavrelin_test {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs the library's filter over `input` (through a memory stream).
Outcome filter(std::string_view input, const std::vector<std::string>& args = {});

// Runs the built tavrelin program with `args`, its standard input read
// from a file holding `input`.
Outcome run_program(std::string_view input, const std::vector<std::string>& args = {});

// How a child run differs from the plain one.
struct ChildSetup {
    std::string stdin_path;   // standard input opened on this path
    std::string stdout_path;  // if not empty, standard output goes here (and out stays empty)
    unsigned long address_space = 0;  // if not 0, RLIMIT_AS for the child, in bytes
};

// The built program with `args`, to be run by test_support.
test_support::ChildJob program_job(const std::vector<std::string>& args = {});

// Runs the built program as `setup` says.
Outcome run_program_with(const ChildSetup& setup, const std::vector<std::string>& args = {});

// As run_program, with standard output and the address-space limit of
// `setup` (its stdin_path is ignored).
Outcome run_program_on(std::string_view input, ChildSetup setup);

// Helpers for table-driven tests.
std::string arab(std::string_view passage);     // "\xCF" passage "\xCF"
std::string arabpar(std::string_view passage);  // "\xCF\xCF" passage "\xCF\xCF"

}  // namespace tavrelin_test
