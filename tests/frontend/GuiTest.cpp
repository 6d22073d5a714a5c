// The real program under Qt's offscreen platform: TMyApp runs with the Linux
// services, buttons are pressed by their control ids, and small recording
// scripts stand for the editor, the viewer and the composing batch file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "DialMessages.hpp"
#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "GuiDriver.hpp"
#include "Recorder.hpp"
#include "TMyApp.hpp"
#include "TexRun.hpp"
#include "child_process.hpp"
#include "myfichier.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/TFrameWindow.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Runs the whole program in a temporary tree and checks what reaches the outside: started
// programs, message boxes, deleted files and the history file. A test prepares files, environment
// and driver steps first, then calls RunKolmex, which blocks in the program's event loop while the
// driver presses buttons and answers dialogs. The recording scripts note their directory and
// arguments, which Take reads back; the history is read once the run is over. App is set just
// during a run, so the helpers that reach the window work only inside steps. Signals, command-line
// answers and screen positions are tested on separate child processes.
class Gui : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = Tmp.path();
        Kolmex = Root / "kolmex";
        Doc = Root / "doc";
        fs::create_directories(Kolmex);
        fs::create_directories(Doc);
        // These names match the variables set below and the batch file of the composing line. Each
        // script leaves a record in a file named after it with ".out" added.
        for (const char* script : {"editeur", "vision", "km_exec.bat"})
            WriteRecorder(Kolmex / script);
        std::ofstream(Doc / "foo.tex") << "\\bye\n";
        // The program moves the current directory to the document's, so the original is kept for
        // TearDown and for tests that look there for stray files.
        OldDir = fs::current_path();
        SetEnv("EDITEUR", "editeur");
        SetEnv("VISION", "vision");
        SetEnv("KOLMEX", Kolmex.c_str());
    }
    void TearDown() override
    {
        // Leave the temporary tree before it is removed, and let no variable reach the next test
        // or a child process it starts.
        fs::current_path(OldDir);
        for (const char* name : {"EDITEUR", "VISION", "KOLMEX"}) ::unsetenv(name);
    }
    static void SetEnv(const char* name, const char* value) { ::setenv(name, value, 1); }

    // Runs kolmex with the driver; true when all steps ran in time.
    bool RunKolmex(GuiDriver& driver, const std::string& formatScripts = "",
                   std::optional<std::string> document = std::nullopt)
    {
        // The second directory is never created, so nothing can be found there. The third is where
        // the initialisation dialog's file choice starts; tests that do not open it leave it
        // empty.
        LinuxServices services(
            {Kolmex.string(), (Root / "no-scripts").string(), formatScripts, "/nowhere"});
        // The services object is local to this function, so the previous pointer is put back
        // before it goes out of scope.
        PlatformServices* previous = SetServices(&services);
        int argc = 1;
        char name[] = "kolmex";
        // The argument array ends with a null pointer as in main, and both it and argc outlive the
        // application object, which Qt requires.
        char* argv[] = {name, nullptr};
        TMyApp app(argc, argv, std::move(document));
        // Lets the steps reach the window while the loop runs. It is cleared afterwards, so Shown
        // answers false outside a run.
        App = &app;
        // The program's own return value goes to Result, while ok tells whether the driver got
        // through its steps before its watchdog fired.
        const bool ok = driver.Run([&] { Result = app.Run(); });
        App = nullptr;
        SetServices(previous);
        return ok;
    }

    // The cast is unchecked: the client of the main window must be the main dialog, and a run must
    // be in progress.
    DialPri& Main() const { return *static_cast<DialPri*>(App->GetMainWindow()->GetClient()); }
    QWidget* Frame() const { return App->GetMainWindow()->Window(); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Main().Control(id)); }
    std::string Text(int id) const { return Edit(id)->text().toStdString(); }
    // click() calls the handler directly, so Press returns after the action is finished, including
    // any modal dialog it opened. Answers to such a dialog must be queued beforehand.
    void Press(int id) const { qobject_cast<QPushButton*>(Main().Control(id))->click(); }
    bool Shown() const
    {
        // Steps begin as soon as an event loop turns, which may be that of a start-up message,
        // before there is a main window. Hence the two null tests before the frame is asked.
        return App != nullptr && App->GetMainWindow() != nullptr && Frame()->isVisible();
    }

    Recorded Take(const char* script)
    {
        Recorded record;
        // A record is used up by reading it, so the same script can be checked again after the
        // next press. A script that did not run gives a failed expectation and an empty record.
        EXPECT_TRUE(TakeRecord(Kolmex / script, record)) << script << " did not run";
        return record;
    }

    void WriteHistory(const std::string& path, std::int16_t format, std::int16_t language)
    {
        // Written with the program's own history class, so that the tests do not depend on the
        // layout of the file. A result of 1 is success.
        myfichier history;
        history.SetName((Kolmex / "kolmex.his").string());
        ASSERT_EQ(history.SaveRecord(path, format, language), 1);
    }
    void ReadHistory(std::string& path, std::int16_t& format, std::int16_t& language)
    {
        myfichier history;
        history.SetName((Kolmex / "kolmex.his").string());
        ASSERT_EQ(history.LoadRecord(path, format, language), 1);
    }

    // Declared first and so destroyed last: the tree stays until the other members are gone.
    test_support::TempDir Tmp{"kolmex-gui"};
    fs::path Root, Kolmex, Doc, OldDir;
    TMyApp* App = nullptr;
    std::string Edit_;
    // Stays -1 until a run has returned, so a result of 0 cannot be a leftover.
    int Result = -1;
};

