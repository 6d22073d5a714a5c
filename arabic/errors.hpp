// The one way a run of the filter stops early: the code that must stop
// writes its message on standard error and throws RunStop through a
// [[noreturn]] function; run() catches it and returns its status.
#pragma once

namespace tavrelin {

// Thrown to end the run with `status` after the message has been written.
struct RunStop {
    int status;
};

}  // namespace tavrelin
