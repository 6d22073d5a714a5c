// The Linux program loader on real processes: words without a shell, where
// programs are found, console programs, and no zombies.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "Recorder.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/TCommandLine.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh temporary tree with the four directories kolmex, scripts, path and
// doc, and runs with doc as its current directory. PATH and the current directory belong to the
// whole process, so TearDown must put both back or later tests would inherit them.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = Tmp.path();
        for (const char* d : {"kolmex", "scripts", "path", "doc"}) fs::create_directory(Root / d);
        // The value is copied into a std::string before setenv runs, because the pointer from
        // getenv may no longer be valid afterwards. An unset PATH is kept as an empty string.
        OldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", ((Root / "path").string() + ":.::" + OldPath).c_str(), 1);
        // Saved before the change below. TearDown returns there while Tmp still exists, since
        // members are destroyed after TearDown; the temporary tree is thus no longer the current
        // directory when it goes.
        OldDir = fs::current_path();
        fs::current_path(Root / "doc");
    }
    void TearDown() override
    {
        fs::current_path(OldDir);
        ::setenv("PATH", OldPath.c_str(), 1);
    }
    // Leaves Display at its default, with which batch files run without a terminal window. The
    // display test fills in the options itself to get the other behaviour.
    LinuxServices Make()
    {
        return LinuxServices(
            {(Root / "kolmex").string(), (Root / "scripts").string(), "", "/nowhere"});
    }
    // argumentsAt is the byte offset in text where the document's own words begin: 5 for "prog a",
    // where "a" stands at index 5. With direct set, words from that offset on that begin with "-"
    // are guarded with "./"; earlier ones are left alone.
    static TCommandLine Line(std::string text, bool direct, std::size_t argumentsAt)
    {
        return TCommandLine{std::move(text), argumentsAt, direct};
    }

    test_support::TempDir Tmp{"kolmex-loader"};
    fs::path Root, OldDir;
    std::string OldPath;
};

// At is the word's byte offset in the whole line, not its number. The two leading blanks put the
// first word at 2, and the tab with the blank after "ft" forms a single separator. Such offsets
// are what allow a word to be compared with a line's ArgumentsAt.
TEST(LoaderWords, SplitAtRunsOfBlanksDroppingEmptyWords)
{
    const auto words = LinuxServices::SplitWords("  km_exec.bat ft\t tex   &latex  foo ");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0].Text, "km_exec.bat");
    EXPECT_EQ(words[0].At, 2u);
    EXPECT_EQ(words[3].Text, "&latex");
    EXPECT_EQ(words[4].Text, "foo");
    EXPECT_TRUE(LinuxServices::SplitWords("   ").empty());
}

TEST_F(Loader, ProgramsAreFoundInKolmexThenScriptsThenPathButNeverTheCurrentDirectory)
{
    LinuxServices services = Make();
    // The same program is put in all four places, so each removal below uncovers the next place in
    // the search order.
    for (const char* d : {"kolmex", "scripts", "path", "doc"}) WriteRecorder(Root / d / "prog");
    EXPECT_EQ(services.FindProgram("prog"), (Root / "kolmex" / "prog").string());
    fs::remove(Root / "kolmex" / "prog");
    EXPECT_EQ(services.FindProgram("prog"), (Root / "scripts" / "prog").string());
    fs::remove(Root / "scripts" / "prog");
    EXPECT_EQ(services.FindProgram("prog"), (Root / "path" / "prog").string());
    fs::remove(Root / "path" / "prog");
    // Only the document's directory has it now ("." and "" are in PATH).
    EXPECT_EQ(services.FindProgram("prog"), "");
    // WinExec follows the Windows convention: 32 and above means started, smaller values are error
    // codes, and 2 is "file not found".
    EXPECT_EQ(services.WinExec(Line("prog a", true, 5), 5), 2);
    // With a "/" the word is used as given, made absolute.
    EXPECT_EQ(services.FindProgram("./prog"), (Root / "doc" / "./prog").string());
    EXPECT_GE(services.WinExec(Line("./prog x", true, 7), 5), 32);
    Recorded record;
    // The record may appear after WinExec has returned, so TakeRecord polls for it. It also
    // deletes the record, which lets a later start of the same program be told from an earlier
    // one.
    ASSERT_TRUE(TakeRecord(Root / "doc" / "prog", record));
    EXPECT_EQ(record.Arguments, std::vector<std::string>{"x"});
}

TEST_F(Loader, WordsReachTheProgramLiterallyInTheCurrentDirectory)
{
    LinuxServices services = Make();
    WriteRecorder(Root / "kolmex" / "edit");
    // Every character here that a shell would act on must arrive unchanged. The line is cut at
    // blanks alone, so "$(touch pwned)" becomes the two words "$(touch" and "pwned)", and quotes
    // stay part of their words. Offset 8 is the "-" of "-x.tex"; the "-n" at 5 lies before it.
    const std::string line = "edit -n -x.tex a;b $(touch pwned) c&d|e `id` 'f' \"g\".tex";
    // EDITEUR was "edit -n": its own option stays, the document's gets "./".
    ASSERT_GE(services.WinExec(Line(line, true, 8), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "kolmex" / "edit", record));
    EXPECT_EQ(record.Directory, (Root / "doc").string());
    const std::vector<std::string> expected{"-n",    "./-x.tex", "a;b", "$(touch",  "pwned)",
                                            "c&d|e", "`id`",     "'f'", "\"g\".tex"};
    EXPECT_EQ(record.Arguments, expected);
    // A shell expanding the line would have run touch and left this file in the working directory.
    // The program's own directory is checked as well.
    EXPECT_FALSE(fs::exists(Root / "doc" / "pwned"));
    EXPECT_FALSE(fs::exists(Root / "kolmex" / "pwned"));
}