TEST_F(Gui, StartUpShowsTheThreeMessagesOneAfterAnotherBeforeTheWindow)
{
    // Undoes what SetUp has set, so that each of the three variables causes its message.
    for (const char* name : {"EDITEUR", "VISION", "KOLMEX"}) ::unsetenv(name);
    GuiDriver driver;
    // A count that cannot pass for the expected 3 if the step below never gets to its assignment.
    std::size_t boxesBeforeShown = 99;
    driver.Then([&] {
        // Returning false makes the driver call the step again at its next tick; meanwhile its
        // other timer accepts the messages one by one.
        if (!Shown()) return false;
        boxesBeforeShown = driver.Boxes.size();
        Frame()->close();
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_EQ(boxesBeforeShown, 3u);
    const int warning = static_cast<int>(QMessageBox::Warning);
    // The driver stores each box as caption, text and icon number, so the comparison covers the
    // wording, the order and the warning icon together.
    EXPECT_EQ(driver.Boxes,
              (Words{"Erreur Système|Variable EDITEUR non définit !|" + std::to_string(warning),
                     "Erreur Système|Variable VISION non définit !|" + std::to_string(warning),
                     "Erreur Système|Variable KOLMEX non définit !|" + std::to_string(warning)}));
    EXPECT_EQ(Result, 0);
}

TEST_F(Gui, EveryButtonRunsItsProgramInTheDocumentDirectoryAndQuitterSavesTheHistory)
{
    const std::string document = (Doc / "foo.tex").string();
    WriteHistory(document, 2, 0);
    // Holds what a shell would act on: a leading dash, blanks, a separator, a command
    // substitution, a pipe and quotes.
    const std::string hostile = "-n a;b $(touch pwned) c&d|e `id` 'f' \"g\".tex";
    GuiDriver driver;
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        EXPECT_EQ(Frame()->windowTitle().toStdString(), "Kolmex 1.4");
        // The dialog is the frame's client, and the frame fits it.
        EXPECT_EQ(Frame()->pos(), QPoint(100, 50));
        // The client must be a child widget and not a window of its own; its window() is then the
        // frame.
        EXPECT_FALSE(Main().Window()->isWindow());
        EXPECT_EQ(Main().Window()->window(), Frame());
        EXPECT_GE(Frame()->width(), Main().Window()->width());
        // Up to 8 pixels are allowed for the frame's edges, so a frame much wider than its client
        // fails.
        EXPECT_LE(Frame()->width(), Main().Window()->width() + 8);
        EXPECT_FALSE(Frame()->windowIcon().pixmap(32, 32).isNull());
        EXPECT_EQ(Text(MainControl::DocumentEdit), document);
        EXPECT_EQ(Text(MainControl::FormatEdit), "latex");
        EXPECT_EQ(Text(MainControl::LanguageEdit), "French");
        EXPECT_TRUE(Edit(MainControl::FormatEdit)->isReadOnly());
        EXPECT_TRUE(Edit(MainControl::LanguageEdit)->isReadOnly());
        Press(MainControl::Editer);
        Recorded r = Take("editeur");
        EXPECT_EQ(r.Directory, Doc.string());
        // The program gets the bare name and finds the file through its working directory, not
        // through a full path.
        EXPECT_EQ(r.Arguments, Words{"foo.tex"});
        Press(MainControl::Composer);
        r = Take("km_exec.bat");
        EXPECT_EQ(r.Directory, Doc.string());
        // The batch file reads from /dev/null, so a program that asks for input meets the end of
        // the file at once and cannot wait for a terminal.
        EXPECT_EQ(r.Input, "/dev/null");
        // "ft" is the letter of French and that of the engine, and the document goes without its
        // ending, as "foo".
        EXPECT_EQ(r.Arguments, (Words{"ft", "tex", "&latex", "foo"}));
        Press(MainControl::VoirImp);
        EXPECT_EQ(Take("vision").Arguments, Words{"foo.dvi"});
        Press(MainControl::VoirLog);
        EXPECT_EQ(Take("editeur").Arguments, Words{"foo.log"});
        return true;
    });
    driver.Then([&] {
        // The small OK button, Enter and Esc do nothing; the client stays.
        Press(MainControl::Ok);
        // By default a Qt dialog closes on Esc and presses a default button on Enter. As the
        // client of the frame it must do neither, whether the key reaches the field or the dialog
        // itself.
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(Edit(MainControl::DocumentEdit), &press);
            QKeyEvent dialogPress(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(Main().Window(), &dialogPress);
        }
        EXPECT_TRUE(Main().Window()->isVisible());
        EXPECT_TRUE(Frame()->isVisible());
        EXPECT_EQ(Text(MainControl::DocumentEdit), document);
        // A bare name with shell metacharacters: literal words, in Doc.
        Edit(MainControl::DocumentEdit)->setText(QString::fromStdString(hostile));
        Press(MainControl::Editer);
        const Recorded r = Take("editeur");
        EXPECT_EQ(r.Directory, Doc.string());
        // The name is split at its blanks and nothing else in it is interpreted. The first word
        // gets "./" in front, so that "-n" is not taken for an option.
        EXPECT_EQ(r.Arguments,
                  (Words{"./-n", "a;b", "$(touch", "pwned)", "c&d|e", "`id`", "'f'", "\"g\".tex"}));
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_TRUE(driver.Boxes.empty());
    // A shell would have carried out "touch pwned" in the document's directory or in the starting
    // one, so both are looked at.
    EXPECT_FALSE(fs::exists(Doc / "pwned"));
    fs::current_path(OldDir);
    EXPECT_FALSE(fs::exists("pwned"));
    // The expected records have been taken by now; a file still here means a run that no press
    // asked for.
    for (const char* script : {"editeur", "vision", "km_exec.bat"})
        EXPECT_FALSE(fs::exists(Kolmex / (std::string(script) + ".out"))) << script << " ran again";
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    // A bare name is resolved against the current directory, which the earlier presses had moved
    // to Doc, and the history keeps the full path.
    EXPECT_EQ(path, (Doc / hostile).string());
    EXPECT_EQ(format, 2);
    EXPECT_EQ(language, 0);
}

TEST_F(Gui, TheCloseButtonSavesTheHistoryAndTheNextStartRestoresIt)
{
    SetEnv("KOLMEX", "kolmex");  // relative: made absolute at start-up
    // The relative "kolmex" means the fixture's directory only from here.
    fs::current_path(Root);
    GuiDriver first;
    first.Then([&] { return Shown(); });
    first.Then([&] {
        Edit(MainControl::DocumentEdit)
            ->setText(QString::fromStdString((Doc / "bar.tex").string()));
        // Running the viewer resolves the document name, and the resolved path is what the history
        // will get.
        Press(MainControl::VoirImp);
        EXPECT_EQ(Take("vision").Directory, Doc.string());
        // Typed but never used by a button, so this text must not replace bar.tex in the history.
        Edit(MainControl::DocumentEdit)->setText(QStringLiteral("not resolved"));
        Frame()->close();
        return true;
    });
    ASSERT_TRUE(RunKolmex(first));
    // The press above moved the current directory to Doc. A relative name looked up again from
    // there would point to this path.
    EXPECT_FALSE(fs::exists(Doc / "kolmex" / "kolmex.his"));
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, (Doc / "bar.tex").string());
    EXPECT_EQ(format, 100);
    EXPECT_EQ(language, 100);

    // The first run left the current directory in Doc, from where the relative KOLMEX would not be
    // found.
    fs::current_path(Root);
    GuiDriver second;
    second.Then([&] {
        if (!Shown()) return false;
        EXPECT_EQ(Text(MainControl::DocumentEdit), (Doc / "bar.tex").string());
        EXPECT_EQ(Text(MainControl::FormatEdit), "");
        // Language 100 shows "Babel" at the restore.
        EXPECT_EQ(Text(MainControl::LanguageEdit), "Babel");
        // No format chosen: Composer asks for one and starts nothing.
        Press(MainControl::Composer);
        // The driver has accepted the format message by the time Composer returns, so the program
        // can be ended in the same step.
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(second));
    ASSERT_EQ(second.Boxes.size(), 1u);
    // The text before the first bar is the caption.
    EXPECT_EQ(second.Boxes[0].substr(0, second.Boxes[0].find('|')), "Erreur Format");
    EXPECT_FALSE(fs::exists(Kolmex / "km_exec.bat.out"));
}

TEST_F(Gui, FichierTakesThePathChosenInTheFileDialog)
{
    GuiDriver driver;
    std::string initialDirectory;
    // Queued before the run starts and used when Fichier opens the dialog. The lambda returns
    // nothing, so ASSERT_NE may leave it early.
    driver.OnModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        initialDirectory = dialog->directory().absolutePath().toStdString();
        // "*.*" is every file; the list shows the program's descriptions.
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("fichiers tex (*.tex) (*.tex)"),
                               QStringLiteral("fichiers dvi (*.dvi) (*.dvi)"),
                               QStringLiteral("tous fichiers (*.*) (*)")}));
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
        ChooseFile(dialog, QString::fromStdString((Doc / "foo.tex").string()));
    });
    // The document field is empty in this run, so the dialog should open in the current directory;
    // the check after the run compares the two.
    fs::current_path(Root);
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Press(MainControl::Fichier);
        EXPECT_EQ(Text(MainControl::DocumentEdit), (Doc / "foo.tex").string());
        // Choosing a file in another directory must not move the program there.
        EXPECT_EQ(fs::current_path(), Root);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_EQ(initialDirectory, Root.string());
}

