// The configuration, tools and initialisation dialogs against the recording
// double: button sequences to codes, letters, fields, command lines and the
// files deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "DialInit.hpp"
#include "DialMenu.hpp"
#include "DialMenu2.hpp"
#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "GuiDriver.hpp"
#include "RecordingServices.hpp"

namespace {

using Lines = std::vector<std::string>;

// Checks what the dialogs ask of the platform without starting or deleting anything:
// RecordingServices keeps the command lines, message boxes, file requests and deletions in lists
// that the tests compare. The table tests call Command with a control id directly, while the later
// fixtures create real widgets and, for the modal dialog, let a GuiDriver press the buttons. A
// DosWinExec carries the state between the dialogs: the letters and the NT flag that the tool and
// batch lines are built from. The services must be installed before a dialog acts, and the letters
// must be set before a tool can start.
struct MenuCase {
    const char* Name;
    // The code 100 means that nothing is chosen yet. In the rows, formats 1 to 4 are plain, latex,
    // plain-xet and latex-xet, and languages 0 and 1 are French and Babel.
    std::int16_t Format, Language;
    int Button;
    std::int16_t NewFormat, NewLanguage;
    // The language letter, then the engine letter. Language 0 gives "f" and the others, 100
    // included, give "b"; formats 3 and 4 give "x" and the others "t". So 100 and 100 become "bt"
    // after one press that leaves the language unset.
    const char* Letters;
};

const MenuCase kMenu[] = {
    {"latex_while_french", 100, 0, MenuControl::Latex, 2, 0, "ft"},
    {"plain_xet_while_babel", 100, 1, MenuControl::PlainXet, 3, 1, "bx"},
    {"babel_while_latex", 2, 100, MenuControl::Babel, 2, 1, "bt"},
    {"french_while_latex_xet", 4, 100, MenuControl::French, 4, 0, "fx"},
    {"plain_without_language", 100, 100, MenuControl::Plain, 1, 100, "bt"},
    {"latex_xet_while_babel", 3, 1, MenuControl::LatexXet, 4, 1, "bx"},
    {"babel_without_format_gives_tex", 100, 100, MenuControl::Babel, 100, 1, "bt"},
    {"french_while_plain_xet", 3, 1, MenuControl::French, 3, 0, "fx"},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.Name; }

class MenuButtons : public ::testing::TestWithParam<MenuCase> {};

// The dialog changes the caller's two variables, so they are read back after the press. A button
// sets one code and must leave the other alone, but the stored letters are computed from both.
TEST_P(MenuButtons, SetOneCodeAndStoreLettersFollowingBoth)
{
    const MenuCase& c = GetParam();
    RecordingServices services;
    ScopedServices installed(services);
    std::int16_t format = c.Format, language = c.Language;
    std::string docName = "FOO";
    DosWinExec runner;
    DialMenu menu(nullptr, format, language, runner, docName);
    menu.Command(c.Button);
    EXPECT_EQ(format, c.NewFormat);
    EXPECT_EQ(language, c.NewLanguage);
    ASSERT_TRUE(runner.HasLetters());
    EXPECT_EQ(runner.GetLangLetter() + runner.GetEngineLetter(), c.Letters);
    EXPECT_TRUE(services.Execs.empty());
}

// The row names become the suffixes of the test names, so they must be unique and contain nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, MenuButtons, ::testing::ValuesIn(kMenu),
                         [](const auto& row) { return std::string(row.param.Name); });

struct ToolCase {
    const char* Name;
    bool NT;
    std::int16_t Format;
    int Button;
    const char* Line;  // "" when nothing starts and a message is shown
};

