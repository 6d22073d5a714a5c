// The log reader on logs that the real tex, etex and latex write for small
// documents, in TeX's classic form and in the file-line-error form: every
// message with its file (relative to the document's directory, the Arabic
// route's work file named after the document) and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TexLog.hpp"
#include "TexRun.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Whether text matches pattern, where each "*" stands for any text.
bool Matches(std::string_view text, std::string_view pattern)
{
    // The pattern is split at its first star. The part before it must begin the text, and the part
    // after it is tried at each later position by recursion, so a pattern may hold several stars.
    // Without a star the two must be equal.
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return text == pattern;
    // A text shorter than the prefix fails here, which keeps star within the text for the loop
    // below.
    if (text.substr(0, star) != pattern.substr(0, star)) return false;
    const std::string_view rest = pattern.substr(star + 1);
    // The end of the text counts as a position, so that a star can stand for nothing. For "ab" and
    // "a*" the rest is empty; it fails against "b" at 1 and matches at 2.
    for (std::size_t at = star; at <= text.size(); ++at)
        if (Matches(text.substr(at), rest)) return true;
    return false;
}

// TeX breaks its log lines at 79 characters by default. This directory has 74, so with "/part.tex"
// the name reaches 83 and must run over a line end.
const std::string kDeep = "sub/" + std::string(70, 'd');

// The cases below fill this struct by position, so a new field has to go in at the matching place
// in them.
struct LogCase {
    // This becomes part of a GoogleTest name, so it may hold letters, digits and underscores but
    // no blanks or dashes.
    const char* Name;
    const char* Engine;
    // The files of the document's directory; foo.tex is the document.
    std::map<std::string, std::string> Files;
    // What TeX reads first; {work} is the directory TeX runs in.
    std::string Line;
    // Where TeX runs, relative to the document's directory ("": there).
    std::string Work;
    // When set, it is passed as -jobname and also names the log that is read back; when unset, the
    // log is foo.log, after the file TeX reads.
    std::optional<std::string> JobName;
    // The messages (errors, then warnings) and the first line; "*": any text.
    std::vector<std::string> Lines;
    // Compared exactly; a star has no special meaning here, unlike in Lines.
    std::string Summary;
};

const std::string kArticle = "\\documentclass{article}\n\\begin{document}\n";