TEST_F(Gui, DocumentsUnderTheRootAndMissingDirectories)
{
    GuiDriver driver;
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Edit(MainControl::DocumentEdit)->setText(QStringLiteral("/kolmex-test-document.tex"));
        Press(MainControl::Editer);
        const Recorded r = Take("editeur");
        // Cutting the path at its last slash leaves nothing in front of the name, yet the
        // directory has to be "/" and not an empty string. The file itself need not exist for the
        // editor to start.
        EXPECT_EQ(r.Directory, "/");
        EXPECT_EQ(r.Arguments, Words{"kolmex-test-document.tex"});
        Edit(MainControl::DocumentEdit)
            ->setText(QString::fromStdString((Root / "missing" / "x.tex").string()));
        Press(MainControl::Editer);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    ASSERT_EQ(driver.Boxes.size(), 1u);
    // Cuts the icon number off and keeps caption and text.
    EXPECT_EQ(driver.Boxes[0].substr(0, driver.Boxes[0].rfind('|')),
              "Erreur Nom du Fichier|Catalogue inexistant !");
    // The first record was taken, so this shows that the press with the missing directory started
    // nothing.
    EXPECT_FALSE(fs::exists(Kolmex / "editeur.out"));
}

TEST_F(Gui, ConfigurerOutilsCleanUpsAndInitialisationWorkForReal)
{
    const fs::path genFrm = Root / "gen_frm";
    fs::create_directories(genFrm);
    std::ofstream(genFrm / "latex.bat") << "";
    // The ten files of the partial clean-up, then the five that the complete one adds.
    const char* listed[] = {"foo.log", "foo.aux", "foo.toc", "foo.lof", "foo.lot",
                            "foo.idx", "foo.blg", "foo.ilg", "foo.fls", "xxxxxxx.tex",
                            "foo.dvi", "foo.ind", "foo.bbl", "foo.pdf", "foo.synctex.gz"};
    for (const char* name : listed) std::ofstream(Doc / name) << name;
    // Near misses that must survive: another document's log, a file that has the document's full
    // name as its beginning, and a directory whose name extends a listed one.
    std::ofstream(Doc / "other.log") << "x";
    std::ofstream(Doc / "foo.tex.pdf") << "x";
    fs::create_directory(Doc / "foo.toc.d");
    // foo.lot was just made as a file and has to go before a directory can take its name.
    fs::remove(Doc / "foo.lot");
    fs::create_directory(Doc / "foo.lot");  // a directory named like a listed file
    Edit_ = (Doc / "foo.tex").string();

    // Many dialogs open one after the other here, so the watchdog gets 30 s instead of the usual
    // 20.
    GuiDriver driver(30000);
    // The answers are queued before the click because the click returns after the last dialog has
    // closed. They are used in order, so the second one answers the dialog that the first one
    // opened.
    auto visit = [&](std::vector<std::function<void(QWidget*)>> actions) {
        for (auto& action : actions) driver.OnModal(action);
        Press(MainControl::Configurer);
    };
    auto press = [](int id) { return [id](QWidget* modal) { PressIn(modal, id); }; };
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Edit(MainControl::DocumentEdit)->setText(QString::fromStdString(Edit_));
        visit({press(MenuControl::Latex)});
        EXPECT_EQ(Text(MainControl::FormatEdit), "latex");
        EXPECT_EQ(Text(MainControl::LanguageEdit), "");
        visit({press(MenuControl::French)});
        EXPECT_EQ(Text(MainControl::LanguageEdit), "French");
        visit({[](QWidget* modal) { modal->close(); }});  // the close box changes nothing
        EXPECT_EQ(Text(MainControl::FormatEdit), "latex");
        EXPECT_EQ(Text(MainControl::LanguageEdit), "French");
        struct Tool {
            int Id;
            Words Arguments;
        } tools[] = {
            {ToolControl::Tavrelin, {"ft", "doarab.bat", "&latex", "xxxxxxx", "foo"}},
            {ToolControl::Pelkar, {"ft", "pelkar.bat", "foo"}},
            {ToolControl::Dvicopy, {"ft", "dvicopy.bat", "foo"}},
            {ToolControl::Dvitype, {"ft", "dvitype.bat", "foo"}},
            {ToolControl::Makeindex, {"ft", "makeindx.exe", "foo"}},
            {ToolControl::Bibtex, {"ft", "bibtex.exe", "foo"}},
        };
        // Each tool is reached through Configurer and then Outils; pressing it closes both dialogs
        // again, so the next pass starts from the main dialog.
        for (const Tool& tool : tools) {
            bool configurerOpenBehind = false;
            visit({press(MenuControl::Outils), [&, id = tool.Id](QWidget* modal) {
                       // The tools dialog's parent is the main dialog.
                       configurerOpenBehind = modal->parentWidget() == Main().Window();
                       PressIn(modal, id);
                   }});
            const Recorded r = Take("km_exec.bat");
            EXPECT_EQ(r.Directory, Doc.string());
            EXPECT_EQ(r.Arguments, tool.Arguments);
            EXPECT_TRUE(configurerOpenBehind);
        }
        // No dialog may be left open, or the next press would be blocked behind it.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        visit({press(MenuControl::Outils), press(ToolControl::NettoyagePartiel)});
        // foo.lot is missing from this list on purpose: it is a directory now and is checked after
        // the run.
        for (const char* gone : {"foo.log", "foo.aux", "foo.toc", "foo.lof", "foo.idx", "foo.blg",
                                 "foo.ilg", "foo.fls", "xxxxxxx.tex"})
            EXPECT_FALSE(fs::exists(Doc / gone)) << gone;
        // The composed results outlive the partial clean-up and fall to the complete one below.
        for (const char* kept : {"foo.dvi", "foo.ind", "foo.bbl", "foo.pdf", "foo.synctex.gz"})
            EXPECT_TRUE(fs::exists(Doc / kept)) << kept;
        visit({press(MenuControl::Outils), press(ToolControl::NettoyageComplet)});
        for (const char* gone : {"foo.dvi", "foo.ind", "foo.bbl", "foo.pdf", "foo.synctex.gz"})
            EXPECT_FALSE(fs::exists(Doc / gone)) << gone;
        // IniTex: "Fichier ..." starts in the installed gen_frm, then "OK".
        visit({press(MenuControl::IniTex), press(InitControl::Fichier),
               [&](QWidget* modal) {
                   auto* files = qobject_cast<QFileDialog*>(modal);
                   EXPECT_NE(files, nullptr);
                   if (files) {
                       // The third directory given to RunKolmex is where this file dialog opens.
                       EXPECT_EQ(files->directory().absolutePath().toStdString(), genFrm.string());
                   }
                   ChooseFile(modal, QString::fromStdString((genFrm / "latex.bat").string()));
               },
               press(InitControl::Ok)});
        const Recorded r = Take("km_exec.bat");
        // The batch line names the file without its directory and still runs in the document's
        // directory, not in gen_frm.
        EXPECT_EQ(r.Arguments, (Words{"ft", "latex.bat"}));
        EXPECT_EQ(r.Directory, Doc.string());
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver, genFrm.string()));
    // Leftover answers would mean that an expected dialog never opened, which the steps alone do
    // not show.
    EXPECT_TRUE(driver.ModalActionsDone());
    // The directory foo.lot cannot be deleted as a file, and that is passed over without a
    // message.
    EXPECT_TRUE(driver.Boxes.empty());
    // Only the listed files went: the document, another document's file and
    // the directories stay.
    EXPECT_TRUE(fs::exists(Doc / "foo.tex"));
    EXPECT_TRUE(fs::exists(Doc / "other.log"));
    EXPECT_TRUE(fs::exists(Doc / "foo.tex.pdf"));
    EXPECT_TRUE(fs::is_directory(Doc / "foo.lot"));
    EXPECT_TRUE(fs::is_directory(Doc / "foo.toc.d"));
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(language, 0);
}

