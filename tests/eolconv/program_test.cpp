// The built program on real files, each run in a fresh temporary directory:
// the exact output, the exit status, and what is left on the disk.
#include "byte_text.hpp"
#include "child_process.hpp"
#include "eolconv.hpp"
#include "program_fixture.hpp"
#include "suite_version.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using eolconv_test::Eolconv;
using eolconv_test::mixed;
using eolconv_test::mixed_unix;
using eolconv_test::program;
using eolconv_test::unshare;
using eolconv_test::usage;
using test_support::ChildJob;
using test_support::ChildResult;
using test_support::run_child;

namespace fs = std::filesystem;

// The input has each of the three line ends, and CR LF must count as one: "one\r\n" becomes
// "one\r" with -m, not two line ends. The 0x1a byte before the last line end is text to the
// program and is kept for each option.
TEST_F(Eolconv, ConvertsInPlaceAndPrintsNothing)
{
    struct ConversionCase {
        const char* option;
        std::string expected;
    };
    const ConversionCase cases[] = {
        {"-u", mixed_unix},
        {"-d", "one\r\ntwo\r\nthree\r\nfour\x1a\r\n"},
        {"-m", "one\rtwo\rthree\rfour\x1a\r"},
    };
    for (const auto& c : cases) {
        // Written again for each option, since the previous round has replaced the file with its
        // converted form.
        write("text.txt", mixed);
        const ChildResult result = eolconv({c.option, "text.txt"});
        EXPECT_EQ(result.out, "") << c.option;
        EXPECT_EQ(result.exit_code, 0) << c.option;
        EXPECT_EQ(read("text.txt"), c.expected) << c.option;
        EXPECT_FALSE(exists(eolconv::temp_file_name)) << c.option;
    }
}

TEST_F(Eolconv, ReplacesEvenAnEmptyFile)
{
    write("empty.txt", "");
    // With no bytes to compare, the inode number is the one sign that the file was replaced. The
    // temporary file exists while the old file still does, so the two cannot share a number.
    struct stat before {
    }, after{};
    ::stat(path("empty.txt").c_str(), &before);
    const ChildResult result = eolconv({"-d", "empty.txt"});
    ::stat(path("empty.txt").c_str(), &after);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read("empty.txt"), "");
    EXPECT_NE(before.st_ino, after.st_ino) << "the empty file is replaced by a new one";
}

TEST_F(Eolconv, CrLfSplitByTheReadBlock)
{
    // One byte less than a block puts the CR in the last place of the first block and the LF in
    // the first place of the second. Code that forgot the CR between the blocks would write two
    // line ends. The final "y\r" checks a lone CR with no byte after it to show what it is.
    const std::string head(eolconv::conv_block_size - 1, 'x');
    write("split.txt", head + "\r\n" + "y\r");
    EXPECT_EQ(eolconv({"-u", "split.txt"}).exit_code, 0);
    EXPECT_EQ(eolconv_test::difference(read("split.txt"), head + "\ny\n"), "");
}

