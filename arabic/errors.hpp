// The fatal ends of a run. They unwind to the run, which writes the message
// and decides the exit status, so that in-process runs survive them.
#pragma once

#include <stdexcept>

namespace tavrelin {

/// A fatal error of the scanner (input unreadable, no memory for the input
/// buffer, ...); its message is written followed by a line feed.
class scanner_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The mode stack is full or empty; its message is written as it stands.
class mode_stack_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tavrelin
