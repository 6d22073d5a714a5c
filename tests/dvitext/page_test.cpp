// The page interpreter and the page grid, on crafted pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "byte_input.hpp"
#include "page_interpreter.hpp"
#include "test_support.hpp"

using namespace pelkar_test;

namespace {

constexpr std::int32_t col = 344060;  // one column of a 10 pt testfont character
constexpr std::int32_t row = 786432;  // one text row (12 pt)

using Body = std::function<void(DviWriter&)>;

struct PageRun {
    RunResult r;
    std::string page_msg;   // what the message file holds after the first page heading
    std::int64_t body = 0;  // position of the first command of the first page
};

class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        TfmLayout layout;
        layout.first = 0;
        layout.last = 255;
        layout.width_index.assign(256, 1);
        layout.width_index[200] = 0;  // code 200 is absent
        write_file(dir / "testfont.tfm", make_tfm(layout));
    }

    // One page per body; font 0 is testfont at 10 pt, font 1 at 20 pt.
    PageRun run(std::vector<Body> pages, std::int32_t maxh = 100000000, int maxstackdepth = 10)
    {
        DviWriter d;
        d.pre();
        d.post_font(0, "testfont").post_font(1, "testfont", 1310720, 655360);
        PageRun p;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            d.bop(static_cast<std::int32_t>(i + 1));
            if (i == 0) p.body = static_cast<std::int64_t>(d.size());
            pages[i](d);
            d.eop();
        }
        d.post(43725786, maxh, maxstackdepth).post_post();
        p.r = convert(dir, d.bytes(), {"-c", "-s*"}, {{"TeXfonts", dir.path() + "/"}});
        std::size_t at = p.r.msg.find("beginning of page 1 \r\n");
        if (at != std::string::npos) p.page_msg = p.r.msg.substr(at + 22);
        return p;
    }
    PageRun run(Body page, std::int32_t maxh = 100000000, int maxstackdepth = 10)
    {
        return run(std::vector<Body>{std::move(page)}, maxh, maxstackdepth);
    }
    std::string at(std::int64_t location) { return std::to_string(location) + ": "; }

    TempDir dir;
};

TEST_F(Page, EmptyPagesAndFormFeeds)
{
    PageRun p = run([](DviWriter&) {});
    EXPECT_EQ(p.page_msg, " \r\n");
    EXPECT_EQ(p.r.doc, "");
    p = run({[](DviWriter&) {}, [](DviWriter&) {}});
    EXPECT_EQ(p.r.doc, "\f") << "only the form feed for the second empty page";
    p = run({[](DviWriter& d) { d.fnt(0).set_char('A'); }, [](DviWriter&) {}});
    EXPECT_EQ(p.r.doc, "A\r\n\f");
}

TEST_F(Page, CharactersAndCells)
{
    // Row 3, column 5: two empty lines, then four blanks and the character.
    PageRun p = run([](DviWriter& d) { d.fnt(0).down4(2 * row).right4(4 * col).set_char('x'); });
    EXPECT_EQ(p.r.doc, "\r\n\r\n    x\r\n");
    EXPECT_EQ(p.page_msg, " \r\n");

    // set2 300 places code 44 and advances; a space and a code above 126
    // show as "?"; the character placed last in a cell wins.
    p = run([](DviWriter& d) {
        d.fnt(0).u8(129).u16(300).set_char(' ').u8(128).u8(127).u8(133).u8('A').set_char('B');
    });
    EXPECT_EQ(p.r.doc, ",??B\r\n");
}

TEST_F(Page, InvalidCharactersAndFonts)
{
    PageRun p = run([](DviWriter& d) {
        d.set_char('A');                         // no font selected yet
        d.fnt(0).u8(128).u8(200).set_char('C');  // code 200 is absent: no cell, no advance
        d.fnt(5).set_char('D');                  // never defined
        d.fnt(0).set_char('E');
    });
    std::int64_t b = p.body;
    EXPECT_EQ(p.page_msg, at(b) + "character 65 invalid in font UNDEFINED! \r\n" + at(b + 2) +
                              "character 200 invalid in font testfont! \r\n" + at(b + 5) +
                              "invalid font selection: font 5 was never defined! \r\n" + at(b + 6) +
                              "character 68 invalid in font UNDEFINED! \r\n"
                              " \r\n");
    EXPECT_EQ(p.r.doc, "CE\r\n");
}

