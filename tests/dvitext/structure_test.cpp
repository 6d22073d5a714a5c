// The DVI file's framing: preamble, postamble, back-pointers, starting
// page, pages passed over, and the exit codes of runs that stop there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "byte_input.hpp"
#include "test_support.hpp"

using namespace pelkar_test;
namespace fs = std::filesystem;

namespace {

// The opening of the message file for a run with -s* and no other option on a make_file document.
// The last line is the comment that DviWriter::pre writes by default, so changing that default
// breaks the full comparison below.
const std::string head = "This is PELKAR, Version 3.5/DOS-VX 1.0\r\n"
                         "Options selected:\r\n"
                         "  Starting page = * \r\n"
                         "  Maximum number of pages = 1000000\r\n"
                         "numerator/denominator=25400000/473628672\r\n"
                         "magnification=1000;       0.00000291 pixels per DVI unit\r\n"
                         "'crafted'\r\n";

using Body = std::function<void(DviWriter&, int page)>;

// pre, font 0 = cmr10 in the postamble, `pages` pages (each "A" unless a
// body is given), postamble with `signature` 223 bytes.
DviWriter make_file(int pages = 1, Body body = {}, int totalpages = -1, int signature = 4)
{
    // The offsets used by the tests follow from this layout. The preamble takes 15 bytes plus the
    // 7 of its comment, so page 1 starts at byte 22. A bop takes 1 + 40 + 4 = 45 bytes, so the
    // first command of page 1 is at byte 67. The default body and the eop add 3 bytes, so page 2
    // starts at byte 70 and a two-page file has its post at byte 118.
    DviWriter d;
    d.pre();
    // This writes nothing yet: the definition is held back until post, so it does not shift the
    // page offsets.
    d.post_font(0, "cmr10");
    for (int i = 1; i <= pages; ++i) {
        d.bop(i);
        // A given body replaces the default entirely, so a body that sets characters has to select
        // font 0 itself.
        if (body)
            body(d, i);
        else
            d.fnt(0).set_char('A');
        d.eop();
    }
    d.post(43725786, 30000000, 10, totalpages).post_post(signature);
    return d;
}

// Overwrites four bytes in DVI order, highest byte first, and leaves the length and all later
// offsets as they were. The conversion to unsigned gives two's complement, so -1 becomes four FF
// bytes. The caller must keep at + 3 inside the string, as nothing checks it.
void put_s32(std::string& s, std::int64_t at, std::int64_t value)
{
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(at + i)] = static_cast<char>(u >> (24 - 8 * i));
}

// Without the length test, a text shorter than n would make the subtraction wrap round and substr
// throw. Returning the whole text lets the comparison fail with a readable message instead.
std::string ending(const std::string& text, std::size_t n)
{
    return text.size() < n ? text : text.substr(text.size() - n);
}

TEST(Structure, WholeMessageFileOfASimpleDocument)
{
    TempDir dir;
    DviWriter d = make_file();
    RunResult r = convert(dir, d.bytes());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.msg, head + "Postamble starts at byte " + std::to_string(d.post_at()) +
                         ".\r\n"
                         "maxv=43725786, maxh=30000000, maxstackdepth=10, totalpages=1\r\n"
                         "Font 0: cmr10---loaded at size 655360 DVI units \r\n"
                         " \r\n"
                         " \r\n"
                         "22: beginning of page 1 \r\n"
                         " \r\n");
    EXPECT_EQ(r.doc, "A\r\n");
    // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
    // when it is empty.
    ASSERT_TRUE(r.state);
    EXPECT_DOUBLE_EQ(r.state->conv.tfm_conv, 0.0625);
}

TEST(Structure, MagnificationScalesColumnsButNotRows)
{
    TempDir dir;
    DviWriter d;
    d.pre(25400000, 473628672, 2000);
    d.bop(1).eop().post().post_post();
    RunResult r = convert(dir, d.bytes());
    EXPECT_EQ(r.exit_code, 0);
    // The figure is 581 and not twice the 291 printed at magnification 1000, because rounding
    // comes after the doubling.
    EXPECT_NE(r.msg.find("magnification=2000;       0.00000581 pixels per DVI unit\r\n"),
              std::string::npos)
        << r.msg;
    ASSERT_TRUE(r.state);
    EXPECT_DOUBLE_EQ(r.state->conv.h_conv, 2 * r.state->conv.true_h_conv);
    // DVI numerators count units of 10^-7 m, so 25400000 is 2.54 m or 100 inches, which gives the
    // 100 here. The magnification of 2000 does not appear in the expected value.
    EXPECT_DOUBLE_EQ(r.state->conv.v_conv, 100 * 6.0225 / 473628672);
}

