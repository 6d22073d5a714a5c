// The road of a typical use, end to end: the real kolmex under Qt's offscreen
// platform drives the installed TeX chain (the scripts of the test prefix,
// real TeX, the installed pelkar and tavrelin) in a temporary document
// directory. Buttons are pressed by their control ids; the dialogs they open
// are answered by the front-end tests' GuiDriver; every wait for a started
// program is bounded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../frontend/GuiDriver.hpp"
#include "DialogTemplates.hpp"
#include "TMyApp.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/PlatformServices.hpp"
#include "platform/TDialog.hpp"
#include "platform/TFrameWindow.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Holds(const fs::path& path, const std::string& text)
{
    return ReadFile(path).find(text) != std::string::npos;
}

class Road : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* prefix = std::getenv("KM_PREFIX");
        ASSERT_NE(prefix, nullptr) << "KM_PREFIX must name the test prefix";
        Prefix = prefix;
        Scratch = std::make_unique<test_support::TempDir>("kmroad");
        Root = Scratch->path();
        Docs = Root / "documents";
        Kolmex = Root / "kolmex";
        for (const fs::path& dir :
             {Docs, Kolmex, Root / "texmf-home", Root / "texmf-var", Root / "texmf-config"})
            fs::create_directories(dir);
        for (const char* sample : {"lettre.tex", "arabe.tex"})
            fs::copy_file(Prefix / "share/kolmex/samples" / sample, Docs / sample);
        OldDir = fs::current_path();
        // The user's TeX trees stay out of the test; no viewer or editor runs.
        ::setenv("TEXMFHOME", (Root / "texmf-home").c_str(), 1);
        ::setenv("TEXMFVAR", (Root / "texmf-var").c_str(), 1);
        ::setenv("TEXMFCONFIG", (Root / "texmf-config").c_str(), 1);
        ::setenv("KOLMEX", Kolmex.c_str(), 1);
        ::setenv("EDITEUR", "true", 1);
        ::setenv("VISION", "true", 1);
        for (const char* name : {"TEXINPUTS", "TeXfonts", "KOLMEX_BIN_DIR", "KOLMEX_LETTERS"})
            ::unsetenv(name);
    }
    void TearDown() override
    {
        fs::current_path(OldDir);
        for (const char* name :
             {"TEXMFHOME", "TEXMFVAR", "TEXMFCONFIG", "KOLMEX", "EDITEUR", "VISION"})
            ::unsetenv(name);
        Scratch.reset();
    }

    // Runs kolmex, with the installed scripts, until the driver is done.
    bool RunKolmex(GuiDriver& driver)
    {
        LinuxServices services({Kolmex.string(), (Prefix / "share/kolmex/bin").string(),
                                (Prefix / "share/kolmex/gen_frm").string(), "/nowhere"});
        PlatformServices* previous = SetServices(&services);
        int argc = 1;
        char name[] = "kolmex";
        char* argv[] = {name, nullptr};
        bool ok = false;
        {
            TMyApp app(argc, argv);
            App = &app;
            ok = driver.Run([&] { app.Run(); });
            App = nullptr;
        }
        SetServices(previous);
        return ok;
    }

    bool Shown() const
    {
        return App != nullptr && App->GetMainWindow() != nullptr && Frame()->isVisible();
    }
    TDialog& Main() const { return *App->GetMainWindow()->GetClient(); }
    QWidget* Frame() const { return App->GetMainWindow()->Window(); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Main().Control(id)); }
    void Press(int id) const { qobject_cast<QPushButton*>(Main().Control(id))->click(); }
    void SetDocument(const fs::path& path) const
    {
        Edit(MainControl::DocumentEdit)->setText(QString::fromStdString(path.string()));
    }

    // Configurer ... then the button of the configuration dialog.
    void Configure(GuiDriver& driver, int button)
    {
        driver.Click(QStringLiteral("Configurer"), button);
        driver.Then([this] {
            Press(MainControl::Configurer);
            return true;
        });
    }
    // Configurer ... > Outils ... > the tool's button.
    void Tool(GuiDriver& driver, int button)
    {
        driver.Click(QStringLiteral("Configurer"), MenuControl::Outils);
        driver.Click(QStringLiteral("Outils"), button);
        driver.Then([this] {
            Press(MainControl::Configurer);
            return true;
        });
    }

    std::unique_ptr<test_support::TempDir> Scratch;
    fs::path Prefix, Root, Docs, Kolmex, OldDir;
    TMyApp* App = nullptr;
};

// A TeX log is complete when TeX has written its last line.
bool Composed(const fs::path& dvi, const fs::path& log)
{
    return fs::exists(dvi) && Holds(log, "Output written on");
}

