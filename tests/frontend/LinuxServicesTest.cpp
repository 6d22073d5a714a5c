// The Linux program loader on real processes: words without a shell, where
// programs are found, console programs, and no zombies.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "Recorder.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/TCommandLine.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Each test gets its own tree of four directories under Root. PATH and the working directory
// belong to the whole process, so the fixture changes them in SetUp and puts them back in
// TearDown, and tests that use it cannot run side by side in threads of one process.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = Tmp.path();
        for (const char* d : {"kolmex", "scripts", "path", "doc"}) fs::create_directory(Root / d);
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer hold the old text afterwards. An unset PATH is remembered as "" and comes
        // back as an empty variable.
        OldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", ((Root / "path").string() + ":.::" + OldPath).c_str(), 1);
        OldDir = fs::current_path();
        fs::current_path(Root / "doc");
    }
    void TearDown() override
    {
        // The process leaves Root/doc here, before the Tmp member is destroyed, which happens only
        // after TearDown.
        fs::current_path(OldDir);
        ::setenv("PATH", OldPath.c_str(), 1);
    }
    // Builds a loader without setting Display, so a test that wants terminal windows has to fill
    // in TOptions itself. Root must be set already, so this is called from a test body and not
    // from a member initializer.
    LinuxServices Make()
    {
        return LinuxServices(
            {(Root / "kolmex").string(), (Root / "scripts").string(), "", "/nowhere"});
    }
    // argumentsAt is the offset in text where the document's own words begin: in "prog a" it is 5,
    // the index of "a". direct is true for a program started by itself and false for the batch
    // form. TCommandLine takes the last two values in the opposite order.
    static TCommandLine Line(std::string text, bool direct, std::size_t argumentsAt)
    {
        return TCommandLine{std::move(text), argumentsAt, direct};
    }

    // Declared before Root so that it is built first and destroyed last. Root is only a copy of
    // its path.
    test_support::TempDir Tmp{"kolmex-loader"};
    fs::path Root, OldDir;
    std::string OldPath;
};

TEST(LoaderWords, SplitAtRunsOfBlanksDroppingEmptyWords)
{
    // The input mixes leading, trailing and repeated blanks with a tab. "ft\t tex" still gives two
    // words, since the tab and the blank after it form one separator.
    const auto words = LinuxServices::SplitWords("  km_exec.bat ft\t tex   &latex  foo ");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0].Text, "km_exec.bat");
    // At is the offset in the original line, not in a trimmed one: two leading blanks put the
    // first word at 2.
    EXPECT_EQ(words[0].At, 2u);
    EXPECT_EQ(words[3].Text, "&latex");
    EXPECT_EQ(words[4].Text, "foo");
    EXPECT_TRUE(LinuxServices::SplitWords("   ").empty());
}

TEST_F(Loader, ProgramsAreFoundInKolmexThenScriptsThenPathButNeverTheCurrentDirectory)
{
    LinuxServices services = Make();
    // All four directories start with a program of the same name. Removing the current winner each
    // time uncovers the next place in the search order.
    for (const char* d : {"kolmex", "scripts", "path", "doc"}) WriteRecorder(Root / d / "prog");
    EXPECT_EQ(services.FindProgram("prog"), (Root / "kolmex" / "prog").string());
    fs::remove(Root / "kolmex" / "prog");
    EXPECT_EQ(services.FindProgram("prog"), (Root / "scripts" / "prog").string());
    fs::remove(Root / "scripts" / "prog");
    EXPECT_EQ(services.FindProgram("prog"), (Root / "path" / "prog").string());
    fs::remove(Root / "path" / "prog");
    // Only the document's directory has it now ("." and "" are in PATH).
    EXPECT_EQ(services.FindProgram("prog"), "");
    // WinExec keeps the Windows convention: 32 or more means started, and a smaller value is an
    // error code. 2 stands for a file that was not found.
    EXPECT_EQ(services.WinExec(Line("prog a", true, 5), 5), 2);
    // With a "/" the word is used as given, made absolute.
    EXPECT_EQ(services.FindProgram("./prog"), (Root / "doc" / "./prog").string());
    EXPECT_GE(services.WinExec(Line("./prog x", true, 7), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "doc" / "prog", record));
    EXPECT_EQ(record.Arguments, std::vector<std::string>{"x"});
}

