// The command line and the start-up dialog of the real program, with
// answers on standard input.
#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>

#include "test_support.hpp"

using namespace pelkar_test;
namespace fs = std::filesystem;

namespace {

// Ends in a bare line feed on the terminal; in the message file the same text ends in "\r\n", as
// the eleven-components case shows. A run refused for its options or for a file that can't be
// opened ends before this line is printed.
const std::string banner = "This is PELKAR, Version 3.5/DOS-VX 1.0\n";
// Printed after an unknown option and after an empty typed file name, and it also begins the
// --help text. A duplicate option gets its one line without it.
const std::string usage = "Usage:  PELKAR [options] [<dvi> [<doc> [<msg>]]]\n"
                          "Valid options and defaults:\n"
                          "  -s<start_count>  *\n"
                          "  -p<max_pages>    1000000\n";
// Both prompts stand on one line because the answers come from standard input and are not echoed,
// so no line feed appears between them or after the second.
const std::string questions =
    "Starting page (default=*): Maximum number of pages (default=1000000): ";

// One page with \count0=1, \count2=-5 holding "A".
std::string paper()
{
    // Builds the same bytes on every call, which lets a test compare a file on disk with a second
    // call.
    DviWriter d;
    d.pre();
    d.post_font(0, "cmr10");
    // The array's other seven counts are zero. The start 1.*.-5 therefore matches this page (1,
    // anything, -5), while "-s-", read as 0, does not match \count0=1 and ends with the page not
    // found.
    d.bop(std::array<std::int32_t, 10>{1, 0, -5}).fnt(0).set_char('A').eop();
    d.post().post_post();
    return d.bytes();
}

// Filled by position, so the order of the members matters; the last two have defaults and may be
// left out. An empty `msg_parts` together with a nonzero `exit_code` has a meaning of its own: the
// run must leave no new entry in its directory.
struct CliCase {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    // Compared for equality, so a prompt too many or too few fails the case.
    std::string out;                      // the whole standard output
    // Each part is looked for on its own, in any order; lines that must follow one another are
    // joined into one part.
    std::vector<std::string> msg_parts;   // in paper.msg (or the file named in `msg_file`)
    std::vector<std::string> files = {};  // that must exist afterwards
    std::string msg_file = "paper.msg";
};

// Runs the cases one by one, each in a fresh directory, so no case can pass on a file left by an
// earlier one.
TEST(CommandLine, OptionsNamesAndDialog)
{
    // The message file shows the start as it was understood, with a blank before the line end,
    // which the page count line lacks.
    const std::string start_1 = "  Starting page = 1.*.-5 \r\n";
    const std::string start_default = "  Starting page = * \r\n";
    const std::string all_pages = "  Maximum number of pages = 1000000\r\n";
    // Expected after each bad typed start, before the question is repeated. The same mistake on
    // the command line ends the run with exit code 1 instead.
    const std::string retype =
        "Type, e.g., 1.*.-5 to specify the first page with \\count0=1, \\count2=-5.\n";
    // Typed input is used up in a fixed order: DVI, document and message names, then start and
    // page count. "paper\n\n\n\n\n" is thus one name and four defaults. One option on the command
    // line is enough to drop both questions, so "-p5" needs no input. In the blank-answer case the
    // literal is split after \x01 because a hex escape takes every hex digit that follows:
    // unsplit, it would read \x013. Exit code 1 stands for a bad option, an empty name or a start
    // not found, 4 for a file that can't be found or opened.
    std::vector<CliCase> cases = {
        {"both options",
         {"-s1.*.-5", "-p3", "paper"},
         "",
         0,
         banner,
         {start_1 + "  Maximum number of pages = 3\r\n"},
         {"paper.doc"}},
        {"page option only",
         {"-p5", "paper"},
         "",
         0,
         banner,
         {start_default + "  Maximum number of pages = 5\r\n"}},
        {"no options: both questions",
         {"paper"},
         "\n\n",
         0,
         banner + questions,
         {start_default + all_pages}},
        {"typed answers",
         {"paper"},
         "1.*.-5\n7\n",
         0,
         banner + questions,
         {start_1 + "  Maximum number of pages = 7\r\n"}},
        {"answer starting with a blank is empty",
         {"paper"},
         " 5\n\x01"
         "3\n",
         0,
         banner + questions,
         {start_default + all_pages}},
        {"bad typed start asked again",
         {"paper"},
         "x\n1.y\n*\n\n",
         0,
         banner + "Starting page (default=*): " + retype + "Starting page (default=*): " + retype +
             questions,
         {start_default}},
        {"bad typed page count asked again",
         {"paper"},
         "\n0\n-4\n2\n",
         0,
         banner + questions + "Please type a positive number.\n" +
             "Maximum number of pages (default=1000000): Please type a positive number.\n" +
             "Maximum number of pages (default=1000000): ",
         {"  Maximum number of pages = 2\r\n"}},
        {"unknown option", {"-S1", "paper"}, "", 1, "Unknown option: -S1\n" + usage, {}},
        {"lone dash", {"-", "paper"}, "", 1, "Unknown option: -\n" + usage, {}},
        {"duplicate option", {"-s1", "-s2", "paper"}, "", 1, "Duplicate option\n", {}},
        {"ten components",
         {"-s*.*.*.*.*.*.*.*.*.*", "paper"},
         "",
         0,
         banner,
         {"  Starting page = *.*.*.*.*.*.*.*.*.* \r\n"}},
        {"eleven components",
         {"-s1.2.3.4.5.6.7.8.9.10.11", "paper"},
         "",
         1,
         banner,
         {"DOS-VX 1.0\r\n Bad option: <start_count> must be, e.g., 1.*.-5"}},
        {"start x",
         {"-sx", "paper"},
         "",
         1,
         banner,
         {" Bad option: <start_count> must be, e.g., 1.*.-5"}},
        // An empty component, after the last "." or between two, is no count.
        {"empty last component",
         {"-s*.*.", "paper"},
         "",
         1,
         banner,
         {" Bad option: <start_count> must be, e.g., 1.*.-5"}},
        {"empty middle component",
         {"-s1..2", "paper"},
         "",
         1,
         banner,
         {" Bad option: <start_count> must be, e.g., 1.*.-5"}},
        {"start dash alone is 0",
         {"-s-", "paper"},
         "",
         1,
         banner,
         {"  Starting page = 0 \r\n", " starting page number could not be found!"}},
        {"page count 0",
         {"-p0", "paper"},
         "",
         1,
         banner,
         {" Bad option: <max_pages> must be a positive number"}},
        {"page count -4",
         {"-p-4", "paper"},
         "",
         1,
         banner,
         {" Bad option: <max_pages> must be a positive number"}},
        {"page count 12abc",
         {"-p12abc", "paper"},
         "",
         0,
         banner,
         {"  Maximum number of pages = 12\r\n"}},
        {"names typed",
         {},
         "paper\n\n\n\n\n",
         0,
         "Input file [.DVI]: Document file [paper.DOC]: Message file [paper.MSG]: " + banner +
             questions,
         {start_default},
         {"paper.doc"}},
        {"names typed with answers",
         {},
         "paper\nout/x\nlog.txt\n\n\n",
         0,
         "Input file [.DVI]: Document file [paper.DOC]: Message file [paper.MSG]: " + banner +
             questions,
         {start_default},
         {"out/x.doc"},
         "log.txt"},
        {"empty file name typed", {}, "\n", 1, "Input file [.DVI]: " + usage, {}},
        {"directory and extension kept",
         {"-s*", "sub/paper.tfx", "out/"},
         "",
         0,
         banner,
         {start_default},
         {"out/paper.doc"}},
        {"long name as written",
         {"-s*", "paperlong9"},
         "",
         0,
         banner,
         {start_default},
         {"paperlong9.doc"},
         "paperlong9.msg"},
        {"long name found in its DOS form",
         {"-s*", "paper123456"},
         "",
         0,
         banner,
         {start_default},
         {"paper123.doc"},
         "paper123.msg"},
        {"long output names used as given",
         {"-s*", "paper", "out/document-long", "out/messages.long-ext"},
         "",
         0,
         banner,
         {start_default},
         {"out/document-long.doc"},
         "out/messages.long-ext"},
        {"name a.b.c", {"-s*", "a.b.c"}, "", 0, banner, {start_default}, {"a.doc"}, "a.msg"},
        {"case of the DVI name",
         {"-s*", "CASE"},
         "",
         0,
         banner,
         {start_default},
         {"CASE.doc"},
         "CASE.msg"},
        // The DVI file is found before any output is created, and before
        // any question is asked.
        {"DVI file missing", {"-s*", "nothere"}, "", 4, "! File nothere.dvi not found\n", {}},
        {"typed, DVI file missing", {"nothere"}, "\n\n", 4, "! File nothere.dvi not found\n", {}},
        {"message file in a missing directory",
         {"-s*", "paper", "x", "nodir/m"},
         "",
         4,
         "! Unable to open output file nodir/m.msg\n",
         {}},
        // A run that fails leaves no message file of its own.
        {"document file in a missing directory",
         {"-s*", "paper", "nodir/d"},
         "",
         4,
         "! Unable to open output file nodir/d.doc\n",
         {}},
        {"document file would replace the DVI file",
         {"-s*", "paper", "paper.dvi"},
         "",
         4,
         "! Unable to open output file paper.dvi\n",
         {}},
        {"document file would replace the message file",
         {"-s*", "paper", "same.txt", "same.txt"},
         "",
         4,
         "! Unable to open output file same.txt\n",
         {}},
        {"typed name longer than a line",
         {},
         std::string(85, 'p') + "\n\n\n\n\n",
         4,
         "Input file [.DVI]: Document file [pppppppp.DOC]: Message file [pppppppp.MSG]: ! File " +
             std::string(85, 'p') + " not found\n",
         {}},
        {"directory too long",
         {"-s*", "paper", std::string(70, 'd') + "/x"},
         "",
         4,
         "! Unable to open output file " + std::string(70, 'd') + "/x.doc\n",
         {}},
    };
    for (const CliCase& c : cases) {
        TempDir dir;
        fs::create_directories(dir / "sub");
        fs::create_directories(dir / "out");
        // This directory exists so that the case of the overlong name fails for its length and not
        // for a missing directory.
        fs::create_directories(dir / std::string(70, 'd'));
        // The names cover the ways a DVI file is found: "paperlong9" as written, "paper123456" cut
        // to eight characters and matched to PAPER123.DVI, "CASE" matched to case.DVI whatever the
        // case of its letters.
        for (const char* name :
             {"paper.dvi", "sub/paper.tfx", "paperlong9.dvi", "a.b.c", "case.DVI", "PAPER123.DVI"})
            write_file(dir / name, paper());
        // Setting TeXfonts to the tests' own fonts keeps the result independent of a TeX
        // installation on the machine.
        ProcessResult r = run_pelkar(c.args, c.input, dir.path(), {{"TeXfonts", tfm_dir()}});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        // Read even where the run leaves no message file; `msg_parts` is empty in those cases, so
        // the text is not looked at.
        std::string msg = read_file(dir / c.msg_file);
        for (const std::string& part : c.msg_parts)
            EXPECT_NE(msg.find(part), std::string::npos) << c.name << ": " << part << "\n" << msg;
        // Takes the runs refused before any output was kept. A case such as "start x" also fails,
        // but has parts to find in paper.msg and is passed over here.
        if (c.msg_parts.empty() && c.exit_code != 0) {
            // Nothing is left behind: no output, no new file beside one.
            std::size_t entries = 0;
            // Looks at the top level only; what lies inside sub and out is not examined.
            for (const auto& e : fs::directory_iterator(dir.path())) {
                const std::string name = e.path().filename().string();
                // Only the input names and the directories are allowed, so a leftover paper.msg or
                // a temporary output beginning with ".pelkar-" fails the case.
                EXPECT_TRUE(name.ends_with(".dvi") || name.ends_with(".tfx") ||
                            name.ends_with(".DVI") || name == "a.b.c" || e.is_directory())
                    << c.name << ": " << name;
                ++entries;
            }
            // Guards against a loop that saw no entries and so checked nothing.
            EXPECT_GT(entries, 0U);
        }
        for (const std::string& f : c.files)
            EXPECT_TRUE(file_exists(dir / f)) << c.name << ": " << f;
        // Matters most where the document file is named paper.dvi: the refusal must come before
        // the input is overwritten.
        EXPECT_EQ(read_file(dir / "paper.dvi"), paper()) << c.name << ": the DVI file is untouched";
    }
}

TEST(CommandLine, HelpAndVersionOnlyAsFirstArgument)
{
    // Longer than `usage`: the message for an unknown option ends before these four options.
    const std::string help = usage + "  -u               write the document file in UTF-8\n" +
                             "  -c               place characters as PELKAR 3.5 did (\"?\" beyond "
                             "ASCII)\n" +
                             "  --help           show this help and exit\n" +
                             "  --version        show the version and exit\n";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    };
    // "--helpme" shows that the whole argument must match, not just its beginning.
    std::vector<Case> cases = {
        {{"--help"}, 0, help},
        {{"--version"}, 0, "pelkar (Kolmex) 1.5.0\n"},
        {{"--help", "paper"}, 0, help},
        {{"--version", "-s1"}, 0, "pelkar (Kolmex) 1.5.0\n"},
        // Anywhere else they are options like any other.
        {{"-s*", "--help"}, 1, "Unknown option: --help\n" + usage},
        {{"--helpme"}, 1, "Unknown option: --helpme\n" + usage},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // With a valid DVI file in place, a run that went on past --help would convert it and
        // leave the paper.msg checked for below.
        write_file(dir / "paper.dvi", paper());
        ProcessResult r = run_pelkar(c.args, "", dir.path(), {{"TeXfonts", tfm_dir()}});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        // An unknown option is reported on standard output too, so standard error stays empty in
        // every case here.
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_FALSE(file_exists(dir / "paper.msg")) << c.args[0] << ": nothing else is done";
    }
}

