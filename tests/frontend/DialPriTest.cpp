// The main dialog against the recording double: the start-up, the history
// restore, ResolveDocument on the DOS cases and the commands it starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "RecordingServices.hpp"
#include "myfichier.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::pair<std::string, int>>;

// Each test drives a real DialPri through its controls. What the dialog asks of the system goes to
// S, which answers from its tables and records the calls, so a test sets the tables first, presses
// buttons and then reads the records.
class MainDialog : public ::testing::Test {
protected:
    // Runs before the test body, so a test may still change or clear these tables as long as it
    // does so before Start, which reads the variables.
    void SetUp() override
    {
        // With all three variables defined the start-up shows no warning, which tests that count
        // S.Boxes from zero depend on.
        S.Environment = {{"EDITEUR", "EDIT"}, {"VISION", "VIEW"}, {"KOLMEX", "C:\\KOLMEX"}};
        S.Directories = {"C:\\TEX", "C:\\TEX\\DOC", "D:\\DOCS", "C:\\KOLMEX", "C:\\V1.2"};
    }

    // The caller owns the dialog, and destroying it ends the run and saves the history. Tests that
    // check what was saved therefore keep it in an inner scope.
    std::unique_ptr<DialPri> Start()
    {
        auto dialog = std::make_unique<DialPri>();
        dialog->Create(nullptr);
        return dialog;
    }
    // Only fills the field. The document is not resolved until a button that needs it is pressed,
    // so GetDocPath does not change here.
    static void Type(DialPri& d, const std::string& text)
    {
        qobject_cast<QLineEdit*>(d.Control(MainControl::DocumentEdit))
            ->setText(QString::fromStdString(text));
    }
    static std::string Field(DialPri& d, int id)
    {
        return qobject_cast<QLineEdit*>(d.Control(id))->text().toStdString();
    }
    // click() runs the connected action before it returns, so the effects can be checked on the
    // next line.
    static void Press(DialPri& d, int id) { qobject_cast<QPushButton*>(d.Control(id))->click(); }

    // S must be declared before Installed: members are destroyed in reverse order, so the double
    // outlives its installation. A dialog local to a test body goes before both and can still use
    // the double while it closes.
    RecordingServices S;
    ScopedServices Installed{S};
};

// One text typed into the document field, the calls it must cause and the outcome. A row that is
// not resolved leaves the last four strings empty.
struct ResolveCase {
    const char* Name;
    std::string Text;
    // Drive numbers as asked for: the first character minus 'A', so C gives 2. Nothing is
    // converted to upper case first.
    std::vector<int> Drives;
    // Each path asked for, with the result the double gave: 0 when the change worked, -1 when it
    // failed.
    Calls Directories;
    bool Resolved;
    const char* DocName;
    const char* DocPath;
    const char* Line;       // of Editer, when resolved
    const char* Directory;  // where it starts
};