TEST_F(Loader, WordsReachTheProgramLiterallyInTheCurrentDirectory)
{
    LinuxServices services = Make();
    WriteRecorder(Root / "kolmex" / "edit");
    // Blanks are the only separators here, so "$(touch pwned)" reaches the program as the two
    // words "$(touch" and "pwned)", and the quotes stay part of their words.
    const std::string line = "edit -n -x.tex a;b $(touch pwned) c&d|e `id` 'f' \"g\".tex";
    // EDITEUR was "edit -n": its own option stays, the document's gets "./".
    ASSERT_GE(services.WinExec(Line(line, true, 8), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "kolmex" / "edit", record));
    EXPECT_EQ(record.Directory, (Root / "doc").string());
    // Offset 8 is where "-x.tex" begins. "-n" lies before it and is kept, while the word at 8
    // starts with a dash and becomes "./-x.tex", so the program reads it as a file name and not as
    // an option.
    const std::vector<std::string> expected{"-n",    "./-x.tex", "a;b", "$(touch",  "pwned)",
                                            "c&d|e", "`id`",     "'f'", "\"g\".tex"};
    EXPECT_EQ(record.Arguments, expected);
    // A shell that expanded the command substitution would have created this file in its working
    // directory. Both likely directories are checked.
    EXPECT_FALSE(fs::exists(Root / "doc" / "pwned"));
    EXPECT_FALSE(fs::exists(Root / "kolmex" / "pwned"));
}

TEST_F(Loader, BatchFilesRunOffscreenWithStandardInputFromDevNullAndNoZombie)
{
    LinuxServices services = Make();
    WriteRecorder(Root / "scripts" / "km_exec.bat");
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &latex -foo", false, 19), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "scripts" / "km_exec.bat", record));
    EXPECT_EQ(record.Input, "/dev/null");
    // The batch form's words are passed as they are.
    EXPECT_EQ(record.Arguments, (std::vector<std::string>{"ft", "tex", "&latex", "-foo"}));
    // The loader leaves no child of ours behind, running or dead.
    int status = 0;
    errno = 0;
    // waitpid would return 0 for a child still running and a process id for a dead one not yet
    // collected. Only -1 with ECHILD means there is no child at all. errno is cleared first so
    // that an older value cannot satisfy the check.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Loader, WithADisplayBatchFilesRunInATerminalWindow)
{
    LinuxServices::TOptions options{(Root / "kolmex").string(), (Root / "scripts").string(), "",
                                    "/nowhere"};
    // The display is the only setting that differs from Make(). It turns the batch form from a run
    // with /dev/null as input into a run inside a terminal.
    options.Display = LinuxServices::TOptions::TDisplay::Real;
    LinuxServices services(options);
    WriteRecorder(Root / "scripts" / "km_exec.bat");
    WriteRecorder(Root / "kolmex" / "edit");
    // Only the test's own directories are searched for the terminals.
    ::setenv("PATH", (Root / "path").c_str(), 1);
    // A recorder takes the place of the terminal, so the test sees the exact command line without
    // opening a window.
    WriteRecorder(Root / "path" / "xterm");
    const fs::path script = Root / "scripts" / "km_exec.bat";
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "path" / "xterm", record));
    // The terminal gets "-e", then the full path of the script, then the words as they were. The
    // script is named by its path because the terminal would otherwise look the name up by its own
    // rules.
    EXPECT_EQ(record.Arguments,
              (std::vector<std::string>{"-e", script.string(), "ft", "tex", "&plain", "foo"}));
    // xterm is still there at this point, so a record from x-terminal-emulator shows that it is
    // preferred when both exist.
    WriteRecorder(Root / "path" / "x-terminal-emulator");
    ASSERT_GE(services.WinExec(Line("km_exec.bat bx pelkar.bat foo", false, 19), 5), 32);
    ASSERT_TRUE(TakeRecord(Root / "path" / "x-terminal-emulator", record));
    EXPECT_EQ(record.Arguments,
              (std::vector<std::string>{"-e", script.string(), "bx", "pelkar.bat", "foo"}));
    // The editor is no console program: it starts as it is.
    ASSERT_GE(services.WinExec(Line("edit foo.tex", true, 5), 5), 32);
    ASSERT_TRUE(TakeRecord(Root / "kolmex" / "edit", record));
    EXPECT_EQ(record.Arguments, std::vector<std::string>{"foo.tex"});
    // No terminal at all: the batch file runs with input from /dev/null.
    fs::remove(Root / "path" / "xterm");
    fs::remove(Root / "path" / "x-terminal-emulator");
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 32);
    ASSERT_TRUE(TakeRecord(script, record));
    EXPECT_EQ(record.Input, "/dev/null");
}

