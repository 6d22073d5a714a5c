// Font definitions, TFM loading and the TFM search.
#include <gtest/gtest.h>

#include <filesystem>

#include "fonts.hpp"
#include "test_support.hpp"

using namespace pelkar_test;
namespace fs = std::filesystem;

namespace {

// Builds small DVI files with DviWriter and matching TFM files with make_tfm, converts them and
// compares the font lines in the log, sometimes also the text and the width tables left in the
// state. file_with wraps font definitions and page content into a complete DVI file, and run_in
// converts it with TeXfonts pointing at the test's directory by default. A TFM file must therefore
// be written before the run that is to find it. Most tests reuse the name testfont.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A file with the postamble fonts `fonts` and one page with `page` in it.
std::string file_with(std::function<void(DviWriter&)> fonts,
                      std::function<void(DviWriter&)> page = {})
{
    DviWriter d;
    d.pre();
    // These definitions are read before the page is converted, so a page can select such a font
    // without defining it again.
    fonts(d);
    d.bop(1);
    // page may be left out; calling an empty std::function would throw, so the page then stays
    // blank.
    if (page) page(d);
    d.eop().post().post_post();
    return d.bytes();
}

RunResult run_in(const TempDir& dir, const std::string& file, std::string fonts_path = "")
{
    // An empty fonts_path stands for the test's own directory, where the tests put their TFM
    // files.
    return convert(dir, file, {"-c", "-s*"},
                   {{"TeXfonts", fonts_path.empty() ? dir.path() + "/" : fonts_path}});
}

TEST(Fonts, ScaledFontReportsItsScaleAndMagnification)
{
    TempDir dir;
    // Goes through convert directly, because cmr10 is not written to dir and run_in would search
    // only there. The scale comes from 786432 / 655360 = 1.2, shown as 1200 and as 120%.
    RunResult r =
        convert(dir, file_with([](DviWriter& d) { d.post_font(0, "cmr10", 786432, 655360); }));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(contains(r.msg, "maxstackdepth=10, totalpages=1\r\n"
                                "Font 0: cmr10 scaled 1200---loaded at size 786432 DVI units \r\n"
                                " (this font is magnified 120%) \r\n"
                                " \r\n"))
        << r.msg;
}

TEST(Fonts, CheckSumAndDesignSizeWarnings)
{
    TempDir dir;
    TfmLayout layout;
    layout.check_sum = 12345;
    write_file(dir / "testfont.tfm", make_tfm(layout));
    struct Case {
        std::uint32_t s;
        std::int32_t d;
        std::string expected;  // after "Font 0: testfont"
    };
    const std::string loaded = "---loaded at size 655360 DVI units \r\n";
    // A check sum of 0 in the DVI file is not compared. Design sizes may differ by 2 units
    // (655362) but not by 3 (655363). Both mismatches are only warnings, so each text still ends
    // with the loaded line.
    std::vector<Case> cases = {
        {0, 655360, loaded},
        {12345, 655360, loaded},
        {999, 655360, "---beware: check sums do not agree!\r\n   (999 vs. 12345)\r\n   " + loaded},
        {0, 655362, loaded},
        {0, 655363,
         "---beware: design sizes do not agree!\r\n   (655363 vs. 655360)\r\n   " + loaded},
    };
    for (const Case& c : cases) {
        RunResult r = run_in(
            dir, file_with([&](DviWriter& d) { d.post_font(0, "testfont", 655360, c.d, c.s); }));
        EXPECT_EQ(r.exit_code, 0);
        // The expected text must follow the name directly and be closed by a blank line, so an
        // extra warning before or after it fails the case.
        EXPECT_TRUE(contains(r.msg, "\r\nFont 0: testfont" + c.expected + " \r\n"))
            << c.s << " " << c.d << "\n"
            << r.msg;
    }
}

TEST(Fonts, BadScaleAndTfmChecksLeaveTheFontUnloaded)
{
    TempDir dir;
    struct Case {
        std::string name;
        TfmLayout layout;
        std::int32_t q;
        std::string expected;
    };
    TfmLayout good;
    // A TFM character refers to its width by a single byte, so 256 widths are the most that can be
    // used. nw257 is one above that limit and nw256, cut from it, is exactly on it.
    TfmLayout nw257;
    nw257.widths.assign(257, 550496);
    nw257.widths[0] = 0;
    TfmLayout nw256 = nw257;
    nw256.widths.resize(256);
    // Entry 0 of the width table belongs to absent characters and has to be zero.
    TfmLayout first_width = good;
    first_width.widths[0] = 5;
    // The file is consistent in itself, but its 65536 characters need more width entries than the
    // program has room for, hence a message of its own.
    TfmLayout huge_range;
    huge_range.first = 0;
    huge_range.last = 65535;
    huge_range.width_index.assign(65536, 1);
    TfmLayout truncated = good;
    TfmLayout bad_design = good;
    bad_design.design_size = -(1 << 20);
    std::vector<Case> cases = {
        {"scale 2^27", good, 134217728, "---not loaded, bad scale (134217728)! \r\n"},
        {"scale 2^27-1", good, 134217727,
         "---beware: design sizes do not agree!\r\n   (134217727 vs. 655360)\r\n"
         "   ---loaded at size 134217727 DVI units \r\n"},
        {"nw 257", nw257, 655360, "---not loaded, TFM file is bad\r\n \r\n"},
        {"nw 256", nw256, 655360, "---loaded at size 655360 DVI units \r\n"},
        {"first width", first_width, 655360, "---not loaded, TFM file is bad\r\n \r\n"},
        {"width table", huge_range, 655360,
         "---not loaded, PELKAR needs larger width table\r\n \r\n"},
        {"design size sign", bad_design, 655360, "---not loaded, TFM file is bad\r\n \r\n"},
    };
    for (const Case& c : cases) {
        write_file(dir / "testfont.tfm", make_tfm(c.layout));
        // q serves as both scaled and design size, so the ratio is 1 and no "scaled" appears in
        // the line. It also explains the design size warning in the 2^27-1 case, where the TFM
        // file says 655360. The page selects font 0 to show whether the definition took effect.
        RunResult r =
            run_in(dir, file_with([&](DviWriter& d) { d.post_font(0, "testfont", c.q, c.q); },
                                  [](DviWriter& d) { d.fnt(0); }));
        EXPECT_EQ(r.exit_code, 0) << c.name;
        EXPECT_TRUE(contains(r.msg, "Font 0: testfont" + c.expected)) << c.name << "\n" << r.msg;
        // "---not loaded, ..." does not contain "loaded at size", so the expected text itself
        // tells which outcome the case wants.
        bool loaded = contains(c.expected, "loaded at size");
        // A refused font leaves its number undefined: selecting it on the page is reported, yet
        // the run still ends with exit code 0.
        EXPECT_EQ(contains(r.msg, "font 0 was never defined!"), !loaded) << c.name;
    }
    // A TFM file cut off inside its header.
    write_file(dir / "testfont.tfm", make_tfm(good).substr(0, 16));
    RunResult r = run_in(dir, file_with([](DviWriter& d) { d.post_font(0, "testfont"); }));
    EXPECT_TRUE(contains(r.msg, "Font 0: testfont---not loaded, TFM file is bad\r\n")) << r.msg;
}

TEST(Fonts, AbsentCharacterHasNoWidth)
{
    TempDir dir;
    TfmLayout layout;
    // One entry for each code from 32 to 127, so a character's index is its code minus 32; 'B'
    // (66) is entry 34.
    layout.width_index.assign(96, 1);
    // Width index 0 is how a TFM file marks a character as absent.
    layout.width_index['B' - 32] = 0;
    write_file(dir / "testfont.tfm", make_tfm(layout));
    RunResult r = run_in(
        dir, file_with([](DviWriter& d) { d.post_font(0, "testfont"); },
                       [](DviWriter& d) { d.fnt(0).set_char('A').set_char('B').set_char('C'); }));
    EXPECT_TRUE(contains(r.msg, ": character 66 invalid in font testfont! \r\n")) << r.msg;
    EXPECT_EQ(r.doc, "AC\r\n") << "B takes no room";
    ASSERT_TRUE(r.state);
    ASSERT_EQ(r.state->tfm_widths.size(), 96U);
    // The absence stays visible in the TFM width as no_width, while the pixel width becomes 0, so
    // C is set right after A.
    EXPECT_EQ(r.state->tfm_widths[static_cast<std::size_t>('B' - 32)], pelkar::no_width);
    EXPECT_EQ(r.state->pixel_widths[static_cast<std::size_t>('B' - 32)], 0);
    EXPECT_EQ(r.state->pixel_widths[static_cast<std::size_t>('A' - 32)], 1);
}

TEST(Fonts, RedefinitionsAreComparedWithTheFirstDefinition)
{
    TempDir dir;
    write_file(dir / "testfont.tfm", make_tfm(TfmLayout{}));
    write_file(dir / "other.tfm", make_tfm(TfmLayout{}));
    RunResult r = run_in(dir, file_with(
                                  [](DviWriter& d) {
                                      d.post_font(5, "testfont");
                                      // Only the check sum, 7, differs from the definition before
                                      // it, so that is the single mismatch reported.
                                      d.post_font(5, "testfont", 655360, 655360, 7);
                                  },
                                  [](DviWriter& d) {
                                      d.fnt_def(5, "testfont").fnt(5).set_char('A');
                                      // Design size 786432 with scaled size 655360 gives 0.8333,
                                      // hence "scaled 833". The definition changes nothing else: B
                                      // is still set in font 5.
                                      d.fnt_def(5, "testfont", 655360, 786432).set_char('B');
                                      // Compared with the first definition, not with the one just
                                      // above: the design size 655360 agrees with the first and
                                      // draws no message, while the scaled size and the name do.
                                      d.fnt_def(5, "other", 786432, 655360);
                                      // Font 6 is not in the postamble, so it is reported as new
                                      // and loaded while the page is being converted.
                                      d.fnt_def(6, "other");
                                  }));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(contains(r.msg, "Font 5: testfont---this font was already defined!\r\n"
                                "---check sum doesn't match previous definition!\r\n \r\n"))
        << r.msg;
    // Same values: the line stays open. Different design size: one line.
    EXPECT_TRUE(contains(r.msg,
                         "22: beginning of page 1 \r\nFont 5: testfontFont 5: testfont scaled 833"
                         "---design size doesn't match previous definition!\r\n"
                         "Font 5: other scaled 1200"
                         "---scaled size doesn't match previous definition!\r\n"
                         "---font name doesn't match previous definition!\r\n"
                         "Font 6: other---this font wasn't loaded before!\r\n"
                         "---loaded at size 655360 DVI units \r\n"))
        << r.msg;
    ASSERT_TRUE(r.state);
    // Fonts 5 and 6 take one entry each; the repeated definitions of font 5 add none.
    EXPECT_EQ(r.state->font_count, 2);
    EXPECT_EQ(r.doc, "AB\r\n");
}

TEST(Fonts, NameLengthAndTableCapacities)
{
    TempDir dir;
    write_file(dir / "testfont.tfm", make_tfm(TfmLayout{}));
    // 75 bytes are accepted (the file is simply not there); 76 stop the run.
    RunResult r =
        run_in(dir, file_with([](DviWriter& d) { d.post_font(0, std::string(75, 'n')); }));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(contains(r.msg, "Font 0: " + std::string(75, 'n') +
                                    "---not loaded, TFM file can't be opened! \r\n"));
    r = run_in(dir, file_with([](DviWriter& d) { d.post_font(0, std::string(76, 'n')); }));
    // Exceeding a capacity ends the run with exit code 1, unlike a font that cannot be loaded.
    // ends_with shows that nothing is written after the message.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.msg.ends_with("Font 0: " + std::string(76, 'n') +
                                " PELKAR capacity exceeded (max font name length=79)!"))
        << r.msg;

    // 101 definitions, numbered 0 to 100. Font 99 is the hundredth and still loads; the next one
    // stops the run before its name is printed.
    r = run_in(dir, file_with([](DviWriter& d) {
                   for (int k = 0; k <= 100; ++k) d.post_font(k, "testfont");
               }));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.msg.ends_with("Font 99: testfont---loaded at size 655360 DVI units \r\n \r\n"
                                " PELKAR capacity exceeded (max fonts=100)!"))
        << r.msg.substr(r.msg.size() - 200);

    // Thirteen loaded fonts with 75-byte names fill the pool (1 + 13 x 75 = 976).
    fs::create_directories(dir / "d");
    // Pads the directory name so that the full font name has 75 bytes: the path, 3 for "/d/", the
    // padding, 1 for "/" and 8 for "testfont". A path of 20 bytes gets 43 letters. The subtraction
    // is unsigned, so the temporary path must not be longer than 63 bytes.
    std::string area = dir / "d/" + std::string(75 - dir.path().size() - 3 - 8 - 1, 'a') + "/";
    fs::create_directories(area);
    write_file(area + "testfont.tfm", make_tfm(TfmLayout{}));
    std::string name = area + "testfont";
    ASSERT_EQ(name.size(), 75u);
    // The fourteenth name would need 976 + 75 = 1051 bytes, more than the 1000 of the pool. 14
    // fonts are far below the limit of 100, so only the name pool can stop this run.
    r = run_in(dir, file_with([&](DviWriter& d) {
                   for (int k = 0; k < 14; ++k) d.post_font(k, name);
               }));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.msg.ends_with("DVI units \r\n \r\n PELKAR capacity exceeded (name size=1000)!"))
        << r.msg;
}