TEST(CommandLine, WriteFailureEndsTheRunWithExitCodeFour)
{
    // A file size limit makes the writes fail (SIGXFSZ ignored, so EFBIG).
    TempDir dir;
    // Written by the test process, to which the size limit does not apply; only the converter's
    // own output has to exceed it.
    write_file(dir / "paper.dvi", read_file(data_dir() + "/pages.dvi"));
    ProcessResult r = run_pelkar({"-s*", "paper"}, "", dir.path(), {{"TeXfonts", tfm_dir()}}, 200);
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    // The check stops at "paper." because either the document or the message file may reach the
    // limit first.
    EXPECT_TRUE(r.err.starts_with("! Cannot write file paper.")) << r.err;
    EXPECT_TRUE(r.err.ends_with(": File too large\n")) << r.err;
    // Both outputs can hit the limit, yet the failure must be reported once.
    std::size_t lines = static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
    EXPECT_EQ(lines, 1u) << r.err;
}

TEST(CommandLine, FileSizeLimitWithTheDefaultSignalIsAWriteFailure)
{
    // SIGXFSZ as a shell leaves it: pelkar ignores it itself and reports.
    TempDir dir;
    write_file(dir / "paper.dvi", read_file(data_dir() + "/pages.dvi"));
    // The job is built by hand here, since the signal's action has to be set in the child before
    // the program starts.
    test_support::ChildJob job =
        pelkar_job({"-s*", "paper"}, dir.path(), {{"TeXfonts", tfm_dir()}});
    job.file_size_limit = 200;
    // An ignored signal stays ignored across exec, so without this the child could inherit that
    // state and the test would prove nothing. The default action of SIGXFSZ ends the process.
    job.before_exec = [] { std::signal(SIGXFSZ, SIG_DFL); };
    test_support::ChildResult r = test_support::run_child(job);
    // Zero means that the program ended by itself; only then does its exit code tell anything.
    EXPECT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
    EXPECT_TRUE(r.err.starts_with("! Cannot write file paper.")) << r.err;
    EXPECT_TRUE(r.err.ends_with(": File too large\n")) << r.err;
}

