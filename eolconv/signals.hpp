// The signals of a run: SIGINT, SIGTERM and SIGHUP end the process as they
// would by default, but first remove the temporary file of the conversion in
// progress; SIGXFSZ is ignored, so a write beyond the file-size limit fails
// with EFBIG like any write error instead of ending the process.
#pragma once

#include <string>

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

// The temporary file of the conversion in progress: removed when the guard
// goes, unless it was released, and when one of the three signals ends the
// process. One guard is armed at a time.
class TempFileGuard {
public:
    TempFileGuard() = default;
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

    // Records that path now exists and belongs to this run. Called under a
    // SignalHold, right after the file was created. A path too long to
    // record cannot have been created, so it is never recorded.
    void arm(const std::string& path);
    // The file no longer bears the temporary name (it was renamed): nothing
    // to remove. Called under a SignalHold, right after the rename.
    void release();

private:
    std::string path_;
    bool armed_ = false;
};

}  // namespace eolconv