// Whether the child catches SIGTERM yet (its handler is installed).
bool CatchesSigterm(pid_t pid)
{
    // The SigCgt line of this file holds the caught signals as a hexadecimal mask in which signal
    // n is bit n - 1. SIGTERM is 15, so bit 14 is tested: a mask of 4000 means that it is caught.
    // stoull skips the tab after the colon.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
    // Also the answer when the process is already gone, as its status file then cannot be opened.
    return false;
}

// The built program itself, ended by SIGTERM as at the end of a session
// (started through the command before it, when given). Returns whether it
// ended in time, by itself.
bool StartAndTerminate(const char* binary, const std::vector<std::string>& before = {})
{
    test_support::ChildJob job;
    job.program = binary;
    job.argv0 = "kolmex";
    // With a command in front, that command is the program started and the binary becomes its last
    // argument. The name "kolmex" is dropped, so that the command sees its own name.
    if (!before.empty()) {
        job.program = before.front();
        job.args.assign(before.begin() + 1, before.end());
        job.args.push_back(binary);
        job.argv0.reset();
    }
    job.timeout = std::chrono::seconds(20);
    test_support::RunningChild child(job);
    // Wait until it catches SIGTERM, at most 10 s.
    bool ready = false;
    // 1000 rounds of 10 ms. Without this wait SIGTERM could arrive before the handler is there,
    // and its default action would kill the child.
    for (int k = 0; k < 1000 && !ready; ++k) {
        ready = CatchesSigterm(child.pid());
        if (!ready) ::usleep(10000);
    }
    // Let it build its window or show its messages.
    ::usleep(200000);
    child.kill(SIGTERM);
    const test_support::ChildResult result = child.wait();
    // A signal of 0 means that the child exited by itself instead of being killed. A child that
    // never caught SIGTERM counts as a failure as well.
    return ready && !result.timed_out && result.signal == 0;
}

TEST_F(Gui, TheDocumentOfTheCommandLineIsTypedInAfterTheHistoryIsRead)
{
    // The history names another document than the command line, so the field shows which of the
    // two was put in last.
    WriteHistory((Doc / "foo.tex").string(), 2, 0);
    GuiDriver driver;
    driver.Then([&] {
        if (!Shown()) return false;
        // As if typed: the field shows it, the restored codes stay.
        EXPECT_EQ(Text(MainControl::DocumentEdit), "doc/bar.tex");
        EXPECT_EQ(Text(MainControl::FormatEdit), "latex");
        EXPECT_EQ(Text(MainControl::LanguageEdit), "French");
        Frame()->close();
        return true;
    });
    // The argument is relative and must appear in the field as given, without being made absolute.
    fs::current_path(Root);
    ASSERT_TRUE(RunKolmex(driver, "", std::string("doc/bar.tex")));
    EXPECT_TRUE(driver.Boxes.empty());
    // Nothing was resolved: the history keeps the restored document.
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    // No button used the field in this run, so the document of the command line does not replace
    // the one in the history.
    EXPECT_EQ(path, (Doc / "foo.tex").string());
    EXPECT_EQ(format, 2);
}

struct CommandLineCase {
    std::vector<std::string> Arguments;
    int Status;
    const char* Version;  // printed instead of the usage text, or null
};

// Needs no fixture: the answers must come before a GUI is set up, so neither a Kolmex directory
// nor a driver takes part.
TEST(CommandLine, HelpVersionAndWrongArgumentsAnswerWithoutADisplay)
{
    const std::string usage = "Usage: kolmex [FILE]\n"
                              "FILE fills the Document field at start-up, as if typed.\n"
                              "  --help     print this help and exit\n"
                              "  --version  print the version and exit\n";
    // The first argument decides. After "--help" or "--version" the rest is ignored, so "--version
    // --help" prints the version, while "a.tex --help" counts as two arguments and is refused with
    // status 2.
    const CommandLineCase cases[] = {
        {{"--help"}, 0, nullptr},
        {{"--help", "a", "b"}, 0, nullptr},
        {{"--version"}, 0, "kolmex (Kolmex) 1.5.0\n"},
        {{"--version", "--help"}, 0, "kolmex (Kolmex) 1.5.0\n"},
        {{"-x"}, 2, nullptr},
        {{"--helpme"}, 2, nullptr},
        {{"a.tex", "b.tex"}, 2, nullptr},
        {{"a.tex", "--help"}, 2, nullptr},
    };
    for (const CommandLineCase& c : cases) {
        test_support::ChildJob job;
        job.program = KOLMEX_BINARY;
        job.args = c.Arguments;
        // A real platform without any display: the GUI could not start at all.
        job.env = {{"QT_QPA_PLATFORM", "xcb"}};
        // The variables are removed for the child even if the machine running the tests has a
        // display.
        job.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        job.timeout = std::chrono::seconds(20);
        const test_support::ChildResult r = test_support::run_child(job);
        const std::string what =
            c.Arguments.front() + " (" + std::to_string(c.Arguments.size()) + ")";
        EXPECT_EQ(r.exit_code, c.Status) << what;
        // Answers that were asked for go to standard output with status 0; for wrong arguments the
        // usage goes to standard error and standard output stays empty.
        if (c.Status == 0) {
            EXPECT_EQ(r.out, c.Version != nullptr ? std::string(c.Version) : usage) << what;
            EXPECT_EQ(r.err, "") << what;
        } else {
            EXPECT_EQ(r.out, "") << what;
            EXPECT_EQ(r.err, usage) << what;
        }
    }
}