struct FatalCase {
    std::string name;
    std::string file;
    std::string ending;  // how the message file ends
    std::vector<std::string> options = {"-s*"};
};

TEST(Structure, FatalErrorsEndTheMessageFileAndTheRunWithExitCodeOne)
{
    // With the default pages this file is 178 bytes long: post at 118, its 29 bytes of parameters,
    // a 21-byte font definition and 10 bytes from post_post. Each block below damages its own
    // copy, so one case never carries the fault of another block.
    const DviWriter good = make_file(2);
    const std::string g = good.bytes();
    const std::int64_t n = static_cast<std::int64_t>(g.size());
    const std::int64_t post = good.post_at();
    std::vector<FatalCase> cases;
    auto add = [&](std::string name, std::string file, std::string end,
                   std::vector<std::string> options = {"-s*"}) {
        cases.push_back({std::move(name), std::move(file), std::move(end), std::move(options)});
    };
    {
        DviWriter d;
        d.pre();
        std::string s = d.bytes();
        // The 22 bytes of the preamble are padded to 52 with DF, which is 223, the signature byte.
        s.resize(52, '\xDF');
        add("52 bytes", s, " Bad DVI file: only 52 bytes long!");
    }
    // A bad preamble stops the run before any output is created: the reason
    // goes to standard error alone (ending "" below).
    {
        std::string s = g;
        s[0] = 0;
        add("first byte", s, "");
    }
    // The first element is the byte offset in the preamble: the numerator is at 2, after the
    // opcode and the ID byte, and the other two follow at steps of four. The text serves as the
    // name of the case.
    for (auto [field, value, text] :
         {std::tuple{2, 0, "numerator is 0"}, std::tuple{6, -5, "denominator is -5"},
          std::tuple{10, 0, "magnification is 0"}}) {
        std::string s = g;
        put_s32(s, field, value);
        add(text, s, "");
    }
    {
        std::string s = g;
        // Four signature bytes end the file, so the ID byte just before them is at n - 5.
        s[static_cast<std::size_t>(n - 5)] = 3;
        add("ID byte", s, " Bad DVI file: ID byte is 3!");
    }
    {
        std::string s = g;
        // The pointer to post fills the four bytes before the ID byte, from n - 9 to n - 6. The
        // value n is one past the last byte of the file.
        put_s32(s, n - 9, n);
        add("post pointer", s,
            " Bad DVI file: post pointer " + std::to_string(n) + " at byte " +
                std::to_string(n - 9) + "!");
        // Reusing s is fine here, since the same four bytes are written again and the earlier
        // damage is gone. Byte 42 lies among the counts of the first bop and holds 0.
        put_s32(s, n - 9, 42);
        add("not post", s, " Bad DVI file: byte 42 is not post!");
    }
    {
        std::string s = g;
        // The link to the last page follows the post opcode. A bop needs 45 bytes, so one at post
        // - 45 = 73 would run right up to post at 118 and leave no room for an eop.
        put_s32(s, post + 1, post - 45);
        add("page link", s,
            " Bad DVI file: page link " + std::to_string(post - 45) + " after byte " +
                std::to_string(post) + "!");
        // Byte 0 is in range for a page link but holds the pre opcode.
        put_s32(s, post + 1, 0);
        add("not bop", s, " Bad DVI file: byte 0 is not bop!");
    }
    // The added byte gets index n, so it is now the last byte of the file and the one named in the
    // message.
    add("signature", g + "\x05",
        " Bad DVI file: signature in byte " + std::to_string(n) + " should be 223!");
    {
        // Pages are passed over only when the back-pointer walk cannot lead
        // straight to the starting page: here the last page's pointer is
        // lost, so reading starts after the preamble and page 1 is passed
        // over on the way to page 2.
        auto broken_chain = [&](Body body) {
            DviWriter d = make_file(2, body);
            std::string s = d.bytes();
            // The back-pointer follows the bop opcode and ten counts of four bytes: 1 + 40 = 41.
            put_s32(s, d.last_bop() + 41, -1);
            return s;
        };
        add("premature end while passing over", broken_chain([](DviWriter& w, int page) {
                // Command 242 is a special with a four-byte length, here two thousand million
                // bytes that the file does not have.
                if (page == 1) w.u8(242).s32(2000000000);
            }),
            " Bad DVI file: the file ended prematurely!", {"-s2"});
        add("illegal command while passing over", broken_chain([](DviWriter& w, int page) {
                // The nop is at byte 67, which puts the undefined opcode 250 at byte 68.
                if (page == 1) w.nop().u8(250);
            }),
            " Bad DVI file: illegal command at byte 68!", {"-s2"});
    }
    {
        DviWriter d = make_file(1, [](DviWriter& w, int) { w.u8(242).s32(2000000000); });
        add("premature end in a converted page", d.bytes(),
            " Bad DVI file: the file ended prematurely!");
        // The second bop is the first command of the page, hence byte 67 in the message. The page
        // number after its opcode is never given.
        DviWriter e = make_file(1, [](DviWriter& w, int) { w.u8(139); });
        add("bop inside a page", e.bytes(),
            "67: bop occurred before eop!!\r\n Bad DVI file: page ended unexpectedly!");
    }
    // The two pages have count0 1 and 2, so no page matches -s5.
    add("start page not found", g,
        "totalpages=2\r\n"
        "Font 0: cmr10---loaded at size 655360 DVI units \r\n"
        " \r\n"
        " starting page number could not be found!",
        {"-s5"});

    for (const FatalCase& c : cases) {
        // A fresh directory for each case, so that files found or absent after the run are due to
        // this run alone.
        TempDir dir;
        RunResult r = convert(dir, c.file, c.options);
        EXPECT_EQ(r.exit_code, 1) << c.name;
        if (c.ending.empty()) {
            EXPECT_FALSE(file_exists(dir / "out.msg")) << c.name;
            EXPECT_FALSE(file_exists(dir / "out.doc")) << c.name;
            EXPECT_TRUE(r.errors.starts_with("pelkar: Bad DVI file: ")) << c.name << r.errors;
            continue;
        }
        EXPECT_EQ(ending(r.msg, c.ending.size()), c.ending) << c.name << "\n" << r.msg;
    }
}

