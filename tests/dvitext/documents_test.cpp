// Documents made by the real tex and latex, with the TFM files they use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.hpp"

using namespace pelkar_test;
namespace fs = std::filesystem;

namespace {

// Converts DVI fixtures and one document typeset on the spot, then checks the exit code, the
// message log and the text output. The fixture tests go through convert_fixture and get all three
// in a RunResult. The end-to-end test runs tex and then the program in one temporary directory and
// reads note.msg and note.doc from there. Log checks look for fragments, while text checks mostly
// compare the blank-free rows that pages_of returns.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The pages of a .doc file, each as its non-empty rows with the blanks
// taken out (the grid's columns are coarser than the letters).
std::vector<std::vector<std::string>> pages_of(const std::string& doc)
{
    // The list starts with one page, so a text without any form feed, even an empty one, still
    // gives one page.
    std::vector<std::vector<std::string>> pages(1);
    for (std::string line : crlf_lines(doc)) {
        if (!line.empty() && line[0] == '\f') {
            pages.emplace_back();
            line.erase(0, 1);
        }
        // Blanks go before the emptiness test, so a row of spaces alone is dropped too. Row
        // indexes in the tests therefore count printed rows, not grid rows.
        std::erase(line, ' ');
        if (!line.empty()) pages.back().push_back(line);
    }
    return pages;
}

// The fixtures are read with the original placement (-c), whose cells
// these tests check.
RunResult convert_fixture(const TempDir& dir, const std::string& name,
                          std::vector<std::string> options)
{
    options.insert(options.begin(), "-c");
    return convert(dir, read_file(data_dir() + "/" + name), std::move(options));
}

TEST(Documents, PlainTexPagesMathAndRuledTable)
{
    TempDir dir;
    RunResult r = convert_fixture(dir, "pages.dvi", {"-s*.*"});
    EXPECT_EQ(r.exit_code, 0) << r.msg;
    for (const char* font : {"cmr10", "cmmi10", "cmr7", "cmmi7", "cmex10"})
        EXPECT_TRUE(contains(r.msg, std::string(": ") + font + "---loaded at size ")) << font;
    // 42 is the byte offset of the page: 15 fixed preamble bytes plus the 27 characters of TeX's
    // own comment.
    EXPECT_TRUE(contains(r.msg, "42: beginning of page 1.7 \r\n"));
    EXPECT_TRUE(contains(r.msg, ": beginning of page 2.8 \r\n"));
    EXPECT_TRUE(contains(r.msg, ": beginning of page 3.9 \r\n"));
    EXPECT_FALSE(contains(r.msg, "non-ASCII")) << "the special is plain text";

    auto pages = pages_of(r.doc);
    ASSERT_EQ(pages.size(), 3u) << r.doc;
    ASSERT_GE(pages[0].size(), 2u);
    EXPECT_EQ(pages[0][0], "Firstpagewordsalphabetagamma.");
    EXPECT_TRUE(pages[0][1].starts_with("Math:x2+y2=z2and")) << pages[0][1];
    ASSERT_EQ(pages[1].size(), 5u) << r.doc;
    EXPECT_EQ(pages[1][0], "Secondpagedeltaepsilon.");
    // The search gives npos when the row holds nothing but dashes, so the length of the rule is
    // left open.
    EXPECT_EQ(pages[1][1].find_first_not_of('-'), std::string::npos) << "the top rule";
    EXPECT_EQ(pages[1][2], "Name-Value") << "a vertical rule is a column of -";
    EXPECT_EQ(pages[1][4], "one-1");
    EXPECT_EQ(pages[2], std::vector<std::string>{"Thirdpagezetaetatheta."});
}

TEST(Documents, MagnificationAndScaledFont)
{
    TempDir dir;
    RunResult r = convert_fixture(dir, "mag.dvi", {"-s*"});
    EXPECT_EQ(r.exit_code, 0) << r.msg;
    EXPECT_TRUE(contains(r.msg, "magnification=2000;       0.00000581 pixels per DVI unit\r\n"));
    // The 2400 includes the document's magnification: 786432 / 655360 = 1.2, times 2000. The size
    // in DVI units leaves it out.
    EXPECT_TRUE(contains(r.msg, ": cmr10 scaled 2400---loaded at size 786432 DVI units \r\n"
                                " (this font is magnified 240%) \r\n"));
    auto pages = pages_of(r.doc);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 2u) << r.doc;
    EXPECT_TRUE(pages[0][0].starts_with("SmallwordsBigwords")) << pages[0][0];
    EXPECT_EQ(pages[0][1], "end.");
}

