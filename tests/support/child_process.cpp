/*
 * Starts a program with fork and exec and gathers its output and end status. The RunningChild
 * constructor opens the pipes, builds the argument and environment arrays and forks; the child
 * wires its streams, applies the job's settings and execs, while the parent keeps its pipe ends as
 * members. wait() then learns through the exec pipe whether the program started, moves input and
 * output together, and reaps the child. A descriptor of -1 means absent or already closed.
 */
#include "child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {
namespace {

void throw_errno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Sets the caller's descriptor to -1, so closing twice does nothing and wait() can see from the
// members which streams are still open.
void close_fd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Layers inherited variables, then env, then unset, so a name in both env and unset ends up
// absent. The map keeps one value per name.
std::vector<std::string> child_environment(const ChildJob& job)
{
    std::map<std::string, std::string> vars;
    if (!job.clear_env) {
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // Splits at the first "=", so A=b=c gives the name A and the value b=c.
            const auto eq = entry.find('=');
            if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : job.env) vars[name] = value;
    for (const auto& name : job.unset) vars.erase(name);
    std::vector<std::string> result;
    for (const auto& [name, value] : vars) result.push_back(name + "=" + value);
    return result;
}

// In the child: reports errno through the exec pipe and ends.
[[noreturn]] void child_fail(int exec_fd)
{
    // Saved before write can change it. _exit later skips the exit handlers and stdio buffers that
    // fork copied from the test process.
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(exec_fd, &error, sizeof error);
    ::_exit(127);
}

void set_limit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

}  // namespace

RunningChild::RunningChild(const ChildJob& job) : stdin_text_(job.stdin_text), timeout_(job.timeout)
{
    // A pipe replaced by a path stays -1. With O_CLOEXEC the pipe ends vanish at exec, but the
    // copies dup2 makes on 0, 1 and 2 stay open.
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2], exec_pipe[2];
    if (!job.stdin_path && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw_errno("pipe");
    if (!job.stdout_path && ::pipe2(out_pipe, O_CLOEXEC) != 0) throw_errno("pipe");
    if (::pipe2(err_pipe, O_CLOEXEC) != 0 || ::pipe2(exec_pipe, O_CLOEXEC) != 0)
        throw_errno("pipe");

    std::vector<std::string> words;
    words.push_back(job.argv0 ? *job.argv0 : job.program.string());
    words.insert(words.end(), job.args.begin(), job.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once words is complete, since a later insertion could move the
    // strings.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = child_environment(job);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = job.program.string();

    pid_ = ::fork();
    if (pid_ < 0) throw_errno("fork");
    if (pid_ == 0) {
        const int report = exec_pipe[1];
        int in = in_pipe[0];
        // The stream paths are opened before chdir, so relative ones start from the test's own
        // directory. O_NONBLOCK lets the open of a FIFO return without waiting for a writer.
        if (job.stdin_path) {
            in = ::open(job.stdin_path->c_str(), O_RDONLY | O_NONBLOCK);
            if (in < 0) child_fail(report);
            // Blocking reads, as a shell redirection would give.
            ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
        }
        int out = out_pipe[1];
        if (job.stdout_path) {
            out = ::open(job.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) child_fail(report);
        }
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err_pipe[1], 2) < 0)
            child_fail(report);
        if (job.cwd && ::chdir(job.cwd->c_str()) != 0) child_fail(report);
        // exec keeps ignored signals and the blocked mask, so both are reset here, before SIGXFSZ
        // is ignored on purpose.
        for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (job.umask) ::umask(*job.umask);
        if (job.file_size_limit) {
            // Ignored, SIGXFSZ turns a write past the limit into EFBIG, for root too.
            std::signal(SIGXFSZ, SIG_IGN);
            set_limit(RLIMIT_FSIZE, *job.file_size_limit);
        }
        if (job.open_files_limit) set_limit(RLIMIT_NOFILE, *job.open_files_limit);
        if (job.address_space_limit) set_limit(RLIMIT_AS, *job.address_space_limit);
        // Descriptors the test process holds (other tests' files under ctest -j)
        // must not reach the program, where they would count against its limits.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // close_range only marked the other descriptors for closing at exec, so they are still
        // open here; the exec pipe must stay usable in case exec fails.
        if (job.before_exec) job.before_exec();
        if (program.find('/') == std::string::npos) {
            // execvpe looks the program up in the child's own PATH.
            ::execvpe(program.c_str(), argv.data(), envp.data());
        } else {
            ::execve(program.c_str(), argv.data(), envp.data());
        }
        child_fail(report);
    }
    close_fd(in_pipe[0]);
    // The parent must drop its write ends, or its reads in wait() would never reach end of file.
    close_fd(out_pipe[1]);
    ::close(err_pipe[1]);
    ::close(exec_pipe[1]);
    in_fd_ = in_pipe[1];
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    exec_fd_ = exec_pipe[0];
}

RunningChild::~RunningChild()
{
    if (!waited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close_fd(in_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
    close_fd(exec_fd_);
}

// Use before wait() has reaped the child; afterwards the system may give the pid to another
// process.
void RunningChild::kill(int signal_number) const { ::kill(pid_, signal_number); }

// Call it once: a second call finds no child to reap and throws.
ChildResult RunningChild::wait()
{
    ChildResult result;
    int error = 0;
    // Blocks until exec closes the write end, which gives 0 bytes, or until child_fail sends a
    // whole int.
    if (::read(exec_fd_, &error, sizeof error) == static_cast<ssize_t>(sizeof error))
        result.exec_failed = true;
    close_fd(exec_fd_);

    // Without O_NONBLOCK, a write larger than the free pipe space could block while the child
    // waits for its full output pipe to be read.
    if (in_fd_ >= 0) ::fcntl(in_fd_, F_SETFL, O_NONBLOCK);
    std::size_t stdin_done = 0;
    if (stdin_text_.empty()) close_fd(in_fd_);
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    while (out_fd_ >= 0 || err_fd_ >= 0) {
        pollfd fds[3];
        nfds_t count = 0;
        if (in_fd_ >= 0) fds[count++] = {in_fd_, POLLOUT, 0};
        if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
        if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time runs from the call of wait() and is cut to whole milliseconds, so less than 1
        // ms left already counts as a timeout. Output read so far is kept.
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid_, SIGKILL);
            break;
        }
        if (::poll(fds, count, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            throw_errno("poll");
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd_) {
                const ssize_t n = ::write(in_fd_, stdin_text_.data() + stdin_done,
                                          stdin_text_.size() - stdin_done);
                if (n > 0) stdin_done += static_cast<std::size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EINTR) stdin_done = stdin_text_.size();
                if (stdin_done == stdin_text_.size()) close_fd(in_fd_);
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (fds[i].fd == out_fd_ ? result.out : result.err)
                    .append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                close_fd(fds[i].fd == out_fd_ ? out_fd_ : err_fd_);
            }
        }
    }
    close_fd(in_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
    // The child may have closed its output and still run: the timeout holds.
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) throw_errno("waitpid");
        if (std::chrono::steady_clock::now() >= deadline && !result.timed_out) {
            result.timed_out = true;
            ::kill(pid_, SIGKILL);
        }
        ::usleep(1000);
    }
    // From here the destructor must not signal or reap this pid.
    waited_ = true;
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // SIGTERM, 15, gives exit_code 143, as a shell reports it.
        result.signal = WTERMSIG(status);
        result.exit_code = 128 + result.signal;
    }
    return result;
}

ChildResult run_child(const ChildJob& job) { return RunningChild(job).wait(); }

}  // namespace test_support