// A run that cannot read the DVI file, or whose outputs cannot be written,
// leaves older outputs as they were and no new file of its own; one that
// gets so far replaces them only at its end. Devices are written directly.
TEST(Structure, OlderOutputsStayUntilTheRunHasSomethingToWrite)
{
    const std::string older_doc = "a letter, not to be lost\r\n";
    const std::string older_msg = "older messages\r\n";
    DviWriter bad_preamble = make_file(1);
    bad_preamble.bytes()[0] = 0;
    struct Case {
        std::string name;
        std::optional<std::string> dvi;  // none: no DVI file
        int exit_code;
    };
    // An empty string marks the case where the file exists but reading it fails. Both kinds of
    // unreadable input give status 4, while a file that is read and found malformed gives 1.
    const std::vector<Case> cases = {
        {"no DVI file", std::nullopt, 4},
        {"bad preamble", bad_preamble.bytes(), 1},
        {"DVI file that cannot be read", std::string(), 4},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "report.doc", older_doc);
        write_file(dir / "report.msg", older_msg);
        if (c.dvi && !c.dvi->empty()) write_file(dir / "report.dvi", *c.dvi);
        // On Linux this file can be opened, but a read at offset 0 fails because no memory is
        // mapped there.
        if (c.dvi && c.dvi->empty()) fs::create_symlink("/proc/self/mem", dir / "report.dvi");
        ProcessResult r = run_pelkar({"-s*", "report"}, "", dir.path(), {{"TeXfonts", tfm_dir()}});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
        EXPECT_EQ(read_file(dir / "report.doc"), older_doc) << c.name;
        EXPECT_EQ(read_file(dir / "report.msg"), older_msg) << c.name;
        // Two older outputs, plus report.dvi where there is one; a symbolic link counts as an
        // entry too. Any leftover temporary file would raise the number.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  c.dvi ? 3 : 2)
            << c.name << ": a file was left behind";
    }
    // A run whose writes fail: status 4, the older files as they were.
    {
        TempDir dir;
        write_file(dir / "report.doc", older_doc);
        write_file(dir / "report.msg", older_msg);
        write_file(dir / "report.dvi", make_file(3).bytes());
        test_support::ChildJob job =
            pelkar_job({"-s*", "report"}, dir.path(), {{"TeXfonts", tfm_dir()}});
        // The limit is in bytes. The first four message lines alone exceed 100, while the text of
        // three pages is only 11 bytes, so this also shows that report.doc is not replaced when
        // only the messages fail to fit.
        job.file_size_limit = 100;
        test_support::ChildResult r = test_support::run_child(job);
        EXPECT_EQ(r.exit_code, 4) << r.err;
        EXPECT_EQ(read_file(dir / "report.doc"), older_doc);
        EXPECT_EQ(read_file(dir / "report.msg"), older_msg);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
            << "a new file was left behind";
    }
    // A run that gets to its end replaces both, keeping their modes.
    {
        TempDir dir;
        write_file(dir / "report.doc", older_doc);
        write_file(dir / "report.msg", older_msg);
        // 0640 differs from the 0644 that a new file gets under the common umask 022, so the later
        // check can tell a kept mode from a default one.
        fs::permissions(dir / "report.doc", fs::perms(0640));
        write_file(dir / "report.dvi", make_file(1).bytes());
        ProcessResult r = run_pelkar({"-s*", "report"}, "", dir.path(), {{"TeXfonts", tfm_dir()}});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_file(dir / "report.doc"), "A\r\n");
        EXPECT_TRUE(read_file(dir / "report.msg").starts_with("This is PELKAR"));
        EXPECT_EQ(fs::status(dir / "report.doc").permissions() & fs::perms::all, fs::perms(0640));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
    }
}