const ResolveCase kResolve[] = {
    {"full_path",
     "C:\\TEX\\DOC\\FOO.TEX",
     {2},
     {{"C:\\TEX\\DOC", 0}},
     true,
     "FOO",
     "C:\\TEX\\DOC\\FOO.TEX",
     "EDIT FOO.tex",
     "C:\\TEX\\DOC"},
    {"root_gets_backslash",
     "C:\\FOO.TEX",
     {2},
     {{"C:\\", 0}},
     true,
     "FOO",
     "C:\\FOO.TEX",
     "EDIT FOO.tex",
     "C:\\"},
    {"drive_without_backslash",
     "C:FOO.TEX",
     {2},
     {{"C:\\", 0}},
     true,
     "FOO",
     "C:\\FOO.TEX",
     "EDIT FOO.tex",
     "C:\\"},
    {"ends_with_backslash",
     "C:\\TEX\\",
     {2},
     {{"C:\\TEX", 0}},
     true,
     "",
     "C:\\TEX\\",
     "EDIT ",
     "C:\\TEX"},
    {"four_letter_extension_kept",
     "C:\\TEX\\FOO.TEXT",
     {2},
     {{"C:\\TEX", 0}},
     true,
     "FOO.TEXT",
     "C:\\TEX\\FOO.TEXT",
     "EDIT FOO.TEXT.tex",
     "C:\\TEX"},
    {"lower_case_drive_not_selected",
     "d:\\docs\\foo.tex",
     {'d' - 'A'},
     {{"d:\\docs", 0}},
     true,
     "foo",
     "d:\\docs\\foo.tex",
     "EDIT foo.tex",
     "C:\\"},
    {"relative_directory",
     "TEX\\FOO.TEX",
     {'T' - 'A'},
     {{"TEX", 0}},
     true,
     "FOO",
     "C:\\TEX\\FOO.TEX",
     "EDIT FOO.tex",
     "C:\\TEX"},
    {"slash_counts_as_separator",
     "C:\\TEX/FOO.TEX",
     {2},
     {{"C:\\TEX", 0}},
     true,
     "FOO",
     "C:\\TEX/FOO.TEX",
     "EDIT FOO.tex",
     "C:\\TEX"},
    {"dot_in_directory_is_no_extension",
     "C:\\V1.2\\A",
     {2},
     {{"C:\\V1.2", 0}},
     true,
     "A",
     "C:\\V1.2\\A",
     "EDIT A.tex",
     "C:\\V1.2"},
    {"bare_name_in_current_directory",
     "A.TX",
     {},
     {},
     true,
     "A.TX",
     "C:\\A.TX",
     "EDIT A.TX.tex",
     "C:\\"},
    {"missing_directory", "C:\\NOPE\\FOO.TEX", {2}, {{"C:\\NOPE", -1}}, false, "", "", "", ""},
    {"backslash_without_drive", "\\FOO.TEX", {-'A'}, {{"", -1}}, false, "", "", "", ""},
    {"too_long_never_cut",
     std::string("C:\\") + std::string(252, 'X'),
     {},
     {},
     false,
     "",
     "",
     "",
     ""},
    {"drive_form_growing_too_long",
     std::string("C:") + std::string(252, 'X'),
     {2},
     {{"C:\\", 0}},
     false,
     "",
     "",
     "",
     ""},
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of its
// raw bytes. It has to stay in the namespace of ResolveCase.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.Name; }

// MainDialog already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Resolve : public MainDialog, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolve, EditerSelectsDriveAndDirectoryThenStartsTheEditor)
{
    const ResolveCase& c = GetParam();
    auto dialog = Start();
    Type(*dialog, c.Text);
    Press(*dialog, MainControl::Editer);
    // Both call lists are checked before the branch, so refused rows also prove how far the
    // resolution went.
    EXPECT_EQ(S.DriveCalls, c.Drives);
    EXPECT_EQ(S.DirectoryCalls, c.Directories);
    if (c.Resolved) {
        EXPECT_TRUE(S.Boxes.empty());
        EXPECT_EQ(dialog->GetDocName(), c.DocName);
        EXPECT_EQ(dialog->GetDocPath(), c.DocPath);
        ASSERT_EQ(S.Execs.size(), 1u);
        EXPECT_EQ(S.Execs[0].Line, c.Line);
        // For d:\docs\foo.tex this is C:\, because changing the directory of D: does not make D:
        // the current drive.
        EXPECT_EQ(S.Execs[0].Directory, c.Directory);
        // The editor is started directly, unlike the batch files of Composer.
        EXPECT_TRUE(S.Execs[0].Direct);
    } else {
        EXPECT_TRUE(S.Execs.empty());
        ASSERT_EQ(S.Boxes.size(), 1u);
        EXPECT_EQ(S.Boxes[0].Caption, "Erreur Nom du Fichier");
        EXPECT_EQ(S.Boxes[0].Style, 0x0030u);
        // The expected message follows from the recorded calls. If the last directory change
        // worked, or none was tried, only the length can be the reason; a last result of -1 means
        // the directory was missing.
        EXPECT_EQ(S.Boxes[0].Text, S.DirectoryCalls.empty() || S.DirectoryCalls.back().second == 0
                                       ? "Nom du fichier trop long !"
                                       : "Catalogue inexistant !");
        // DocPath stays that of the last successful action.
        EXPECT_EQ(dialog->GetDocPath(), "");
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(DosCases, Resolve, ::testing::ValuesIn(kResolve),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(MainDialog, StartUpWarnsOfEachUndefinedVariableInOrderAndKeepsNoHistory)
{
    S.Environment.clear();
    {
        // The inner scope destroys the dialog before the checks on DosFiles below, which are about
        // what the end of the run writes.
        auto dialog = Start();
        ASSERT_EQ(S.Boxes.size(), 3u);
        EXPECT_EQ(S.Boxes[0].Text, "Variable EDITEUR non définit !");
        EXPECT_EQ(S.Boxes[1].Text, "Variable VISION non définit !");
        EXPECT_EQ(S.Boxes[2].Text, "Variable KOLMEX non définit !");
        for (const auto& box : S.Boxes) {
            EXPECT_EQ(box.Caption, "Erreur Système");
            EXPECT_EQ(box.Style, 0x0030u);
        }
        // 100 is the code for nothing chosen, and both fields stay empty for it.
        EXPECT_EQ(dialog->GetFormatCode(), 100);
        EXPECT_EQ(dialog->GetLanguageCode(), 100);
        EXPECT_EQ(Field(*dialog, MainControl::FormatEdit), "");
        EXPECT_EQ(Field(*dialog, MainControl::LanguageEdit), "");
        // Editer and Voir/Imp resolve the document, then start nothing.
        Type(*dialog, "C:\\TEX\\FOO.TEX");
        Press(*dialog, MainControl::Editer);
        Press(*dialog, MainControl::VoirImp);
        Press(*dialog, MainControl::VoirLog);
        // One directory change for each of the three buttons: the document is resolved before the
        // missing program is noticed.
        EXPECT_EQ(S.DirectoryCalls.size(), 3u);
        EXPECT_TRUE(S.Execs.empty());
        EXPECT_EQ(dialog->GetDocName(), "FOO");
    }
    EXPECT_TRUE(S.DosFiles.empty());
    EXPECT_TRUE(S.DosDeleted.empty());
}

TEST_F(MainDialog, EmptyEditorAndViewerStartNothing)
{
    // Defined but empty differs from undefined: there is no warning at start-up, yet nothing can
    // be started.
    S.Environment["EDITEUR"] = "";
    S.Environment["VISION"] = "";
    auto dialog = Start();
    EXPECT_TRUE(S.Boxes.empty());
    Type(*dialog, "C:\\TEX\\FOO.TEX");
    Press(*dialog, MainControl::Editer);
    Press(*dialog, MainControl::VoirImp);
    EXPECT_TRUE(S.Execs.empty());
}

TEST_F(MainDialog, NtIsDetectedByCmdExeInTheWindowsDirectory)
{
    for (const bool nt : {false, true}) {
        // Each round needs a clean file table and a new dialog, since the detection happens at
        // start-up.
        S.DosFiles.clear();
        if (nt) S.DosFiles.insert("C:\\WINDOWS\\SYSTEM32\\CMD.EXE");
        auto dialog = Start();
        EXPECT_EQ(dialog->GetRunner().GetNT(), nt ? 1 : 0);
    }
}

TEST_F(MainDialog, ComposerRunsTheBatchFileWithTheFormatAndTheDocument)
{
    // The history is a real file here, written through myfichier, so KOLMEX has to name a
    // directory that exists on the host.
    const test_support::TempDir tmp("kolmex-main");
    const fs::path& dir = tmp.path();
    S.Environment["KOLMEX"] = dir.string();
    struct Row {
        std::int16_t Format, Language;
        bool NT;
        // Formats 3 and 4 give tex--xet and the letter x, 1 and 2 give tex and t. Language 0 gives
        // f, while 1 and 100 give b. Under NT the & is written ^&, because cmd.exe would otherwise
        // take it as a command separator.
        const char* Line;
    } rows[] = {
        {2, 0, false, "km_exec.bat ft tex &latex FOO"},
        {2, 0, true, "km_exnt.bat ft tex ^&latex FOO"},
        {1, 1, false, "km_exec.bat bt tex &plain FOO"},
        {3, 0, false, "km_exec.bat fx tex--xet &plain FOO"},
        {4, 100, false, "km_exec.bat bx tex--xet &latex FOO"},
    };
    for (const Row& row : rows) {
        myfichier history;
        history.SetName((dir / "kolmex.his").string());
        // The record must be on disk before Start, which loads the document and both codes from
        // it; that is why nothing is typed in this test.
        ASSERT_EQ(history.SaveRecord("C:\\TEX\\DOC\\FOO.TEX", row.Format, row.Language), 1);
        S.DosFiles.clear();
        if (row.NT) S.DosFiles.insert("C:\\WINDOWS\\SYSTEM32\\CMD.EXE");
        S.Execs.clear();
        auto dialog = Start();
        Press(*dialog, MainControl::Composer);
        ASSERT_EQ(S.Execs.size(), 1u);
        EXPECT_EQ(S.Execs[0].Line, row.Line);
        EXPECT_EQ(S.Execs[0].Directory, "C:\\TEX\\DOC");
        EXPECT_FALSE(S.Execs[0].Direct);
    }
}

TEST_F(MainDialog, ComposerWithoutAFormatAsksForOneAndStartsNothing)
{
    auto dialog = Start();
    Type(*dialog, "C:\\TEX\\DOC\\FOO.TEX");
    Press(*dialog, MainControl::Composer);
    EXPECT_TRUE(S.Execs.empty());
    ASSERT_EQ(S.Boxes.size(), 1u);
    EXPECT_EQ(S.Boxes[0].Text, "Choisissez d'abord un format dans « Configurer ... » !");
    EXPECT_EQ(S.Boxes[0].Style, 0x0030u);
}

// The two codes in a saved record and what the dialog must show and hold after loading it.
struct RestoreCase {
    std::int16_t Format, Language;
    const char* FormatField;
    const char* LanguageField;
    const char* FormatArg;
    const char* Letters;  // "" when none were set
};

TEST_F(MainDialog, HistoryRestoresFieldsFormatArgumentAndLetters)
{
    const test_support::TempDir tmp("kolmex-main");
    const fs::path& dir = tmp.path();
    S.Environment["KOLMEX"] = dir.string();
    const RestoreCase rows[] = {
        {2, 0, "latex", "French", "&latex", "ft"},
        {4, 1, "latex-xet", "Babel", "&latex", "bx"},
        {1, 100, "plain", "Babel", "&plain", "bt"},
        {3, 0, "plain-xet", "French", "&plain", "fx"},
        {100, 0, "", "French", "", ""},
        {7, -3, "", "Babel", "", ""},
    };
    // A known format sets the argument and both letters; 100 and the unknown 7 set neither, even
    // when the language is known. In the language field 0 shows French and the other codes, 100
    // and -3 included, show Babel.
    for (const RestoreCase& row : rows) {
        myfichier history;
        history.SetName((dir / "kolmex.his").string());
        ASSERT_EQ(history.SaveRecord("C:\\TEX\\DOC\\FOO.TEX", row.Format, row.Language), 1);
        auto dialog = Start();
        EXPECT_EQ(Field(*dialog, MainControl::DocumentEdit), "C:\\TEX\\DOC\\FOO.TEX");
        EXPECT_EQ(Field(*dialog, MainControl::FormatEdit), row.FormatField);
        EXPECT_EQ(Field(*dialog, MainControl::LanguageEdit), row.LanguageField);
        EXPECT_EQ(dialog->GetFormatArg(), row.FormatArg);
        EXPECT_EQ(dialog->GetRunner().GetLangLetter() + dialog->GetRunner().GetEngineLetter(),
                  row.Letters);
        // The codes are kept exactly as loaded, so even 7 and -3 are not replaced by 100.
        EXPECT_EQ(dialog->GetFormatCode(), row.Format);
        EXPECT_EQ(dialog->GetLanguageCode(), row.Language);
    }
}

TEST_F(MainDialog, ShortHistoryCountsAsNone)
{
    const test_support::TempDir tmp("kolmex-main");
    const fs::path& dir = tmp.path();
    S.Environment["KOLMEX"] = dir.string();
    // 100 bytes are less than a record. The temporary stream is closed at the end of this
    // statement, so the file is complete before Start reads it.
    std::ofstream(dir / "kolmex.his", std::ios::binary) << std::string(100, 'Z');
    {
        auto dialog = Start();
        EXPECT_EQ(Field(*dialog, MainControl::DocumentEdit), "");
        // Without a record the field stays empty, whereas a loaded record with language 100 shows
        // Babel.
        EXPECT_EQ(Field(*dialog, MainControl::LanguageEdit), "");
        EXPECT_EQ(dialog->GetFormatCode(), 100);
        EXPECT_EQ(dialog->GetLanguageCode(), 100);
        EXPECT_EQ(dialog->GetDocPath(), "");
    }
    // The end of the run replaces it with a whole record of an empty path.
    std::string path = "unset";
    // These start values, like "unset" above, differ from the expected ones, so the checks pass
    // only if LoadRecord fills them in.
    std::int16_t format = 0, language = 0;
    myfichier history;
    history.SetName((dir / "kolmex.his").string());
    ASSERT_EQ(history.LoadRecord(path, format, language), 1);
    EXPECT_EQ(path, "");
    EXPECT_EQ(format, 100);
    EXPECT_EQ(language, 100);
}

TEST_F(MainDialog, SavesTheLastResolvedDocumentNotTheFieldAndARelativeKolmexIsFixedAtStart)
{
    S.Environment["KOLMEX"] = "KOLMEX";  // relative to C:\ at start-up
    {
        auto dialog = Start();
        EXPECT_EQ(dialog->GetHistoryName(), "C:\\KOLMEX\\kolmex.his");
        Type(*dialog, "C:\\TEX\\DOC\\FOO.TEX");
        // This changes the current directory to C:\TEX\DOC. The next press fails on C:\NOPE, and
        // the last text is never resolved.
        Press(*dialog, MainControl::Editer);
        Type(*dialog, "C:\\NOPE\\BAR.TEX");
        Press(*dialog, MainControl::Editer);
        Type(*dialog, "C:\\TEX\\UNUSED.TEX");
    }
    EXPECT_EQ(S.DosFiles.count("C:\\KOLMEX\\KOLMEX.HIS"), 1u);
    // A relative name looked up only at the end of the run would have landed here, under the
    // directory the editor was started in.
    EXPECT_EQ(S.DosFiles.count("C:\\TEX\\DOC\\KOLMEX\\KOLMEX.HIS"), 0u);
}

TEST_F(MainDialog, FichierFillsTheDocumentFieldAndChangesNothingElse)
{
    // The answers are used in order, one for each press of Fichier: first a chosen file, then a
    // cancel, which must leave the field alone.
    S.FileOpenAnswers = {{IDOK, "C:\\TEX\\BAR.TEX"}, {IDCANCEL, ""}};
    auto dialog = Start();
    Type(*dialog, "C:\\TEX\\DOC\\FOO.TEX");
    Press(*dialog, MainControl::Fichier);
    ASSERT_EQ(S.FileOpenRequests.size(), 1u);
    const auto& request = S.FileOpenRequests[0];
    EXPECT_EQ(request.Flags, 0x0804u);
    EXPECT_EQ(request.Filter,
              "fichiers tex (*.tex) | *.tex|fichiers dvi (*.dvi) | *.dvi|tous fichiers (*.*)|*.*|");
    EXPECT_EQ(request.InitialDir, "");
    EXPECT_EQ(request.DefExt, "*");
    EXPECT_EQ(Field(*dialog, MainControl::DocumentEdit), "C:\\TEX\\BAR.TEX");
    Press(*dialog, MainControl::Fichier);
    EXPECT_EQ(Field(*dialog, MainControl::DocumentEdit), "C:\\TEX\\BAR.TEX");
    EXPECT_TRUE(S.DirectoryCalls.empty());
    EXPECT_TRUE(S.Execs.empty());
    // Choosing a file only fills the field; resolving it is left to the buttons that use the
    // document.
    EXPECT_EQ(dialog->GetDocPath(), "");
}

TEST_F(MainDialog, VoirImpAndVoirLogOpenTheDviAndTheLog)
{
    auto dialog = Start();
    Type(*dialog, "C:\\TEX\\DOC\\FOO.TEX");
    Press(*dialog, MainControl::VoirImp);
    Press(*dialog, MainControl::VoirLog);
    Press(*dialog, MainControl::Ok);  // the small OK button has no action
    ASSERT_EQ(S.Execs.size(), 2u);
    // The .dvi goes to the program in VISION, the .log to the one in EDITEUR.
    EXPECT_EQ(S.Execs[0].Line, "VIEW FOO.dvi");
    EXPECT_EQ(S.Execs[1].Line, "EDIT FOO.log");
}

}  // namespace