TEST_F(Loader, BatchFilesRunOffscreenWithStandardInputFromDevNullAndNoZombie)
{
    LinuxServices services = Make();
    WriteRecorder(Root / "scripts" / "km_exec.bat");
    // Offset 19 is the "&" of "&latex", so "-foo" lies behind it. It still gets no "./", because
    // direct is false.
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &latex -foo", false, 19), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "scripts" / "km_exec.bat", record));
    EXPECT_EQ(record.Input, "/dev/null");
    // The batch form's words are passed as they are.
    EXPECT_EQ(record.Arguments, (std::vector<std::string>{"ft", "tex", "&latex", "-foo"}));
    // The loader leaves no child of ours behind, running or dead.
    int status = 0;
    // waitpid gives 0 for a child that still runs and a process id for a dead one not yet
    // collected. Only -1 with ECHILD shows that there is no child at all; errno is cleared first
    // so that an old value cannot pass for it.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Loader, WithADisplayBatchFilesRunInATerminalWindow)
{
    LinuxServices::TOptions options{(Root / "kolmex").string(), (Root / "scripts").string(), "",
                                    "/nowhere"};
    options.Display = LinuxServices::TOptions::TDisplay::Real;
    LinuxServices services(options);
    WriteRecorder(Root / "scripts" / "km_exec.bat");
    WriteRecorder(Root / "kolmex" / "edit");
    // Only the test's own directories are searched for the terminals.
    ::setenv("PATH", (Root / "path").c_str(), 1);
    // The recorder reaches readlink and mv through "command -p", which uses the system's default
    // path, so it works although PATH now holds a single test directory.
    WriteRecorder(Root / "path" / "xterm");
    const fs::path script = Root / "scripts" / "km_exec.bat";
    // The recorder standing in for xterm notes its words and does not run the command after "-e".
    // The batch file therefore leaves no record of its own until the last step of this test.
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "path" / "xterm", record));
    EXPECT_EQ(record.Arguments,
              (std::vector<std::string>{"-e", script.string(), "ft", "tex", "&plain", "foo"}));
    // xterm is still present, so this also fixes the order of preference: x-terminal-emulator wins
    // when both can be found.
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
    EXPECT_EQ(services.WinExec(Line("   ", true, 1), 5), 2);
    // A bare name fails after the search of all places, while the name with "/" in the next check
    // skips the search. Both must give the same code, 2.
    EXPECT_EQ(services.WinExec(Line("no-such-program-kolmex x", true, 25), 5), 2);
    EXPECT_EQ(services.WinExec(Line("/no/such/program x", true, 19), 5), 2);
}

TEST_F(Loader, DirectoriesAcceptBackslashesAndDrivesChangeNothing)
{
    LinuxServices services = Make();
    fs::create_directories(Root / "a" / "b");
    services.SelectDrive(2);
    EXPECT_EQ(services.ChangeDirectory((Root.string() + "\\a\\b")), 0);
    EXPECT_EQ(fs::current_path(), Root / "a" / "b");
    // A failed change returns -1 and must leave the process where it was, which the check of
    // current_path below confirms.
    EXPECT_EQ(services.ChangeDirectory(""), -1);
    EXPECT_EQ(services.ChangeDirectory((Root / "missing").string()), -1);
    EXPECT_EQ(fs::current_path(), Root / "a" / "b");
    // Relative names are resolved against the directory reached by ChangeDirectory, not the one
    // the test began in.
    EXPECT_EQ(services.MakeAbsolute("rel"), (Root / "a" / "b" / "rel").string());
    EXPECT_FALSE(fs::exists(services.GetWindowsDirectory() + "/system32/cmd.exe"));
}

