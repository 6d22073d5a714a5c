#pragma once
// The test program itself as a child process that saves one history record:
//   <test program> --save-record NAME PATH FORMAT LANGUAGE
// ends with 0 when SaveRecord wrote the record, kSaveFailed when it did not.
// It lets a test save under limits or another user that the test process
// itself must not take on.

#include <filesystem>
#include <string>

#include "child_process.hpp"

inline constexpr char kSaveRecordOption[] = "--save-record";
inline constexpr int kSaveFailed = 3;

inline test_support::ChildJob SaveRecordChild(const std::string& name, const std::string& path,
                                              int format, int language)
{
    test_support::ChildJob job;
    job.program = std::filesystem::read_symlink("/proc/self/exe");
    job.args = {kSaveRecordOption, name, path, std::to_string(format), std::to_string(language)};
    return job;
}

// Runs the save when the command line asks for it; returns the exit status,
// or -1 when the command line is a normal test run.
int RunSaveRecordChild(int argc, char** argv);