const LogCase kCases[] = {
    {"undefined_in_files_opened_and_closed",
     "latex",
     {{"foo.tex", kArticle + "\\foo (an unbalanced parenthesis\n\\input{sub/part}\n"
                             "\\hbox to 10pt{Overfull box (an open parenthesis}\n"
                             "\\input{sub/two}\n\\undefinedmain\n\\end{document}\n"},
      {"sub/part.tex", "Part.\n\\undefinedinpart\n"},
      {"sub/two.tex", "\\undefinedintwo\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {"foo.tex:3: Undefined control sequence.", "sub/part.tex:2: Undefined control sequence.",
      "sub/two.tex:1: Undefined control sequence.", "foo.tex:7: Undefined control sequence.",
      "foo.tex:5: Overfull \\hbox (*pt too wide) detected at line 5"},
     "foo.tex : 4 erreurs, 1 avertissement"},
    {"missing_input_file",
     "latex",
     {{"foo.tex", kArticle + "A\n\\input{missingfile}\n\\end{document}\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {"foo.tex:4: LaTeX Error: File `missingfile.tex' not found.", "foo.tex:4: Emergency stop."},
     "foo.tex : 2 erreurs, 0 avertissement"},
    {"plain_missing_input_file",
     "tex",
     {{"foo.tex", "Hello\n\\input missing\n\\bye\n"}},
     "\\input ./foo",
     "",
     std::nullopt,
     {"foo.tex:2: I can't find file `missing'.", "foo.tex:2: Emergency stop."},
     "foo.tex : 2 erreurs, 0 avertissement"},
    {"undefined_reference_and_citation",
     "latex",
     {{"foo.tex", kArticle + "See \\ref{nowhere}\nand \\cite{nobody}.\n\\end{document}\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {"foo.tex:3: LaTeX Warning: Reference `nowhere' on page 1 undefined on input line 3.",
      "foo.tex:4: LaTeX Warning: Citation `nobody' on page 1 undefined on input line 4.",
      "foo.tex: LaTeX Warning: There were undefined references."},
     "foo.tex : 0 erreur, 3 avertissements"},
    {"document_that_did_not_settle",
     "latex",
     {{"foo.tex", kArticle + "\\section{A}\\label{a}\nSee \\ref{a}.\n"
                             "\\PackageWarning{mypkg}{First line\\MessageBreak second line}\n"
                             "\\end{document}\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {"foo.tex:4: LaTeX Warning: Reference `a' on page 1 undefined on input line 4.",
      "foo.tex:5: Package mypkg Warning: First line second line on input line 5.",
      "foo.tex: LaTeX Warning: There were undefined references.",
      "foo.tex: LaTeX Warning: Label(s) may have changed. Rerun to get cross-references right."},
     "foo.tex : 0 erreur, 4 avertissements"},
    {"missing_character",
     "latex",
     {{"foo.tex", kArticle + "\\char\"E9\n\\end{document}\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {"foo.tex: Missing character: There is no \xE9 in font cmr10!"},
     "foo.tex : 0 erreur, 1 avertissement"},
    {"runaway_argument",
     "etex",
     {{"foo.tex", "\\def\\a#1{#1}\nText\n\\a{unfinished\n\npar}\n\\bye\n"}},
     "\\input ./foo",
     "",
     std::nullopt,
     {"foo.tex:4: Runaway argument? Paragraph ended before \\a was complete.",
      "foo.tex:5: Too many }'s."},
     "foo.tex : 2 erreurs, 0 avertissement"},
    {"clean_document_of_two_pages",
     "latex",
     {{"foo.tex", kArticle + "One.\\newpage\nTwo.\n\\end{document}\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {},
     "foo.tex : composé, 2 pages"},
    {"clean_plain_page",
     "tex",
     {{"foo.tex", "Hello.\n\\bye\n"}},
     "\\input ./foo",
     "",
     std::nullopt,
     {},
     "foo.tex : composé, 1 page"},
    {"arabic_route_work_file",
     "latex",
     {{"foo.tex", "the document, not read\n"},
      {"xxxxxxx.tex", kArticle + "\\undefinedinwork\n\\end{document}\n"}},
     "\\input{./xxxxxxx}",
     "",
     "foo",
     {"foo.tex:3: Undefined control sequence."},
     "foo.tex : 1 erreur, 0 avertissement"},
    {"private_build_directory",
     "latex",
     {{"foo.tex", "the document, not read\n"},
      {"work/xxxxxxx.tex", kArticle + "\\input{sub/part}\n\\undefinedinwork\n\\end{document}\n"},
      {"sub/part.tex", "Part.\n\\undefinedinpart\n"}},
     "\\input{{work}/xxxxxxx}",
     "work",
     "foo",
     {"sub/part.tex:2: Undefined control sequence.", "foo.tex:4: Undefined control sequence."},
     "foo.tex : 2 erreurs, 0 avertissement"},
    {"file_name_with_a_blank",
     "latex",
     {{"foo.tex", kArticle + "\\input{\"my dir/part\"}\n\\undefinedmain\n\\end{document}\n"},
      {"my dir/part.tex", "Part (with a parenthesis.\n\\undefinedinpart\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {"my dir/part.tex:2: Undefined control sequence.", "foo.tex:4: Undefined control sequence."},
     "foo.tex : 2 erreurs, 0 avertissement"},
    {"file_name_wrapped_across_lines",
     "latex",
     {{"foo.tex", kArticle + "\\input{" + kDeep + "/part}\n\\undefinedmain\n\\end{document}\n"},
      {kDeep + "/part.tex", "Part.\n\\undefinedinpart\n"}},
     "\\input{./foo}",
     "",
     std::nullopt,
     {kDeep + "/part.tex:2: Undefined control sequence.", "foo.tex:4: Undefined control sequence."},
     "foo.tex : 2 erreurs, 0 avertissement"},
};

struct LogParam {
    // Points into kCases, which lives as long as the program, so parameters can be copied freely.
    const LogCase* Case;
    bool FileLineError;
};

// GoogleTest finds this function by the argument's type, so it must stay in the namespace of
// LogParam. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LogParam& p, std::ostream* os)
{
    *os << p.Case->Name << (p.FileLineError ? "_file_line_error" : "_classic");
}

std::vector<LogParam> AllParams()
{
    std::vector<LogParam> params;
    // The loop variable must be a reference: its address is kept, and the address of a copy would
    // dangle after the loop step.
    for (const LogCase& c : kCases)
        for (bool fle : {false, true}) params.push_back({&c, fle});
    return params;
}

std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    // The search goes on behind the inserted value, so a value that contains the key is not
    // replaced again and the loop ends. The key must not be empty, since an empty one is found at
    // any position. "\input{{work}/xxxxxxx}" with "/t/work" for "{work}" becomes
    // "\input{/t/work/xxxxxxx}".
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), value), at += value.size();
    return text;
}

class Composed : public ::testing::TestWithParam<LogParam> {
protected:
    // Composes the case and reads its log.
    TLogReport Compose(std::string* log = nullptr)
    {
        const LogCase& c = *GetParam().Case;
        const fs::path doc = Tmp.path() / "doc";
        const fs::path work = c.Work.empty() ? doc : doc / c.Work;
        fs::create_directories(work);
        TexRun run;
        run.Engine = c.Engine;
        run.FileLineError = GetParam().FileLineError;
        // The path put in is absolute; a line without the mark comes back unchanged.
        run.Line = Replace(c.Line, "{work}", work.string());
        run.JobName = c.JobName;
        // The search path is the current directory, then the document's. The colon at the end
        // leaves an empty entry, which TeX's path search replaces by its default path; without it
        // article.cls would not be found.
        if (!c.Work.empty()) run.Environment["TEXINPUTS"] = ".:" + doc.string() + ":";
        const std::string text = ComposeForLog(doc, c.Files, run, c.JobName.value_or("foo"));
        if (log != nullptr) *log = text;
        // TeX ran where the build runs; the log is read for the document.
        std::string bytes = text;
        if (!c.Work.empty()) test_support::write_file(doc / "foo.log", bytes);
        // The reader gets the document's directory and its name without extension. From these it
        // makes file names relative and reports the work file xxxxxxx.tex as foo.tex.
        return ReadTexLog(bytes, doc.string(), "foo");
    }
    // GoogleTest builds a new fixture for each test, so no log of an earlier run can be read by
    // mistake.
    test_support::TempDir Tmp{"kolmex-log"};
};

TEST_P(Composed, ListsEachMessageAsFileLineTextErrorsFirst)
{
    const LogCase& c = *GetParam().Case;
    std::string log;
    const TLogReport report = Compose(&log);
    // ComposeForLog returns an empty string when there is no log, for instance when the engine
    // could not be started. Stopping here tells that apart from a reading error.
    ASSERT_FALSE(log.empty()) << "TeX wrote no log";
    EXPECT_TRUE(report.Complete);
    std::vector<std::string> lines;
    for (const TLogMessage& m : report.Messages) lines.push_back(MessageLine(m));
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same k.
    ASSERT_EQ(lines.size(), c.Lines.size()) << ::testing::PrintToString(lines) << "\n" << log;
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_TRUE(Matches(lines[k], c.Lines[k])) << lines[k] << "\nexpected " << c.Lines[k];
    EXPECT_EQ(SummaryLine("foo", report), c.Summary);
    // Errors come before every warning.
    bool warned = false;
    // Once a warning has been seen the flag stays set, so an error anywhere after it fails.
    for (const TLogMessage& m : report.Messages) {
        if (m.Kind == TLogMessage::TKind::Warning) warned = true;
        EXPECT_FALSE(warned && m.Kind == TLogMessage::TKind::Error) << MessageLine(m);
    }
}

// Cuts a real log just before its closing message and expects the reader to call it incomplete,
// then reads the whole log as a counter-check. Both ReadTexLog and EndsTexLog are put to this.
TEST_P(Composed, ALogCutBeforeTeXsLastLineIsIncomplete)
{
    std::string log;
    Compose(&log);
    const fs::path doc = Tmp.path() / "doc";
    // TeX closes with one of these two, depending on whether it shipped out a page; a run stopped
    // by a missing file may have none.
    for (const char* end : {"Output written on ", "No pages of output."}) {
        // The last occurrence counts, so the same words earlier in the log do not move the cut.
        const std::size_t at = log.rfind(end);
        if (at == std::string::npos) continue;
        EXPECT_FALSE(ReadTexLog(log.substr(0, at), doc.string(), "foo").Complete);
        EXPECT_TRUE(ReadTexLog(log, doc.string(), "foo").Complete);
        // The end of the log alone tells the same.
        const auto tail = [](const std::string& text) {
            // Keeps at most the last 4096 bytes: a log of 5000 starts at 904, a shorter one at 0.
            // The size is compared first because the unsigned subtraction would wrap round on a
            // short log.
            return text.substr(text.size() > 4096 ? text.size() - 4096 : 0);
        };
        EXPECT_FALSE(EndsTexLog(tail(log.substr(0, at))));
        EXPECT_TRUE(EndsTexLog(tail(log)));
        // One closing message is enough; getting past the loop means that neither was found.
        return;
    }
    ADD_FAILURE() << "no last line in\n" << log;
}

// The prefix makes this suite RealLogs/Composed, so it does not clash with the plain RealLogs test
// below, which has no fixture.
INSTANTIATE_TEST_SUITE_P(RealLogs, Composed, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<LogParam>& param) {
                             // Test names must be unique, and the suffix separates the two runs of
                             // one case.
                             return std::string(param.param.Case->Name) +
                                    (param.param.FileLineError ? "_file_line_error" : "_classic");
                         });

// In TeX's own mode the user answers at TeX's prompt ("? "), and the log
// keeps the prompts and the answers between the messages.
TEST(RealLogs, AnswersTypedAtTeXsPromptAreNoMessages)
{
    test_support::TempDir tmp("kolmex-log");
    TexRun run;
    run.Line = "\\input{./foo}";
    // Setting Answers leaves out the non-stop option and feeds these lines to standard input. An
    // empty line tells TeX to go on after an error; two errors are expected, so four lines leave
    // some to spare.
    run.Answers = "\n\n\n\n";
    const std::string log = ComposeForLog(
        tmp.path(),
        {{"foo.tex", kArticle + "\\input{part}\n\\undefinedmain (\n\\end{document}\n"},
         {"part.tex", "\\undefinedinpart\n"}},
        run, "foo");
    // Without a prompt in the log the checks below would pass without testing anything.
    ASSERT_NE(log.find("\n? "), std::string::npos) << log;
    const TLogReport report = ReadTexLog(log, tmp.str(), "foo");
    EXPECT_TRUE(report.Complete);
    std::vector<std::string> lines;
    for (const TLogMessage& m : report.Messages) lines.push_back(MessageLine(m));
    EXPECT_EQ(lines, (std::vector<std::string>{"part.tex:1: Undefined control sequence.",
                                               "foo.tex:4: Undefined control sequence."}));
}

// Small logs that no real run writes, at the edges of what is read: nothing
// there may crash the reader or invent a message.
TEST(HandMadeLogs, EdgesGiveWhatTheLogSaysAndNothingMore)
{
    // Some rows show what is used when a part is missing or unusable. With more files closed than
    // opened, the error falls to the document, foo.tex. A line number of twenty nines does not fit
    // in 64 bits, so the message is kept without a line. A parenthesis in the DVI name must not
    // hide the page count after it.
    const struct {
        const char* Name;
        std::string Log;
        std::vector<std::string> Lines;
        bool Complete;
        // Stays 0 both when the log says there are no pages and when it ends before saying
        // anything.
        int Pages;
    } rows[] = {
        {"empty", "", {}, false, 0},
        {"closing_more_than_opened", ")))) (\n! Oops.\nl.3 x\n", {"foo.tex:3: Oops."}, false, 0},
        {"line_number_too_large",
         "(./a.tex\n! Oops.\nl.99999999999999999999 x\n",
         {"a.tex: Oops."},
         false,
         0},
        {"context_line_without_error", "(./a.tex\nl.5 stray\n", {}, false, 0},
        {"error_at_the_very_end", "(./a.tex\n! Oops.", {"a.tex: Oops."}, false, 0},
        {"runaway_at_the_very_end", "Runaway argument?", {}, false, 0},
        {"parenthesis_in_the_dvi_name",
         "Output written on a (b).dvi (3 pages, 10 bytes).\n",
         {},
         true,
         3},
        {"no_pages", "No pages of output.\n", {}, true, 0},
        {"colon_line_that_names_no_file", "Note:12: something\n", {}, false, 0},
        {"crlf_line_ends",
         "(./a.tex\r\n! Oops.\r\nl.4 x\r\n)\r\nNo pages of output.\r\n",
         {"a.tex:4: Oops."},
         true,
         0},
    };
    for (const auto& row : rows) {
        // The test creates no files here; the names come from the log text alone, and "./a.tex" is
        // expected back as "a.tex".
        const TLogReport report = ReadTexLog(row.Log, "/doc", "foo");
        std::vector<std::string> lines;
        for (const TLogMessage& m : report.Messages) lines.push_back(MessageLine(m));
        EXPECT_EQ(lines, row.Lines) << row.Name;
        EXPECT_EQ(report.Complete, row.Complete) << row.Name;
        EXPECT_EQ(report.Pages, row.Pages) << row.Name;
    }
}

// French uses the singular for zero as well as for one, hence "0 erreur" and "0 page" but "2
// erreurs". With any message at all the line gives the two counts; without one it gives the pages.
TEST(SummaryLine, CountsInTheSingularForNoneAndOne)
{
    // Builds a report with the wanted counts. The messages are identical, since the summary
    // depends on how many there are of each kind.
    const auto report = [](int errors, int warnings, int pages) {
        TLogReport r;
        for (int k = 0; k < errors; ++k)
            r.Messages.push_back({TLogMessage::TKind::Error, "a", 1, "e"});
        for (int k = 0; k < warnings; ++k)
            r.Messages.push_back({TLogMessage::TKind::Warning, "a", 1, "w"});
        r.Pages = pages;
        r.Complete = true;
        return r;
    };
    // The rows with messages carry 9 pages to show that the page count is then left out of the
    // line.
    const struct {
        int Errors, Warnings, Pages;
        const char* Line;
    } rows[] = {
        {2, 3, 9, "N.tex : 2 erreurs, 3 avertissements"},
        {1, 1, 9, "N.tex : 1 erreur, 1 avertissement"},
        {0, 2, 9, "N.tex : 0 erreur, 2 avertissements"},
        {3, 0, 9, "N.tex : 3 erreurs, 0 avertissement"},
        {0, 0, 3, "N.tex : composé, 3 pages"},
        {0, 0, 1, "N.tex : composé, 1 page"},
        {0, 0, 0, "N.tex : composé, 0 page"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SummaryLine("N", report(row.Errors, row.Warnings, row.Pages)), row.Line);
    EXPECT_EQ(MessageLine({TLogMessage::TKind::Error, "a.tex", 0, "text"}), "a.tex: text");
    EXPECT_EQ(MessageLine({TLogMessage::TKind::Error, "a.tex", 12, "text"}), "a.tex:12: text");
}

}  // namespace
