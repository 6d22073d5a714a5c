// The real program under Qt's offscreen platform: TMyApp runs with the Linux
// services, buttons are pressed by their control ids, and small recording
// scripts stand for the editor, the viewer and the composing batch file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "DialPri.hpp"
#include "GuiDriver.hpp"
#include "Recorder.hpp"
#include "TMyApp.hpp"
#include "myfichier.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/TFrameWindow.hpp"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

class Gui : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = MakeTempDir("gui");
        Kolmex = Root / "kolmex";
        Doc = Root / "doc";
        fs::create_directories(Kolmex);
        fs::create_directories(Doc);
        for (const char* script : {"editeur", "vision", "km_exec.bat"})
            WriteRecorder(Kolmex / script);
        std::ofstream(Doc / "foo.tex") << "\\bye\n";
        OldDir = fs::current_path();
        SetEnv("EDITEUR", "editeur");
        SetEnv("VISION", "vision");
        SetEnv("KOLMEX", Kolmex.c_str());
    }
    void TearDown() override
    {
        fs::current_path(OldDir);
        for (const char* name : {"EDITEUR", "VISION", "KOLMEX"}) ::unsetenv(name);
        fs::remove_all(Root);
    }
    static void SetEnv(const char* name, const char* value) { ::setenv(name, value, 1); }

    // Runs kolmex with the driver; true when all steps ran in time.
    bool RunKolmex(GuiDriver& driver, const std::string& formatScripts = "")
    {
        LinuxServices services(
            {Kolmex.string(), (Root / "no-scripts").string(), formatScripts, "/nowhere"});
        PlatformServices* previous = SetServices(&services);
        int argc = 1;
        char name[] = "kolmex";
        char* argv[] = {name, nullptr};
        TMyApp app(argc, argv);
        App = &app;
        const bool ok = driver.Run([&] { Result = app.Run(); });
        App = nullptr;
        SetServices(previous);
        return ok;
    }

    DialPri& Main() const { return *static_cast<DialPri*>(App->GetMainWindow()->GetClient()); }
    QWidget* Frame() const { return App->GetMainWindow()->Window(); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Main().Control(id)); }
    std::string Text(int id) const { return Edit(id)->text().toStdString(); }
    void Press(int id) const { qobject_cast<QPushButton*>(Main().Control(id))->click(); }
    bool Shown() const
    {
        return App != nullptr && App->GetMainWindow() != nullptr && Frame()->isVisible();
    }

    Recorded Take(const char* script)
    {
        Recorded record;
        EXPECT_TRUE(TakeRecord(Kolmex / script, record)) << script << " did not run";
        return record;
    }

    void WriteHistory(const std::string& path, std::int16_t format, std::int16_t language)
    {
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

    fs::path Root, Kolmex, Doc, OldDir;
    TMyApp* App = nullptr;
    std::string Edit_;
    int Result = -1;
};