TEST_F(Loader, EmptyLinesAndMissingProgramsAreNotStarted)
{
    LinuxServices services = Make();
    // A line of blanks splits into no words, so there is no program name to look up. It gives the
    // same code as a program that is missing.
    EXPECT_EQ(services.WinExec(Line("   ", true, 1), 5), 2);
    EXPECT_EQ(services.WinExec(Line("no-such-program-kolmex x", true, 25), 5), 2);
    EXPECT_EQ(services.WinExec(Line("/no/such/program x", true, 19), 5), 2);
}

TEST_F(Loader, DirectoriesAcceptBackslashesAndDrivesChangeNothing)
{
    LinuxServices services = Make();
    fs::create_directories(Root / "a" / "b");
    // A drive number has no meaning for Linux paths. The call is made before the directory change
    // to show that it does not disturb what follows.
    services.SelectDrive(2);
    // The root part uses slashes and the tail backslashes, so one argument covers a mixed path. 0
    // means changed and -1 means refused, and a refused change leaves the current directory alone,
    // as the checks below confirm.
    EXPECT_EQ(services.ChangeDirectory((Root.string() + "\\a\\b")), 0);
    EXPECT_EQ(fs::current_path(), Root / "a" / "b");
    EXPECT_EQ(services.ChangeDirectory(""), -1);
    EXPECT_EQ(services.ChangeDirectory((Root / "missing").string()), -1);
    EXPECT_EQ(fs::current_path(), Root / "a" / "b");
    EXPECT_EQ(services.MakeAbsolute("rel"), (Root / "a" / "b" / "rel").string());
    EXPECT_FALSE(fs::exists(services.GetWindowsDirectory() + "/system32/cmd.exe"));
}

TEST_F(Loader, DeletingRemovesFilesAndLinksButNeverDirectoriesOrReadOnlyFiles)
{
    LinuxServices services = Make();
    const fs::path doc = Root / "doc";
    std::ofstream(doc / "f.log") << "x";
    std::ofstream(doc / "target") << "t";
    fs::create_symlink(doc / "target", doc / "l.aux");
    fs::create_directory(doc / "d.toc");
    std::ofstream(doc / "ro.lof") << "r";
    // Linux lets a file be unlinked when its directory is writable, whatever the mode of the file
    // itself. The refusal expected for ro.lof must therefore come from FileDelete and not from the
    // system call.
    fs::permissions(doc / "ro.lof", fs::perms::owner_read);
    EXPECT_EQ(services.FileDelete("f.log"), 0);
    EXPECT_EQ(services.FileDelete("l.aux"), 0);
    EXPECT_EQ(services.FileDelete("d.toc"), -1);
    EXPECT_EQ(services.FileDelete("ro.lof"), -1);
    EXPECT_EQ(services.FileDelete("missing.lot"), -1);
    EXPECT_FALSE(fs::exists(doc / "f.log"));
    // is_symlink looks at the link itself. exists would follow it and report on the target
    // instead.
    EXPECT_FALSE(fs::is_symlink(doc / "l.aux"));
    EXPECT_TRUE(fs::exists(doc / "target"));
    EXPECT_TRUE(fs::is_directory(doc / "d.toc"));
    EXPECT_TRUE(fs::exists(doc / "ro.lof"));
}

}  // namespace