// Tavrelin is the one tool whose line depends on the format: 2 and 4 give "&latex", 1 and 3 give
// "&plain", and 100 leaves the word out. Under NT the "&" needs a "^" before it, since the command
// interpreter would otherwise end the command there; the two batch names change as well.
const ToolCase kTools[] = {
    {"tavrelin_latex", false, 2, ToolControl::Tavrelin,
     "km_exec.bat ft doarab.bat &latex xxxxxxx FOO"},
    {"tavrelin_latex_nt", true, 2, ToolControl::Tavrelin,
     "km_exnt.bat ft doarabnt.bat ^&latex xxxxxxx FOO"},
    {"tavrelin_plain", false, 1, ToolControl::Tavrelin,
     "km_exec.bat ft doarab.bat &plain xxxxxxx FOO"},
    {"tavrelin_plain_xet", false, 3, ToolControl::Tavrelin,
     "km_exec.bat ft doarab.bat &plain xxxxxxx FOO"},
    {"tavrelin_latex_xet", false, 4, ToolControl::Tavrelin,
     "km_exec.bat ft doarab.bat &latex xxxxxxx FOO"},
    {"tavrelin_without_format", false, 100, ToolControl::Tavrelin,
     "km_exec.bat ft doarab.bat xxxxxxx FOO"},
    {"tavrelin_without_format_nt", true, 100, ToolControl::Tavrelin,
     "km_exnt.bat ft doarabnt.bat xxxxxxx FOO"},
    {"pelkar", false, 100, ToolControl::Pelkar, "km_exec.bat ft pelkar.bat FOO"},
    {"pelkar_nt", true, 2, ToolControl::Pelkar, "km_exnt.bat ft pelkar.bat FOO"},
    {"dvicopy", false, 2, ToolControl::Dvicopy, "km_exec.bat ft dvicopy.bat FOO"},
    {"dvitype", true, 2, ToolControl::Dvitype, "km_exnt.bat ft dvitype.bat FOO"},
    {"makeindex", false, 2, ToolControl::Makeindex, "km_exec.bat ft makeindx.exe FOO"},
    {"bibtex_nt", true, 4, ToolControl::Bibtex, "km_exnt.bat ft bibtex.exe FOO"},
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.Name; }

class ToolButtons : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolButtons, StartTheirBatchLine)
{
    const ToolCase& c = GetParam();
    RecordingServices services;
    ScopedServices installed(services);
    DosWinExec runner;
    runner.SetNT(c.NT ? 1 : 0);
    // Letters have to be present before any tool is pressed; without them a message box appears
    // and no line is built.
    runner.SetLetters("f", "t");
    const std::string docName = "FOO";
    DialMenu2 tools(nullptr, docName, c.Format, runner);
    tools.Command(c.Button);
    if (*c.Line != '\0') {
        ASSERT_EQ(services.Execs.size(), 1u);
        EXPECT_EQ(services.Execs[0].Line, c.Line);
        EXPECT_FALSE(services.Execs[0].Direct);
        EXPECT_TRUE(services.Boxes.empty());
    } else {
        EXPECT_TRUE(services.Execs.empty());
        ASSERT_EQ(services.Boxes.size(), 1u);
        EXPECT_EQ(services.Boxes[0].Caption, "Erreur Format");
    }
}

INSTANTIATE_TEST_SUITE_P(All, ToolButtons, ::testing::ValuesIn(kTools),
                         [](const auto& row) { return std::string(row.param.Name); });

// Pelkar takes no format word, so the format code 100 is not what stops it here: the missing
// letters alone do.
TEST(ToolButtons, NoLettersYetMeansNoToolStarts)
{
    RecordingServices services;
    ScopedServices installed(services);
    DosWinExec runner;
    const std::string docName = "FOO";
    DialMenu2 tools(nullptr, docName, 100, runner);
    tools.Command(ToolControl::Pelkar);
    EXPECT_TRUE(services.Execs.empty());
    EXPECT_EQ(services.Boxes.size(), 1u);
}