TEST_F(Gui, StartUpShowsTheThreeMessagesOneAfterAnotherBeforeTheWindow)
{
    for (const char* name : {"EDITEUR", "VISION", "KOLMEX"}) ::unsetenv(name);
    GuiDriver driver;
    std::size_t boxesBeforeShown = 99;
    driver.Then([&] {
        if (!Shown()) return false;
        boxesBeforeShown = driver.Boxes.size();
        Frame()->close();
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_EQ(boxesBeforeShown, 3u);
    const int warning = static_cast<int>(QMessageBox::Warning);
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
    const std::string hostile = "-n a;b $(touch pwned) c&d|e `id` 'f' \"g\".tex";
    GuiDriver driver;
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        EXPECT_EQ(Frame()->windowTitle().toStdString(), "Kolmex 1.4");
        // The dialog is the frame's client, and the frame fits it.
        EXPECT_EQ(Frame()->pos(), QPoint(100, 50));
        EXPECT_FALSE(Main().Window()->isWindow());
        EXPECT_EQ(Main().Window()->window(), Frame());
        EXPECT_GE(Frame()->width(), Main().Window()->width());
        EXPECT_LE(Frame()->width(), Main().Window()->width() + 8);
        EXPECT_FALSE(Frame()->windowIcon().pixmap(32, 32).isNull());
        EXPECT_EQ(Text(106), document);
        EXPECT_EQ(Text(107), "latex");
        EXPECT_EQ(Text(109), "French");
        EXPECT_TRUE(Edit(107)->isReadOnly());
        EXPECT_TRUE(Edit(109)->isReadOnly());
        Press(102);
        Recorded r = Take("editeur");
        EXPECT_EQ(r.Directory, Doc.string());
        EXPECT_EQ(r.Arguments, Words{"foo.tex"});
        Press(103);
        r = Take("km_exec.bat");
        EXPECT_EQ(r.Directory, Doc.string());
        EXPECT_EQ(r.Input, "/dev/null");
        EXPECT_EQ(r.Arguments, (Words{"ft", "tex", "&latex", "foo"}));
        Press(104);
        EXPECT_EQ(Take("vision").Arguments, Words{"foo.dvi"});
        Press(110);
        EXPECT_EQ(Take("editeur").Arguments, Words{"foo.log"});
        return true;
    });
    driver.Then([&] {
        // The small OK button, Enter and Esc do nothing; the client stays.
        Press(111);
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(Edit(106), &press);
            QKeyEvent dialogPress(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(Main().Window(), &dialogPress);
        }
        EXPECT_TRUE(Main().Window()->isVisible());
        EXPECT_TRUE(Frame()->isVisible());
        EXPECT_EQ(Text(106), document);
        // A bare name with shell metacharacters: literal words, in Doc.
        Edit(106)->setText(QString::fromStdString(hostile));
        Press(102);
        const Recorded r = Take("editeur");
        EXPECT_EQ(r.Directory, Doc.string());
        EXPECT_EQ(r.Arguments,
                  (Words{"./-n", "a;b", "$(touch", "pwned)", "c&d|e", "`id`", "'f'", "\"g\".tex"}));
        Press(108);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    EXPECT_TRUE(driver.Boxes.empty());
    EXPECT_FALSE(fs::exists(Doc / "pwned"));
    fs::current_path(OldDir);
    EXPECT_FALSE(fs::exists("pwned"));
    for (const char* script : {"editeur", "vision", "km_exec.bat"})
        EXPECT_FALSE(fs::exists(Kolmex / (std::string(script) + ".out"))) << script << " ran again";
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, (Doc / hostile).string());
    EXPECT_EQ(format, 2);
    EXPECT_EQ(language, 0);
}

TEST_F(Gui, TheCloseButtonSavesTheHistoryAndTheNextStartRestoresIt)
{
    SetEnv("KOLMEX", "kolmex");  // relative: made absolute at start-up
    fs::current_path(Root);
    GuiDriver first;
    first.Then([&] { return Shown(); });
    first.Then([&] {
        Edit(106)->setText(QString::fromStdString((Doc / "bar.tex").string()));
        Press(104);
        EXPECT_EQ(Take("vision").Directory, Doc.string());
        Edit(106)->setText(QStringLiteral("not resolved"));
        Frame()->close();
        return true;
    });
    ASSERT_TRUE(RunKolmex(first));
    EXPECT_FALSE(fs::exists(Doc / "kolmex" / "kolmex.his"));
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, (Doc / "bar.tex").string());
    EXPECT_EQ(format, 100);
    EXPECT_EQ(language, 100);

    fs::current_path(Root);
    GuiDriver second;
    second.Then([&] {
        if (!Shown()) return false;
        EXPECT_EQ(Text(106), (Doc / "bar.tex").string());
        EXPECT_EQ(Text(107), "");
        // Language 100 shows "Babel" at the restore.
        EXPECT_EQ(Text(109), "Babel");
        // No format chosen: Composer asks for one and starts nothing.
        Press(103);
        Press(108);
        return true;
    });
    ASSERT_TRUE(RunKolmex(second));
    ASSERT_EQ(second.Boxes.size(), 1u);
    EXPECT_EQ(second.Boxes[0].substr(0, second.Boxes[0].find('|')), "Erreur Format");
    EXPECT_FALSE(fs::exists(Kolmex / "km_exec.bat.out"));
}

TEST_F(Gui, FichierTakesThePathChosenInTheFileDialog)
{
    GuiDriver driver;
    std::string initialDirectory;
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
    fs::current_path(Root);
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Press(101);
        EXPECT_EQ(Text(106), (Doc / "foo.tex").string());
        EXPECT_EQ(fs::current_path(), Root);
        Press(108);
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
        Edit(106)->setText(QStringLiteral("/kolmex-test-document.tex"));
        Press(102);
        const Recorded r = Take("editeur");
        EXPECT_EQ(r.Directory, "/");
        EXPECT_EQ(r.Arguments, Words{"kolmex-test-document.tex"});
        Edit(106)->setText(QString::fromStdString((Root / "missing" / "x.tex").string()));
        Press(102);
        Press(108);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver));
    ASSERT_EQ(driver.Boxes.size(), 1u);
    EXPECT_EQ(driver.Boxes[0].substr(0, driver.Boxes[0].rfind('|')),
              "Erreur Nom du Fichier|Catalogue inexistant !");
    EXPECT_FALSE(fs::exists(Kolmex / "editeur.out"));
}