TEST_F(Loader, DeletingRemovesFilesAndLinksButNeverDirectoriesOrReadOnlyFiles)
{
    LinuxServices services = Make();
    const fs::path doc = Root / "doc";
    std::ofstream(doc / "f.log") << "x";
    std::ofstream(doc / "target") << "t";
    // FileDelete must remove the link itself and leave its target, which is checked at the end.
    fs::create_symlink(doc / "target", doc / "l.aux");
    fs::create_directory(doc / "d.toc");
    std::ofstream(doc / "ro.lof") << "r";
    // On Linux, unlinking a file depends on the permissions of its directory, not on its own. The
    // refusal expected below must therefore come from FileDelete's own check, not from the kernel.
    fs::permissions(doc / "ro.lof", fs::perms::owner_read);
    EXPECT_EQ(services.FileDelete("f.log"), 0);
    EXPECT_EQ(services.FileDelete("l.aux"), 0);
    EXPECT_EQ(services.FileDelete("d.toc"), -1);
    EXPECT_EQ(services.FileDelete("ro.lof"), -1);
    EXPECT_EQ(services.FileDelete("missing.lot"), -1);
    EXPECT_FALSE(fs::exists(doc / "f.log"));
    // is_symlink looks at the link itself; exists would follow it to the target.
    EXPECT_FALSE(fs::is_symlink(doc / "l.aux"));
    EXPECT_TRUE(fs::exists(doc / "target"));
    EXPECT_TRUE(fs::is_directory(doc / "d.toc"));
    EXPECT_TRUE(fs::exists(doc / "ro.lof"));
}

}  // namespace

namespace {

// Changing the owner back and forth needs root's privileges; without them the ASSERT on chown ends
// the test.
TEST_F(Loader, ProgramsAreNotLookedUpInAKolmexDirectoryOthersMayChange)
{
    LinuxServices services = Make();
    const fs::path kolmex = Root / "kolmex";
    WriteRecorder(kolmex / "km_exec.bat");
    WriteRecorder(Root / "scripts" / "km_exec.bat");
    // A directory counts as trusted here when root owns it and neither group nor others may write:
    // 0755 passes, 0770 fails by the group's write bit and 0702 by that of others. 0755 with owner
    // 65534 fails by its owner, and the sticky bit in 01777 does not make up for the write bits.
    struct Case {
        unsigned Mode;
        uid_t Owner;
        bool Trusted;
    } cases[] = {
        {0700, 0, true},  {0755, 0, true},      {0777, 0, false},  {0770, 0, false},
        {0702, 0, false}, {0755, 65534, false}, {01777, 0, false},
    };
    // The last case leaves kolmex at mode 01777, and the checks after the loop depend on its still
    // being untrusted.
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(kolmex.c_str(), c.Owner, 0), 0);
        ::chmod(kolmex.c_str(), static_cast<mode_t>(c.Mode));
        EXPECT_EQ(PosixFileServices::IsTrustedDirectory(kolmex.string()), c.Trusted)
            << std::oct << c.Mode << " owner " << std::dec << c.Owner;
        EXPECT_EQ(services.FindProgram("km_exec.bat"),
                  ((c.Trusted ? kolmex : Root / "scripts") / "km_exec.bat").string())
            << std::oct << c.Mode << " owner " << std::dec << c.Owner;
    }
    // Started from the script directory, the planted program never runs.
    ASSERT_GE(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 32);
    Recorded record;
    ASSERT_TRUE(TakeRecord(Root / "scripts" / "km_exec.bat", record));
    // TakeRecord has already waited for the program that did start, so a missing record here means
    // the copy in kolmex was passed over.
    EXPECT_FALSE(fs::exists(kolmex / "km_exec.bat.out"));
    // Not even PATH leads back to it: only the script directory and PATH count.
    fs::remove(Root / "scripts" / "km_exec.bat");
    // The copy in kolmex still exists, so the empty answer shows that an untrusted directory is
    // skipped even when nothing else is found.
    EXPECT_EQ(services.FindProgram("km_exec.bat"), "");
    EXPECT_EQ(services.WinExec(Line("km_exec.bat ft tex &plain foo", false, 19), 5), 2);
}

TEST_F(Loader, WordsThatAreNoUtf8ReachTheProgramByteForByte)
{
    LinuxServices services = Make();
    WriteRecorder(Root / "kolmex" / "edit");
    // The byte e9 is "é" in Latin-1 but malformed UTF-8 when followed by an ASCII character, and
    // ff and fe occur in no UTF-8 text. Any conversion to Unicode and back on the way would alter
    // these words.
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
    // The file itself exists and is executable, but the kernel reports "no such file" for the
    // missing interpreter. That is why 2 is expected for it, as for a missing program.
    std::ofstream(kolmex / "lost") << "#!/no/such/interpreter\n";
    ::chmod((kolmex / "lost").c_str(), 0755);
    // 11 is the Windows code for a bad program format: the file starts with the ELF mark but has
    // no valid header after it.
    EXPECT_EQ(services.WinExec(Line("garbage a", true, 8), 5), 11);
    EXPECT_EQ(services.WinExec(Line("lost a", true, 5), 5), 2);
    EXPECT_EQ(services.WinExec(Line("missing a", true, 8), 5), 2);
    int status = 0;
    // A start that fails must not leave a child process behind either.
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
    // Strictly less leaves room for the closing zero byte, which the zeroed address supplies
    // because std::copy does not write one.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // bind is what creates the socket file. Its name and that of the fifo end like ordinary TeX
    // by-products, so FileDelete has to refuse them by file type.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(services.FileDelete("foo.log"), -1);
    EXPECT_EQ(services.FileDelete("foo.aux"), -1);
    EXPECT_TRUE(fs::is_fifo(doc / "foo.log"));
    EXPECT_TRUE(fs::is_socket(doc / "foo.aux"));
    ::close(sock);
}

}  // namespace