TEST_F(Gui, SigtermEndsTheProgramAndTheHistoryIsWritten)
{
    const std::string document = (Doc / "foo.tex").string();
    // Codes 4 and 1 differ from both the unset 100 and the zeros used below, so finding them again
    // shows that they passed through the child.
    WriteHistory(document, 4, 1);
    ASSERT_TRUE(StartAndTerminate(KOLMEX_BINARY)) << "kolmex did not end on SIGTERM";
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    // Nothing was resolved in this run: the restored document is kept.
    EXPECT_EQ(path, document);
    EXPECT_EQ(format, 4);
    EXPECT_EQ(language, 1);
}

TEST_F(Gui, SigtermDuringTheStartUpMessagesEndsTheProgramToo)
{
    ::unsetenv("EDITEUR");
    ::unsetenv("VISION");
    // Makes sure that a history found at the end was written by this run; removing a file that is
    // not there is no error.
    fs::remove(Kolmex / "kolmex.his");
    // No driver answers the boxes in the child, so the signal has to end a program that is waiting
    // inside a message.
    ASSERT_TRUE(StartAndTerminate(KOLMEX_BINARY)) << "kolmex waited for its messages";
    // A value the program would not write, so an empty path afterwards comes from the file. The
    // codes start at 0 for the same reason, since 100 is expected.
    std::string path = "unset";
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, "");
    EXPECT_EQ(format, 100);
    EXPECT_EQ(language, 100);
}

}  // namespace

namespace {

TEST_F(Gui, TheFileDialogAndTheMessageBoxesSpeakFrench)
{
    GuiDriver driver;
    std::map<std::string, std::string> labels;
    std::vector<std::string> buttons;
    driver.OnModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Collects the labels under the object names that Qt's own file dialog gives them, so this
        // works with that dialog and not with one drawn by the desktop.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels[label->objectName().toStdString()] = label->text().toStdString();
        for (QAbstractButton* button :
             dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons())
            buttons.push_back(button->text().toStdString());
        // Cancels, so that the step goes on to Quitter with no file chosen.
        dialog->reject();
    });
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Press(MainControl::Fichier);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    // A label that was not found reads as an empty string from the map and fails the comparison
    // instead of crashing.
    EXPECT_EQ(labels["lookInLabel"], "Voir dans :");
    EXPECT_EQ(labels["fileNameLabel"], "&Nom de fichier :");
    EXPECT_EQ(labels["fileTypeLabel"], "Fichiers de type :");
    EXPECT_EQ(buttons, (Words{"&Ouvrir", "Annuler"}));
}

}  // namespace

