// The fixture of the tests that run the built program: a fresh temporary
// directory per test, and helpers to make, read and inspect its files.
#pragma once

#include "child_process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace eolconv_test {

namespace fs = std::filesystem;

using test_support::ChildJob;
using test_support::ChildResult;
using test_support::run_child;

inline constexpr const char* program = EOLCONV_PROGRAM;

// Runs command in dir, in a mount namespace of its own.
inline ChildJob unshare(const fs::path& dir, std::vector<std::string> command)
{
    ChildJob job;
    job.program = "unshare";
    job.args = {"-m"};
    job.args.insert(job.args.end(), command.begin(), command.end());
    job.cwd = dir;
    return job;
}

inline std::string usage(const std::string& name)
{
    return "\nConvert various types of ASCII files i.e. from/to DOS, MAC, and UNIX.\n\n"
           "  usage: " +
           name +
           " -d <file name> --- MAC/UNIX ASCII to  DOS ASCII\n"
           "  usage: " +
           name +
           " -m <file name> --- DOS/UNIX ASCII to  MAC ASCII\n"
           "  usage: " +
           name +
           " -u <file name> --- DOS/MAC  ASCII to UNIX ASCII\n\n"
           "End-of-line of DOS ASCII  = Carriage Return & Line Feed\n"
           "End-of-line of MAC ASCII  = Carriage Return\n"
           "End-of-line of UNIX ASCII = Line Feed\n";
}

inline const std::string mixed = "one\r\ntwo\rthree\nfour\x1a\r\n";
inline const std::string mixed_unix = "one\ntwo\nthree\nfour\x1a\n";

class Eolconv : public testing::Test {
protected:
    const fs::path& dir() const { return dir_.path(); }
    fs::path path(const std::string& name) const { return dir_ / name; }

    // Writes the file name of the test's directory, making its directories.
    void write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const
    {
        fs::create_directories(path(name).parent_path());
        test_support::write_file(path(name), bytes);
        ::chmod(path(name).c_str(), mode);
    }

    std::string read(const std::string& name) const { return test_support::read_file(path(name)); }

    // Makes the entries a table case names in the test's directory: files
    // holding `bytes` with their modes, directories, and links (name,
    // target).
    void make_entries(const std::string& bytes,
                      const std::vector<std::pair<std::string, mode_t>>& files,
                      const std::vector<std::string>& directories,
                      const std::vector<std::pair<std::string, std::string>>& links) const
    {
        for (const auto& [file, mode] : files) write(file, bytes, mode);
        for (const auto& d : directories) fs::create_directory(path(d));
        for (const auto& [link, target] : links) fs::create_symlink(target, path(link));
    }

    // Empties the test's directory, for the next case of a table.
    void clear_dir() const
    {
        for (const auto& entry : fs::directory_iterator(dir())) {
            fs::remove_all(entry.path());
        }
    }

    bool exists(const std::string& name) const
    {
        struct stat status {};
        return ::lstat(path(name).c_str(), &status) == 0;
    }

    // Runs the program in the test's directory, or in job.cwd when set.
    ChildResult eolconv(std::vector<std::string> args, ChildJob job = {}) const
    {
        job.program = program;
        job.args = std::move(args);
        if (!job.cwd) {
            job.cwd = dir();
        }
        return run_child(job);
    }

    // Whether this machine lets the tests bind-mount, and remount read-only,
    // inside a mount namespace of their own.
    bool can_unshare() const
    {
        static const bool possible = [this] {
            fs::create_directory(path("probe"));
            const bool bound = run_child(unshare(dir(), {"sh", "-c",
                                                         "mount --bind probe probe && "
                                                         "mount -o remount,bind,ro probe"}))
                                   .exit_code == 0;
            fs::remove(path("probe"));
            return bound;
        }();
        return possible;
    }

    test_support::TempDir dir_{"eolconv-test"};
};

}  // namespace eolconv_test