TEST(Structure, WarningsAreReportedAndTheRunGoesOn)
{
    struct WarningCase {
        std::string name;
        std::string file;
        std::string line;
    };
    std::vector<WarningCase> cases;
    const DviWriter good = make_file(2);
    const std::int64_t post = good.post_at();
    {
        std::string s = good.bytes();
        // Byte 1 is the ID byte of the preamble. A wrong value here only warns, whereas a wrong ID
        // byte at the end of the file is fatal in the test above.
        s[1] = 3;
        cases.push_back({"identification", s, "identification in byte 1 should be 2!\r\n"});
    }
    {
        std::string s = good.bytes();
        // The postamble repeats the preamble's values after the opcode and the page link:
        // numerator at post + 5, denominator at post + 9, magnification at post + 13.
        put_s32(s, post + 5, 25400001);
        cases.push_back({"numerator", s, "numerator doesn't match the preamble!\r\n"});
        s = good.bytes();
        put_s32(s, post + 13, 999);
        cases.push_back({"magnification", s, "magnification doesn't match the preamble!\r\n"});
    }
    cases.push_back({"three signature bytes", make_file(1, {}, -1, 3).bytes(),
                     "not enough signature bytes at end of file (3)\r\n"});
    cases.push_back(
        {"totalpages", make_file(1, {}, 5).bytes(), "there are really 1 pages, not 5!\r\n"});
    {
        // The second page's back-pointer is lost: the walk finds one page,
        // and reading page 2 after page 1 reports the pointer.
        std::string s = good.bytes();
        // The pointer is at 70 + 41 = 111 and should hold 22, the start of page 1.
        put_s32(s, good.last_bop() + 41, -1);
        cases.push_back(
            {"backpointer", s,
             "backpointer in byte " + std::to_string(good.last_bop() + 41) + " should be 22!\r\n"});
    }
    {
        std::string s = good.bytes();
        // Stepping back over four signature bytes, the ID byte, the pointer and the opcode itself
        // gives 178 - 10 = 168.
        std::size_t pp = s.size() - 4 - 1 - 4 - 1;
        s[pp] = 0;
        cases.push_back({"postpost", s, "byte " + std::to_string(pp) + " is not postpost!\r\n"});
    }
    for (const WarningCase& c : cases) {
        TempDir dir;
        RunResult r = convert(dir, c.file);
        EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.msg;
        EXPECT_NE(r.msg.find(c.line), std::string::npos) << c.name << "\n" << r.msg;
        // The warning must not cost any output: the text of a page still has to arrive.
        EXPECT_NE(r.doc.find("A"), std::string::npos) << c.name;
    }
    TempDir dir;
    RunResult r = convert(dir, make_file().bytes());
    EXPECT_EQ(r.msg.find("signature"), std::string::npos) << "four 223 bytes are silent";
}