// Comparing whole vectors checks the order and also that no further file was asked to be deleted.
TEST(CleanUps, DeleteExactlyTheListedFilesInOrder)
{
    const Lines partial{"FOO.log", "FOO.aux", "FOO.toc", "FOO.lof", "FOO.lot",
                        "FOO.idx", "FOO.blg", "FOO.ilg", "FOO.fls", "xxxxxxx.tex"};
    Lines complete = partial;
    // The complete clean-up begins with the partial list and then adds the composed results, which
    // the partial one keeps.
    complete.insert(complete.end(), {"FOO.dvi", "FOO.ind", "FOO.bbl", "FOO.synctex.gz", "FOO.pdf"});
    for (const auto& [button, expected] : {std::pair{ToolControl::NettoyagePartiel, partial},
                                           std::pair{ToolControl::NettoyageComplet, complete}}) {
        // New services for each button, so the deletions of the first pass cannot show up in the
        // second.
        RecordingServices services;
        ScopedServices installed(services);
        DosWinExec runner;
        std::string docName = "FOO";
        DialMenu2 tools(nullptr, docName, 2, runner);
        tools.Command(button);
        EXPECT_EQ(services.DosDeleted, expected);
        EXPECT_TRUE(services.Boxes.empty());
        // Without a document name nothing is deleted.
        services.DosDeleted.clear();
        // The dialog is not built again: the test passes only if it looks at the caller's string
        // when the button is pressed. A copy taken in the constructor would still say "FOO" and
        // delete the files a second time.
        docName.clear();
        tools.Command(button);
        EXPECT_TRUE(services.DosDeleted.empty());
    }
}

class Init : public ::testing::Test {
protected:
    std::string Param()
    {
        // Works only after Create has made the controls; the cast gives null for a control that is
        // not a line edit.
        return qobject_cast<QLineEdit*>(Dialog->Control(InitControl::ParamEdit))
            ->text()
            .toStdString();
    }
    // The order of the members matters: the services exist before they are installed, and Dialog,
    // declared last, is destroyed first, while the runner it uses is still alive.
    RecordingServices Services;
    ScopedServices Installed{Services};
    DosWinExec Runner;
    std::unique_ptr<DialInit> Dialog;
};

TEST_F(Init, FichierFillsTheFieldAndOkRunsTheBatchFileByName)
{
    for (const bool nt : {false, true}) {
        // The fixture's services serve both passes, so the lists are emptied before the counts
        // below are taken again.
        Services.Execs.clear();
        Services.FileOpenRequests.clear();
        Runner.SetNT(nt ? 1 : 0);
        Runner.SetLetters("f", "t");
        // Answers are used in order, one per press of Fichier. The second choice replaces
        // PLAIN.BAT by LATEX.BAT, and the cancelled third leaves the field as it was.
        Services.FileOpenAnswers = {{IDOK, "C:\\TEX\\TEXMF\\GEN_FRM\\PLAIN.BAT"},
                                    {IDOK, "C:\\TEX\\TEXMF\\GEN_FRM\\LATEX.BAT"},
                                    {IDCANCEL, ""}};
        Dialog = std::make_unique<DialInit>(nullptr, Runner);
        Dialog->Create(nullptr);
        EXPECT_TRUE(
            qobject_cast<QLineEdit*>(Dialog->Control(InitControl::ParamEdit))->isReadOnly());
        for (int k = 0; k < 3; ++k) Dialog->Command(InitControl::Fichier);
        EXPECT_EQ(Param(), "C:\\TEX\\TEXMF\\GEN_FRM\\LATEX.BAT");
        ASSERT_EQ(Services.FileOpenRequests.size(), 3u);
        EXPECT_EQ(Services.FileOpenRequests[0].Filter,
                  "fichiers bat (*.bat) | *.bat|tous fichiers (*.*)|*.*|");
        EXPECT_EQ(Services.FileOpenRequests[0].InitialDir, "c:\\tex\\texmf\\gen_frm");
        EXPECT_EQ(Services.FileOpenRequests[0].Flags, 0x0804u);
        EXPECT_EQ(Services.FileOpenRequests[0].DefExt, "*");
        // Choosing a file fills the field and starts nothing; the run waits for OK.
        EXPECT_TRUE(Services.Execs.empty());
        Dialog->Command(InitControl::Ok);
        ASSERT_EQ(Services.Execs.size(), 1u);
        // The directory part is dropped, so C:\TEX\TEXMF\GEN_FRM\LATEX.BAT becomes LATEX.BAT. The
        // blank at the end belongs to the expected line.
        EXPECT_EQ(Services.Execs[0].Line,
                  nt ? "km_exnt.bat ft LATEX.BAT " : "km_exec.bat ft LATEX.BAT ");
    }
}

