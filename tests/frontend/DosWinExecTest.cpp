// The command lines of the runner, both forms, with and without Windows NT.
#include <gtest/gtest.h>

#include "DosWinExec.hpp"
#include "RecordingServices.hpp"
#include "platform/TCommandLine.hpp"

namespace {

// The tests run DosWinExec::Exec against a RecordingServices object that ScopedServices puts in
// place, so the command lines and error boxes are captured for inspection. A table of rows drives
// the parameterized test, which compares the built line, the show mode and the offset of the
// arguments. Two further tests cover lines refused before a start is tried and results that mean
// the start failed. Letters must be set with SetLetters before a batch line can be built.
struct LineCase {
    const char* Name;
    int NT;
    std::int16_t Form;
    const char* Program;
    const char* Arguments;
    const char* Line;
};

// Form 0 goes through the batch file: its name, the two letters joined, the program, then the
// arguments. Form 1 is program, blank, arguments. With NT set, the batch form takes km_exnt.bat,
// puts a caret before a leading ampersand and turns doarab.bat into doarabnt.bat, but only in this
// exact lower-case spelling. The blank after the program stays even when the arguments are empty.
const LineCase kLines[] = {
    {"batch", 0, 0, "tex", "&latex foo", "km_exec.bat ft tex &latex foo"},
    {"batch_nt_caret", 1, 0, "tex", "&latex foo", "km_exnt.bat ft tex ^&latex foo"},
    {"xet", 0, 0, "tex--xet", "&plain foo", "km_exec.bat ft tex--xet &plain foo"},
    {"doarab", 0, 0, "doarab.bat", "&latex xxxxxxx FOO",
     "km_exec.bat ft doarab.bat &latex xxxxxxx FOO"},
    {"doarab_nt", 1, 0, "doarab.bat", "&latex xxxxxxx FOO",
     "km_exnt.bat ft doarabnt.bat ^&latex xxxxxxx FOO"},
    {"doarab_capitals_nt_kept", 1, 0, "DOARAB.BAT", "FOO", "km_exnt.bat ft DOARAB.BAT FOO"},
    {"nt_no_ampersand_no_caret", 1, 0, "pelkar.bat", "FOO", "km_exnt.bat ft pelkar.bat FOO"},
    {"nt_empty_arguments", 1, 0, "LATEX.BAT", "", "km_exnt.bat ft LATEX.BAT "},
    {"batch_empty_arguments", 0, 0, "LATEX.BAT", "", "km_exec.bat ft LATEX.BAT "},
    {"direct", 0, 1, "edit", "FOO.tex", "edit FOO.tex"},
    {"direct_nt_unchanged", 1, 1, "edit", "&FOO.tex", "edit &FOO.tex"},
    {"direct_empty_arguments", 0, 1, "edit", "", "edit "},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

class DosWinExecLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DosWinExecLines, BuildsAndStartsTheLineWithShowMode5)
{
    const LineCase& c = GetParam();
    RecordingServices services;
    ScopedServices installed(services);
    DosWinExec runner;
    runner.SetNT(static_cast<std::int16_t>(c.NT));
    runner.SetLetters("f", "t");
    const std::string program = c.Program;
    const std::string arguments = c.Arguments;
    EXPECT_EQ(runner.Exec(c.Form, program, arguments), 33);
    // Fatal on purpose: the checks below index the first element, which must exist.
    ASSERT_EQ(services.Execs.size(), 1u);
    EXPECT_EQ(services.Execs[0].Line, c.Line);
    EXPECT_EQ(services.Execs[0].Show, 5);
    EXPECT_EQ(services.Execs[0].Direct, c.Form != 0);
    // ArgumentsAt marks where the caller's own text begins, after any added caret. In "km_exnt.bat
    // ft tex ^&latex foo" the caret is at 19, so the offset has to be 20 to give "&latex foo".
    EXPECT_EQ(services.Execs[0].Line.substr(services.Execs[0].ArgumentsAt), arguments);
    // The texts given are left unchanged.
    EXPECT_EQ(program, c.Program);
    EXPECT_EQ(arguments, c.Arguments);
}

// The row names become test name suffixes, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, DosWinExecLines, ::testing::ValuesIn(kLines),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(DosWinExec, LinesOver255CharactersAndBatchLinesWithoutLettersAreNotStarted)
{
    RecordingServices services;
    ScopedServices installed(services);
    DosWinExec runner;
    runner.SetNT(0);
    // No letters are set yet, so the batch form returns 0 without recording a start.
    EXPECT_EQ(runner.Exec(DosWinExec::kBatch, "pelkar.bat", "FOO"), 0);
    runner.SetLetters("b", "x");
    const std::string program = "edit";
    // "edit " is 5 characters: 250 more make 255, one more is too long.
    EXPECT_EQ(runner.Exec(DosWinExec::kDirect, program, std::string(251, 'a')), 0);
    EXPECT_TRUE(services.Execs.empty());
    // One box for two refusals: the overlong line is reported, the missing letters are not.
    ASSERT_EQ(services.Boxes.size(), 1u);
    EXPECT_EQ(services.Boxes[0].Text, "Impossible de lancer « edit » : ligne de commande trop "
                                      "longue (255 caractères au plus) !");
    EXPECT_EQ(services.Boxes[0].Caption, "Erreur Programme");
    EXPECT_EQ(runner.Exec(DosWinExec::kDirect, program, std::string(250, 'a')), 33);
    ASSERT_EQ(services.Execs.size(), 1u);
    EXPECT_EQ(services.Execs[0].Line.size(), 255u);
    // The letters set before the refused call still hold: "b" and "x" give "bx".
    runner.Exec(DosWinExec::kBatch, "bibtex.exe", "FOO");
    EXPECT_EQ(services.Execs.back().Line, "km_exec.bat bx bibtex.exe FOO");
}

TEST(DosWinExec, ANotStartedProgramIsReportedByNameAndReasonAndChangesNothing)
{
    // Five results have a reason of their own; 0 and 31 share the general one.
    const struct {
        int Result;
        const char* Reason;
    } rows[] = {
        {2, "programme introuvable"},
        {3, "chemin introuvable"},
        {5, "accès refusé"},
        {8, "mémoire insuffisante"},
        {11, "ce n'est pas un programme exécutable"},
        {0, "erreur du système"},
        {31, "erreur du système"},
    };
    for (const auto& row : rows) {
        // A fresh recorder for each row lets the count of boxes start at zero.
        RecordingServices services;
        services.ExecResult = row.Result;
        ScopedServices installed(services);
        // SetNT is not called here, yet km_exec.bat is expected below, so a new runner starts
        // without NT.
        DosWinExec runner;
        runner.SetLetters("f", "t");
        EXPECT_EQ(runner.Exec(DosWinExec::kBatch, "tex", "&plain a"), row.Result);
        // The box names the first word of the line: "gedit" without its option, and for the batch
        // form km_exec.bat rather than tex.
        EXPECT_EQ(runner.Exec(DosWinExec::kDirect, "gedit --new-window", "a.tex"), row.Result);
        EXPECT_EQ(runner.GetLangLetter(), "f");
        EXPECT_EQ(runner.GetEngineLetter(), "t");
        ASSERT_EQ(services.Boxes.size(), 2u) << row.Result;
        EXPECT_EQ(services.Boxes[0].Text,
                  std::string("Impossible de lancer « km_exec.bat » : ") + row.Reason + " !");
        EXPECT_EQ(services.Boxes[1].Text,
                  std::string("Impossible de lancer « gedit » : ") + row.Reason + " !");
        for (const auto& box : services.Boxes) {
            EXPECT_EQ(box.Caption, "Erreur Programme");
            EXPECT_EQ(box.Style, 0x0030u);
        }
    }
    // A started program is never reported, whatever it does next.
    RecordingServices services;
    ScopedServices installed(services);
    DosWinExec runner;
    runner.SetLetters("f", "t");
    EXPECT_EQ(runner.Exec(DosWinExec::kBatch, "tex", "&plain a"), 33);
    EXPECT_TRUE(services.Boxes.empty());
}

}  // namespace
