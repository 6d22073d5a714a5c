#include "tavrelin_harness.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output_buffer.hpp"
#include "run.hpp"

namespace tavrelin_test {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary directory removed with its files at the end of the scope.
class temp_dir {
public:
    temp_dir()
    {
        std::string pattern = "/tmp/tavrelin-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir()
    {
        for (const char* name : {"/in", "/out", "/err"}) unlink((path_ + name).c_str());
        rmdir(path_.c_str());
    }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace

outcome filter(std::string_view input, const std::vector<std::string>& args)
{
    // fmemopen wants a buffer of at least one byte.
    std::string data(input);
    std::unique_ptr<std::FILE, file_closer> in(
        data.empty() ? std::fopen("/dev/null", "rb") : fmemopen(data.data(), data.size(), "rb"));
    if (!in) throw std::runtime_error("cannot open the memory stream");
    const std::vector<std::string_view> views(args.begin(), args.end());
    tavrelin::output_buffer out;
    tavrelin::output_buffer err;
    outcome result;
    result.status = tavrelin::run(views, in.get(), out, err);
    result.out = out.collected();
    result.err = err.collected();
    return result;
}

outcome run_program_with(const child_setup& setup, const std::vector<std::string>& args)
{
    temp_dir dir;
    const std::string out_path = setup.stdout_path.empty() ? dir.file("out") : setup.stdout_path;
    const std::string err_path = dir.file("err");

    std::vector<std::string> words{TAVRELIN_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open(setup.stdin_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (setup.address_space != 0) {
            const rlimit limit{setup.address_space, setup.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(TAVRELIN_PROGRAM, argv.data());
        _exit(127);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);

    outcome result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    if (setup.stdout_path.empty()) result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

outcome run_program(std::string_view input, const std::vector<std::string>& args)
{
    temp_dir dir;
    const std::string in_path = dir.file("in");
    std::ofstream(in_path, std::ios::binary) << input;
    return run_program_with({in_path, "", 0}, args);
}

outcome run_program_on(std::string_view input, child_setup setup)
{
    temp_dir dir;
    setup.stdin_path = dir.file("in");
    std::ofstream(setup.stdin_path, std::ios::binary) << input;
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