// One search: the font name as the DVI file gives it, the environment to search with, and whether
// the TFM file should be found. The font name may contain "@" too.
struct SearchCase {
    std::string name;
    std::string font;
    std::map<std::string, std::string> env;  // "@" stands for the directory
    bool found;
};

TEST(Fonts, SearchAlongTeXfonts)
{
    TempDir dir;
    fs::create_directories(dir / "fonts/a/b");
    fs::create_directories(dir / "fonts/c");
    fs::create_directories(dir / "link-target");
    fs::create_directories(dir / "tree");
    fs::create_directories(dir / "twice");
    write_file(dir / "fonts/a/b/deep.tfm", make_tfm(TfmLayout{}));
    write_file(dir / "fonts/c/UPPER.TFM", make_tfm(TfmLayout{}));
    write_file(dir / "fonts/flat.tfm", make_tfm(TfmLayout{}));
    write_file(dir / "link-target/linked.tfm", make_tfm(TfmLayout{}));
    // linked.tfm can be reached from tree only through this link, so finding it would mean that
    // the recursive search follows links.
    fs::create_directory_symlink(dir / "link-target", dir / "tree/link");
    // The two names differ only in case, and neither is the "same" that is asked for, so there is
    // no single match. This needs a file system that tells case apart; elsewhere the second write
    // would replace the first file.
    write_file(dir / "twice/Same.tfm", make_tfm(TfmLayout{}));
    write_file(dir / "twice/SAME.tfm", make_tfm(TfmLayout{}));
    write_file(dir / "fonts/longname.tfm", make_tfm(TfmLayout{}));
    std::string far(70, 'x');
    // The first cases pin down the path syntax: "//" searches the whole tree below, a single "/"
    // just that directory, ";" separates elements, and an empty element hides whatever comes after
    // it.
    std::vector<SearchCase> cases = {
        {"recursive", "deep", {{"TeXfonts", "@/fonts//"}}, true},
        {"not recursive", "deep", {{"TeXfonts", "@/fonts/"}}, false},
        {"no final separator", "flat", {{"TeXfonts", "@/fonts"}}, true},
        {"second element", "flat", {{"TeXfonts", "@/nothing/;@/fonts/"}}, true},
        {"empty element ends the list", "flat", {{"TeXfonts", "@/nothing/;;@/fonts/"}}, false},
        {"too long element passed over", "flat", {{"TeXfonts", "@/" + far + "/;@/fonts/"}}, true},
        {"case of the name", "upper", {{"TeXfonts", "@/fonts//"}}, true},
        {"ambiguous", "same", {{"TeXfonts", "@/twice/"}}, false},
        {"name cut to eight", "longnameextra", {{"TeXfonts", "@/fonts/"}}, true},
        {"links are not followed", "linked", {{"TeXfonts", "@/tree//"}}, false},
        {"tilde", "flat", {{"TeXfonts", "~/fonts/"}, {"TeXroot", "@"}}, true},
        {"upper-case variable", "flat", {{"TEXFONTS", "@/fonts/"}}, true},
        {"TeXfonts wins", "flat", {{"TeXfonts", "@/fonts/"}, {"TEXFONTS", "@/nothing/"}}, true},
        {"TeXfonts wins over a good TEXFONTS",
         "flat",
         {{"TeXfonts", "@/nothing/"}, {"TEXFONTS", "@/fonts/"}},
         false},
        {"area given", "@/fonts/a/b/deep", {{"TeXfonts", "@/nothing/"}}, true},
    };
    for (SearchCase c : cases) {
        auto fill = [&](std::string s) {
            // Replaces one "@" per pass until none is left. The directory's path must not contain
            // "@" itself, or the loop would not end.
            for (std::size_t at; (at = s.find('@')) != std::string::npos;)
                s.replace(at, 1, dir.path());
            return s;
        };
        std::map<std::string, std::string> env;
        for (auto& [k, v] : c.env) env[k] = fill(v);
        std::string font = fill(c.font);
        // run_in is not used here because it sets TeXfonts itself, which would override the cases
        // that rely on TEXFONTS.
        RunResult r = convert(dir, file_with([&](DviWriter& d) { d.post_font(0, font); }),
                              {"-c", "-s*"}, env);
        EXPECT_EQ(contains(r.msg, "---loaded at size"), c.found) << c.name << "\n" << r.msg;
        if (!c.found) {
            // The failure has to come from the search: a file that was found but rejected gives a
            // different message.
            EXPECT_TRUE(contains(r.msg, "---not loaded, TFM file can't be opened! \r\n")) << c.name;
        }
    }
}

}  // namespace