namespace {

// "caption|text" of a box the driver answered.
std::string CaptionAndText(const std::string& box) { return box.substr(0, box.rfind('|')); }

TEST_F(Gui, ASharedKolmexIsReportedOnceItsProgramsNeverRunAndItsHistoryIsStillUsed)
{
    WriteHistory((Doc / "foo.tex").string(), 2, 0);
    // Other users may now write to the directory, so its scripts are no longer started although
    // they are there and can be run. The history is data and is still read and saved.
    fs::permissions(Kolmex, fs::perms(0777));
    GuiDriver driver;
    std::size_t boxesBeforeShown = 99;
    driver.Then([&] {
        if (!Shown()) return false;
        // One message at start-up; the two presses that follow add one each, which makes the 3
        // counted after the run.
        boxesBeforeShown = driver.Boxes.size();
        EXPECT_EQ(Text(MainControl::FormatEdit), "latex");
        Press(MainControl::Composer);
        Press(MainControl::Editer);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_EQ(boxesBeforeShown, 1u);
    EXPECT_EQ(driver.Boxes.size(), 3u);
    // The entries are looked at only when all three exist, as indexing a shorter vector would be
    // undefined.
    if (driver.Boxes.size() == 3u) {
        EXPECT_EQ(CaptionAndText(driver.Boxes[0]),
                  "Erreur Système|Catalogue KOLMEX modifiable par d'autres utilisateurs : ses "
                  "programmes ne seront pas lancés !");
        EXPECT_EQ(
            CaptionAndText(driver.Boxes[1]),
            "Erreur Programme|Impossible de lancer « km_exec.bat » : programme introuvable !");
        EXPECT_EQ(CaptionAndText(driver.Boxes[2]),
                  "Erreur Programme|Impossible de lancer « editeur » : programme introuvable !");
    }
    for (const char* script : {"editeur", "km_exec.bat"})
        EXPECT_FALSE(fs::exists(Kolmex / (std::string(script) + ".out"))) << script << " ran";
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, (Doc / "foo.tex").string());
    EXPECT_EQ(format, 2);
}

TEST_F(Gui, ProgramsThatCannotStartAreReportedByName)
{
    WriteHistory((Doc / "foo.tex").string(), 2, 0);
    fs::remove(Kolmex / "km_exec.bat");
    // The variable holds a program with an option. The message must name the program alone,
    // without "--watch".
    SetEnv("VISION", "no-such-viewer --watch");
    const std::string longName = std::string(244, 'n') + ".tex";
    GuiDriver driver;
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Press(MainControl::Composer);
        Press(MainControl::VoirImp);
        // "editeur " and a 248-byte name: 256 characters, one too many.
        Edit(MainControl::DocumentEdit)->setText(QString::fromStdString(longName));
        // The long name has no directory, so it is resolved against the current one, which has to
        // exist for the length to be the reason of the failure.
        fs::current_path(Doc);
        Press(MainControl::Editer);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    ASSERT_EQ(driver.Boxes.size(), 3u);
    EXPECT_EQ(CaptionAndText(driver.Boxes[0]),
              "Erreur Programme|Impossible de lancer « km_exec.bat » : programme introuvable !");
    EXPECT_EQ(CaptionAndText(driver.Boxes[1]),
              "Erreur Programme|Impossible de lancer « no-such-viewer » : programme introuvable !");
    EXPECT_EQ(CaptionAndText(driver.Boxes[2]),
              "Erreur Programme|Impossible de lancer « editeur » : ligne de commande trop longue "
              "(255 caractères au plus) !");
    // A line that is too long is refused as a whole, not cut to 255 characters and started.
    EXPECT_FALSE(fs::exists(Kolmex / "editeur.out"));
}

TEST_F(Gui, AFifoInPlaceOfTheHistoryBlocksNothingAndStays)
{
    const fs::path history = Kolmex / "kolmex.his";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A program
    // that opened it that way would hang at start-up.
    ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0);
    GuiDriver driver;
    driver.Then([&] {
        if (!Shown()) return false;
        EXPECT_EQ(Text(MainControl::DocumentEdit), "");
        Edit(MainControl::DocumentEdit)
            ->setText(QString::fromStdString((Doc / "foo.tex").string()));
        Press(MainControl::Editer);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_TRUE(driver.Boxes.empty());
    // Saving must neither write into the FIFO nor put a regular file in its place.
    EXPECT_TRUE(fs::is_fifo(history));
    // The program itself: it starts and SIGTERM ends it.
    ASSERT_TRUE(StartAndTerminate(KOLMEX_BINARY)) << "kolmex did not end on SIGTERM";
    EXPECT_TRUE(fs::is_fifo(history));
}

TEST_F(Gui, ALatin1HistoryPathReachesTheBatchFileByteForByteAndIsKept)
{
    // The byte E9 is "é" in Latin-1 and is not valid UTF-8 before a slash or a plain letter, so a
    // conversion that replaces bad bytes would lose the path.
    const fs::path latin1Dir = Root / "caf\xe9";
    fs::create_directory(latin1Dir);
    const std::string document = (latin1Dir / "r\xe9sum\xe9.tex").string();
    WriteHistory(document, 2, 0);
    GuiDriver driver;
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Press(MainControl::Composer);
        const Recorded r = Take("km_exec.bat");
        EXPECT_EQ(r.Directory, latin1Dir.string());
        EXPECT_EQ(r.Arguments, (Words{"ft", "tex", "&latex", "r\xe9sum\xe9"}));
        // Typed after the undecodable bytes, the text keeps them.
        QLineEdit* field = Edit(MainControl::DocumentEdit);
        field->setText(field->text() + QStringLiteral("x"));
        // Changing the field alone resolves nothing: the stored path is still the one from the
        // history until Editer is pressed.
        EXPECT_EQ(static_cast<const DialPri&>(Main()).GetDocPath(), document);
        Press(MainControl::Editer);
        // The ending is now ".texx", which is not ".tex", so ".tex" is added for the editor.
        EXPECT_EQ(Take("editeur").Arguments, Words{"r\xe9sum\xe9.texx.tex"});
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_TRUE(driver.Boxes.empty());
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    // The history keeps the name as typed, without the added ending.
    EXPECT_EQ(path, document + "x");
}

TEST_F(Gui, ARelativeDocumentNameIsKeptAbsolute)
{
    fs::create_directories(Doc / "sub");
    std::ofstream(Doc / "sub" / "bar.tex") << "\\bye\n";
    fs::current_path(Root);
    GuiDriver driver;
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        // The detour through ".." must disappear from the directory and from the saved path.
        Edit(MainControl::DocumentEdit)->setText(QStringLiteral("doc/../doc/sub/bar.tex"));
        Press(MainControl::Editer);
        const Recorded r = Take("editeur");
        EXPECT_EQ(r.Directory, (Doc / "sub").string());
        EXPECT_EQ(r.Arguments, Words{"bar.tex"});
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, (Doc / "sub" / "bar.tex").string());
}

TEST_F(Gui, TavrelinWithALanguageButNoFormatRunsWithAnEmptyFormatArgument)
{
    GuiDriver driver;
    auto press = [](int id) { return [id](QWidget* modal) { PressIn(modal, id); }; };
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Edit(MainControl::DocumentEdit)
            ->setText(QString::fromStdString((Doc / "foo.tex").string()));
        // Choosing a language is enough to have letters stored, so the tool can start although no
        // format is set.
        driver.OnModal(press(MenuControl::French));
        Press(MainControl::Configurer);
        EXPECT_EQ(Text(MainControl::FormatEdit), "");
        driver.OnModal(press(MenuControl::Outils));
        driver.OnModal(press(ToolControl::Tavrelin));
        Press(MainControl::Configurer);
        const Recorded r = Take("km_exec.bat");
        EXPECT_EQ(r.Directory, Doc.string());
        // The format word vanishes from the arguments; it does not arrive as an empty one between
        // the batch name and "xxxxxxx".
        EXPECT_EQ(r.Arguments, (Words{"ft", "doarab.bat", "xxxxxxx", "foo"}));
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_TRUE(driver.Boxes.empty());
    EXPECT_TRUE(driver.ModalActionsDone());
}

TEST_F(Gui, DialogsAreTitledPopupsWithASystemMenuAndAClose)
{
    GuiDriver driver;
    std::vector<std::pair<std::string, Qt::WindowFlags>> seen;
    // Notes the caption and flags of the dialog before pressing, because the press may close it.
    auto look = [&](int id) {
        return [&, id](QWidget* modal) {
            seen.emplace_back(modal->windowTitle().toStdString(), modal->windowFlags());
            PressIn(modal, id);
        };
    };
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Edit(MainControl::DocumentEdit)
            ->setText(QString::fromStdString((Doc / "foo.tex").string()));
        // The first answer opens Outils from Configurer and the second closes it; the next pair
        // does the same with IniTex. That gives the order in which the four captions are compared.
        driver.OnModal(look(MenuControl::Outils));
        driver.OnModal([&](QWidget* modal) {
            seen.emplace_back(modal->windowTitle().toStdString(), modal->windowFlags());
            modal->close();
        });
        Press(MainControl::Configurer);
        driver.OnModal(look(MenuControl::IniTex));
        driver.OnModal([&](QWidget* modal) {
            seen.emplace_back(modal->windowTitle().toStdString(), modal->windowFlags());
            modal->close();
        });
        Press(MainControl::Configurer);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    ASSERT_EQ(seen.size(), 4u);
    const std::vector<std::string> captions{"Configurer", "Outils", "Configurer",
                                            "Initialialisation"};
    for (std::size_t k = 0; k < seen.size(); ++k) {
        const auto& [caption, flags] = seen[k];
        EXPECT_EQ(caption, captions[k]);
        // With this flag Qt adds no decorations by itself, so the title, system menu and close
        // button have to be asked for one by one, and the others stay away.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << caption;
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << caption;
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint)) << caption;
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << caption;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << caption;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << caption;
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint)) << caption;
    }
}

}  // namespace

namespace {

TEST_F(Gui, ALinkedHistoryIsFollowedInATrustedKolmexAndReplacedInASharedOne)
{
    const fs::path elsewhere = Root / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "kolmex.his";
    const fs::path history = Kolmex / "kolmex.his";
    for (const bool shared : {false, true}) {
        // Removes the link that the previous pass left, not the file it points to.
        fs::remove(history);
        myfichier old;
        // This object works on the target directly, so the test can later tell a write through the
        // link from a new file put in its place.
        old.SetName(target.string());
        ASSERT_EQ(old.SaveRecord("/old.tex", 1, 1), 1);
        ::chmod(target.c_str(), 0600);
        fs::create_symlink(target, history);
        fs::permissions(Kolmex, fs::perms(shared ? 0777 : 0700));
        GuiDriver driver;
        driver.Then([&] {
            if (!Shown()) return false;
            // The record is read through the link in both passes; they differ in how it is written
            // back.
            EXPECT_EQ(Text(MainControl::DocumentEdit), "/old.tex");
            Edit(MainControl::DocumentEdit)
                ->setText(QString::fromStdString((Doc / "foo.tex").string()));
            Press(MainControl::Editer);
            // In the shared pass the editor is refused, so there is no record to take.
            if (!shared) {
                EXPECT_EQ(Take("editeur").Arguments, Words{"foo.tex"});
            }
            Press(MainControl::Quitter);
            return true;
        });
        ASSERT_TRUE(RunKolmex(driver));
        std::string path, oldPath;
        std::int16_t format = 0, language = 0;
        ReadHistory(path, format, language);
        EXPECT_EQ(path, (Doc / "foo.tex").string()) << shared;
        ASSERT_EQ(old.LoadRecord(oldPath, format, language), 1);
        // With mode 0700 the link stays and its target gets the new path. With 0777 the link gives
        // way to a regular file, and the target still says "/old.tex".
        EXPECT_EQ(fs::is_symlink(history), !shared);
        EXPECT_EQ(oldPath, shared ? "/old.tex" : (Doc / "foo.tex").string());
        // Writing through the link must not loosen the target's mode.
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600));
        // Shared: the start-up says so, and the editor planted there does not run.
        EXPECT_EQ(driver.Boxes.size(), shared ? 2u : 0u);
        EXPECT_FALSE(fs::exists(Kolmex / "editeur.out"));
    }
}