TEST_F(Init, OverlongPathsAreRefusedAndAnEmptyFieldRunsNothing)
{
    Runner.SetLetters("b", "x");
    // 1 + 240 + 6 = 247 bytes against 1 + 238 + 6 = 245 bytes: the two lengths lie close on either
    // side of the limit.
    const std::string longPath = "/" + std::string(240, 'd') + "/a.bat";  // 247 bytes
    const std::string fits = "/" + std::string(238, 'd') + "/a.bat";      // 245 bytes
    Services.FileOpenAnswers = {{IDOK, fits}, {IDOK, longPath}};
    Dialog = std::make_unique<DialInit>(nullptr, Runner);
    Dialog->Create(nullptr);
    // Nothing has been chosen yet, so OK meets an empty field and must not start a batch line
    // without a name.
    Dialog->Command(InitControl::Ok);
    EXPECT_TRUE(Services.Execs.empty());
    Dialog->Command(InitControl::Fichier);
    Dialog->Command(InitControl::Fichier);
    // The refused path must not replace the accepted one; the last OK below still runs the first
    // choice, cut here at "/" rather than at a backslash.
    EXPECT_EQ(Param(), fits);
    ASSERT_EQ(Services.Boxes.size(), 1u);
    EXPECT_EQ(Services.Boxes[0].Caption, "Erreur Nom du Fichier");
    Dialog->Command(InitControl::Ok);
    ASSERT_EQ(Services.Execs.size(), 1u);
    EXPECT_EQ(Services.Execs[0].Line, "km_exec.bat bx a.bat ");
}

// CmConfigurer with the real modal dialog, answered by pressing its buttons.
class Configurer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the main dialog is created, because creating it reads the variables and
        // reports the missing ones in boxes.
        Services.Environment = {{"EDITEUR", "EDIT"}, {"VISION", "VIEW"}};
        Services.Directories = {"C:\\TEX"};
        Main = std::make_unique<DialPri>();
        Main->Create(nullptr);
        Services.Boxes.clear();  // "Variable KOLMEX non définit !": no history here
        Edit(MainControl::DocumentEdit)->setText(QStringLiteral("C:\\TEX\\FOO.TEX"));
    }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(Main->Control(id)); }
    std::string Text(int id) { return Edit(id)->text().toStdString(); }
    // Presses Configurer, then the given button in it (0: its close box).
    bool Visit(int button)
    {
        // The action is queued before the click, since the click does not return until the modal
        // dialog has closed. The driver's second timer answers the dialog while the step is still
        // inside it.
        GuiDriver driver;
        driver.OnModal([button](QWidget* modal) {
            if (button == 0)
                modal->close();
            else
                PressIn(modal, button);
        });
        driver.Then([this] {
            qobject_cast<QPushButton*>(Main->Control(MainControl::Configurer))->click();
            return true;
        });
        // The loop lives for 200 ms so that the driver's timers can fire. The result is false when
        // no dialog came up, because the queued action is then left over.
        return driver.Run([&] {
            QEventLoop loop;
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
        }) && driver.ModalActionsDone();
    }

    RecordingServices Services;
    ScopedServices Installed{Services};
    std::unique_ptr<DialPri> Main;
};