namespace {

TEST_F(Loader, ProgramsAreNotLookedUpInAKolmexDirectoryOthersMayChange)
{
    LinuxServices services = Make();
    const fs::path kolmex = Root / "kolmex";
    WriteRecorder(kolmex / "km_exec.bat");
    WriteRecorder(Root / "scripts" / "km_exec.bat");
    // Each row gives the directory's mode, its owner and whether it counts as trusted. Write
    // permission for the group (0770) or for others (0702) is enough to refuse, and so is an owner
    // other than root in this root-run table. The sticky bit does not help the directory that
    // holds the program: 01777 is refused.
    struct Case {
        unsigned Mode;
        uid_t Owner;
        bool Trusted;
    } cases[] = {
        {0700, 0, true},  {0755, 0, true},      {0777, 0, false},  {0770, 0, false},
        {0702, 0, false}, {0755, 65534, false}, {01777, 0, false},
    };
    // The last row's mode stays in force after the loop, and the checks below rely on KOLMEX being
    // refused then. A trusted row added at the end would change what they test.
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(kolmex.c_str(), c.Owner, 0), 0);
        ::chmod(kolmex.c_str(), static_cast<mode_t>(c.Mode));
        EXPECT_EQ(PosixFileServices::IsTrustedDirectory(kolmex.string()), c.Trusted)
            << std::oct << c.Mode << " owner " << std::dec << c.Owner;
        // The same services object must give a different answer for each row, so trust has to be
        // judged at each lookup and not once at construction.
        EXPECT_EQ(services.FindProgram("km_exec.bat"),
                  ((c.Trusted ? kolmex : Root / "scripts") / "km_exec.bat").string())
            << std::oct << c.Mode << " owner " << std::dec << c.Owner;
    }
    // Started from the script directory, the planted program never runs.
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "scripts" / "km_exec.bat", record));
    // A recorder leaves its output beside itself under the name with ".out" added, so the absence
    // of that file shows that this copy did not run.
    EXPECT_FALSE(fs::exists(kolmex / "km_exec.bat.out"));
    // Not even PATH leads back to it: only the script directory and PATH count.
    fs::remove(Root / "scripts" / "km_exec.bat");
    EXPECT_EQ(services.FindProgram("km_exec.bat"), "");
    EXPECT_EQ(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 2);
}

TEST_F(Loader, WordsThatAreNoUtf8ReachTheProgramByteForByte)
{
    LinuxServices services = Make();
    WriteRecorder(Root / "kolmex" / "edit");
    // None of these bytes forms valid UTF-8 where it stands. An argument that passed through a
    // decoding step would arrive changed or be refused.
    const std::string latin1 = "caf\xe9 r\xe9sum\xe9.tex \xff\xfe";
    ASSERT_GE(services.WinExec(Line("edit " + latin1, true, 5), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "kolmex" / "edit", record));
    EXPECT_EQ(record.Arguments,
              (std::vector<std::string>{"caf\xe9", "r\xe9sum\xe9.tex", "\xff\xfe"}));
}