TEST_F(Road, ComposeViewConvertFilterAndCleanUp)
{
    const std::string arabicSource = ReadFile(Docs / "arabe.tex");
    GuiDriver driver(150000);
    driver.Then([&] { return Shown(); });
    // The user names the document, chooses LaTeX, then French, and composes.
    driver.Then([&] {
        SetDocument(Docs / "lettre.tex");
        return true;
    });
    Configure(driver, MenuControl::Latex);
    Configure(driver, MenuControl::French);
    driver.Then([&] {
        EXPECT_EQ(Edit(MainControl::FormatEdit)->text().toStdString(), "latex");
        EXPECT_EQ(Edit(MainControl::LanguageEdit)->text().toStdString(), "French");
        Press(MainControl::Composer);
        return true;
    });
    driver.Then([&] { return Composed(Docs / "lettre.dvi", Docs / "lettre.log"); });
    bool french = false;
    driver.Then([&] {
        french = Holds(Docs / "lettre.log", "french.ldf");
        return true;
    });
    // pelkar from the tools gives the text rendering.
    Tool(driver, ToolControl::Pelkar);
    driver.Then([&] { return fs::exists(Docs / "lettre.msg") && fs::exists(Docs / "lettre.doc"); });
    // tavrelin on the Arabic sample gives a composed result.
    driver.Then([&] {
        SetDocument(Docs / "arabe.tex");
        return true;
    });
    Tool(driver, ToolControl::Tavrelin);
    bool filtered = false;
    driver.Then([&] {
        if (!Composed(Docs / "arabe.dvi", Docs / "arabe.log") || fs::exists(Docs / "xxxxxxx.dvi"))
            return false;
        // The filter's output, before Nettoyage Comp. removes it.
        filtered = Holds(Docs / "xxxxxxx.tex", "\\arab{k1itAb0}");
        return true;
    });
    // Nettoyage Comp. on the LaTeX document.
    driver.Then([&] {
        SetDocument(Docs / "lettre.tex");
        return true;
    });
    Tool(driver, ToolControl::NettoyageComplet);
    driver.Then([&] {
        Frame()->close();
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver)) << "the road did not end: " << driver.Left();
    EXPECT_TRUE(driver.Boxes.empty()) << "unexpected message: " << driver.Boxes.front();

    // Composer: TeX ran LaTeX with French.
    EXPECT_TRUE(french) << "LaTeX did not compose in French";
    // pelkar: the sample's words (pelkar's grid keeps these whole).
    for (const char* word : {"bouton", "journal", "pelkar"})
        EXPECT_TRUE(Holds(Docs / "lettre.doc", word)) << "lettre.doc lacks " << word;
    // tavrelin: the letter codes were composed; the source is untouched.
    EXPECT_TRUE(filtered) << "xxxxxxx.tex did not hold the filtered sample";
    EXPECT_TRUE(Holds(Docs / "arabe.log", "kolmexar"));
    EXPECT_FALSE(Holds(Docs / "arabe.log", "\n! "))
        << "TeX reported an error on the filtered sample";
    EXPECT_EQ(ReadFile(Docs / "arabe.tex"), arabicSource);
    // Nettoyage Comp.: lettre.tex stays, nothing of the listed files does.
    EXPECT_TRUE(fs::exists(Docs / "lettre.tex"));
    for (const char* ext : {".log", ".aux", ".toc", ".lof", ".lot", ".idx", ".blg", ".ilg", ".fls",
                            ".dvi", ".ind", ".bbl", ".synctex.gz", ".pdf"})
        EXPECT_FALSE(fs::exists(Docs / ("lettre" + std::string(ext))))
            << "lettre" << ext << " is still there";
    EXPECT_FALSE(fs::exists(Docs / "xxxxxxx.tex")) << "xxxxxxx.tex is still there";
    EXPECT_TRUE(fs::exists(Docs / "lettre.doc"));
    EXPECT_TRUE(fs::exists(Docs / "arabe.dvi"));
}

TEST_F(Road, IniTexBuildsTheChosenFormatIntoTheUsersTree)
{
    std::string initialDirectory;
    GuiDriver driver(60000);
    driver.Then([&] { return Shown(); });
    driver.Then([&] {
        SetDocument(Docs / "lettre.tex");
        return true;
    });
    // A format first (the letters), then Configurer ... > IniTex >
    // Fichier ... > plainxet.bat > OK.
    Configure(driver, MenuControl::PlainXet);
    driver.Click(QStringLiteral("Configurer"), MenuControl::IniTex);
    driver.Click(QStringLiteral("Initialialisation"), InitControl::Fichier);
    driver.OnModal(QStringLiteral("Ouvrir"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        initialDirectory = dialog->directory().absolutePath().toStdString();
        // The name typed into the dialog's file name field.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("plainxet.bat"));
        static_cast<QDialog*>(dialog)->accept();
    });
    driver.Click(QStringLiteral("Initialialisation"), InitControl::Ok);
    driver.Then([&] {
        Press(MainControl::Configurer);
        return true;
    });
    const fs::path format = Root / "texmf-home/web2c/pdftex/plainxet.fmt";
    driver.Then(
        [&] { return fs::exists(format) && fs::exists(format.parent_path() / "plainxet.log"); });
    driver.Then([&] {
        Frame()->close();
        return true;
    });
    ASSERT_TRUE(RunKolmex(driver)) << "the format was not built: " << driver.Left();
    EXPECT_TRUE(driver.Boxes.empty()) << "unexpected message: " << driver.Boxes.front();
    EXPECT_EQ(fs::weakly_canonical(initialDirectory),
              fs::weakly_canonical(Prefix / "share/kolmex/gen_frm"));
    // Nothing was written into the document's directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(Docs), fs::directory_iterator()), 2);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
