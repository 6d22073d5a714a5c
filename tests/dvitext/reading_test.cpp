// The reading placement and the fonts' encodings: the encoding tables and
// glyph names on their own, then documents made by the real tex and latex
// at test time, read by the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "char_encoding.hpp"
#include "encoding_files.hpp"
#include "test_support.hpp"

using namespace pelkar_test;
using pelkar::TexEncoding;

namespace {

// Compares just the first `length` code points of the glyph's text, so whatever the array holds
// beyond them cannot make a test fail or pass.
std::u32string text_of(const pelkar::GlyphText& g)
{
    return std::u32string(g.text.begin(), g.text.begin() + g.length);
}

// The scheme is tried against the name in both directions: a known scheme, a missing or
// "UNSPECIFIED" one where the name must decide, and a foreign one where neither helps and the
// result is `unknown`.
TEST(Encodings, RecognisedFromTheCodingSchemeAndTheFontName)
{
    struct Case {
        std::string scheme, name;
        TexEncoding expected;
    };
    // Three schemes here begin with "TeX text" yet belong to different encodings, so matching on
    // that beginning alone would misfile cmcsc10 and tcrm1000. The Latin scheme stands in capitals
    // and in mixed case and must give t1 both times.
    const std::vector<Case> cases = {
        {"TeX text", "cmr10", TexEncoding::ot1},
        {"TeX typewriter text", "cmtt10", TexEncoding::ot1_typewriter},
        {"TeX text without f-ligatures", "cmcsc10", TexEncoding::ot1_no_ligatures},
        {"TeX math italic", "cmmi10", TexEncoding::oml},
        {"TeX math symbols", "cmsy10", TexEncoding::oms},
        {"EXTENDED TEX FONT ENCODING - LATIN", "aer10", TexEncoding::t1},
        {"Extended TeX Font Encoding - Latin", "ecrm1000", TexEncoding::t1},
        {"TeX text companion symbols 1---TS1", "tcrm1000", TexEncoding::ts1},
        // No scheme: the name decides.
        {"", "cmbx12", TexEncoding::ot1},
        {"", "ecbx1200", TexEncoding::t1},
        {"UNSPECIFIED", "cmsy7", TexEncoding::oms},
        // A scheme of its own: the map files decide.
        {"FarsiWebEncoding", "nazli", TexEncoding::unknown},
        {"", "nazli", TexEncoding::unknown},
        {"TeX math extension", "cmex10", TexEncoding::omx},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pelkar::recognise_encoding(c.scheme, c.name), c.expected) << c.scheme << c.name;
}

TEST(Encodings, CodesShowTheirCharacters)
{
    struct Case {
        TexEncoding encoding;
        int code;
        std::u32string text;
        // The combining accent the code stands for, or 0 when the code is no accent. An accent has
        // both fields: its spacing form in `text` and the combining one here.
        char32_t mark;
    };
    // The same code means different things by encoding: 92 is an opening quote in ot1 but a
    // backslash in ot1_typewriter, and 12 is the fi ligature in one and a down arrow in the other.
    // Ligatures are expected as separate letters, not as one ligature character. Code 23 of t1
    // must give neither text nor mark.
    const std::vector<Case> cases = {
        {TexEncoding::ot1, 12, U"fi", 0},
        {TexEncoding::ot1, 14, U"ffi", 0},
        {TexEncoding::ot1, 25, U"ß", 0},
        {TexEncoding::ot1, 27, U"œ", 0},
        {TexEncoding::ot1, 19, U"´", 0x301},
        {TexEncoding::ot1, 127, U"¨", 0x308},
        {TexEncoding::ot1, 92, U"“", 0},
        {TexEncoding::ot1, 34, U"”", 0},
        {TexEncoding::ot1, 123, U"–", 0},
        {TexEncoding::ot1, 124, U"—", 0},
        {TexEncoding::ot1, 60, U"¡", 0},
        {TexEncoding::ot1, 65, U"A", 0},
        {TexEncoding::ot1, 0, U"Γ", 0},
        {TexEncoding::ot1_typewriter, 123, U"{", 0},
        {TexEncoding::ot1_typewriter, 92, U"\\", 0},
        {TexEncoding::ot1_typewriter, 12, U"↓", 0},
        {TexEncoding::t1, 19, U"«", 0},
        {TexEncoding::t1, 20, U"»", 0},
        {TexEncoding::t1, 28, U"fi", 0},
        {TexEncoding::t1, 233, U"é", 0},
        {TexEncoding::t1, 247, U"œ", 0},
        {TexEncoding::t1, 255, U"ß", 0},
        {TexEncoding::t1, 1, U"´", 0x301},
        {TexEncoding::t1, 23, U"", 0},
        {TexEncoding::ts1, 191, U"€", 0},
        {TexEncoding::oml, 11, U"α", 0},
        {TexEncoding::oms, 0, U"−", 0},
        {TexEncoding::oms, 102, U"{", 0},
        {TexEncoding::omx, 0, U"(", 0},
        {TexEncoding::omx, 88, U"∑", 0},
        {TexEncoding::omx, 112, U"√", 0},
    };
    for (const Case& c : cases) {
        // The table is indexed by the character code itself, so {t1, 233} reads entry 233 and must
        // find é there.
        const pelkar::GlyphText& g =
            pelkar::encoding_glyphs(c.encoding)[static_cast<std::size_t>(c.code)];
        EXPECT_EQ(text_of(g), c.text) << static_cast<int>(c.encoding) << " " << c.code;
        EXPECT_EQ(g.mark, c.mark) << static_cast<int>(c.encoding) << " " << c.code;
    }
}

TEST(Encodings, AccentsComposeAndLettersHaveAsciiForms)
{
    // The second argument is the same kind of value as a glyph's `mark`: ot1 code 19 carries
    // 0x301, and 0x301 over e gives é as one code point. A result of 0 means that no single letter
    // exists for the pair.
    EXPECT_EQ(pelkar::compose(U'e', 0x301), U'é');
    EXPECT_EQ(pelkar::compose(U'O', 0x308), U'Ö');
    EXPECT_EQ(pelkar::compose(U'c', 0x327), U'ç');
    EXPECT_EQ(pelkar::compose(0x131, 0x308), U'ï') << "a dotless i takes the accent as i";
    EXPECT_EQ(pelkar::compose(U'q', 0x301), 0u) << "no such letter";
    EXPECT_EQ(pelkar::compose(U'l', 0x337), U'ł') << "OT1's bar over an l";
    struct Case {
        char32_t c;
        std::string form;
    };
    // A form may be longer than one character, as œ gives "oe" and — gives "--". An empty form
    // means the character has no ASCII spelling; Γ and the Arabic letter 0x628 are such cases.
    const std::vector<Case> cases = {
        {U'a', "a"},  {U'é', "e"},  {U'Ö', "O"},  {U'ç', "c"},  {U'œ', "oe"}, {U'Æ', "AE"},
        {U'ß', "ss"}, {U'«', "<<"}, {U'»', ">>"}, {U'—', "--"}, {U'–', "-"},  {U'’', "'"},
        {U'“', "\""}, {U'ł', "l"},  {U'ﬁ', "fi"}, {U'≤', "<="}, {U'Γ', ""},   {0x628, ""},
    };
    // The cast prints the code point as a number, since C++20 deletes the stream operator that
    // would write a char32_t to a narrow stream.
    for (const Case& c : cases)
        EXPECT_EQ(pelkar::ascii_form(c.c), c.form) << static_cast<unsigned>(c.c);
}

TEST(Encodings, GlyphNamesMapAndEncodingFiles)
{
    struct Case {
        std::string name;
        std::u32string text;
    };
    // What follows a dot, such as .init or .fina, does not change the text, and an underscore
    // joins several glyphs: f_f_i gives three letters. Both uni with four hex digits and u with
    // five are read as code points. An unknown name gives empty text, just as .notdef does, so a
    // caller cannot tell the two apart by the text.
    const std::vector<Case> cases = {
        {"eacute", U"é"},          {"afii57416.init", U"\u0628"},
        {"uni0628", U"\u0628"},    {"uni06CC.fina", U"\u06CC"},
        {"f_f_i", U"ffi"},         {"afii57444_afii57415.fina", U"\u0644\u0627"},
        {"u1F600", U"\U0001F600"}, {".notdef", U""},
        {"nosuchglyph", U""},
    };
    for (const Case& c : cases) EXPECT_EQ(pelkar::glyph_name_text(c.name), c.text) << c.name;

    // Each line puts the encoding file differently: none at all, after a quoted PostScript
    // instruction, after "<[", and after "<" with a blank. The font file also follows a "<", so
    // the ending must tell the two apart.
    const std::string map = "% comment\n"
                            "cmr10 CMR10 <cmr10.pfb\n"
                            "nazli Nazli \" FarsiWebEncoding ReEncodeFont \" <farsiwebencoding.enc "
                            "<nazli.pfb\n"
                            "other Other <[other.enc <other.pfb\n"
                            "spaced Spaced < spaced.enc <spaced.pfb\n";
    EXPECT_EQ(pelkar::map_line_encoding(map, "nazli"), "farsiwebencoding.enc");
    EXPECT_EQ(pelkar::map_line_encoding(map, "other"), "other.enc");
    EXPECT_EQ(pelkar::map_line_encoding(map, "spaced"), "spaced.enc");
    EXPECT_EQ(pelkar::map_line_encoding(map, "cmr10"), std::nullopt) << "no encoding file";
    // "cmr" is the beginning of the cmr10 entry, which a plain text search would find.
    EXPECT_EQ(pelkar::map_line_encoding(map, "cmr"), std::nullopt) << "whole names only";

    // Names count from the opening bracket on, so /Enc before it is left out, and so is /not
    // inside the comment. The comment ends with its line, and /eacute/f_i shows that names need no
    // blank between them.
    auto names = pelkar::encoding_vector("% a vector\n/Enc [ % comment /not\n/A /.notdef\n"
                                         "/eacute/f_i ] def\n");
    EXPECT_EQ(names, (std::vector<std::string>{"A", ".notdef", "eacute", "f_i"}));
    // The position in the list is the character code: "acute" is third and so becomes glyph 2.
    const pelkar::FontGlyphs glyphs = pelkar::glyphs_of_vector(
        {"A", ".notdef", "acute", "afii57444_afii57415.isol", "afii57451"});
    EXPECT_EQ(text_of(glyphs[0]), U"A");
    EXPECT_EQ(glyphs[1].length, 0);
    EXPECT_EQ(glyphs[2].mark, 0x301u) << "a spacing accent sets over its letter";
    // The two letters stand in the opposite order to what `glyph_name_text` gives for the same
    // pair of names above: there lam then alif, here alif then lam. Code that joins glyphs into
    // words has to reckon with this.
    EXPECT_EQ(text_of(glyphs[3]), U"\u0627\u0644") << "right-to-left letters in page order";
    EXPECT_EQ(glyphs[4].mark, 0x64Bu) << "an Arabic vowel sign is a mark";
}

// A document composed by the real tex or latex in a fresh directory; its
// .doc read by the real pelkar with TeX Live's fonts.
struct Composed {
    TempDir dir;
    bool made = false;
    std::string log;
};

// Fills `c` in place: writes doc.tex to its directory, runs the engine there and keeps the output
// in `log` for failure messages. `made` needs both a zero exit code and a doc.dvi, so callers
// check it before converting.
void compose(Composed& c, const std::string& engine, const std::string& source)
{
    write_file(c.dir / "doc.tex", source);
    test_support::ChildJob job;
    job.program = engine;
    // With nonstopmode TeX does not stop at an error to ask for input, which would leave the test
    // waiting.
    job.args = {"-interaction=nonstopmode", "doc.tex"};
    job.cwd = c.dir.path();
    test_support::ChildResult r = test_support::run_child(job);
    c.made = r.exit_code == 0 && file_exists(c.dir / "doc.dvi");
    c.log = r.out;
}

// The non-empty rows of every page, with their blanks at the ends taken
// off; `collapse` makes each run of blanks inside a row one blank (a word
// starts at the column its position gives, so the blanks between two words
// vary with the widths of the letters before them).
std::vector<std::string> rows_of(const std::string& doc, bool collapse)
{
    std::vector<std::string> rows;
    for (std::string line : crlf_lines(doc)) {
        // A form feed stands in front of the first row of a later page. It has to go before the
        // blanks are looked at, or it would count as the row's first character and keep the blanks
        // after it.
        std::erase(line, '\f');
        auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (collapse) {
            // `unique` drops a blank that follows a blank and leaves other repeated characters
            // alone, so "mm   a" becomes "mm a" and not "m a".
            auto end = std::unique(line.begin(), line.end(),
                                   [](char a, char b) { return a == ' ' && b == ' '; });
            line.erase(end, line.end());
        }
        rows.push_back(line);
    }
    return rows;
}

struct Converted {
    ProcessResult process;
    std::string doc, msg;
    std::vector<std::string> rows;
};

// Runs pelkar in the document's directory and reads back its .doc and .msg. The options are taken
// by value because the job name is appended after them. Another call on the same `Composed` uses
// the same file names, but each result holds its own copies, so earlier ones can still be
// compared.
Converted convert_composed(const Composed& c, std::vector<std::string> options)
{
    Converted out;
    options.push_back("doc");
    out.process = run_pelkar(options, "", c.dir.path());
    out.doc = read_file(c.dir / "doc.doc");
    out.msg = read_file(c.dir / "doc.msg");
    out.rows = rows_of(out.doc, true);
    return out;
}

// The whole row must match; a row that merely contains the text does not count.
bool has_row(const std::vector<std::string>& rows, const std::string& row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

std::string joined(const std::vector<std::string>& rows)
{
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
}

// Without page numbers and paragraph indents the output holds little but the text under test. The
// LaTeX header stops short of \begin{document} so that a case can still add its packages.
const std::string plain_header = "\\hsize=6in \\parindent=0pt \\nopagenumbers\n";
const std::string latex_header =
    "\\documentclass{article}\\pagestyle{empty}\\setlength\\parindent{0pt}\n";

TEST(ReadingPlacement, RowsReadAsTheDocument)
{
    struct Case {
        std::string what, engine, body;
        std::vector<std::string> options;
        // Each a whole row of the .doc, blanks trimmed and runs of blanks
        // made one.
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"a word space narrower than a column",
         "tex",
         "\\font\\small=cmr5 \\small This is an example input file.\n\\bye",
         {},
         {"This is an example input file."}},
        {"wide letters keep no space after them",
         "tex",
         "Le document commande mammouth mm.\n\\bye",
         {},
         {"Le document commande mammouth mm."}},
        {"a superscript and the raised A of the logo",
         "latex",
         latex_header + "\\begin{document}\\LaTeX{} has x\\textsuperscript{2} here.\\end{document}",
         {},
         {"LATEX has x2 here."}},
        {"an OT1 accent over a letter, ASCII",
         "tex",
         "\\'El\\`eve na\\\"\\i ve, \\c ca, \\\"Oo, \\^ete.\n\\bye",
         {},
         {"Eleve naive, ca, Oo, ete."}},
        {"an OT1 accent over a letter, UTF-8",
         "tex",
         "\\'El\\`eve na\\\"\\i ve, \\c ca, \\\"Oo, \\^ete.\n\\bye",
         {"-u"},
         {"Élève naïve, ça, Öo, ête."}},
        {"ligatures split into their letters",
         "tex",
         "The office fluffy finds.\n\\bye",
         {},
         {"The office fluffy finds."}},
        {"ligatures in UTF-8 too",
         "tex",
         "The office fluffy finds.\n\\bye",
         {"-u"},
         {"The office fluffy finds."}},
        {"quotes, dashes and OT1 signs in ASCII",
         "tex",
         "``Quoted'' -- and --- \\ss\\ \\oe\\ \\AE.\n\\bye",
         {},
         {"\"Quoted\" - and -- ss oe AE."}},
        {"quotes, dashes and OT1 signs in UTF-8",
         "tex",
         "``Quoted'' -- and --- \\ss\\ \\oe\\ \\AE.\n\\bye",
         {"-u"},
         {"“Quoted” – and — ß œ Æ."}},
        {"an accent keeps to its own line's letter",
         "tex",
         plain_header + "\\noindent xxxxxa\\par\\noindent xxxxx\\'e\n\\bye",
         {"-u"},
         {"xxxxxa", "xxxxxé"}},
        {"OT1's slashed l", "tex", "\\L\\'od\\'z, \\l\\'od\\'z.\n\\bye", {"-u"}, {"Łódź, łódź."}},
        {"OT1's slashed l in ASCII",
         "tex",
         "\\L\\'od\\'z, \\l\\'od\\'z.\n\\bye",
         {},
         {"Lodz, lodz."}},
        {"T1 text and guillemets, ASCII",
         "latex",
         latex_header +
             "\\usepackage[T1]{fontenc}\\usepackage{ae}\\begin{document}"
             "\\'El\\`eve \\guillemotleft{}c\\oe ur\\guillemotright{} fin.\\end{document}",
         {},
         {"Eleve <<coeur>> fin."}},
        {"T1 text and guillemets, UTF-8",
         "latex",
         latex_header +
             "\\usepackage[T1]{fontenc}\\usepackage{ae}\\begin{document}"
             "\\'El\\`eve \\guillemotleft{}c\\oe ur\\guillemotright{} fin.\\end{document}",
         {"-u"},
         {"Élève «cœur» fin."}},
        {"typewriter braces", "tex", "{\\tt a\\char`\\{b\\char`\\}c}\n\\bye", {}, {"a{b}c"}},
        {"an Arabic word and a lam-alif, in reading order",
         "tex",
         plain_header + "\\font\\ar=nazli \\def\\g#1{\\hbox{\\noboundary\\char#1\\noboundary}}"
                        "\\noindent\\ar \\g{10}\\g{65}\\g{11} \\g{174}\\g{7}\n\\bye",
         {"-u"},
         {"\u062A\u0627\u0628 \u0628\u0644\u0627"}},
        {"an Arabic word in ASCII",
         "tex",
         plain_header + "\\font\\ar=nazli \\def\\g#1{\\hbox{\\noboundary\\char#1\\noboundary}}"
                        "\\noindent\\ar \\g{10}\\g{65}\\g{11}\n\\bye",
         {},
         {"???"}},
    };
    for (const Case& c : cases) {
        // A new object for each case means a new directory, so a doc.dvi from the case before
        // cannot pass for this one's.
        Composed composed;
        compose(composed, c.engine, c.body);
        // A failed assertion here ends the whole test, so the cases after it are not run.
        ASSERT_TRUE(composed.made) << c.what << "\n" << composed.log;
        Converted r = convert_composed(composed, c.options);
        EXPECT_EQ(r.process.exit_code, 0) << c.what << r.msg;
        EXPECT_EQ(r.msg.find("not loaded"), std::string::npos) << c.what << r.msg;
        // Rows beyond the expected ones do not fail a case, which lets the plain TeX sources
        // without a header keep their page number.
        for (const std::string& row : c.rows)
            EXPECT_TRUE(has_row(r.rows, row)) << c.what << ": no row \"" << row << "\" in\n"
                                              << joined(r.rows);
    }
}

TEST(ReadingPlacement, FootnoteRuleAndTableRulesKeepOffTheText)
{
    Composed c;
    compose(c, "latex",
            latex_header + "\\begin{document}Text with a note.\\footnote{This is the note.}\n\n"
                           "\\begin{tabular}{|l|r|}\\hline Name & Value\\\\\\hline one & 1\\\\"
                           "\\hline\\end{tabular}\\end{document}");
    ASSERT_TRUE(c.made) << c.log;
    Converted r = convert_composed(c, {});
    const auto& rows = r.rows;
    // The footnote mark is a superscript 1 and must land on the text's own row, directly after the
    // full stop.
    EXPECT_TRUE(has_row(rows, "Text with a note.1")) << joined(rows);
    // Just the ends of the row are fixed: the raised mark in front and the note's text behind,
    // with whatever spacing falls between. Reading row[0] is valid because `rows_of` drops empty
    // rows.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.ends_with("This is the note.") && row[0] == '1';
    })) << joined(rows);
    // Every row that holds a letter holds no rule cell next to a letter, and
    // the footnote rule has a row of its own.
    bool rule_row = false;
    for (const std::string& row : rows) {
        bool letters =
            std::any_of(row.begin(), row.end(), [](char ch) { return std::isalpha(ch); });
        // True for a row made up wholly of "-". Rows are never empty here, so finding no other
        // character means there is at least one dash.
        if (!letters && row.find_first_not_of('-') == std::string::npos) rule_row = true;
        // Looks at each pair of neighbours in rows with letters: "-N" or "e-" fails, while "- N"
        // passes. Writing the bound as i + 1 < size keeps row[i + 1] inside the row, and a row of
        // one character has no pair to test.
        for (std::size_t i = 0; letters && i + 1 < row.size(); ++i)
            EXPECT_FALSE((row[i] == '-' && std::isalpha(row[i + 1])) ||
                         (std::isalpha(row[i]) && row[i + 1] == '-'))
                << "a rule against a letter in \"" << row << "\"";
    }
    EXPECT_TRUE(rule_row) << joined(rows);
    // `rows_of` strips blanks but not rule cells, so starting with "Name" also shows that the
    // table's left rule put nothing in front of the word. What stands after "Value" is left open.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.starts_with("Name Value");
    })) << joined(rows);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.starts_with("one");
    })) << joined(rows);
}