TEST(Structure, StartPageSelectsTheFirstMatchingPageAndPassesOverTheOthers)
{
    TempDir dir;
    DviWriter d;
    d.pre();
    d.post_font(0, "cmr10");
    for (int i = 1; i <= 10; ++i) {
        // The third count is 0 on even pages and 1 on odd ones, which gives the second run a
        // pattern that count0 alone could not match.
        d.bop(std::array<std::int32_t, 10>{i, 0, i % 2});
        d.fnt(0).set_char('0' + i % 10).eop();
    }
    d.post().post_post();
    RunResult r = convert(dir, d.bytes(), {"-s5", "-p3"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.doc, "5\r\n\f6\r\n\f7\r\n");
    // Only as many counts are shown as the start option names. Page 5 has a third count of 1, yet
    // -s5 prints just 5, while -s*.*.0 below prints 2.0.0.
    EXPECT_NE(r.msg.find(": beginning of page 5 \r\n"), std::string::npos);
    EXPECT_NE(r.msg.find(": beginning of page 7 \r\n"), std::string::npos);
    EXPECT_EQ(r.msg.find(": beginning of page 8"), std::string::npos);

    r = convert(dir, d.bytes(), {"-s*.*.0", "-p2"});
    EXPECT_EQ(r.doc, "2\r\n\f3\r\n") << "the first page with \\count2=0 is page 2";
    EXPECT_NE(r.msg.find(": beginning of page 2.0.0 \r\n"), std::string::npos) << r.msg;
}

TEST(Structure, AFileWithoutPagesEndsNormally)
{
    TempDir dir;
    DviWriter d;
    d.pre();
    d.post_font(0, "cmr10");
    // No bop was written, so the page link in the postamble is -1.
    d.post().post_post();
    RunResult r = convert(dir, d.bytes());
    EXPECT_EQ(r.exit_code, 0) << r.msg;
    // The 15 characters are the end of the font line, 12 with its CR LF, and a blank line of 3.
    EXPECT_EQ(ending(r.msg, 15), "DVI units \r\n \r\n") << r.msg;
    EXPECT_EQ(r.doc, "");
}

TEST(Structure, FontsBeforeTheFirstPageAreReadWithTheDefaultStart)
{
    TempDir dir;
    DviWriter d;
    d.pre();
    // The definition in the byte stream takes 21 bytes, so the first bop is at byte 43 and not
    // directly after the preamble.
    d.fnt_def(0, "cmr10").post_font(0, "cmr10");
    d.bop(1).fnt(0).set_char('A').eop().post().post_post();
    RunResult r = convert(dir, d.bytes());
    EXPECT_EQ(r.exit_code, 0);
    // The postamble has already loaded font 0, so this second definition is listed without the
    // "---loaded at size" part. The leading line end ties the match to the start of a line.
    EXPECT_NE(r.msg.find(" \r\nFont 0: cmr10 \r\n"), std::string::npos) << r.msg;
}

}  // namespace

namespace {

TEST(Structure, RunsInOneProcessStartFromTheSameState)
{
    // A run that stops inside a page, with fonts loaded and the stack in
    // use, leaves nothing behind for the next run.
    TempDir dir;
    DviWriter good = make_file(3);
    RunResult first = convert(dir, good.bytes(), {"-s*", "-p2"});
    DviWriter bad = make_file(1, [](DviWriter& w, int) {
        // Two pushes are left open, the move is the largest a signed four-byte value can hold, and
        // the pre opcode 247 inside a page then stops the run.
        w.fnt(0).u8(141).u8(141).set_char('Q').right4(2147483647).u8(247);
    });
    RunResult stopped = convert(dir, bad.bytes(), {"-s*"});
    EXPECT_EQ(stopped.exit_code, 1);
    RunResult again = convert(dir, good.bytes(), {"-s*", "-p2"});
    EXPECT_EQ(again.exit_code, first.exit_code);
    // Comparing with the first run, not with fixed text, catches any carried-over state that shows
    // in the output.
    EXPECT_EQ(again.msg, first.msg);
    EXPECT_EQ(again.doc, first.doc);
}

}  // namespace
