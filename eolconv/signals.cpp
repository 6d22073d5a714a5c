// The signal actions of a run and the temporary file they remove.
#include "signals.hpp"

#include "eolconv.hpp"

#include <array>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace eolconv {

namespace {

constexpr std::array<int, 3> ending_signals{SIGINT, SIGTERM, SIGHUP};

// What the handler removes: the temporary file in the directory of this
// descriptor, while one exists (-1 otherwise).
volatile std::sig_atomic_t pending_directory = -1;

extern "C" void end_by_signal(int signal_number)
{
    if (const int directory = pending_directory; directory >= 0) {
        ::unlinkat(directory, temp_file_name, 0);
    }
    // The action is back to the default (SA_RESETHAND) and the signal is not
    // held during the handler (SA_NODEFER): raising it again ends the
    // process by that signal, as its caller expects.
    ::raise(signal_number);
}

sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : ending_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

}  // namespace

void install_signal_actions()
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal_number : ending_signals) {
        struct sigaction previous {};
        if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = end_by_signal;
        // The other two wait while the temporary file is removed.
        action.sa_mask = ending_set();
        sigdelset(&action.sa_mask, signal_number);
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        ::sigaction(signal_number, &action, nullptr);
    }
}

SignalHold::SignalHold()
{
    const sigset_t set = ending_set();
    held_ = ::sigprocmask(SIG_BLOCK, &set, &previous_) == 0;
}

SignalHold::~SignalHold()
{
    // Back to the mask before the hold, so that holds may nest.
    if (held_) {
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
}

TempFileGuard::~TempFileGuard()
{
    if (armed_) {
        const SignalHold hold;
        ::unlinkat(directory_fd_, temp_file_name, 0);
        release();
    }
}

void TempFileGuard::arm(int directory_fd)
{
    directory_fd_ = directory_fd;
    pending_directory = directory_fd;
    armed_ = true;
}

void TempFileGuard::release()
{
    pending_directory = -1;
    armed_ = false;
}

}  // namespace eolconv
