/*
 * Runs the filter in two ways and returns the same Outcome from both. In-process, filter() gives
 * run() a stdio stream over the input and collects two output buffers. For a child process,
 * run_program() and run_program_on() write the input to a file in a temporary directory and pass
 * its path to run_program_with(), which completes the job from program_job() and converts the
 * result. Failing to open the stream or start the program throws, so it can't be mistaken for an
 * exit status of the filter.
 */
#include "tavrelin_harness.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "child_process.hpp"
#include "output_buffer.hpp"
#include "run.hpp"
#include "temp_dir.hpp"

namespace tavrelin_test {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

Outcome outcome_of(const test_support::ChildResult& r)
{
    if (r.exec_failed) throw std::runtime_error("cannot start " TAVRELIN_PROGRAM);
    return {r.out, r.err, r.exit_code};
}

}  // namespace

Outcome filter(std::string_view input, const std::vector<std::string>& args)
{
    // fmemopen wants a buffer of at least one byte.
    std::string data(input);
    // The stream reads straight from data's storage, so data is declared first and is destroyed
    // after the stream has been closed.
    std::unique_ptr<std::FILE, FileCloser> in(
        data.empty() ? std::fopen("/dev/null", "rb") : fmemopen(data.data(), data.size(), "rb"));
    if (!in) throw std::runtime_error("cannot open the memory stream");
    const std::vector<std::string_view> views(args.begin(), args.end());
    tavrelin::OutputBuffer out;
    tavrelin::OutputBuffer err;
    Outcome result;
    result.status = tavrelin::run(views, in.get(), out, err);
    result.out = out.collected();
    result.err = err.collected();
    return result;
}

test_support::ChildJob program_job(const std::vector<std::string>& args)
{
    test_support::ChildJob job;
    job.program = TAVRELIN_PROGRAM;
    job.args = args;
    return job;
}

Outcome run_program_with(const ChildSetup& setup, const std::vector<std::string>& args)
{
    test_support::ChildJob job = program_job(args);
    job.stdin_path = setup.stdin_path;
    // An empty path or a zero limit leaves the value that program_job() gave the job.
    if (!setup.stdout_path.empty()) job.stdout_path = setup.stdout_path;
    if (setup.address_space != 0) job.address_space_limit = setup.address_space;
    return outcome_of(test_support::run_child(job));
}

Outcome run_program(std::string_view input, const std::vector<std::string>& args)
{
    // Standard input is a regular file, as when the filter is used with
    // redirection.
    const test_support::TempDir dir("tavrelin-test");
    test_support::write_file(dir / "in", input);
    // dir stays in scope until the child's result is back, because the child opens its input by
    // path.
    return run_program_with({(dir / "in").string(), "", 0}, args);
}

Outcome run_program_on(std::string_view input, ChildSetup setup)
{
    const test_support::TempDir dir("tavrelin-test");
    test_support::write_file(dir / "in", input);
    setup.stdin_path = (dir / "in").string();
    return run_program_with(setup);
}

namespace {

std::string between(std::string_view escapes, std::string_view passage)
{
    std::string text(escapes);
    text += passage;
    text += escapes;
    return text;
}

}  // namespace

std::string arab(std::string_view passage) { return between("\xCF", passage); }

std::string arabpar(std::string_view passage) { return between("\xCF\xCF", passage); }

}  // namespace tavrelin_test