TEST_F(Configurer, TwoVisitsSetFormatThenLanguageAndTheFieldsFollow)
{
    ASSERT_TRUE(Visit(0));
    EXPECT_EQ(Text(MainControl::FormatEdit), "");
    EXPECT_EQ(Text(MainControl::LanguageEdit), "");
    EXPECT_FALSE(Main->GetRunner().HasLetters());
    ASSERT_TRUE(Visit(MenuControl::LatexXet));
    EXPECT_EQ(Text(MainControl::FormatEdit), "latex-xet");
    EXPECT_EQ(Text(MainControl::LanguageEdit), "");  // 100 shows nothing here
    // Formats 2 and 4 pass the same format word; what tells them apart on the line is the engine
    // letter and the "tex--xet" word checked below.
    EXPECT_EQ(Main->GetFormatArg(), "&latex");
    ASSERT_TRUE(Visit(MenuControl::French));
    EXPECT_EQ(Text(MainControl::LanguageEdit), "French");
    EXPECT_EQ(Main->GetRunner().GetLangLetter() + Main->GetRunner().GetEngineLetter(), "fx");
    ASSERT_TRUE(Visit(0));
    EXPECT_EQ(Main->GetFormatCode(), 4);
    EXPECT_EQ(Main->GetLanguageCode(), 0);
    EXPECT_EQ(Text(MainControl::FormatEdit), "latex-xet");
    qobject_cast<QPushButton*>(Main->Control(MainControl::Composer))->click();
    ASSERT_EQ(Services.Execs.size(), 1u);
    // "fx" comes from French and latex-xet, and FOO is the document's name without its directory
    // and its .TEX ending.
    EXPECT_EQ(Services.Execs[0].Line, "km_exec.bat fx tex--xet &latex FOO");
    EXPECT_EQ(Services.Execs[0].Directory, "C:\\TEX");
}

TEST_F(Configurer, EnterOrSpacePressesTheFocusedButtonOfTheDialog)
{
    // Both passes use the same main dialog, so the format set with Return must survive the visit
    // in which Space sets the language.
    for (const auto& [button, key] : {std::pair{MenuControl::Latex, Qt::Key_Return},
                                      std::pair{MenuControl::French, Qt::Key_Space}}) {
        GuiDriver driver;
        driver.OnModal(QStringLiteral("Configurer"), [button, key](QWidget* modal) {
            // Buttons bear their control id as object name, which is how they are found here.
            auto* target = modal->findChild<QPushButton*>(QString::number(button));
            target->setFocus();
            // Sends press and release, and a Qt button acts on Space at the release.
            QTest::keyClick(target, key);
        });
        driver.Then([this] {
            qobject_cast<QPushButton*>(Main->Control(MainControl::Configurer))->click();
            return true;
        });
        ASSERT_TRUE(driver.Run([&] {
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        }));
        EXPECT_TRUE(driver.ModalActionsDone());
    }
    EXPECT_EQ(Main->GetFormatCode(), 2);
    EXPECT_EQ(Main->GetLanguageCode(), 0);
    EXPECT_EQ(Text(MainControl::FormatEdit), "latex");
    EXPECT_EQ(Text(MainControl::LanguageEdit), "French");
}

TEST_F(Configurer, MissingDirectoryOpensNoDialog)
{
    Edit(MainControl::DocumentEdit)->setText(QStringLiteral("C:\\NOPE\\FOO.TEX"));
    EXPECT_FALSE(Visit(MenuControl::Plain));  // the action for the dialog is never used
    ASSERT_EQ(Services.Boxes.size(), 1u);
    EXPECT_EQ(Services.Boxes[0].Text, "Catalogue inexistant !");
    // The directory is checked before the dialog opens, so the codes stay unset.
    EXPECT_EQ(Main->GetFormatCode(), 100);
}

}  // namespace
