// The messages window against the recording double, on logs that the real
// latex writes into a real document directory: the list after each build,
// watched through the file system's change notification, and the editor
// started at a message's line for each kind of EDITEUR.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "DialMessages.hpp"
#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "GuiDriver.hpp"
#include "RecordingServices.hpp"
#include "TexRun.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

const std::string kArticle = "\\documentclass{article}\n\\begin{document}\n";
// An error in a file it reads, then references that are not settled.
const std::map<std::string, std::string> kWithMessages{
    {"foo.tex",
     kArticle + "\\input{sub/part}\n\\section{A}\\label{a}\nSee \\ref{a}.\n\\end{document}\n"},
    {"sub/part.tex", "Part.\n\\undefinedinpart\n"}};
const std::map<std::string, std::string> kClean{
    {"foo.tex", kArticle + "Clean.\n\\end{document}\n"}};

const Lines kWithMessagesLines{
    "sub/part.tex:2: Undefined control sequence.",
    "foo.tex:5: LaTeX Warning: Reference `a' on page 1 undefined on input line 5.",
    "foo.tex: LaTeX Warning: There were undefined references.",
    "foo.tex: LaTeX Warning: Label(s) may have changed. Rerun to get cross-references right."};

class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        Doc = Tmp.path() / "doc";
        fs::create_directories(Doc);
        S.Environment = {{"EDITEUR", "vim"}, {"VISION", "xdvi"}};
    }
    void Start()
    {
        Main = std::make_unique<DialPri>();
        Main->Create(nullptr);
        S.Boxes.clear();  // "Variable KOLMEX non définit !"
        qobject_cast<QLineEdit*>(Main->Control(MainControl::DocumentEdit))
            ->setText(QString::fromStdString((Doc / "foo.tex").string()));
    }
    // TeX writing the log in the document's directory, as it goes.
    void ComposeHere(const std::map<std::string, std::string>& files)
    {
        TexRun run;
        run.Line = "\\input{./foo}";
        ASSERT_FALSE(ComposeForLog(Doc, files, run, "foo").empty());
    }
    // TeX composing in a directory of its own; the log is renamed into the
    // document's directory once, at the end.
    void ComposeElsewhere(const std::map<std::string, std::string>& files)
    {
        const fs::path work = Tmp.path() / "work";
        fs::create_directories(work);
        TexRun run;
        run.Line = "\\input{./foo}";
        ASSERT_FALSE(ComposeForLog(work, files, run, "foo").empty());
        fs::rename(work / "foo.log", Doc / "foo.log");
    }
    // Presses Configurer, then these buttons in the dialogs that open.
    bool Visit(std::vector<int> buttons)
    {
        GuiDriver driver;
        for (int button : buttons)
            driver.OnModal([button](QWidget* modal) { PressIn(modal, button); });
        driver.Then([this] {
            Press(MainControl::Configurer);
            return true;
        });
        return driver.Run([&] {
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        }) && driver.ModalActionsDone();
    }
    void Press(int id) { qobject_cast<QPushButton*>(Main->Control(id))->click(); }
    TListWindow& Window() { return Main->GetMessages().Window(); }
    QListWidget* List() { return qobject_cast<QListWidget*>(Window().List()); }
    Lines Rows()
    {
        Lines rows;
        for (int k = 0; k < List()->count(); ++k)
            rows.push_back(List()->item(k)->text().toStdString());
        return rows;
    }
    std::string Heading() { return Window().Window()->findChild<QLabel*>()->text().toStdString(); }
    static void Enter(QWidget* widget)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    test_support::TempDir Tmp{"kolmex-messages"};
    fs::path Doc;
    RecordingServices S;
    ScopedServices Installed{S};
    std::unique_ptr<DialPri> Main;
};

TEST_F(Messages, CtrlMShowsTheLastLogTitledAfterTheDocumentErrorsFirst)
{
    ComposeHere(kWithMessages);
    Start();
    Main->Command(MainControl::Messages);
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_EQ(Window().Window()->windowTitle().toStdString(), "Messages de composition — foo.tex");
    EXPECT_EQ(Heading(), "foo.tex : 1 erreur, 3 avertissements");
    EXPECT_EQ(Rows(), kWithMessagesLines);
    EXPECT_EQ(List()->currentRow(), 0);
    // Esc closes it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(List(), &escape);
    EXPECT_FALSE(Window().IsVisible());
    // Without a log the window says so.
    fs::remove(Doc / "foo.log");
    Main->Command(MainControl::Messages);
    EXPECT_EQ(Heading(), "foo.tex : pas de journal foo.log");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(S.Execs.empty());
}