TEST_F(Page, SmallMovesAccumulateAndDriftIsBounded)
{
    // Font 1 (20 pt) has a space of 0.63 column, so 0.4-column moves are
    // small: they round to nothing until the exact position is more than
    // two columns ahead.
    const std::int32_t small = 2 * col / 5;
    auto moves = [&](int n, std::int32_t last = 0) {
        return [=](DviWriter& d) {
            d.fnt(1);
            for (int i = 0; i < n; ++i) d.right4(small);
            if (last) d.right4(last);
            d.fnt(0).set_char('A');
        };
    };
    EXPECT_EQ(run(moves(2)).r.doc, "A\r\n");
    EXPECT_EQ(run(moves(6)).r.doc, "A\r\n") << "2.4 columns ahead: within the drift";
    EXPECT_EQ(run(moves(7)).r.doc, " A\r\n") << "2.8 columns ahead: corrected to 2 behind";
    // A move of at least a space resets to the rounded exact position
    // (0.8 + 0.8 -> 2, where adding the rounded move would give 1).
    EXPECT_EQ(run(moves(2, 4 * col / 5)).r.doc, "  A\r\n");
}

// A line of characters, moves of every short form, pushes, pops and font
// changes, set twice: first with its base line on row 7, then on row 3.
// The first time every character and every move down reaches a new
// largest |h| or |v|; the second time none does, so the two lines take
// different paths through the interpreter and must still come out the
// same, whether or not their commands cross a block boundary of the byte
// input. Font 2 is testfont at 14 pt: 1.4 columns a character, 1 in the
// running column, so its characters need the drift correction.
TEST_F(Page, LinesAlikeWhateverTheirPathOrBlock)
{
    const std::int32_t small = 3 * col / 10;  // below font 0's space (0.317 column)
    auto s24 = [](std::int32_t v) { return v & 0xFFFFFF; };
    auto line = [&](DviWriter& d) {
        d.u8(141).fnt(0).set_char('A').set_char('B');
        for (int i = 0; i < 9; ++i) d.u8(145).u24(small);    // right3: drift corrected
        d.set_char('C').u8(150).u24(2 * col).set_char('D');  // w3, then w0
        d.u8(147).set_char('E').u8(147);
        d.u8(155).u24(3 * col / 2).u8(152).set_char('F').u8(152);          // x3, then x0
        d.u8(154).u16(20000).u8(152).u8(152).u8(152).set_char('G');        // x2
        d.set_char(1).set_char(127).u8(143).u8(0xF0).u8(144).u16(0x8AD0);  // right1 -16, right2
        d.u8(155).u24(s24(-col / 2)).u8(152).set_char('H');                // x3 back, twice
        d.u8(148).u8(100).u8(149).u16(30000).u8(147).set_char('I');        // w1, w2
        d.u8(153).u8(0x80).u8(143).u8(5).set_char(12).set_char('J');       // x1 -128, right1
        // One row down (y3), eight third rows down (down3: drift corrected),
        // back up (z3), down again by y and up by z3 again.
        d.u8(164).u24(row).set_char('K');
        for (int i = 0; i < 8; ++i) d.u8(159).u24(row / 3);
        d.set_char('L').u8(169).u24(s24(-row - 8 * (row / 3))).set_char('M');
        d.u8(141).u8(161).set_char('N').u8(162).u8(3).u8(142);         // push, y0, y1 3, pop
        d.set_char('O').u8(161).set_char('Q').u8(169).u24(s24(-row));  // y0 as pushed, z3
        d.u8(157).u8(0x40).u8(158).u16(0x1000);                        // down1, down2
        d.u8(167).u8(0x10).u8(166).u8(168).u16(0).set_char('P');       // z1, z0, z2
        d.fnt(2);
        for (char c : std::string("klmnopqrstuvwxyz")) d.set_char(c);
        d.u8(142);
    };
    auto rows_of = [](const std::string& doc) {
        std::vector<std::string> rows;
        for (std::size_t at = 0, end; (end = doc.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            rows.push_back(doc.substr(at, end - at));
        return rows;
    };
    std::vector<std::string> first;
    for (int padding = 0; padding < 1024; padding += 37) {
        SCOPED_TRACE(padding);
        DviWriter d;
        d.pre();
        d.post_font(0, "testfont").post_font(2, "testfont", 917504, 655360);
        d.bop(1);
        for (int left = padding; left > 0; left -= 200)
            d.special(std::string(static_cast<std::size_t>(std::min(left, 200)), 'x'));
        d.down4(6 * row);
        line(d);
        d.down4(-4 * row);
        line(d);
        d.eop();
        d.post().post_post();
        RunResult r = convert(dir, d.bytes(), {"-c", "-s*"}, {{"TeXfonts", dir.path() + "/"}});
        const std::string heading = "beginning of page 1 \r\n";
        const std::size_t page_msg = r.msg.find(heading);
        ASSERT_NE(page_msg, std::string::npos);
        EXPECT_EQ(r.msg.substr(page_msg + heading.size()), " \r\n") << "nothing to report";
        std::vector<std::string> rows = rows_of(r.doc);
        ASSERT_EQ(rows.size(), 9U) << r.doc;
        EXPECT_EQ(rows[0] + rows[1] + rows[5], "") << r.doc;
        for (std::size_t k = 2; k < 5; ++k) EXPECT_EQ(rows[k], rows[k + 4]) << r.doc;
        if (first.empty()) first = rows;
        EXPECT_EQ(rows, first);
    }
    ASSERT_EQ(first.size(), 9U);
    // The letters in order, spread by the moves.
    std::size_t at_letter = 0;
    for (char c : std::string("ABCDEFGHIJMOPklmnopqrstuvwxyz")) {
        std::size_t found = first[6].find(c, at_letter);
        ASSERT_NE(found, std::string::npos) << c << " in " << first[6];
        at_letter = found;
    }
    EXPECT_NE(first[7].find('K'), std::string::npos) << first[7];
    EXPECT_NE(first[7].find('N'), std::string::npos) << first[7];
    EXPECT_NE(first[7].find('Q'), std::string::npos) << first[7];
    EXPECT_NE(first[8].find('L'), std::string::npos) << first[8];
}

TEST_F(Page, RulesAndTheGrid)
{
    // A rule with no height draws nothing but set_rule still advances.
    PageRun p = run([](DviWriter& d) { d.fnt(0).u8(132).s32(0).s32(2 * col).set_char('A'); });
    EXPECT_EQ(p.r.doc, "  A\r\n");

    // Columns 130 to 140 on row 5: truncated to 130..132.
    p = run([](DviWriter& d) { d.right4(129 * col).down4(4 * row).u8(137).s32(1).s32(11 * col); });
    EXPECT_EQ(p.page_msg, " \r\nRule at cols 130,140 and rows 5,5 truncated to\r\n"
                          "the range of PELKAR (132,88).\r\n"
                          " \r\n");
    EXPECT_EQ(p.r.doc, "\r\n\r\n\r\n\r\n" + std::string(129, ' ') + "---\r\n");

    // A rule reaching below row 88 is cut there: all 88 rows are written.
    p = run([](DviWriter& d) { d.down4(100 * row).u8(137).s32(20 * row - 10).s32(col); });
    EXPECT_NE(p.page_msg.find("Rule at cols 1,1 and rows 82,101 truncated to\r\n"),
              std::string::npos);
    std::vector<std::string> lines = crlf_lines(p.r.doc);
    ASSERT_EQ(lines.size(), 88u);
    EXPECT_EQ(lines[80], "");
    EXPECT_EQ(lines[81], "-");
    EXPECT_EQ(lines[87], "-");

    // Wholly outside, and a character outside.
    p = run([](DviWriter& d) {
        d.fnt(0).right4(140 * col).u8(137).s32(row).s32(col);
        d.right4(-8 * col).set_char('Z');
        d.down4(-2 * row).right4(-133 * col).set_char('Y');
    });
    EXPECT_EQ(p.page_msg, " \r\nRule at cols 141,141 and rows 1,1 outside\r\n"
                          "the range of PELKAR (132,88).\r\n"
                          " \r\nChar \"Z\" at col 133 and row 1 outside\r\n"
                          "the range of PELKAR (132,88).\r\n"
                          " \r\nChar \"Y\" at col 1 and row -1 outside\r\n"
                          "the range of PELKAR (132,88).\r\n"
                          " \r\n");
    EXPECT_EQ(p.r.doc, "");

    // Rules replace text, later text replaces rules, and a rule left of
    // text keeps the row's length; a tall rule is a column of "-".
    p = run([](DviWriter& d) {
        d.fnt(0);
        for (char c : std::string("abcdef")) d.set_char(c);
        d.u8(141).right4(-5 * col).u8(137).s32(1).s32(2 * col).u8(142);
        d.right4(-3 * col).set_char('X');
        d.down4(2 * row).u8(137).s32(3 * row - 10).s32(col);
    });
    EXPECT_EQ(p.r.doc, "a--X-f\r\n    -\r\n    -\r\n");
}

TEST_F(Page, StackReports)
{
    PageRun p = run([](DviWriter& d) { d.u8(142).fnt(0).set_char('A').u8(141).u8(141); });
    std::int64_t b = p.body;
    EXPECT_EQ(p.page_msg, at(b) + "(illegal at level zero)! \r\n" + at(b + 5) +
                              "stack not empty at end of page (level 2)! \r\n");
    EXPECT_EQ(p.r.doc, "A\r\n") << "the page is still written";

    p = run([](DviWriter& d) {
        for (int i = 0; i < 101; ++i) d.u8(141);
    });
    b = p.body;
    EXPECT_EQ(p.page_msg, at(b + 10) + "deeper than claimed in postamble! \r\n" + at(b + 100) +
                              "PELKAR capacity exceeded (stack size=100)!\r\n"
                              " Bad DVI file: page ended unexpectedly!");
    EXPECT_EQ(p.r.exit_code, 1);
    EXPECT_EQ(p.r.doc, "") << "an abandoned page is not written";
}

TEST_F(Page, OverflowAndExtremePositions)
{
    PageRun p = run([](DviWriter& d) { d.right4(10).right4(2147483647); }, 1000);
    EXPECT_EQ(p.page_msg, at(p.body + 5) +
                              "arithmetic overflow! parameter changed from 2147483647 to 2147483637"
                              " warning: |h|>1000! \r\n \r\n");
    // The same downwards and to the left; raised extremes are not reported again.
    p = run([](DviWriter& d) { d.down4(-10).down4(-2147483647).down4(5).down4(-5).right4(-2000); },
            1000);
    std::int64_t b = p.body;
    EXPECT_EQ(p.page_msg,
              at(b + 5) +
                  "arithmetic overflow! parameter changed from -2147483647 to -2147483637"
                  " warning: |v|>43725786! \r\n" +
                  at(b + 20) + "warning: |h|>1000! \r\n \r\n");
    ASSERT_TRUE(p.r.state);
    EXPECT_EQ(p.r.state->page.at.v, -2147483647);
    // -2^31 from 0 is no overflow; the position's magnitude saturates.
    p = run([](DviWriter& d) { d.down4(-2147483647 - 1); }, 1000);
    EXPECT_EQ(p.page_msg, at(p.body) + "warning: |v|>43725786! \r\n \r\n");
    ASSERT_TRUE(p.r.state);
    EXPECT_EQ(p.r.state->page.at.v, -2147483647 - 1);
}

TEST_F(Page, SpecialsAndUndefinedCommands)
{
    PageRun p = run([](DviWriter& d) {
        d.special("plain text");
        d.special(std::string("a\tb", 3));
        d.u8(242).s32(-5);
        d.u8(250);
        d.u8(255);
        d.u8(247);
    });
    std::int64_t b = p.body;
    EXPECT_EQ(p.page_msg, at(b + 12) + "non-ASCII character in xxx command! \r\n" + at(b + 17) +
                              "string of negative length! \r\n" + at(b + 22) +
                              "undefined command 250! \r\n" + at(b + 23) +
                              "undefined command 255! \r\n" + at(b + 24) +
                              "preamble command within a page!!\r\n"
                              " Bad DVI file: page ended unexpectedly!");
    p = run([](DviWriter& d) { d.u8(248); });
    EXPECT_EQ(p.page_msg, at(p.body) + "postamble command within a page!!\r\n"
                                       " Bad DVI file: page ended unexpectedly!");
}

}  // namespace