TEST(Documents, LatexArticleWithTabular)
{
    TempDir dir;
    RunResult r = convert_fixture(dir, "article.dvi", {"-s*", "-p1"});
    EXPECT_EQ(r.exit_code, 0) << r.msg;
    EXPECT_TRUE(contains(r.msg, ": cmbx12 scaled 1200---loaded at size 943718 DVI units \r\n"
                                " (this font is magnified 120%) \r\n"));
    EXPECT_FALSE(contains(r.msg, "beginning of page 2")) << "-p1 converts one page";
    auto pages = pages_of(r.doc);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].size(), 10u) << r.doc;
    EXPECT_EQ(pages[0][0], "1Intro");
    EXPECT_TRUE(pages[0][1].starts_with("LaTeXtextwith")) << pages[0][1];
    EXPECT_EQ(pages[0][5], "Item-Count");
    EXPECT_EQ(pages[0][9], "Apples-3");

    // Without -p the run goes on to the end of the document, so comparing the whole result also
    // shows that no page follows page 2.
    r = convert_fixture(dir, "article.dvi", {"-s2"});
    EXPECT_EQ(pages_of(r.doc), (std::vector<std::vector<std::string>>{{"Lastpageofthearticle."}}));
}

// Runs tex on a document written here, then the program, end to end.
TEST(Documents, TexItselfEndToEnd)
{
    if (std::system("command -v tex >/dev/null 2>&1") != 0) GTEST_SKIP() << "tex is not installed";
    TempDir dir;
    // Setting \count0 after \eject numbers the second page 42, which lets -s42 pick it.
    // \nopagenumbers keeps page numbers out of the rows compared below.
    write_file(dir / "note.tex", "\\hsize=4in \\parindent=0pt \\nopagenumbers\n"
                                 "Alpha beta.\\par\\vskip 24pt Gamma delta.\n"
                                 "\\vfill\\eject\\count0=42 Omega.\n\\bye\n");
    std::string command =
        "cd '" + dir.path() + "' && tex -interaction=batchmode note.tex >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The final // makes the search descend into subdirectories. If cmr10 is not at the usual TeX
    // Live place, the test suite's own TFM directory is used.
    std::string tfm_root = "/usr/share/texlive/texmf-dist/fonts/tfm//";
    if (!fs::exists("/usr/share/texlive/texmf-dist/fonts/tfm/public/cm/cmr10.tfm"))
        tfm_root = tfm_dir();
    ProcessResult p = run_pelkar({"-s42", "note"}, "", dir.path(), {{"TeXfonts", tfm_root}});
    EXPECT_EQ(p.exit_code, 0) << p.out << p.err;
    std::string msg = read_file(dir / "note.msg");
    EXPECT_TRUE(contains(msg, "Font 0: cmr10---loaded at size 655360 DVI units \r\n")) << msg;
    EXPECT_TRUE(contains(msg, ": beginning of page 42 \r\n"));
    EXPECT_FALSE(contains(msg, "beginning of page 1 "));
    EXPECT_EQ(pages_of(read_file(dir / "note.doc")),
              (std::vector<std::vector<std::string>>{{"Omega."}}));

    p = run_pelkar({"-p1", "note"}, "", dir.path(), {{"TeXfonts", tfm_root}});
    EXPECT_EQ(p.exit_code, 0);
    // Read row by row instead of through pages_of, which would drop the blank rows that the
    // distance below counts.
    std::vector<std::string> rows = crlf_lines(read_file(dir / "note.doc"));
    // Two rows apart: the 24pt skip plus the baseline is three rows of 12pt.
    ASSERT_GE(rows.size(), 4u);
    // 0 also stands for "not found". A missing alpha fails the check for more than 0; a missing
    // gamma makes the unsigned difference wrap to a huge number, which is not 3.
    std::size_t alpha = 0, gamma = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::erase(rows[i], ' ');
        if (rows[i] == "Alphabeta.") alpha = i;
        if (rows[i] == "Gammadelta.") gamma = i;
    }
    EXPECT_GT(alpha, 0u);
    EXPECT_EQ(gamma - alpha, 3u) << read_file(dir / "note.doc");
}

}  // namespace
