// The signals of a run: SIGINT, SIGTERM and SIGHUP end the process as they
// would by default, but first remove the temporary file of the conversion in
// progress; SIGXFSZ is ignored, so a write beyond the file-size limit fails
// with EFBIG like any write error instead of ending the process.
#pragma once

#include <signal.h>

namespace eolconv {

// Sets the actions above for the rest of the process. A signal that was
// ignored when the process started (SIGHUP under nohup, say) stays ignored.
void install_signal_actions();

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime, so that creating
// or renaming the temporary file and recording that it exists are one step
// for the signal handler; a signal that arrives meanwhile is acted on when
// the hold ends.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t previous_;
    bool held_;
};

// The temporary file of the conversion in progress, the entry
// temp_file_name of a directory descriptor: removed when the guard goes,
// unless it was released, and when one of the three signals ends the
// process. One guard is armed at a time, and the descriptor stays open while
// it is armed.
class TempFileGuard {
public:
    TempFileGuard() = default;
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

    // Records that the temporary file now exists in directory_fd and
    // belongs to this run. Called under a SignalHold, right after the file
    // was created.
    void arm(int directory_fd);
    // The file no longer bears the temporary name (it was renamed): nothing
    // to remove. Called under a SignalHold, right after the rename.
    void release();

private:
    int directory_fd_ = -1;
    bool armed_ = false;
};

}  // namespace eolconv