TEST_F(Messages, EachBuildReplacesTheListAndOnlyMessagesShowTheWindow)
{
    // The log of an earlier build is there; it is not this build's.
    ComposeHere(kWithMessages);
    Start();
    ASSERT_TRUE(Visit({MenuControl::Latex}));
    Press(MainControl::Composer);
    ASSERT_EQ(S.Execs.size(), 1u);
    EXPECT_EQ(S.Execs[0].Line, "km_exec.bat bt tex &latex foo");
    EXPECT_EQ(S.Execs[0].Directory, Doc.string());
    ASSERT_TRUE(Main->GetMessages().Watching());
    // Another file of the build changes the directory, not the log.
    test_support::write_file(Doc / "foo.aux", "\\relax\n");

    // A clean build that TeX writes in place: the list is replaced, the
    // window stays hidden.
    ComposeHere(kClean);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Main->GetMessages().Watching(); }, 20000));
    EXPECT_TRUE(Main->GetMessages().Report().Complete);
    EXPECT_FALSE(Window().IsVisible());
    EXPECT_EQ(Heading(), "foo.tex : composé, 1 page");
    EXPECT_EQ(Rows(), Lines{"Aucune erreur, aucun avertissement."});

    // A build whose log is renamed into the directory at its end.
    Press(MainControl::Composer);
    ComposeElsewhere(kWithMessages);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().IsVisible(); }, 20000));
    EXPECT_EQ(Heading(), "foo.tex : 1 erreur, 3 avertissements");
    EXPECT_EQ(Rows(), kWithMessagesLines);

    // The window open, a clean build replaces its list. TeX rewrites the
    // file that the last build renamed into place: the watch followed it.
    Press(MainControl::Composer);
    ComposeHere(kClean);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Main->GetMessages().Watching(); }, 20000));
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_EQ(Rows(), Lines{"Aucune erreur, aucun avertissement."});
    EXPECT_EQ(S.Execs.size(), 3u);
    EXPECT_TRUE(S.Boxes.empty());
}

TEST_F(Messages, AnotherDocumentShownMeanwhileLeavesTheBuildWatched)
{
    Start();
    ASSERT_TRUE(Visit({MenuControl::Latex}));
    Press(MainControl::Composer);
    ASSERT_TRUE(Main->GetMessages().Watching());
    // Ctrl+M on another document of the directory while foo is composed.
    TexRun run;
    run.Line = "\\input{./bar}";
    ComposeForLog(Doc, {{"bar.tex", kArticle + "Bar.\n\\end{document}\n"}}, run, "bar");
    qobject_cast<QLineEdit*>(Main->Control(MainControl::DocumentEdit))
        ->setText(QString::fromStdString((Doc / "bar.tex").string()));
    Main->Command(MainControl::Messages);
    EXPECT_EQ(Heading(), "bar.tex : composé, 1 page");
    ComposeHere(kWithMessages);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Main->GetMessages().Watching(); }, 20000));
    EXPECT_EQ(Window().Window()->windowTitle().toStdString(), "Messages de composition — foo.tex");
    EXPECT_EQ(Rows(), kWithMessagesLines);
    // Its rows open foo's files.
    List()->setCurrentRow(0);
    Enter(List());
    ASSERT_EQ(S.Execs.size(), 2u);
    EXPECT_EQ(S.Execs[1].Line, "vim +2 sub/part.tex");
}