TEST_F(Eolconv, ConvertsEveryFileNamed)
{
    write("first.txt", "a\r\n");
    write("second.txt", "b\r\n");
    write("third.txt", "c\r");
    // Three files in one run, the last with a lone CR. Each has to be converted from its own
    // beginning, with nothing carried over from the file before.
    const ChildResult result = eolconv({"-u", "first.txt", "second.txt", "third.txt"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read("first.txt"), "a\n");
    EXPECT_EQ(read("second.txt"), "b\n");
    EXPECT_EQ(read("third.txt"), "c\n");
}

TEST_F(Eolconv, FindsTheFileUnderItsDosName)
{
    // Files beside the converted one must keep their CR LF, so a row also shows which entry the
    // program prefers when several could match.
    struct LookupCase {
        std::vector<std::string> files;  // what is in the directory
        std::string typed;
        std::string converted;  // the host file that is converted
    };
    // NOTES.TEXT is cut to 8 and 3 characters and put in lower case, which gives notes.tex. That
    // entry exists under exactly this name and wins, although Notes.Text has the same DOS name. In
    // the row above it no such entry exists, so the directory is searched for one that matches.
    const LookupCase cases[] = {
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
        const ChildResult result = eolconv({"-u", c.typed});
        // Found by the DOS rules, not as typed: the run says which file.
        EXPECT_EQ(result.out, c.converted == c.typed ? ""
                                                     : c.typed + " does not exist: converted " +
                                                           c.converted + " instead.\n");
        EXPECT_EQ(result.exit_code, 0);
        for (const auto& f : c.files) {
            EXPECT_EQ(read(f), f == c.converted ? "x\n" : "x\r\n") << f;
            fs::remove(path(f));
        }
        // The files were removed under the names they were made with, so anything still here would
        // be a renamed copy or a temporary file.
        EXPECT_TRUE(fs::is_empty(dir())) << "the file keeps its host name";
    }
}

// The name as typed is the file whenever an entry of that name exists; the
// DOS form of a long name (chapter10.txt is chapter1.txt on DOS) is taken
// only when it does not, and the run then says which file it converted.
TEST_F(Eolconv, TheNameAsTypedComesBeforeItsDosForm)
{
    // The two last members have defaults, so rows that need no directory or link can end at the
    // status.
    struct NameCase {
        std::string name;
        std::vector<std::pair<std::string, mode_t>> files;  // all hold `mixed`
        std::string typed;
        std::string converted;  // the one file that changes, or ""
        std::string out;
        int status;
        std::vector<std::string> directories = {};
        std::vector<std::pair<std::string, std::string>> links = {};  // name, target
    };
    // chapter10 has nine characters, so its DOS form loses the 0 and becomes chapter1.txt;
    // notes.txt.orig loses its second extension. Where both names exist, falling back to the DOS
    // form would convert a file the user did not name.
    const NameCase cases[] = {
        {"a long name beside its DOS form",
         {{"chapter10.txt", 0644}, {"chapter1.txt", 0644}},
         "chapter10.txt",
         "chapter10.txt",
         "",
         0},
        {"a second extension beside the name without it",
         {{"notes.txt.orig", 0644}, {"notes.txt", 0644}},
         "notes.txt.orig",
         "notes.txt.orig",
         "",
         0},
        {"a long name that is a link: refused, its DOS form untouched",
         {{"chapter1.txt", 0644}, {"target.txt", 0644}},
         "chapter10.txt",
         "",
         "chapter10.txt does not exist or can't open chapter10.txt.\n",
         1,
         {},
         {{"chapter10.txt", "target.txt"}}},
        {"a long name that is a directory: refused, its DOS form untouched",
         {{"chapter1.txt", 0644}},
         "chapter10.txt",
         "",
         "chapter10.txt does not exist or can't open chapter10.txt.\n",
         1,
         {"chapter10.txt"}},
        {"a read-only long name: the message names it, not its DOS form",
         {{"chapter10.txt", 0444}, {"chapter1.txt", 0644}},
         "chapter10.txt",
         "",
         "chapter10.txt is a read-only or/and system file. Operation aborted.\n",
         1},
        {"a missing long name: its DOS form is converted, and said",
         {{"chapter1.txt", 0644}},
         "chapter10.txt",
         "chapter1.txt",
         "chapter10.txt does not exist: converted chapter1.txt instead.\n",
         0},
        {"a missing second extension: the DOS form is converted, and said",
         {{"notes.txt", 0644}},
         "notes.txt.orig",
         "notes.txt",
         "notes.txt.orig does not exist: converted notes.txt instead.\n",
         0},
        {"a missing name in upper case: the one entry of its DOS form, said",
         {{"Notes.Txt", 0644}},
         "NOTES.TXT",
         "Notes.Txt",
         "NOTES.TXT does not exist: converted Notes.Txt instead.\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entries are made afresh for each row, in the order files, directories, links. In the
        // rows with a link or a directory, that entry takes the typed name itself.
        make_entries(mixed, c.files, c.directories, c.links);
        const ChildResult result = eolconv({"-u", c.typed});
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.exit_code, c.status);
        // The target of the link is among the files, so this also shows that the program did not
        // follow the link and convert what it points to.
        for (const auto& [file, mode] : c.files) {
            EXPECT_EQ(eolconv_test::show(read(file)),
                      eolconv_test::show(file == c.converted ? mixed_unix : mixed))
                << file;
        }
        EXPECT_FALSE(exists(eolconv::temp_file_name));
        clear_dir();
    }
}

TEST_F(Eolconv, ConvertsAFileInASubdirectory)
{
    // The temporary file is made in the file's own directory: one left in
    // the current directory does not matter, one in the subdirectory does.
    fs::create_directory(path("sub"));
    write("sub/file.txt", mixed);
    // A left-over file in the current directory, where the program runs but where the input is
    // not. It must neither stop the conversion nor be touched by it.
    write(eolconv::temp_file_name, "left over");
    ChildResult result = eolconv({"-u", "sub/file.txt"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read("sub/file.txt"), mixed_unix);
    EXPECT_EQ(read(eolconv::temp_file_name), "left over");
    EXPECT_FALSE(exists("sub/ztmpztmp.tmp"));

    write("sub/ztmpztmp.tmp", "left over");
    // The first run has converted the file, so it is written again. With `mixed` back in place,
    // the check at the end can tell a refusal from a second conversion.
    write("sub/file.txt", mixed);
    result = eolconv({"-u", "sub/file.txt"});
    // The message gives the directory as well, so the user is led to this file and not to the one
    // of the same name in the current directory.
    EXPECT_EQ(result.out, "Delete sub/ztmpztmp.tmp and run eolconv again.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read("sub/file.txt"), mixed);
    EXPECT_EQ(read("sub/ztmpztmp.tmp"), "left over");
}

TEST_F(Eolconv, KeepsThePermissionBitsWhateverTheUmask)
{
    // Two of the modes are narrower than what a newly created file would commonly get and one has
    // execute bits, so a fixed mode for the new file could not satisfy the three rounds.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
        write("private.txt", "secret\r\n", mode);
        ChildJob job;
        // With a umask of 0 nothing is taken away from the mode a file is created with.
        // Permissions that are too wide would therefore show in the comparison below instead of
        // being hidden by the caller's umask.
        job.umask = 0;
        EXPECT_EQ(eolconv({"-u", "private.txt"}, job).exit_code, 0);
        struct stat status {};
        ::stat(path("private.txt").c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read("private.txt"), "secret\n");
    }
}

TEST_F(Eolconv, UsageForMissingArgumentsAndUnknownOptions)
{
    write("text.txt", mixed);
    // The lists cover no arguments, an option without a file, options that differ from a valid one
    // by case or by an extra letter, an empty option, and the two arguments the wrong way round.
    // Options are matched exactly and in the first place.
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
        const ChildResult result = eolconv(args);
        EXPECT_EQ(result.out, usage("eolconv"));
        EXPECT_EQ(result.exit_code, 1);
    }
    // One look at the end covers all the lists, since nothing writes the file again between the
    // runs.
    EXPECT_EQ(read("text.txt"), mixed);
}

TEST_F(Eolconv, HelpAndVersionAsTheFirstArgument)
{
    write("text.txt", mixed);
    // The help text is the usage text with two lines added. The usage printed for wrong arguments
    // does not have these lines, and its status is 1 instead of 0.
    const std::string help = usage("eolconv") +
                             "      --help     display this help and exit\n"
                             "      --version  output version information and exit\n";
    const std::string version =
        std::string("eolconv (") + kolmex_suite::suite_name + ") " + kolmex_suite::version + "\n";
    struct LongOptionCase {
        std::vector<std::string> args;
        std::string out;
    };
    // Each option comes once alone and once followed by a complete conversion command. The second
    // form must print the same text and leave the file as it is.
    const LongOptionCase cases[] = {
        {{"--help"}, help},
        {{"--help", "-u", "text.txt"}, help},
        {{"--version"}, version},
        {{"--version", "-u", "text.txt"}, version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() == 1 ? c.args[0] : c.args[0] + " with more arguments");
        const ChildResult result = eolconv(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(read("text.txt"), mixed) << "nothing else is done";
    }
    // The version string above is put together from the suite's constants, so it would agree with
    // the program after any change to them. This literal fixes the text itself and has to be
    // edited when the version changes.
    EXPECT_EQ(version, "eolconv (Kolmex) 1.5.0\n");
}

TEST_F(Eolconv, LongOptionsCountOnlyAsTheFirstArgumentAndExactly)
{
    write("text.txt", mixed);
    // These are near misses: upper case, a value attached, a letter too many, one dash too few,
    // and the dashes alone. None may be taken as an abbreviation or a variant of the real options.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--HELP", "text.txt"}, {"--help=all"}, {"--versions"}, {"-help"}, {"--"}}) {
        const ChildResult result = eolconv(args);
        EXPECT_EQ(result.out, usage("eolconv")) << args[0];
        EXPECT_EQ(result.exit_code, 1) << args[0];
    }
    // After the option it is a file name like any other.
    const ChildResult result = eolconv({"-u", "--help"});
    EXPECT_EQ(result.out, "--help does not exist or can't open --help.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read("text.txt"), mixed);
}

TEST_F(Eolconv, UsageNamesTheProgramAsInvoked)
{
    // The name shown is what follows the last slash, up to the first dot, with its case kept:
    // /opt/bin/EolConv.x.y gives EolConv. Cutting at the last dot would leave EolConv.x.
    for (const auto& [argv0, name] : std::vector<std::pair<std::string, std::string>>{
             {"c:/tools/eolconv.exe", "eolconv"}, {"/opt/bin/EolConv.x.y", "EolConv"}}) {
        ChildJob job;
        job.program = program;
        job.argv0 = argv0;
        // -q is not an option, which brings up the usage text; the file it names need not exist.
        job.args = {"-q", "file"};
        job.cwd = dir();
        const ChildResult result = run_child(job);
        EXPECT_EQ(result.out, usage(name));
        EXPECT_EQ(result.exit_code, 1);
    }
}

// One row per refusal that needs only files: what is in the directory, the
// arguments, the exact output. The input is checked byte for byte afterwards.
TEST_F(Eolconv, RefusalsLeaveEverythingAsItWas)
{
    // The three last members default to empty, so a row lists just the kinds of entries it needs.
    // No row has a status, because each one must end with 1.
    struct RefusalCase {
        std::string name;
        std::vector<std::string> args;
        std::string out;
        std::vector<std::pair<std::string, mode_t>> files;  // all hold `mixed`
        std::vector<std::string> directories = {};
        std::vector<std::pair<std::string, std::string>> links = {};  // name, target
        std::vector<std::string> fifos = {};
    };
    const std::string temp = eolconv::temp_file_name;
    // ztmpztmpxyz.tmpq is cut to 8 and 3 characters and so becomes the temporary file's name.
    // Readme.Txt normalises to readme.txt, which does not exist, and two entries share that DOS
    // name, so the program must not choose between them. Mode 0577 lets the group and others write
    // but not the owner, and the owner's bit decides.
    const RefusalCase cases[] = {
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
        make_entries(mixed, c.files, c.directories, c.links);
        // The fixture's make_entries knows files, directories and links, so FIFOs are made here.
        // They are not read back afterwards, as opening one would wait for a writer.
        for (const auto& f : c.fifos) {
            ASSERT_EQ(::mkfifo(path(f).c_str(), 0644), 0);
        }
        const ChildResult result = eolconv(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.exit_code, 1);
        for (const auto& [file, mode] : c.files) {
            EXPECT_EQ(read(file), mixed) << file;
        }
        // Just the first link and the first directory of a row are looked at, so a row that plants
        // the temporary name as one of these has to put it first. Among the files it may stand
        // anywhere.
        const bool temp_was_there = !c.links.empty() && c.links[0].first == temp;
        bool temp_planted = temp_was_there || (!c.directories.empty() && c.directories[0] == temp);
        for (const auto& f : c.files) {
            temp_planted = temp_planted || f.first == temp;
        }
        // Works both ways: a run must leave no temporary file of its own, and must not remove one
        // that was there before. exists uses lstat, so the dangling link counts as present.
        EXPECT_EQ(exists(temp), temp_planted) << "no temporary file is left behind";
        clear_dir();
    }
}

TEST_F(Eolconv, TemporaryFileCannotBeCreatedOnAReadOnlyMount)
{
    if (!can_unshare()) {
        GTEST_SKIP() << "unshare -m is not possible on this machine, so the directory cannot "
                        "be made read-only for root: this case is NOT tested here";
    }
    write("text.txt", mixed);
    // Binding the directory onto itself makes it a mount of its own, which can then be made
    // read-only without touching the rest of the file system. The shell still stands in the
    // directory beneath that mount; cd "$PWD" looks the path up again and enters the read-only
    // one. Permission bits would not do, since root may write regardless of them.
    const std::string script = "mount --bind . . && mount -o remount,bind,ro . && cd \"$PWD\" && "
                               "exec \"$0\" -u text.txt";
    const ChildResult result = run_child(unshare(dir(), {"sh", "-c", script, program}));
    EXPECT_EQ(result.out, "Can't create the temp file ztmpztmp.tmp.\n");
    EXPECT_EQ(result.exit_code, 1);
    // The read-only mount existed in the child's namespace alone, so the test reads its directory
    // here as it was before.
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
    // Standard input, output and error take descriptors 0 to 2, the file's
    // directory 3 and the input file 4, so with a limit of five open files
    // the temporary file cannot be created, for root too.
    write("text.txt", mixed);
    ChildJob job;
    // A limit of five allows descriptors 0 to 4. Opening the temporary file would need number 5
    // and fails, while the input has already been opened.
    job.open_files_limit = 5;
    // Descriptors the test itself inherited (from ctest, say) would count
    // against the limit too.
    job.before_exec = [] { ::close_range(3, ~0U, 0); };
    const ChildResult result = eolconv({"-u", "text.txt"}, job);
    EXPECT_EQ(result.out, "Can't create the temp file ztmpztmp.tmp.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read("text.txt"), mixed);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

TEST_F(Eolconv, FullDiskLeavesTheInputUnchanged)
{
    // RLIMIT_FSIZE with SIGXFSZ ignored makes every write beyond the limit
    // fail with EFBIG, as a full disk would, whoever runs the test.
    std::string big;
    // At least four blocks of text, so that the output takes several writes and a limit can be met
    // after some of them have succeeded.
    while (big.size() < 4 * eolconv::conv_block_size) {
        big += "a line of text\n";
    }
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{big.size()}}) {
        write("big.txt", big);
        ChildJob job;
        // Unlike the limit test in host_test.cpp, which sets SIGXFSZ to its default action first,
        // this one goes through the job's own member and looks just at the failed write.
        job.file_size_limit = limit;
        const ChildResult result = eolconv({"-d", "big.txt"}, job);
        EXPECT_EQ(result.out, "Can't write the temp file ztmpztmp.tmp. Operation aborted.\n")
            << "limit " << limit;
        EXPECT_EQ(result.exit_code, 1);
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
    // $$ is the shell's process id, and exec keeps it, so the memory bound over file.txt is that
    // of the converter once it runs. Without exec the program would be a child with another id,
    // reading the shell's memory instead.
    const std::string script = "mount --bind /proc/$$/mem file.txt && exec \"$0\" -u file.txt";
    const ChildResult result = run_child(unshare(dir(), {"sh", "-c", script, program}));
    EXPECT_EQ(result.out, "Can't read file.txt. Operation aborted.\n");
    EXPECT_EQ(result.exit_code, 1);
    // The bind mount ended with the child's namespace, so this reads the regular file that lay
    // beneath it.
    EXPECT_EQ(read("file.txt"), mixed);
    EXPECT_FALSE(exists(eolconv::temp_file_name));
}

TEST_F(Eolconv, FailedRenameLeavesTheInputUnchanged)
{
    if (!can_unshare()) {
        GTEST_SKIP() << "unshare -m is not possible on this machine, so no rename can be made "
                        "to fail: the rename-failure path is NOT tested here";
    }
    // The input is bound onto itself: a mount point, which a rename may not
    // replace (EBUSY), while it still opens and reads as the same file.
    fs::create_directory(path("d"));
    write("d/file.txt", mixed);
    // exec hands the program's status straight to the test. The bind covers one file and not the
    // directory, so the temporary file can still be created and written beside it, and the run
    // gets as far as the rename.
    const std::string script = "mount --bind d/file.txt d/file.txt && exec \"$0\" -u d/file.txt";
    const ChildResult result = run_child(unshare(dir(), {"sh", "-c", script, program}));
    // Both names carry the directory, as the rename takes place there and not in the current
    // directory.
    EXPECT_EQ(result.out, "Can't rename d/ztmpztmp.tmp to d/file.txt. Operation aborted.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read("d/file.txt"), mixed);
    // By the time the rename fails the temporary file is complete. It still has to be removed, or
    // it would block the next conversion in this directory.
    EXPECT_FALSE(exists("d/ztmpztmp.tmp"));
}

}  // namespace