TEST_F(Loader, AProgramThatCannotBeStartedGivesTheReason)
{
    LinuxServices services = Make();
    const fs::path kolmex = Root / "kolmex";
    // Executable, but neither a program nor a script the kernel can run.
    std::ofstream(kolmex / "garbage") << "\x7f"
                                         "ELF not really";
    ::chmod((kolmex / "garbage").c_str(), 0755);
    // The script itself exists and is executable, but the interpreter its first line names does
    // not. The kernel reports that as a file not found, hence 2 below and not 11.
    std::ofstream(kolmex / "lost") << "#!/no/such/interpreter\n";
    ::chmod((kolmex / "lost").c_str(), 0755);
    // The lookup succeeds and the start fails, so the code must come back from the failed exec: 11
    // for a file in a format the kernel cannot run.
    EXPECT_EQ(services.WinExec(Line("garbage a", true, 8), 5), 11);
    EXPECT_EQ(services.WinExec(Line("lost a", true, 5), 5), 2);
    EXPECT_EQ(services.WinExec(Line("missing a", true, 8), 5), 2);
    // A failed start must also be cleaned up, so the check for leftover children is made again
    // after three failures.
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Loader, CleanUpsNeverDeleteFifosOrSockets)
{
    LinuxServices services = Make();
    const fs::path doc = Root / "doc";
    ASSERT_EQ(::mkfifo((doc / "foo.log").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (doc / "foo.aux").string();
    // sun_path is a small fixed array. The strict comparison leaves room for the closing zero
    // byte, which the zero-initialised address already provides.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding is what creates the socket's entry in the file system, so there is nothing for
    // FileDelete to find before it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(services.FileDelete("foo.log"), -1);
    EXPECT_EQ(services.FileDelete("foo.aux"), -1);
    EXPECT_TRUE(fs::is_fifo(doc / "foo.log"));
    EXPECT_TRUE(fs::is_socket(doc / "foo.aux"));
    ::close(sock);
}

}  // namespace

namespace {

// Serves as both user and group id. Any id other than root's would do, since chown and setresuid
// need no matching account.
constexpr uid_t kOther = 65534;

// The temporary stream closes at the end of its statement, before any start: Linux refuses to
// execute a file that is still open for writing. The mode is set separately because a newly
// created file gets no execute bits.
void WriteScript(const fs::path& file, const std::string& body, mode_t mode = 0755)
{
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), mode);
}

