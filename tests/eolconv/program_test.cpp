// The built program on real files, each run in a fresh temporary directory:
// the exact output, the exit status, and what is left on the disk.
#include "byte_text.hpp"
#include "eolconv.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* program = EOLCONV_PROGRAM;

struct outcome {
    std::string out;
    int status = -1;  // the exit status, or -1 when a signal ended the run
};

struct launch {
    std::vector<std::string> argv;  // argv[0] included
    std::string file = program;     // what to execute (looked up in PATH)
    // Limits and umask for the child; none when empty.
    std::optional<rlim_t> file_size_limit;
    std::optional<rlim_t> open_files_limit;
    std::optional<mode_t> umask;
};

// Runs l in dir and collects its standard output.
outcome run_in(const fs::path& dir, const launch& l)
{
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close_range(3, ~0U, 0);
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        if (l.umask) {
            ::umask(*l.umask);
        }
        if (l.file_size_limit) {
            // Ignored, SIGXFSZ turns an over-large write into EFBIG, for root too.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*l.file_size_limit, *l.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (l.open_files_limit) {
            const rlimit limit{*l.open_files_limit, *l.open_files_limit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        std::vector<char*> argv;
        for (const auto& a : l.argv) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(l.file.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    outcome result;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs command in a mount namespace of its own.
launch unshare(std::vector<std::string> command)
{
    launch l;
    l.file = "unshare";
    l.argv = {"unshare", "-m"};
    l.argv.insert(l.argv.end(), command.begin(), command.end());
    return l;
}

std::string usage(const std::string& name)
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

const std::string mixed = "one\r\ntwo\rthree\nfour\x1a\r\n";
const std::string mixed_unix = "one\ntwo\nthree\nfour\x1a\n";

class Eolconv : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "eolconv-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path path(const std::string& name) const { return dir_ / name; }

    void write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        ::chmod(path(name).c_str(), mode);
    }

    std::string read(const std::string& name) const
    {
        std::ifstream file(path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    bool exists(const std::string& name) const
    {
        struct stat status {};
        return ::lstat(path(name).c_str(), &status) == 0;
    }

    outcome eolconv(std::vector<std::string> args, launch l = {}) const
    {
        l.argv = {program};
        l.argv.insert(l.argv.end(), args.begin(), args.end());
        return run_in(dir_, l);
    }

    // Whether this machine lets the tests bind-mount, and remount read-only,
    // inside a mount namespace of their own.
    bool can_unshare() const
    {
        static const bool possible = [this] {
            fs::create_directory(path("probe"));
            const bool bound = run_in(dir_, unshare({"sh", "-c",
                                                     "mount --bind probe probe && "
                                                     "mount -o remount,bind,ro probe"}))
                                   .status == 0;
            fs::remove(path("probe"));
            return bound;
        }();
        return possible;
    }

    fs::path dir_;
};

TEST_F(Eolconv, ConvertsInPlaceAndPrintsNothing)
{
    struct conversion_case {
        const char* option;
        std::string expected;
    };
    const conversion_case cases[] = {
        {"-u", mixed_unix},
        {"-d", "one\r\ntwo\r\nthree\r\nfour\x1a\r\n"},
        {"-m", "one\rtwo\rthree\rfour\x1a\r"},
    };
    for (const auto& c : cases) {
        write("text.txt", mixed);
        const outcome result = eolconv({c.option, "text.txt"});
        EXPECT_EQ(result.out, "") << c.option;
        EXPECT_EQ(result.status, 0) << c.option;
        EXPECT_EQ(read("text.txt"), c.expected) << c.option;
        EXPECT_FALSE(exists(eolconv::temp_file_name)) << c.option;
    }
}

TEST_F(Eolconv, ReplacesEvenAnEmptyFile)
{
    write("empty.txt", "");
    struct stat before {
    }, after{};
    ::stat(path("empty.txt").c_str(), &before);
    const outcome result = eolconv({"-d", "empty.txt"});
    ::stat(path("empty.txt").c_str(), &after);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read("empty.txt"), "");
    EXPECT_NE(before.st_ino, after.st_ino) << "the empty file is replaced by a new one";
}

TEST_F(Eolconv, CrLfSplitByTheReadBlock)
{
    const std::string head(eolconv::conv_block_size - 1, 'x');
    write("split.txt", head + "\r\n" + "y\r");
    EXPECT_EQ(eolconv({"-u", "split.txt"}).status, 0);
    EXPECT_EQ(eolconv_test::difference(read("split.txt"), head + "\ny\n"), "");
}

TEST_F(Eolconv, ConvertsTheFirstNameAndIgnoresTheRest)
{
    write("first.txt", "a\r\n");
    write("second.txt", "b\r\n");
    const outcome result = eolconv({"-u", "first.txt", "second.txt", "more"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read("first.txt"), "a\n");
    EXPECT_EQ(read("second.txt"), "b\r\n");
}

TEST_F(Eolconv, FindsTheFileUnderItsDosName)
{
    struct lookup_case {
        std::vector<std::string> files;  // what is in the directory
        std::string typed;
        std::string converted;  // the host file that is converted
    };
    const lookup_case cases[] = {
        {{"README.TXT"}, "README.TXT", "README.TXT"},  // the name as typed
        {{"LongFileName.Text"}, "LongFileName.Text", "LongFileName.Text"},
        {{"README.TXT"}, "readme.txt", "README.TXT"},  // the one entry of that DOS name
        {{"LongFileName.Text"}, "LONGFILE.TEX", "LongFileName.Text"},
        {{"notes.tex", "Notes.Text"}, "NOTES.TEXT", "notes.tex"},  // the normalised name first
        {{"abcdefgh.txt"}, "abcdefghijk.txt", "abcdefgh.txt"},     // long name, same DOS file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed " + c.typed);
        for (const auto& f : c.files) {
            write(f, "x\r\n");
        }
        const outcome result = eolconv({"-u", c.typed});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 0);
        for (const auto& f : c.files) {
            EXPECT_EQ(read(f), f == c.converted ? "x\n" : "x\r\n") << f;
            fs::remove(path(f));
        }
        EXPECT_TRUE(fs::is_empty(dir_)) << "the file keeps its host name";
    }
}

TEST_F(Eolconv, ConvertsAFileInASubdirectory)
{
    // "/" is an ordinary character of the DOS name, so sub/file.txt is a
    // path; the temporary file is made in the current directory and renamed
    // into the subdirectory.
    fs::create_directory(path("sub"));
    write("sub/file.txt", mixed);
    const outcome result = eolconv({"-u", "sub/file.txt"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read("sub/file.txt"), mixed_unix);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

TEST_F(Eolconv, KeepsThePermissionBitsWhateverTheUmask)
{
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
        write("private.txt", "secret\r\n", mode);
        launch l;
        l.umask = 0;
        EXPECT_EQ(eolconv({"-u", "private.txt"}, l).status, 0);
        struct stat status {};
        ::stat(path("private.txt").c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read("private.txt"), "secret\n");
    }
}

TEST_F(Eolconv, UsageForMissingArgumentsAndUnknownOptions)
{
    write("text.txt", mixed);
    const std::vector<std::vector<std::string>> argument_lists = {
        {},
        {"-u"},
        {"-D", "text.txt"},
        {"-U", "text.txt"},
        {"-x", "text.txt"},
        {"-uu", "text.txt"},
        {"u", "text.txt"},
        {"", "text.txt"},
        {"text.txt", "-u"},
    };
    for (const auto& args : argument_lists) {
        const outcome result = eolconv(args);
        EXPECT_EQ(result.out, usage("eolconv"));
        EXPECT_EQ(result.status, 1);
    }
    EXPECT_EQ(read("text.txt"), mixed);
}

TEST_F(Eolconv, UsageNamesTheProgramAsInvoked)
{
    for (const auto& [argv0, name] : std::vector<std::pair<std::string, std::string>>{
             {"c:/tools/eolconv.exe", "eolconv"}, {"/opt/bin/EolConv.x.y", "EolConv"}}) {
        launch l;
        l.argv = {argv0, "-q", "file"};
        const outcome result = run_in(dir_, l);
        EXPECT_EQ(result.out, usage(name));
        EXPECT_EQ(result.status, 1);
    }
}

// One row per refusal that needs only files: what is in the directory, the
// arguments, the exact output. The input is checked byte for byte afterwards.
TEST_F(Eolconv, RefusalsLeaveEverythingAsItWas)
{
    struct refusal_case {
        std::string name;
        std::vector<std::string> args;
        std::string out;
        std::vector<std::pair<std::string, mode_t>> files;  // all hold `mixed`
        std::vector<std::string> directories = {};
        std::vector<std::pair<std::string, std::string>> links = {};  // name, target
        std::vector<std::string> fifos = {};
    };
    const std::string temp = eolconv::temp_file_name;
    const refusal_case cases[] = {
        {"dot name",
         {"-u", ".profile"},
         "Invalid Filename: .<ext> is not allowed.\n",
         {{".profile", 0644}}},
        {"temporary name",
         {"-u", "ZTMPZTMP.TMP"},
         "File name must be something else than ztmpztmp.tmp.\n",
         {{"ZTMPZTMP.TMP", 0644}}},
        {"temporary name once normalised",
         {"-u", "ztmpztmpxyz.tmpq"},
         "File name must be something else than ztmpztmp.tmp.\n",
         {{"ztmpztmpxyz.tmpq", 0644}}},
        {"temporary file present",
         {"-u", "text.txt"},
         "Delete ztmpztmp.tmp and run eolconv again.\n",
         {{"text.txt", 0644}, {temp, 0644}}},
        {"temporary name is a dangling link",
         {"-d", "text.txt"},
         "Delete ztmpztmp.tmp and run eolconv again.\n",
         {{"text.txt", 0644}},
         {},
         {{temp, "nowhere/at/all"}}},
        {"temporary name is a directory",
         {"-d", "text.txt"},
         "Delete ztmpztmp.tmp and run eolconv again.\n",
         {{"text.txt", 0644}},
         {temp}},
        {"missing input",
         {"-u", "Missing.TXT"},
         "missing.txt does not exist or can't open missing.txt.\n",
         {{"other.txt", 0644}}},
        {"input is a directory",
         {"-u", "folder.txt"},
         "folder.txt does not exist or can't open folder.txt.\n",
         {},
         {"folder.txt"}},
        {"input is a device",
         {"-u", "/dev/tty"},
         "/dev/tty does not exist or can't open /dev/tty.\n",
         {}},
        {"input is a FIFO (opening it must not wait for a writer)",
         {"-u", "fifo.txt"},
         "fifo.txt does not exist or can't open fifo.txt.\n",
         {},
         {},
         {},
         {"fifo.txt"}},
        {"input is a symbolic link",
         {"-u", "link.txt"},
         "link.txt does not exist or can't open link.txt.\n",
         {{"target.txt", 0644}},
         {},
         {{"link.txt", "target.txt"}}},
        {"two entries share the DOS name",
         {"-u", "Readme.Txt"},
         "readme.txt does not exist or can't open readme.txt.\n",
         {{"README.TXT", 0644}, {"ReadMe.txt", 0644}}},
        {"read-only input",
         {"-u", "Locked.Txt"},
         "locked.txt is a read-only or/and system file. Operation aborted.\n",
         {{"Locked.Txt", 0444}}},
        {"read-only for its owner only",
         {"-d", "locked.txt"},
         "locked.txt is a read-only or/and system file. Operation aborted.\n",
         {{"locked.txt", 0577}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, mode] : c.files) {
            write(file, mixed, mode);
        }
        for (const auto& d : c.directories) {
            fs::create_directory(path(d));
        }
        for (const auto& [link, target] : c.links) {
            fs::create_symlink(target, path(link));
        }
        for (const auto& f : c.fifos) {
            ASSERT_EQ(::mkfifo(path(f).c_str(), 0644), 0);
        }
        const outcome result = eolconv(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, 1);
        for (const auto& [file, mode] : c.files) {
            EXPECT_EQ(read(file), mixed) << file;
        }
        const bool temp_was_there = !c.links.empty() && c.links[0].first == temp;
        bool temp_planted = temp_was_there || (!c.directories.empty() && c.directories[0] == temp);
        for (const auto& f : c.files) {
            temp_planted = temp_planted || f.first == temp;
        }
        EXPECT_EQ(exists(temp), temp_planted) << "no temporary file is left behind";
        for (const auto& entry : fs::directory_iterator(dir_)) {
            fs::remove_all(entry.path());
        }
    }
}

TEST_F(Eolconv, TemporaryFileCannotBeCreatedOnAReadOnlyMount)
{
    if (!can_unshare()) {
        GTEST_SKIP() << "unshare -m is not possible on this machine, so the directory cannot "
                        "be made read-only for root: this case is NOT tested here";
    }
    write("text.txt", mixed);
    const std::string script = "mount --bind . . && mount -o remount,bind,ro . && cd \"$PWD\" && "
                               "exec \"$0\" -u text.txt";
    const outcome result = run_in(dir_, unshare({"sh", "-c", script, program}));
    EXPECT_EQ(result.out, "Can't create the temp file ztmpztmp.tmp.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read("text.txt"), mixed);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

TEST_F(Eolconv, TemporaryFileCannotBeCreatedWithNoDescriptorLeft)
{
    if (sanitized) {
        GTEST_SKIP() << "the sanitizer runtime needs spare descriptors of its own, so the "
                        "open-files limit case runs in the plain builds only";
    }
    // Standard input, output and error take descriptors 0 to 2 and the input
    // file takes 3, so with a limit of four open files the temporary file
    // cannot be created, for root too.
    write("text.txt", mixed);
    launch l;
    l.open_files_limit = 4;
    const outcome result = eolconv({"-u", "text.txt"}, l);
    EXPECT_EQ(result.out, "Can't create the temp file ztmpztmp.tmp.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read("text.txt"), mixed);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

TEST_F(Eolconv, FullDiskLeavesTheInputUnchanged)
{
    // RLIMIT_FSIZE with SIGXFSZ ignored makes every write beyond the limit
    // fail with EFBIG, as a full disk would, whoever runs the test.
    std::string big;
    while (big.size() < 4 * eolconv::conv_block_size) {
        big += "a line of text\n";
    }
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{big.size()}}) {
        write("big.txt", big);
        launch l;
        l.file_size_limit = limit;
        const outcome result = eolconv({"-d", "big.txt"}, l);
        EXPECT_EQ(result.out, "Can't write the temp file ztmpztmp.tmp. Operation aborted.\n")
            << "limit " << limit;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(eolconv_test::difference(read("big.txt"), big), "");
        EXPECT_FALSE(exists(eolconv::temp_file_name));
    }
}

TEST_F(Eolconv, ReadErrorLeavesNoTemporaryFile)
{
    if (!can_unshare()) {
        GTEST_SKIP() << "unshare -m is not possible on this machine, so no file with a read "
                        "error can be mounted: the read-error path is NOT tested here";
    }
    // The input is the converter's own /proc/<pid>/mem, bound over a regular
    // file: it opens as a regular file and its first read fails with EIO.
    write("file.txt", mixed);
    const std::string script = "mount --bind /proc/$$/mem file.txt && exec \"$0\" -u file.txt";
    const outcome result = run_in(dir_, unshare({"sh", "-c", script, program}));
    EXPECT_EQ(result.out, "Can't read file.txt. Operation aborted.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read("file.txt"), mixed);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

TEST_F(Eolconv, FailedRenameLeavesTheInputUnchanged)
{
    if (!can_unshare()) {
        GTEST_SKIP() << "unshare -m is not possible on this machine, so no rename can be made "
                        "to fail: the rename-failure path is NOT tested here";
    }
    // The input lies in a directory bound onto itself: another mount, so the
    // rename from the current directory into it fails with EXDEV.
    fs::create_directory(path("d"));
    write("d/file.txt", mixed);
    const std::string script = "mount --bind d d && exec \"$0\" -u d/file.txt";
    const outcome result = run_in(dir_, unshare({"sh", "-c", script, program}));
    EXPECT_EQ(result.out, "Can't rename ztmpztmp.tmp to d/file.txt. Operation aborted.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read("d/file.txt"), mixed);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

}  // namespace