TEST(CommandLine, ReadFailureIsNotTheEndOfTheFile)
{
    // Reading /proc/self/mem at offset 0 fails with EIO: through a link it
    // stands for a DVI file, then for a TFM file, that cannot be read.
    TempDir dir;
    // The link opens without error and fails at the first read. "self" is resolved by the process
    // that opens it, so the converter meets its own memory, where address 0 is not mapped.
    fs::create_symlink("/proc/self/mem", dir / "paper.dvi");
    ProcessResult r = run_pelkar({"-s*", "paper"}, "", dir.path(), {{"TeXfonts", tfm_dir()}});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.err, "! Cannot read file paper.dvi: Input/output error\n");
    EXPECT_EQ(r.out, "") << "the preamble is read before anything else is done";
    EXPECT_FALSE(file_exists(dir / "paper.msg"));

    // Removes the link, not its target. Without this step the next write would go through the link
    // instead of making a regular file.
    fs::remove(dir / "paper.dvi");
    write_file(dir / "paper.dvi", paper());
    fs::create_directories(dir / "fonts");
    fs::create_symlink("/proc/self/mem", dir / "fonts/cmr10.tfm");
    // A TFM file that can't be read ends the run with exit code 4, unlike a missing one, which is
    // noted in the message file while the conversion goes on.
    r = run_pelkar({"-s*", "paper"}, "", dir.path(), {{"TeXfonts", dir / "fonts/"}});
    EXPECT_EQ(r.exit_code, 4);
    // "/" binds tighter than "+", so the rest of the message is joined to the directory as if it
    // were part of the file name; the resulting text is the same.
    EXPECT_EQ(r.err, "! Cannot read file " + dir / "fonts/cmr10.tfm: Input/output error\n");
}

}  // namespace