// The trust rule on the directories above KOLMEX and on the program found
// there: where it refuses, the program of the script directory is found.
TEST_F(Loader, ProgramsOfKolmexFollowTheTrustRuleOnEveryDirectoryAndOnTheFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give directories to another user";
    // A sticky directory is accepted above KOLMEX when root owns it, because other users cannot
    // rename or remove entries there that are not theirs. It is refused as the directory that
    // directly holds the program, since anyone can add files to it. That is why "link-sticky-sub"
    // passes and "link-sticky" does not.
    struct Case {
        const char* What;
        unsigned ParentMode;  // of Root/c, the directory above KOLMEX
        uid_t ParentOwner;
        const char* Program;  // how KOLMEX/prog is made, see below
        unsigned ProgramMode;
        uid_t ProgramOwner;
        bool Trusted;
    } cases[] = {
        {"plain", 0755, 0, "file", 0755, 0, true},
        {"owner-only program", 0755, 0, "file", 0700, 0, true},
        {"parent anyone may write", 0777, 0, "file", 0755, 0, false},
        {"parent the group may write", 0775, 0, "file", 0755, 0, false},
        {"parent others may write", 0757, 0, "file", 0755, 0, false},
        {"parent of another user", 0755, kOther, "file", 0755, 0, false},
        {"sticky parent of root", 01777, 0, "file", 0755, 0, true},
        {"sticky parent of another user", 01777, kOther, "file", 0755, 0, false},
        {"program anyone may write", 0755, 0, "file", 0777, 0, false},
        {"program the group may write", 0755, 0, "file", 0775, 0, false},
        {"program of another user", 0755, 0, "file", 0755, kOther, false},
        {"link to a trusted directory", 0755, 0, "link-trusted", 0755, 0, true},
        {"link below a sticky directory", 0755, 0, "link-sticky-sub", 0755, 0, true},
        {"link into a sticky directory", 0755, 0, "link-sticky", 0755, 0, false},
        {"link into a directory anyone may write", 0755, 0, "link-open", 0755, 0, false},
        {"link below a directory anyone may write", 0755, 0, "link-open-sub", 0755, 0, false},
        {"link to a program anyone may write", 0755, 0, "link-trusted", 0777, 0, false},
        {"dangling link", 0755, 0, "dangling", 0755, 0, false},
        {"directory", 0755, 0, "directory", 0755, 0, false},
        {"fifo", 0755, 0, "fifo", 0755, 0, false},
    };
    WriteRecorder(Root / "scripts" / "prog");
    for (const Case& c : cases) {
        const fs::path top = Root / "c";
        const fs::path kolmex = top / "k";
        fs::create_directories(kolmex);
        for (const char* d : {"trusted", "open/sub", "sticky/sub"})
            fs::create_directories(Root / d);
        ::chmod((Root / "open").c_str(), 0777);
        ::chmod((Root / "sticky").c_str(), 01777);
        const std::string how = c.Program;
        // The real file behind KOLMEX/prog. It stays empty for the dangling link, the directory
        // and the fifo, which have no regular file to give an owner and a mode.
        fs::path target;
        if (how == "file") target = kolmex / "prog";
        if (how == "link-trusted") target = Root / "trusted" / "prog";
        if (how == "link-sticky-sub") target = Root / "sticky" / "sub" / "prog";
        if (how == "link-sticky") target = Root / "sticky" / "prog";
        if (how == "link-open") target = Root / "open" / "prog";
        if (how == "link-open-sub") target = Root / "open" / "sub" / "prog";
        if (!target.empty()) {
            WriteRecorder(target);
            ASSERT_EQ(::chown(target.c_str(), c.ProgramOwner, 0), 0);
            ::chmod(target.c_str(), static_cast<mode_t>(c.ProgramMode));
            if (how != "file") fs::create_symlink(target, kolmex / "prog");
        }
        if (how == "dangling") fs::create_symlink(Root / "nowhere", kolmex / "prog");
        if (how == "directory") fs::create_directory(kolmex / "prog");
        if (how == "fifo") {
            ASSERT_EQ(::mkfifo((kolmex / "prog").c_str(), 0755), 0);
        }
        // The parent's owner and mode are set last, once everything below it has been made.
        ASSERT_EQ(::chown(top.c_str(), c.ParentOwner, 0), 0);
        ::chmod(top.c_str(), static_cast<mode_t>(c.ParentMode));

        LinuxServices services({kolmex.string(), (Root / "scripts").string(), "", "/nowhere"});
        // For an accepted link the answer is the path of the file it leads to, not of the link:
        // "link-trusted" gives Root/trusted/prog. In a refused case the copy in the script
        // directory is found.
        const fs::path expected =
            c.Trusted ? (target.empty() ? kolmex / "prog" : target) : Root / "scripts" / "prog";
        EXPECT_EQ(services.FindProgram("prog"), expected.string()) << c.What;
        // Everything a case made is removed, so no mode, owner or link carries over into the next
        // one.
        fs::remove_all(top);
        for (const char* d : {"trusted", "open", "sticky"}) fs::remove_all(Root / d);
    }
}

// The same rule decides the start-up warning about KOLMEX and whether a
// history link there is followed: every directory up to the root counts.
TEST_F(Loader, KolmexIsTrustedOnlyWhenEveryDirectoryAboveItIs)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give directories to another user";
    // Only the owner and the write bits decide: 0711 above 0500 is trusted although others can
    // read neither. A sticky parent of root passes, while a sticky KOLMEX itself does not.
    struct Case {
        unsigned ParentMode, KolmexMode;
        uid_t ParentOwner;
        bool Trusted;
    } cases[] = {
        {0755, 0755, 0, true},       {0777, 0755, 0, false}, {0775, 0700, 0, false},
        {0755, 0755, kOther, false}, {01777, 0755, 0, true}, {01777, 0755, kOther, false},
        {0755, 01777, 0, false},     {0755, 0777, 0, false}, {0711, 0500, 0, true},
    };
    LinuxServices services = Make();
    for (const Case& c : cases) {
        const fs::path top = Root / "c";
        fs::create_directories(top / "k");
        ::chmod((top / "k").c_str(), static_cast<mode_t>(c.KolmexMode));
        ASSERT_EQ(::chown(top.c_str(), c.ParentOwner, 0), 0);
        ::chmod(top.c_str(), static_cast<mode_t>(c.ParentMode));
        EXPECT_EQ(services.DirectoryTrusted((top / "k").string()), c.Trusted)
            << std::oct << c.ParentMode << " " << c.KolmexMode << std::dec << " " << c.ParentOwner;
        // A link to it is judged by what it leads to, wherever the link lies.
        fs::create_symlink(top / "k", Root / "link");
        EXPECT_EQ(services.DirectoryTrusted((Root / "link").string()), c.Trusted);
        fs::remove(Root / "link");
        fs::remove_all(top);
    }
    // A path that does not exist and an empty one count as not trusted, so a failed check never
    // grants trust.
    EXPECT_FALSE(services.DirectoryTrusted((Root / "missing").string()));
    EXPECT_FALSE(services.DirectoryTrusted(""));
}