TEST_F(Gui, ConfigurerOutilsCleanUpsAndInitialisationWorkForReal)
{
    const fs::path genFrm = Root / "gen_frm";
    fs::create_directories(genFrm);
    std::ofstream(genFrm / "latex.bat") << "";
    const char* listed[] = {"foo.log", "foo.aux", "foo.toc", "foo.lof",
                            "foo.lot", "foo.idx", "foo.dvi", "foo.ind"};
    for (const char* name : listed) std::ofstream(Doc / name) << name;
    std::ofstream(Doc / "other.log") << "x";
    fs::create_directory(Doc / "foo.toc.d");
    fs::remove(Doc / "foo.lot");
    fs::create_directory(Doc / "foo.lot");  // a directory named like a listed file
    Edit_ = (Doc / "foo.tex").string();

    GuiDriver driver(30000);
    auto visit = [&](std::vector<std::function<void(QWidget*)>> actions) {
        for (auto& action : actions) driver.OnModal(action);
        Press(105);
    };
    auto press = [](int id) { return [id](QWidget* modal) { PressIn(modal, id); }; };
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        Edit(106)->setText(QString::fromStdString(Edit_));
        visit({press(105)});  // Latex
        EXPECT_EQ(Text(107), "latex");
        EXPECT_EQ(Text(109), "");
        visit({press(112)});  // French
        EXPECT_EQ(Text(109), "French");
        visit({[](QWidget* modal) { modal->close(); }});  // the close box changes nothing
        EXPECT_EQ(Text(107), "latex");
        EXPECT_EQ(Text(109), "French");
        struct Tool {
            int Id;
            Words Arguments;
        } tools[] = {
            {104, {"ft", "doarab.bat", "&latex", "xxxxxxx", "foo"}},
            {105, {"ft", "pelkar.bat", "foo"}},
            {101, {"ft", "dvicopy.bat", "foo"}},
            {102, {"ft", "dvitype.bat", "foo"}},
            {103, {"ft", "makeindx.exe", "foo"}},
            {107, {"ft", "bibtex.exe", "foo"}},
        };
        for (const Tool& tool : tools) {
            bool configurerOpenBehind = false;
            visit({press(103), [&, id = tool.Id](QWidget* modal) {
                       // The tools dialog's parent is the main dialog.
                       configurerOpenBehind = modal->parentWidget() == Main().Window();
                       PressIn(modal, id);
                   }});
            const Recorded r = Take("km_exec.bat");
            EXPECT_EQ(r.Directory, Doc.string());
            EXPECT_EQ(r.Arguments, tool.Arguments);
            EXPECT_TRUE(configurerOpenBehind);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        visit({press(103), press(108)});  // Nettoyage Partiel
        for (const char* gone : {"foo.log", "foo.aux", "foo.toc", "foo.lof", "foo.idx"})
            EXPECT_FALSE(fs::exists(Doc / gone)) << gone;
        EXPECT_TRUE(fs::exists(Doc / "foo.dvi"));
        EXPECT_TRUE(fs::exists(Doc / "foo.ind"));
        visit({press(103), press(109)});  // Nettoyage Comp.
        EXPECT_FALSE(fs::exists(Doc / "foo.dvi"));
        EXPECT_FALSE(fs::exists(Doc / "foo.ind"));
        // IniTex: "Fichier ..." starts in the installed gen_frm, then "OK".
        visit({press(108), press(104),
               [&](QWidget* modal) {
                   auto* files = qobject_cast<QFileDialog*>(modal);
                   EXPECT_NE(files, nullptr);
                   if (files) {
                       EXPECT_EQ(files->directory().absolutePath().toStdString(), genFrm.string());
                   }
                   ChooseFile(modal, QString::fromStdString((genFrm / "latex.bat").string()));
               },
               press(1)});
        const Recorded r = Take("km_exec.bat");
        EXPECT_EQ(r.Arguments, (Words{"ft", "latex.bat"}));
        EXPECT_EQ(r.Directory, Doc.string());
        Press(108);
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver, genFrm.string()));
    EXPECT_TRUE(driver.ModalActionsDone());
    EXPECT_TRUE(driver.Boxes.empty());
    // Only the listed files went: the document, another document's file and
    // the directories stay.
    EXPECT_TRUE(fs::exists(Doc / "foo.tex"));
    EXPECT_TRUE(fs::exists(Doc / "other.log"));
    EXPECT_TRUE(fs::is_directory(Doc / "foo.lot"));
    EXPECT_TRUE(fs::is_directory(Doc / "foo.toc.d"));
    std::string path;
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(language, 0);
}

// The installed program itself, ended by SIGTERM as at the end of a session.
// Returns whether it ended in time.
bool StartAndTerminate(const char* binary)
{
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::execl(binary, "kolmex", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until it catches SIGTERM, at most 10 s.
    bool ready = false;
    for (int k = 0; k < 1000 && !ready; ++k) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0)
                ready = (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        if (!ready) ::usleep(10000);
    }
    // Let it build its window or show its messages.
    ::usleep(200000);
    ::kill(child, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int k = 0; k < 1000 && done == 0; ++k) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0) ::usleep(10000);
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return ready && done == child && WIFEXITED(status);
}

TEST_F(Gui, SigtermEndsTheProgramAndTheHistoryIsWritten)
{
    const std::string document = (Doc / "foo.tex").string();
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
    fs::remove(Kolmex / "kolmex.his");
    ASSERT_TRUE(StartAndTerminate(KOLMEX_BINARY)) << "kolmex waited for its messages";
    std::string path = "unset";
    std::int16_t format = 0, language = 0;
    ReadHistory(path, format, language);
    EXPECT_EQ(path, "");
    EXPECT_EQ(format, 100);
    EXPECT_EQ(language, 100);
}

}  // namespace