TEST_F(Gui, AReadOnlyKolmexWithAWritableHistoryGetsTheRecordInPlace)
{
    // Directory modes do not stop root: kolmex runs as the user nobody.
    constexpr uid_t kNobody = 65534;
    const fs::path history = Kolmex / "kolmex.his";
    // The child only restores this record and saves it unchanged, so its contents cannot show that
    // a write took place; the time stamp does.
    WriteHistory((Doc / "foo.tex").string(), 4, 1);
    ::chmod(Root.c_str(), 0755);
    ::chmod(history.c_str(), 0644);
    ASSERT_EQ(::chown(history.c_str(), kNobody, kNobody), 0);
    // The directory and the history both belong to the user the child runs as; the mode then keeps
    // new files out of the directory, while the history stays writable.
    ASSERT_EQ(::chown(Kolmex.c_str(), kNobody, kNobody), 0);
    ::chmod(Kolmex.c_str(), 0555);
    // An old time stamp, so that the rewrite of the same record shows.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(history, old);
    struct stat before {};
    ASSERT_EQ(::stat(history.c_str(), &before), 0);
    // setpriv changes the user and then replaces itself by the program, so the process that is
    // watched and signalled is kolmex itself.
    const bool ended = StartAndTerminate(
        KOLMEX_BINARY, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    if (!ended) GTEST_SKIP() << "cannot run kolmex as the user nobody (setpriv)";
    struct stat after {};
    ASSERT_EQ(::stat(history.c_str(), &after), 0);
    // The same inode means that the file was rewritten in place. Writing a temporary file and
    // renaming it would give another one, and the read-only directory does not allow it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_GT(fs::last_write_time(history), old) << "the history was not written";
    // editeur, vision, km_exec.bat and the history: no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(Kolmex), fs::directory_iterator()), 4);
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, (Doc / "foo.tex").string());
    EXPECT_EQ(format, 4);
    EXPECT_EQ(language, 1);
}

}  // namespace

namespace {

TEST_F(Gui, TheCleanUpsLeaveAFifoNamedLikeAListedFile)
{
    for (const char* name : {"foo.log", "foo.toc", "foo.dvi"}) std::ofstream(Doc / name) << name;
    // One FIFO has a name from the partial list and the other a name added by the complete one, so
    // both halves of the clean-up meet one.
    ASSERT_EQ(::mkfifo((Doc / "foo.aux").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((Doc / "foo.ind").c_str(), 0600), 0);
    GuiDriver driver;
    auto press = [](int id) { return [id](QWidget* modal) { PressIn(modal, id); }; };
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Edit(MainControl::DocumentEdit)
            ->setText(QString::fromStdString((Doc / "foo.tex").string()));
        driver.OnModal(press(MenuControl::French));
        Press(MainControl::Configurer);
        driver.OnModal(press(MenuControl::Outils));
        driver.OnModal(press(ToolControl::NettoyageComplet));
        Press(MainControl::Configurer);
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_TRUE(driver.ModalActionsDone());
    // What is left alone is not reported either.
    EXPECT_TRUE(driver.Boxes.empty());
    for (const char* gone : {"foo.log", "foo.toc", "foo.dvi"})
        EXPECT_FALSE(fs::exists(Doc / gone)) << gone;
    EXPECT_TRUE(fs::is_fifo(Doc / "foo.aux"));
    EXPECT_TRUE(fs::is_fifo(Doc / "foo.ind"));
    EXPECT_TRUE(fs::exists(Doc / "foo.tex"));
}

TEST_F(Gui, TheMainDialogsKeysTabOrderAndSpaceOrEnterOnTheFocusedButton)
{
    WriteHistory((Doc / "foo.tex").string(), 2, 0);
    GuiDriver driver;
    Words forward, backward;
    // The object names are the control ids, so the tab order can be compared as a list of numbers.
    auto focused = [] { return QApplication::focusWidget()->objectName().toStdString(); };
    // The focus moves and the keys act in the active window, so being visible is not enough here.
    driver.Then([&] { return Shown() && QApplication::activeWindow() == Frame(); });
    driver.Then([&] {
        for (const DialPri::TKey& key : DialPri::kKeys) {
            // The table may hold a key whose id has no control in the main dialog; such a key has
            // no tooltip to compare.
            if (QWidget* control = Main().Control(key.Id)) {
                EXPECT_EQ(control->toolTip().toStdString(), std::string("Raccourci : ") + key.Key)
                    << key.Id;
            }
        }
        Main().Control(MainControl::Ok)->setFocus();
        // Eleven steps from the OK button visit the eleven controls and end on it again, which is
        // why both lists finish with "111" and the second is otherwise the first reversed.
        for (int k = 0; k < 11; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward.push_back(focused());
        }
        for (int k = 0; k < 11; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.push_back(focused());
        }
        // Space or Enter presses the focused button.
        Main().Control(MainControl::Editer)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(Take("editeur").Arguments, Words{"foo.tex"});
        Main().Control(MainControl::VoirImp)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Take("vision").Arguments, Words{"foo.dvi"});
        // The keys work while the user types in the Document field, Ctrl+E
        // (the end of the line in a field) included.
        QWidget* edit = Edit(MainControl::DocumentEdit);
        edit->setFocus();
        const struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            const char* Script;
            Words Arguments;
        } keys[] = {
            {Qt::Key_E, Qt::ControlModifier, "editeur", {"foo.tex"}},
            {Qt::Key_F6, Qt::NoModifier, "km_exec.bat", {"ft", "tex", "&latex", "foo"}},
            {Qt::Key_F7, Qt::NoModifier, "vision", {"foo.dvi"}},
            {Qt::Key_L, Qt::ControlModifier, "editeur", {"foo.log"}},
        };
        // The key goes to the field and not to the dialog, so a key that the field used up itself
        // would leave no record to take.
        for (const auto& key : keys) {
            QTest::keyClick(edit, key.Key, key.Modifiers);
            EXPECT_EQ(Take(key.Script).Arguments, key.Arguments) << key.Script;
        }
        // Ctrl+O opens the file dialog.
        driver.OnModal([](QWidget* modal) { modal->close(); });
        // Returns when the queued answer has closed the file dialog, so the next line can check at
        // once that the answer was used.
        QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(driver.ModalActionsDone());
        return true;
    });
    driver.Then([&] {
        // Ctrl+M shows the messages window and gives it the focus.
        if (QApplication::activeWindow() != Frame()) {
            // Activation takes effect later in the event loop, so the step asks for it, gives up
            // this turn and looks again at the next tick.
            Frame()->activateWindow();
            return false;
        }
        QTest::keyClick(Edit(MainControl::DocumentEdit), Qt::Key_M, Qt::ControlModifier);
        EXPECT_TRUE(Main().GetMessages().Window().IsVisible());
        return true;
    });
    driver.Then([&] {
        // Waits until the messages window has really become active, then hands the focus back for
        // the last key.
        if (QApplication::activeWindow() != Main().GetMessages().Window().Window()) return false;
        Frame()->activateWindow();
        return true;
    });
    driver.Then([&] {
        if (QApplication::activeWindow() != Frame()) return false;
        QTest::keyClick(Edit(MainControl::DocumentEdit), Qt::Key_Q, Qt::ControlModifier);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver)) << driver.Left();
    EXPECT_EQ(forward,
              (Words{"106", "108", "107", "109", "110", "101", "102", "103", "104", "105", "111"}));
    EXPECT_EQ(backward,
              (Words{"105", "104", "103", "102", "101", "110", "109", "107", "108", "106", "111"}));
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(driver.Boxes.empty());
}