// What was checked is what runs: the KOLMEX directory put aside and another
// one put in its place between the check and the start (by the user, here)
// does not change which program starts.
TEST_F(Loader, TheProgramCheckedInKolmexIsTheOneThatStarts)
{
    LinuxServices services = Make();
    const fs::path kolmex = Root / "kolmex";
    WriteRecorder(kolmex / "prog");
    bool swapped = false;
    // The hook runs inside WinExec after the program has been checked and before it starts, which
    // makes the exchange happen at one fixed moment and not by chance.
    services.SetBeforeStart([&] {
        fs::rename(kolmex, Root / "kolmex-checked");
        fs::create_directory(kolmex);
        WriteRecorder(kolmex / "prog");
        swapped = true;
    });
    ASSERT_GE(services.WinExec(Line("prog one", true, 5), 5), 32);
    // Without this check the test would also pass if the hook were never called.
    ASSERT_TRUE(swapped);
    Recorded record;
    // The rename moved the checked file along with its directory, so its record is found under the
    // new name.
    ASSERT_TRUE(TakeRecord(Root / "kolmex-checked" / "prog", record));
    EXPECT_EQ(record.Arguments, std::vector<std::string>{"one"});
    EXPECT_FALSE(fs::exists(kolmex / "prog.out"));
}

// volatile sig_atomic_t is the type the language lets a signal handler write while the interrupted
// code reads it. The handler only sets the flag, so the loop still reaches the closing steps after
// it.
volatile std::sig_atomic_t ExchangerStop = 0;

void StopExchanger(int) { ExchangerStop = 1; }

// Forks the other user, who exchanges a and b (renameat2 RENAME_EXCHANGE) in
// a loop until SIGTERM or 60 s, then writes how many exchanges succeeded into
// the pipe.
pid_t StartExchanger(const fs::path& a, const fs::path& b, int report)
{
    // The parent returns at once with the child's id, or with -1 when the fork failed, which the
    // caller's ASSERT_GT catches. Everything below runs in the child only.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    std::signal(SIGTERM, StopExchanger);
    // Groups go first and the user id last, because a process that has given up root may no longer
    // change its groups. Real, effective and saved ids are all set, so there is no way back. On
    // failure nothing is written to the pipe, and the parent sees that as a missing report.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOther, kOther, kOther) != 0 ||
        ::setresuid(kOther, kOther, kOther) != 0)
        ::_exit(3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    unsigned long done = 0;
    const auto exchange = [&] {
        // The exchange swaps both names in one atomic step, so each name exists at every moment
        // and a start never fails merely because KOLMEX is absent.
        return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(),
                         RENAME_EXCHANGE) == 0;
    };
    while (ExchangerStop == 0 && std::chrono::steady_clock::now() < deadline) {
        // The clock and the flag are looked at once per 256 tries, so that nearly all the time
        // goes into exchanging.
        for (int k = 0; k < 256; ++k) {
            if (exchange()) ++done;
        }
    }
    // An odd count leaves the two directories under each other's names. One more exchange puts
    // them back: after 7 successes the eighth restores the order.
    if (done % 2 != 0 && exchange()) ++done;
    // The raw count is enough because both ends are the same program. _exit then ends the child
    // without running the exit handlers or flushing the buffers it inherited from the test
    // process.
    const ssize_t ignored = ::write(report, &done, sizeof done);
    (void)ignored;
    ::_exit(0);
}

