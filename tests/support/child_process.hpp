// Runs a program as a child process and collects what it did. The child
// gets standard input, output and error only: every other descriptor of the
// test process is closed when the program starts.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace test_support {

struct ChildJob {
    std::filesystem::path program;     // run as given, or looked up in PATH when it holds no "/"
    std::vector<std::string> args;     // without argv[0]
    std::optional<std::string> argv0;  // argv[0]; the program's path when unset

    // Standard input: these bytes through a pipe, or the file stdin_path
    // when set (a terminal, /dev/null, a directory ...).
    std::string stdin_text;
    std::optional<std::filesystem::path> stdin_path;
    // Standard output goes to a pipe and is collected, unless stdout_path is
    // set (/dev/full, a file the test reads itself).
    std::optional<std::filesystem::path> stdout_path;

    std::optional<std::filesystem::path> cwd;  // the child's working directory

    // The environment: the test's own, or only the variables of env when
    // clear_env is set; env then sets variables and unset removes them.
    bool clear_env = false;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;

    std::optional<rlim_t> file_size_limit;      // RLIMIT_FSIZE, with SIGXFSZ ignored
    std::optional<rlim_t> open_files_limit;     // RLIMIT_NOFILE
    std::optional<rlim_t> address_space_limit;  // RLIMIT_AS
    std::optional<mode_t> umask;

    // Runs in the child just before exec, after everything above.
    std::function<void()> before_exec;

    // The child is killed with SIGKILL when it runs longer than this.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

struct ChildResult {
    std::string out;           // standard output (empty when stdout_path was set)
    std::string err;           // standard error
    int exit_code = -1;        // the exit status, or 128 + the signal that ended it
    int signal = 0;            // the signal that ended the child, 0 when it exited
    bool timed_out = false;    // killed after the timeout
    bool exec_failed = false;  // the program could not be started at all
};

// Starts the child and waits for it to end (or for the timeout).
ChildResult run_child(const ChildJob& job);

// A child left running so the test can act on it (send a signal, open a
// FIFO) before waiting; its output is collected by wait().
class RunningChild {
public:
    explicit RunningChild(const ChildJob& job);
    ~RunningChild();  // kills and reaps a child that was never waited for
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    pid_t pid() const { return pid_; }
    void kill(int signal_number) const;
    // Collects the output until the child ends or the job's timeout passes.
    ChildResult wait();

private:
    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1, exec_fd_ = -1;
    std::string stdin_text_;
    std::chrono::milliseconds timeout_;
    bool waited_ = false;
};

}  // namespace test_support
