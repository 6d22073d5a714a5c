// The shared test support itself: the temporary directory and the child runner.
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;
using test_support::ChildJob;
using test_support::run_child;
using test_support::TempDir;

// With no permissions on a, a normal user cannot reach b or f, so removal depends on the
// destructor restoring them first.
TEST(TempDir, IsRemovedWithItsContentEvenWithoutPermissions)
{
    fs::path kept;
    {
        TempDir dir("support");
        kept = dir.path();
        fs::create_directories(dir / "a" / "b");
        test_support::write_file(dir / "a" / "b" / "f", "x");
        fs::permissions(dir / "a", fs::perms::none);
        EXPECT_TRUE(fs::is_directory(kept));
    }
    EXPECT_FALSE(fs::exists(kept));
}

// wait() has to write and read in turn: cat sends the 200000 bytes back while input is still
// arriving, and stdin must be closed for cat to end.
TEST(RunChild, CollectsOutputStatusAndStdin)
{
    ChildJob job;
    job.program = "sh";
    job.args = {"-c", "cat; echo err >&2; echo \"$ONE\"; exit 3"};
    job.stdin_text = std::string(200000, 'i');  // more than a pipe holds
    job.env.emplace("ONE", "1");
    const auto r = run_child(job);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, std::string(200000, 'i') + "1\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(RunChild, ReportsSignalsTimeoutsAndMissingPrograms)
{
    ChildJob killed;
    killed.program = "sh";
    // $$ is the shell's own pid, so the shell itself ends by the signal.
    killed.args = {"-c", "kill -TERM $$"};
    EXPECT_EQ(run_child(killed).signal, SIGTERM);

    ChildJob slow;
    slow.program = "sleep";
    slow.args = {"10"};
    slow.timeout = std::chrono::milliseconds(100);
    const auto r = run_child(slow);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);

    ChildJob missing;
    // The "/" selects execve, whose error comes back through the exec pipe.
    missing.program = "/nonexistent/program";
    EXPECT_TRUE(run_child(missing).exec_failed);
}

TEST(RunChild, CleanEnvironmentAndWorkingDirectory)
{
    TempDir dir("support");
    ChildJob job;
    job.program = "/bin/sh";
    // ${HOME-unset} prints "unset" only when HOME is absent, which shows that clear_env dropped
    // it.
    job.args = {"-c", "pwd; echo \"$A ${HOME-unset}\""};
    job.clear_env = true;
    job.env.emplace("A", "b");
    job.cwd = dir.path();
    const auto r = run_child(job);
    // The canonical path is compared because TMPDIR may lead through a symlink.
    EXPECT_EQ(r.out, fs::canonical(dir.path()).string() + "\nb unset\n");
}