// A file that is missing cannot be opened, so the loop does not run and the result is 0. The race
// test depends on that for scripts that never ran.
std::size_t LinesOf(const fs::path& file)
{
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// The race: another user who may write to the directory above KOLMEX
// exchanges KOLMEX with a directory of theirs in a loop while kolmex starts
// km_exec.bat 120 times. Above KOLMEX a directory anyone may write: KOLMEX is
// never trusted and the other user's script never runs. A sticky one: the
// exchange is refused and the user's own script runs every time.
TEST_F(Loader, AnotherUserExchangingKolmexNeverGetsTheirScriptRun)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user (nobody)";
    // The other user reaches the directories below the test's own.
    ::chmod(Root.c_str(), 0755);
    constexpr std::size_t runs = 120;
    // Own is how many of the 120 starts must run the script in KOLMEX, and Exchanged whether the
    // other user can swap at all. With 0777 Own is 0 and every line must come from the script
    // directory. With 01777 Own is 120.
    struct Case {
        unsigned ParentMode;
        std::size_t Own;
        bool Exchanged;
    } cases[] = {{0777, 0, true}, {01777, runs, false}};
    for (const Case& c : cases) {
        const fs::path parent = Root / "par";
        const fs::path marks = Root / "marks";
        fs::create_directories(parent / "k");
        fs::create_directories(parent / "theirs");
        fs::create_directories(marks);
        ::chmod(parent.c_str(), static_cast<mode_t>(c.ParentMode));
        // Each script appends one line to a file of its own, so counting lines counts runs, and
        // appending keeps overlapping runs from overwriting each other.
        WriteScript(parent / "k" / "km_exec.bat", "echo own >> " + (marks / "own").string());
        WriteScript(parent / "theirs" / "km_exec.bat",
                    "echo planted >> " + (marks / "planted").string());
        ASSERT_EQ(::chown((parent / "theirs").c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chown((parent / "theirs" / "km_exec.bat").c_str(), kOther, kOther), 0);
        WriteScript(Root / "scripts" / "km_exec.bat",
                    "echo suite >> " + (marks / "suite").string());
        LinuxServices services(
            {(parent / "k").string(), (Root / "scripts").string(), "", "/nowhere"});

        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t attacker = StartExchanger(parent / "k", parent / "theirs", report[1]);
        ASSERT_GT(attacker, 0);
        ::close(report[1]);
        for (std::size_t k = 0; k < runs; ++k)
            EXPECT_GE(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 32);
        ::kill(attacker, SIGTERM);
        unsigned long exchanged = 0;
        // The parent has closed its own writing end, so if the child dies early the read returns 0
        // bytes and does not wait forever.
        const bool reported = ::read(report[0], &exchanged, sizeof exchanged) ==
                              static_cast<ssize_t>(sizeof exchanged);
        ::close(report[0]);
        int status = 0;
        ::waitpid(attacker, &status, 0);
        ASSERT_TRUE(reported) << "the other user's process did not run (status " << status << ")";
        // Every started script has written its line (the starts are detached).
        const auto total = [&] {
            return LinesOf(marks / "own") + LinesOf(marks / "planted") + LinesOf(marks / "suite");
        };
        // Waits at most 3000 times 10 ms, about 30 seconds, and stops as soon as all lines are
        // there.
        for (int k = 0; k < 3000 && total() < runs; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Exactly one line for each start: fewer would mean a start that ran nothing, more that
        // one start ran two scripts.
        EXPECT_EQ(total(), runs) << std::oct << c.ParentMode;
        EXPECT_EQ(LinesOf(marks / "planted"), 0u) << std::oct << c.ParentMode;
        EXPECT_EQ(LinesOf(marks / "own"), c.Own) << std::oct << c.ParentMode;
        // Guards the result itself. In the 0777 case at least one exchange must have succeeded, or
        // the absence of planted lines would prove nothing.
        EXPECT_EQ(exchanged > 0, c.Exchanged)
            << std::oct << c.ParentMode << std::dec << ": " << exchanged << " exchanges";
        fs::remove_all(parent);
        fs::remove_all(marks);
    }
}

}  // namespace
