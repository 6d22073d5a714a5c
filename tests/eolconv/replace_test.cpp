// The replacement of the file under races and crashes: another process
// that changes the file or swaps its directory while it is converted (played
// through the library's stage hook, at the exact point where it hurts), and
// the system calls that make the result durable (seen through strace).
#include "byte_text.hpp"
#include "child_process.hpp"
#include "eolconv.hpp"
#include "program_fixture.hpp"
#include "stage_hook.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using eolconv::ConversionStage;
using eolconv_test::Eolconv;
using eolconv_test::mixed;
using eolconv_test::mixed_unix;
using eolconv_test::program;
using test_support::ChildJob;
using test_support::ChildResult;
using test_support::run_child;

namespace fs = std::filesystem;

const std::string temp = eolconv::temp_file_name;

struct InProcessResult {
    std::string out;
    int status;
};

// Runs the converter in this process with args after the program name, and
// with hook run at each stage; collects what it prints. The signal actions
// the run sets are put back afterwards, so that the tests after it (and the
// children they start) see those of the test program.
InProcessResult run_with_hook(const std::vector<std::string>& args, eolconv::StageHook hook)
{
    constexpr std::array<int, 4> run_signals{SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
    std::array<struct sigaction, run_signals.size()> saved{};
    for (std::size_t i = 0; i < run_signals.size(); ++i) {
        ::sigaction(run_signals[i], nullptr, &saved[i]);
    }
    std::vector<std::string> words{"eolconv"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const test_support::TempDir capture_dir("eolconv-out");
    const fs::path capture = capture_dir.path() / "out";
    std::fflush(stdout);
    const int saved_out = ::dup(STDOUT_FILENO);
    const int out = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::close(out);
    eolconv::set_stage_hook(std::move(hook));
    const int status = eolconv::run_eolconv(static_cast<int>(words.size()), argv.data());
    eolconv::set_stage_hook({});
    std::fflush(stdout);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_out);
    for (std::size_t i = 0; i < run_signals.size(); ++i) {
        ::sigaction(run_signals[i], &saved[i], nullptr);
    }
    return {test_support::read_file(capture), status};
}

struct stat status_of(const fs::path& file)
{
    struct stat status {};
    ::lstat(file.c_str(), &status);
    return status;
}

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// --- A file changed during its conversion ----------------------------------

TEST_F(Eolconv, AFileChangedDuringItsConversionIsLeftAsItNowIs)
{
    struct ChangeCase {
        std::string name;
        std::function<void(const fs::path&)> change;  // what the other process does
        std::optional<std::string> after;             // the file's bytes then; none: no file
    };
    const ChangeCase cases[] = {
        {"a line appended",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << "late line\r\n";
         },
         mixed + "late line\r\n"},
        {"an editor's save: a new file renamed over the name",
         [](const fs::path& file) {
             const fs::path saved = file.string() + ".new";
             test_support::write_file(saved, "saved\r\n");
             fs::rename(saved, file);
         },
         "saved\r\n"},
        {"rewritten in place, at the same size",
         [](const fs::path& file) {
             std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << "ONE";
         },
         "ONE" + mixed.substr(3)},
        {"its permission bits changed (only the change time tells)",
         [](const fs::path& file) {
             // Until the change time moves on a clock that counts in ticks.
             const struct stat before = status_of(file);
             for (int i = 0; i < 1000000 && same_time(status_of(file).st_ctim, before.st_ctim);
                  ++i) {
                 fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
                 fs::permissions(file, fs::perms::owner_all);
             }
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
         },
         mixed},
        {"removed", [](const fs::path& file) { fs::remove(file); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = path("text.txt");
        write("text.txt", mixed);
        // An old modification time: any write sets it to now.
        const struct timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
        const struct stat at_start = status_of(file);
        bool changed = false;
        const InProcessResult result =
            run_with_hook({"-u", file.string()}, [&](ConversionStage stage) {
                if (stage != ConversionStage::temp_written) {
                    return;
                }
                c.change(file);
                const struct stat now = status_of(file);
                changed = !fs::exists(fs::symlink_status(file)) || now.st_ino != at_start.st_ino ||
                          now.st_size != at_start.st_size ||
                          !same_time(now.st_mtim, at_start.st_mtim) ||
                          !same_time(now.st_ctim, at_start.st_ctim);
            });
        ASSERT_TRUE(changed) << "the other process changed nothing that can be seen";
        EXPECT_EQ(result.out,
                  file.string() + " changed while it was being converted. Operation aborted.\n");
        EXPECT_EQ(result.status, 1);
        if (c.after) {
            EXPECT_EQ(eolconv_test::show(read("text.txt")), eolconv_test::show(*c.after));
        } else {
            EXPECT_FALSE(exists("text.txt"));
        }
        EXPECT_FALSE(exists(temp)) << "the temporary file is removed";
        clear_dir();
    }
}

TEST_F(Eolconv, AFileLeftAloneDuringItsConversionIsReplaced)
{
    // The check compares nothing that the conversion itself changes: the
    // input's access time moves as it is read, and that is no change.
    write("text.txt", mixed);
    const struct timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("text.txt").c_str(), old_times, 0), 0);
    int stages = 0;
    const InProcessResult result =
        run_with_hook({"-u", path("text.txt").string()}, [&](ConversionStage) { ++stages; });
    EXPECT_EQ(stages, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read("text.txt"), mixed_unix);
    EXPECT_FALSE(exists(temp));
}