TEST(ReadingPlacement, OriginalPlacementOnRequest)
{
    Composed c;
    // The source has an ffi ligature and an accented letter, the two things the placements treat
    // differently.
    compose(c, "tex", "The office \\'ecole.\n\\bye");
    ASSERT_TRUE(c.made) << c.log;
    Converted reading = convert_composed(c, {});
    EXPECT_TRUE(has_row(reading.rows, "The office ecole.")) << joined(reading.rows);
    // The same doc.dvi is converted again, so any difference from `reading` comes from the -c
    // option alone.
    Converted classic = convert_composed(c, {"-c"});
    EXPECT_EQ(classic.process.exit_code, 0);
    // The ligature's code and the accent are "?", as the original converter wrote them.
    EXPECT_NE(classic.doc.find('?'), std::string::npos) << classic.doc;
    // The ligature must not be split into letters here, as it is in the reading placement.
    EXPECT_EQ(classic.doc.find("ffi"), std::string::npos) << classic.doc;
    EXPECT_NE(classic.doc, reading.doc);

    // The clash must end the run with an error, and the message has to be the last thing in the
    // .msg file.
    Converted both = convert_composed(c, {"-u", "-c"});
    EXPECT_NE(both.process.exit_code, 0);
    EXPECT_TRUE(both.msg.ends_with(" Bad option: -u and -c cannot be used together")) << both.msg;
    // Two earlier runs wrote doc.doc in this same directory, so an empty result also shows that
    // their text is no longer there to be mistaken for this run's.
    EXPECT_EQ(both.doc, "") << "no page is converted";
}

}  // namespace