TEST_F(Gui, TheMessagesWindowLeavesTheFocusWhereItWasAndADoubleClickOpensTheEditorAtTheLine)
{
    // The usual recorder does not show how a line number is passed. Under the name "vim" the
    // program is expected to use that editor's "+line" form.
    WriteRecorder(Kolmex / "vim");
    SetEnv("EDITEUR", "vim");
    WriteHistory((Doc / "foo.tex").string(), 2, 0);
    const std::map<std::string, std::string> files{
        {"foo.tex", "\\documentclass{article}\n\\begin{document}\n\\input{sub/part}\n"
                    "\\end{document}\n"},
        {"sub/part.tex", "Part.\n\\undefinedinpart\n"}};
    GuiDriver driver;
    driver.Then([&] { return Shown() && QApplication::activeWindow() == Frame(); });
    driver.Then([&] {
        Edit(MainControl::DocumentEdit)->setFocus();
        Press(MainControl::Composer);
        // The recorder composes nothing, so the log has to be made by the lines below.
        EXPECT_EQ(Take("km_exec.bat").Arguments, (Words{"ft", "tex", "&latex", "foo"}));
        // What the build does: TeX composes elsewhere, the log comes last.
        const fs::path work = Root / "work";
        fs::create_directories(work);
        WriteFiles(Doc, files);
        TexRun run;
        run.Line = "\\input{./foo}";
        // The work directory comes first, then Doc, where sub/part.tex is found. The colon at the
        // end keeps TeX's standard search path.
        run.Environment["TEXINPUTS"] = ".:" + Doc.string() + ":";
        fs::copy_file(Doc / "foo.tex", work / "foo.tex");
        EXPECT_FALSE(ComposeForLog(work, {}, run, "foo").empty());
        // The rename puts the log beside the document in one step, so the program never sees a
        // half-written one.
        fs::rename(work / "foo.log", Doc / "foo.log");
        return true;
    });
    driver.Then([&] {
        TListWindow& window = Main().GetMessages().Window();
        // The window appears when the program notices the new log, some ticks later, so the step
        // is repeated until then.
        if (!window.IsVisible()) return false;
        // Showing the messages must not take the focus from someone typing in the Document field.
        EXPECT_EQ(QApplication::activeWindow(), Frame());
        EXPECT_EQ(QApplication::focusWidget(), Edit(MainControl::DocumentEdit));
        auto* list = qobject_cast<QListWidget*>(window.List());
        EXPECT_EQ(list->item(0)->text().toStdString(),
                  "sub/part.tex:2: Undefined control sequence.");
        // A double-click: a click, then the second press.
        const QPoint row = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        const Recorded r = Take("vim");
        EXPECT_EQ(r.Directory, Doc.string());
        // The 2 is the line number from the message. The path stays relative, because the editor
        // runs in the document's directory.
        EXPECT_EQ(r.Arguments, (Words{"+2", "sub/part.tex"}));
        Press(MainControl::Quitter);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver)) << driver.Left();
    EXPECT_TRUE(driver.Boxes.empty());
}

// Where kolmex's windows open on a 1280 x 1024 screen (the child's lines).
std::map<std::string, QRect> WindowsOnScreen(const fs::path& config, const char* scale)
{
    test_support::ChildJob job;
    job.program = KOLMEX_SCREEN_CHILD;
    // The offscreen platform reads its screen from the file. It is set up when an application
    // starts, so each screen and scale needs a process of its own.
    job.env = {{"QT_QPA_PLATFORM", "offscreen:configfile=" + config.string()},
               {"QT_SCALE_FACTOR", scale}};
    job.unset = {"QT_QPA_PLATFORMTHEME"};
    job.timeout = std::chrono::seconds(30);
    const test_support::ChildResult r = test_support::run_child(job);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, QRect> windows;
    // Each line is a name and four numbers. Reading stops at the first line that does not fit, and
    // the caller's count then fails.
    std::istringstream lines(r.out);
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    while (lines >> name >> x >> y >> w >> h) windows[name] = QRect(x, y, w, h);
    return windows;
}

TEST(Screen, EveryWindowOpensInsideTheScreenAtScaleFactorTwo)
{
    test_support::TempDir tmp("kolmex-screen");
    const Words names{"main", "Configurer", "Outils", "Initialialisation"};
    // The lower screen leaves less height: at scale 2 the program has 640 x 360 instead of 640 x
    // 512.
    for (const QSize screen : {QSize(1280, 1024), QSize(1280, 720)}) {
        const fs::path config = tmp / ("screen" + std::to_string(screen.height()) + ".json");
        std::ofstream(config) << R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": )"
                              << screen.width() << R"(, "height": )" << screen.height()
                              << R"(, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
        for (const int scale : {1, 2}) {
            const std::string where = std::to_string(screen.width()) + "x" +
                                      std::to_string(screen.height()) + " at scale " +
                                      std::to_string(scale);
            std::map<std::string, QRect> windows =
                WindowsOnScreen(config, std::to_string(scale).c_str());
            // The four windows and the line for the screen itself.
            ASSERT_EQ(windows.size(), names.size() + 1) << where;
            const QRect area = windows["screen"];
            // The scale factor divides the screen's size for the program.
            EXPECT_EQ(area, QRect(QPoint(0, 0), screen / scale)) << where;
            for (const std::string& name : names)
                EXPECT_TRUE(area.contains(windows[name])) << name << " on " << where;
            // Rectangles count their last pixel: on a width of 640, right() is 639. At scale 2, a
            // window placed at x = 100 sticks out once it is wider than 540.
            const QRect main = windows["main"];
            if (scale == 1) {
                // Where it fits, the fixed position is kept.
                EXPECT_EQ(main.topLeft(), QPoint(100, 50)) << where;
            } else {
                // At x = 100 it would not fit: it moves to the right edge.
                EXPECT_GT(100 + main.width(), area.right() + 1) << where;
                EXPECT_EQ(main.right(), area.right()) << where;
            }
        }
    }
}

}  // namespace