TEST_F(Messages, TheArabicToolsLogNamesTheDocumentForItsWorkFile)
{
    Start();
    ASSERT_TRUE(Visit({MenuControl::Latex}));
    ASSERT_TRUE(Visit({MenuControl::Outils, ToolControl::Tavrelin}));
    ASSERT_EQ(S.Execs.size(), 1u);
    EXPECT_EQ(S.Execs[0].Line, "km_exec.bat bt doarab.bat &latex xxxxxxx foo");
    ASSERT_TRUE(Main->GetMessages().Watching());
    TexRun run;
    run.Line = "\\input{./xxxxxxx}";
    run.JobName = "foo";
    ComposeForLog(Doc, {{"xxxxxxx.tex", kArticle + "\\undefinedinwork\n\\end{document}\n"}}, run,
                  "foo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().IsVisible(); }, 20000));
    EXPECT_EQ(Rows(), Lines{"foo.tex:3: Undefined control sequence."});
    EXPECT_EQ(Heading(), "foo.tex : 1 erreur, 0 avertissement");
}

struct EditorCase {
    const char* Name;
    const char* Editeur;
    const char* AtLine;  // Enter on "sub/part.tex:2: ..."
    const char* Arguments;
};

const EditorCase kEditors[] = {
    {"vim", "vim", "vim +2 sub/part.tex", "sub/part.tex"},
    {"vi_with_directory", "/usr/bin/vi", "/usr/bin/vi +2 sub/part.tex", "sub/part.tex"},
    {"nvim", "nvim", "nvim +2 sub/part.tex", "sub/part.tex"},
    {"emacs_with_option", "emacs -nw", "emacs -nw +2 sub/part.tex", "sub/part.tex"},
    {"nano", "nano", "nano +2 sub/part.tex", "sub/part.tex"},
    {"gedit", "gedit", "gedit +2 sub/part.tex", "sub/part.tex"},
    {"mousepad", "mousepad", "mousepad +2 sub/part.tex", "sub/part.tex"},
    {"geany", "geany", "geany +2 sub/part.tex", "sub/part.tex"},
    {"micro", "micro", "micro +2 sub/part.tex", "sub/part.tex"},
    {"joe", "joe", "joe +2 sub/part.tex", "sub/part.tex"},
    {"kak", "kak", "kak +2 sub/part.tex", "sub/part.tex"},
    {"kate", "kate", "kate -l 2 sub/part.tex", "sub/part.tex"},
    {"kwrite", "/usr/bin/kwrite", "/usr/bin/kwrite -l 2 sub/part.tex", "sub/part.tex"},
    {"code", "code", "code -g sub/part.tex:2", "sub/part.tex:2"},
    {"terminal_with_nano", "x-terminal-emulator -e nano",
     "x-terminal-emulator -e nano +2 sub/part.tex", "sub/part.tex"},
    {"xterm_with_vim", "xterm -geometry 80x40 -e vim",
     "xterm -geometry 80x40 -e vim +2 sub/part.tex", "sub/part.tex"},
    {"terminal_with_unknown_editor", "xterm -e leafpad", "xterm -e leafpad sub/part.tex",
     "sub/part.tex"},
    {"unknown_editor", "leafpad", "leafpad sub/part.tex", "sub/part.tex"},
    {"vim_word_of_another_program", "myvim", "myvim sub/part.tex", "sub/part.tex"},
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.Name; }

class EditorAt : public Messages, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorAt, EnterOnAMessageStartsTheEditorAtItsLineInTheDocumentsDirectory)
{
    const EditorCase& c = GetParam();
    S.Environment["EDITEUR"] = c.Editeur;
    ComposeHere(kWithMessages);
    Start();
    Main->Command(MainControl::Messages);
    ASSERT_EQ(Rows(), kWithMessagesLines);
    // The editor starts from the document's directory, wherever kolmex is.
    S.ChangeDirectory("C:\\");
    List()->setCurrentRow(0);
    Enter(List());
    ASSERT_EQ(S.Execs.size(), 1u);
    EXPECT_EQ(S.Execs[0].Line, c.AtLine);
    EXPECT_EQ(S.Execs[0].Directory, Doc.string());
    EXPECT_TRUE(S.Execs[0].Direct);
    // The options that name the line are not the document's arguments.
    EXPECT_EQ(S.Execs[0].Line.substr(S.Execs[0].ArgumentsAt), c.Arguments);
    // A message without a line: the file alone.
    List()->setCurrentRow(3);
    Enter(List());
    ASSERT_EQ(S.Execs.size(), 2u);
    EXPECT_EQ(S.Execs[1].Line, std::string(c.Editeur) + " foo.tex");
    EXPECT_TRUE(S.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorAt, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorCase>& param) {
                             return std::string(param.param.Name);
                         });

TEST_F(Messages, TheLineOfACleanBuildOpensNothing)
{
    ComposeHere(kClean);
    Start();
    Main->Command(MainControl::Messages);
    ASSERT_EQ(Rows(), Lines{"Aucune erreur, aucun avertissement."});
    Enter(List());
    EXPECT_TRUE(S.Execs.empty());
}

}  // namespace
