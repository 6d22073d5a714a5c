// The converter on a Linux system: TeX Live's fonts, long names, input
// without end, FIFOs and devices as output files, and the terminal line
// after an early stop.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host_files.hpp"
#include "test_support.hpp"

using namespace pelkar_test;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One page holding the character c in font 0 (cmr10).
std::string one_page(char c)
{
    DviWriter d;
    d.pre();
    d.post_font(0, "cmr10");
    d.bop(1).fnt(0).set_char(c).eop();
    d.post().post_post();
    return d.bytes();
}

TEST(TexLive, LatexDocumentWithoutFontVariablesLoadsEveryFont)
{
    if (std::system("command -v latex >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "latex is not installed";
    TempDir dir;
    write_file(dir / "paper.tex", "\\documentclass{article}\\begin{document}\n"
                                  "\\section{Intro} Text with \\emph{emphasis}, \\textbf{bold} "
                                  "and $x^2+\\sum_i y_i$.\n\\end{document}\n");
    std::string command =
        "cd '" + dir.path() + "' && latex -interaction=batchmode paper.tex >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Only PATH: neither TeXfonts nor TEXFONTS.
    ProcessResult r = run_pelkar({"-s*", "paper"}, "", dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string msg = read_file(dir / "paper.msg");
    // The postamble's definitions, each loaded; the page's repeat them.
    EXPECT_GE(count_of(msg, "---loaded at size "), 5u) << msg;
    EXPECT_FALSE(contains(msg, "not loaded")) << msg;
    std::string doc = read_file(dir / "paper.doc");
    std::erase(doc, ' ');
    EXPECT_TRUE(contains(doc, "1Intro")) << doc;
    EXPECT_TRUE(contains(doc, "Textwith")) << doc;

    // An empty TeXfonts counts as unset; a font TeX Live lacks is not made.
    DviWriter d;
    d.pre();
    d.post_font(0, "cmr10");
    d.post_font(1, "nosuchfontanywhere");
    d.bop(1).fnt(0).set_char('A').eop();
    d.post().post_post();
    write_file(dir / "two.dvi", d.bytes());
    r = run_pelkar({"-s*", "two"}, "", dir.path(), {{"TeXfonts", ""}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    msg = read_file(dir / "two.msg");
    EXPECT_TRUE(contains(msg, "Font 0: cmr10---loaded at size 655360 DVI units \r\n")) << msg;
    EXPECT_TRUE(contains(msg, "Font 1: nosuchfontanywhere"
                              "---not loaded, TFM file can't be opened! \r\n"))
        << msg;
    EXPECT_FALSE(fs::exists(dir / "nosuchfontanywhere.tfm"));

    // A font in the current directory comes first, as with a font list.
    TfmLayout own;
    own.check_sum = 4242;
    write_file(dir / "cmr10.tfm", make_tfm(own));
    DviWriter e;
    e.pre();
    e.post_font(0, "cmr10", 655360, 655360, 1);
    e.bop(1).eop();
    e.post().post_post();
    write_file(dir / "own.dvi", e.bytes());
    r = run_pelkar({"-s*", "own"}, "", dir.path());
    EXPECT_TRUE(contains(read_file(dir / "own.msg"), "   (1 vs. 4242)"))
        << read_file(dir / "own.msg");
}

TEST(LongNames, EachDocumentIntoItsOwnFiles)
{
    TempDir dir;
    write_file(dir / "chapter1.dvi", one_page('A'));
    write_file(dir / "chapter10.dvi", one_page('B'));
    std::map<std::string, std::string> env = {{"TeXfonts", tfm_dir()}};
    ProcessResult r = run_pelkar({"-s*", "chapter10"}, "", dir.path(), env);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir / "chapter10.doc"), "B\r\n");
    EXPECT_TRUE(file_exists(dir / "chapter10.msg"));
    EXPECT_FALSE(file_exists(dir / "chapter1.doc")) << "chapter1's files are left alone";
    EXPECT_FALSE(file_exists(dir / "chapter1.msg"));
    r = run_pelkar({"-s*", "chapter1"}, "", dir.path(), env);
    EXPECT_EQ(read_file(dir / "chapter1.doc"), "A\r\n");
    EXPECT_EQ(read_file(dir / "chapter10.doc"), "B\r\n");

    // Typed, the prompts show the name found.
    r = run_pelkar({}, "chapter10\n\n\n\n\n", dir.path(), env);
    EXPECT_TRUE(r.out.starts_with("Input file [.DVI]: Document file [chapter10.DOC]: "
                                  "Message file [chapter10.MSG]: "))
        << r.out;

    // Where only the DOS form exists, it is found, and the outputs keep it.
    fs::remove(dir / "chapter10.dvi");
    fs::remove(dir / "chapter1.doc");
    fs::remove(dir / "chapter10.doc");
    r = run_pelkar({"-s*", "chapter10"}, "", dir.path(), env);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir / "chapter1.doc"), "A\r\n");
    EXPECT_FALSE(file_exists(dir / "chapter10.doc"));
}

TEST(LongNames, TfmFileUnderTheNameAsWrittenFirst)
{
    TempDir dir;
    fs::create_directories(dir / "fonts");
    TfmLayout written, dos;
    written.check_sum = 111;
    dos.check_sum = 222;
    write_file(dir / "fonts/longfontname10.tfm", make_tfm(written));
    write_file(dir / "fonts/longfont.tfm", make_tfm(dos));
    DviWriter d;
    d.pre();
    d.post_font(0, "longfontname10", 655360, 655360, 111);
    d.post_font(1, "longfontname99", 655360, 655360, 111);
    d.bop(1).eop();
    d.post().post_post();
    RunResult r = convert(dir, d.bytes(), {"-s*"}, {{"TeXfonts", dir / "fonts/"}});
    EXPECT_TRUE(contains(r.msg, "Font 0: longfontname10---loaded at size 655360 DVI units"))
        << r.msg;
    // Without a file of its own name, the DOS form serves: its check sum differs.
    EXPECT_TRUE(contains(r.msg, "Font 1: longfontname99---beware: check sums do not agree!\r\n"
                                "   (111 vs. 222)\r\n"
                                "   ---beware: TFM file found as longfont.tfm!\r\n"
                                "   ---loaded at size"))
        << r.msg;
    EXPECT_EQ(count_of(r.msg, "found as"), 1u) << "the name as written is no other name";
}

// The name as written anywhere along the list comes before a DOS form in
// an earlier directory.
TEST(LongNames, NameAsWrittenInEveryDirectoryBeforeAnyDosForm)
{
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b/deep");
    TfmLayout in_a, in_b;
    in_a.check_sum = 111;
    in_b.check_sum = 222;
    write_file(dir / "a/longfontname12.tfm", make_tfm(in_a));  // DOS form longfont.tfm
    write_file(dir / "b/deep/longfontname10.tfm", make_tfm(in_b));
    DviWriter d;
    d.pre();
    d.post_font(0, "longfontname10", 655360, 655360, 222);
    d.bop(1).eop();
    d.post().post_post();
    RunResult r =
        convert(dir, d.bytes(), {"-s*"}, {{"TeXfonts", dir / "a/;" + std::string(dir / "b//")}});
    EXPECT_TRUE(contains(r.msg, "Font 0: longfontname10---loaded at size 655360 DVI units"))
        << r.msg;
    EXPECT_FALSE(contains(r.msg, "beware")) << r.msg;
}

// The resident memory of a running process, in KiB; -1 when unknown.
long resident_kib(pid_t pid, const std::string& field = "VmRSS:")
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

TEST(BoundedInput, EndlessLineAtThePrompts)
{
    TempDir dir;
    write_file(dir / "paper.dvi", one_page('A'));
    // At the file-name prompt, and at the starting page prompt.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"paper"}}) {
        test_support::ChildJob job = pelkar_job(args, dir.path(), {{"TeXfonts", tfm_dir()}});
        job.stdin_path = "/dev/zero";
        job.timeout = std::chrono::seconds(20);
        test_support::RunningChild child(job);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        long early = resident_kib(child.pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        long late = resident_kib(child.pid());
        child.kill(SIGKILL);
        test_support::ChildResult result = child.wait();
        ASSERT_GT(early, 0) << "the program ended early: " << result.out << result.err;
        ASSERT_GT(late, 0);
        // Reading at hundreds of MB/s, a growing answer would take far more.
        EXPECT_LT(late - early, 2048) << (args.empty() ? "file name" : "starting page") << ": "
                                      << early << " KiB, then " << late << " KiB";
    }
}

TEST(MissingFonts, SearchedOnceEach)
{
    TempDir dir;
    // A tree of 3,000 files in 100 directories, none of them a TFM file.
    for (int d = 0; d < 100; ++d) {
        std::string sub = dir / ("tree/d" + std::to_string(d));
        fs::create_directories(sub);
        for (int f = 0; f < 30; ++f) write_file(sub + "/file" + std::to_string(f) + ".txt", "x");
    }
    DviWriter w;
    w.pre();
    for (int k = 0; k < 1000; ++k) w.post_font(k, "missing" + std::to_string(k % 10));
    w.bop(1).eop();
    w.post().post_post();
    RunResult r = convert(dir, w.bytes(), {"-s*"}, {{"TeXfonts", dir / "tree//"}});
    ASSERT_TRUE(r.state);
    std::size_t listed = r.state->directories_listed;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(count_of(r.msg, "---not loaded, TFM file can't be opened! \r\n"), 1000u);
    EXPECT_TRUE(contains(r.msg, "Font 999: missing9---not loaded, TFM file can't be opened!"));
    // The current directory and the tree's 101 directories, each listed
    // once in the run, whatever the number of names looked for.
    EXPECT_LE(listed, 102u) << "a directory was listed again";
    EXPECT_GE(listed, 101u) << "the tree was not searched";
}

TEST(OutputFiles, FifosAndDevices)
{
    TempDir dir;
    write_file(dir / "paper.dvi", one_page('A'));
    std::map<std::string, std::string> env = {{"TeXfonts", tfm_dir()}};
    ASSERT_EQ(::mkfifo((dir / "msg.fifo").c_str(), 0600), 0);

    // No reader: refused at once instead of waiting for one.
    test_support::ChildJob job = pelkar_job({"-s*", "paper", "x", "msg.fifo"}, dir.path(), env);
    job.timeout = std::chrono::seconds(20);
    test_support::ChildResult r = test_support::run_child(job);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.out, "! Unable to open output file msg.fifo\n");

    // With a reader, the messages go through it.
    int reader = ::open((dir / "msg.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    r = test_support::run_child(job);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_TRUE(got.starts_with("This is PELKAR, Version 3.5/DOS-VX 1.0\r\nOptions selected:"))
        << got;
    EXPECT_EQ(read_file(dir / "x.doc"), "A\r\n");

    // Devices are used by their names, as both files too.
    ProcessResult p = run_pelkar({"-s*", "paper", "/dev/stdout", "/dev/null"}, "", dir.path(), env);
    EXPECT_EQ(p.exit_code, 0) << p.err;
    EXPECT_EQ(p.out, "This is PELKAR, Version 3.5/DOS-VX 1.0\nA\r\n");
    p = run_pelkar({"-s*", "paper", "/dev/null", "/dev/null"}, "", dir.path(), env);
    EXPECT_EQ(p.exit_code, 0) << p.out << p.err;
    EXPECT_FALSE(file_exists("/dev/null.doc"));
    EXPECT_FALSE(file_exists("/dev/stdout.doc"));
}

// The names of the files in a directory that begin with a temporary
// output's prefix.
std::vector<std::string> temporary_outputs(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(".pelkar-"))
            names.push_back(e.path().filename().string());
    return names;
}

void write_output(const pelkar::NewOutput& output, const std::string& text)
{
    ASSERT_EQ(::write(output.file.get(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
}

// An output takes its name's place at the end: over an existing file (whose
// other names keep it), as a new name, and never over a directory that took
// the name meanwhile.
TEST(OutputFiles, NewFileTakesTheNamesPlace)
{
    TempDir dir;
    write_file(dir / "x.doc", "old");
    ASSERT_EQ(::link((dir / "x.doc").c_str(), (dir / "kept.doc").c_str()), 0);
    std::optional<pelkar::NewOutput> x = pelkar::start_output(dir / "x.doc");
    ASSERT_TRUE(x);
    write_output(*x, "new");
    EXPECT_TRUE(pelkar::commit_output(*x));
    EXPECT_EQ(read_file(dir / "x.doc"), "new");
    EXPECT_EQ(read_file(dir / "kept.doc"), "old");

    std::optional<pelkar::NewOutput> z = pelkar::start_output(dir / "z.doc");
    ASSERT_TRUE(z);
    write_output(*z, "first");
    EXPECT_TRUE(pelkar::commit_output(*z));
    EXPECT_EQ(read_file(dir / "z.doc"), "first");

    write_file(dir / "y.doc", "old");
    std::optional<pelkar::NewOutput> y = pelkar::start_output(dir / "y.doc");
    ASSERT_TRUE(y);
    write_output(*y, "new");
    fs::remove(dir / "y.doc");
    fs::create_directory(dir / "y.doc");
    write_file(dir / "y.doc/inside", "kept");
    EXPECT_FALSE(pelkar::commit_output(*y));
    EXPECT_TRUE(fs::is_directory(dir / "y.doc"));
    EXPECT_EQ(read_file(dir / "y.doc/inside"), "kept");

    EXPECT_TRUE(temporary_outputs(dir.path()).empty());
}

TEST(EarlyStop, ReasonOnStandardError)
{
    DviWriter good;
    good.pre();
    good.bop(1).eop();
    good.post().post_post();
    std::string truncated = good.bytes().substr(0, 40);
    struct Case {
        std::vector<std::string> args;
        std::string dvi;
        int exit_code;
        std::string err;
    };
    std::vector<Case> cases = {
        {{"-s*", "paper"},
         truncated,
         1,
         "pelkar: Bad DVI file: only 40 bytes long!; see paper.msg\n"},
        {{"-s7", "paper"},
         good.bytes(),
         1,
         "pelkar: starting page number could not be found!; see paper.msg\n"},
        {{"-sx", "paper", "", "out/log"},
         good.bytes(),
         1,
         "pelkar: Bad option: <start_count> must be, e.g., 1.*.-5; see out/log.msg\n"},
        // What the terminal shows already gets no second line.
        {{"-q", "paper"}, good.bytes(), 1, ""},
        {{"-s*", "nothere"}, good.bytes(), 4, ""},
        {{"-s*", "paper"}, good.bytes(), 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir / "out");
        write_file(dir / "paper.dvi", c.dvi);
        ProcessResult r = run_pelkar(c.args, "", dir.path(), {{"TeXfonts", tfm_dir()}});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // The message file holds the same reason.
    TempDir dir;
    write_file(dir / "paper.dvi", truncated);
    run_pelkar({"-s*", "paper"}, "", dir.path(), {{"TeXfonts", tfm_dir()}});
    EXPECT_TRUE(read_file(dir / "paper.msg").ends_with(" Bad DVI file: only 40 bytes long!"));
}

}  // namespace