// --- The directory swapped during a conversion -----------------------------

TEST_F(Eolconv, ADirectorySwappedDuringAConversionTouchesNoOtherFile)
{
    // The user converts sub/notes.txt; another user who may write to the
    // parent puts another directory in the place of sub, one that holds a
    // notes.txt of someone else's and, at the later stage, a planted
    // temporary file. Whatever the stage, the conversion stays in the
    // directory it opened: the user's file is converted where it now is, and
    // nothing of the other directory changes.
    struct SwapCase {
        std::string name;
        ConversionStage stage;
        bool as_link;  // sub becomes a symbolic link to the other directory
    };
    const SwapCase cases[] = {
        {"swapped once the input is open", ConversionStage::input_opened, false},
        {"swapped once the text is written", ConversionStage::temp_written, false},
        {"made a link once the input is open", ConversionStage::input_opened, true},
        {"made a link once the text is written", ConversionStage::temp_written, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("sub/notes.txt", mixed);
        write("other/notes.txt", "someone else's\r\n");
        const bool planted = c.stage == ConversionStage::temp_written;
        if (planted) {
            write("other/" + temp, "planted\n");
        }
        // Where the user's directory is once it has been moved away.
        const std::string moved = c.as_link ? "sub.moved" : "other";
        const std::string others = c.as_link ? "other" : "sub";
        const InProcessResult result =
            run_with_hook({"-u", path("sub/notes.txt").string()}, [&](ConversionStage stage) {
                if (stage != c.stage) {
                    return;
                }
                if (c.as_link) {
                    fs::rename(path("sub"), path("sub.moved"));
                    fs::create_directory_symlink("other", path("sub"));
                } else {
                    fs::rename(path("sub"), path("swap"));
                    fs::rename(path("other"), path("sub"));
                    fs::rename(path("swap"), path("other"));
                }
            });
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(eolconv_test::show(read(others + "/notes.txt")),
                  eolconv_test::show("someone else's\r\n"))
            << "the other directory's file is untouched";
        EXPECT_EQ(eolconv_test::show(read(moved + "/notes.txt")), eolconv_test::show(mixed_unix))
            << "the user's file is converted";
        EXPECT_EQ(exists(others + "/" + temp), planted);
        if (planted && exists(others + "/" + temp)) {
            EXPECT_EQ(read(others + "/" + temp), "planted\n");
        }
        EXPECT_FALSE(exists(moved + "/" + temp));
        clear_dir();
    }
}

// --- Durability ----------------------------------------------------------------

// The lines of an strace log of the program converting typed in dir; nothing
// when strace cannot trace here.
std::optional<std::vector<std::string>> traced_run(const fs::path& dir, const std::string& typed)
{
    const fs::path log = dir / "trace.log";
    ChildJob job;
    job.program = "strace";
    job.args = {"-qq", "-e", "trace=openat,fdatasync,fsync,rename,renameat,renameat2",
                "-o",  log,  program,
                "-u",  typed};
    job.cwd = dir;
    // LeakSanitizer stops the process by tracing it, which strace already does.
    job.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    const ChildResult result = run_child(job);
    if (result.exec_failed || !fs::exists(log)) {
        return std::nullopt;
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream in(test_support::read_file(log));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    fs::remove(log);
    return lines;
}

// The index of the first line at or after from that matches pattern, with
// its sub-matches; nothing when none does.
std::optional<std::size_t> find_line(const std::vector<std::string>& lines,
                                     const std::string& pattern, std::size_t from = 0,
                                     std::smatch* match = nullptr)
{
    const std::regex re(pattern);
    for (std::size_t i = from; i < lines.size(); ++i) {
        std::smatch found;
        if (std::regex_search(lines[i], found, re)) {
            if (match != nullptr) {
                *match = found;
            }
            return i;
        }
    }
    return std::nullopt;
}

TEST_F(Eolconv, TheTextIsOnTheDiskBeforeTheRenameAndTheNameAfterIt)
{
    ChildJob probe_job;
    probe_job.program = "strace";
    probe_job.args = {"-o", "/dev/null", "true"};
    const ChildResult probe = run_child(probe_job);
    if (probe.exec_failed || probe.exit_code != 0) {
        GTEST_SKIP() << "strace is missing or may not trace here (" << probe.err
                     << "): the system calls are NOT checked";
    }
    struct SyncCase {
        std::string typed;
        std::string directory;  // as the program opens it
    };
    const SyncCase cases[] = {{"text.txt", "."}, {"sub/text.txt", "sub/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        write(c.typed, mixed);
        const auto lines = traced_run(dir(), c.typed);
        ASSERT_TRUE(lines);
        std::string all;
        for (const auto& line : *lines) {
            all += line + "\n";
        }
        SCOPED_TRACE(all);
        std::smatch match;
        const auto opened = find_line(
            *lines,
            "^openat\\(AT_FDCWD, \"" + std::regex_replace(c.directory, std::regex("\\."), "\\.") +
                "\", [^)]*O_DIRECTORY[^)]*\\) += ([0-9]+)",
            0, &match);
        ASSERT_TRUE(opened) << "the directory is opened";
        const std::string dir_fd = match[1];
        const auto created = find_line(*lines,
                                       "^openat\\(" + dir_fd + ", \"" + temp +
                                           "\", O_WRONLY\\|O_CREAT\\|O_EXCL[^)]*\\) += ([0-9]+)",
                                       *opened, &match);
        ASSERT_TRUE(created) << "the temporary file is made in that directory";
        const std::string temp_fd = match[1];
        const auto synced = find_line(*lines, "^fdatasync\\(" + temp_fd + "\\) += 0", *created);
        ASSERT_TRUE(synced) << "the temporary file's data is synced";
        const auto renamed = find_line(*lines,
                                       "^renameat2?\\(" + dir_fd + ", \"" + temp + "\", " + dir_fd +
                                           ", \"text\\.txt\"(, 0)?\\) += 0",
                                       0);
        ASSERT_TRUE(renamed) << "the rename is made in that directory";
        EXPECT_LT(*synced, *renamed) << "the data is synced before the rename";
        const auto dir_synced = find_line(*lines, "^fsync\\(" + dir_fd + "\\) += 0", *renamed);
        EXPECT_TRUE(dir_synced) << "the directory is synced after the rename";
        EXPECT_FALSE(find_line(*lines, "^rename\\(")) << "no rename by path";
        EXPECT_EQ(read(c.typed), mixed_unix);
    }
}

}  // namespace
