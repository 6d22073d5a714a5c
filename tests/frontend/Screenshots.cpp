// Renders the main window, the three dialogs and the messages window (on
// the log of a real latex run) under Qt's offscreen platform into PNG files:
// kolmex_screenshots <output directory>.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DialInit.hpp"
#include "DialMenu.hpp"
#include "DialMenu2.hpp"
#include "DialMessages.hpp"
#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "RecordingServices.hpp"
#include "TexRun.hpp"
#include "myfichier.hpp"
#include "platform/TFrameWindow.hpp"
#include "temp_dir.hpp"

namespace {
// Pending events are handled first so that layout and repainting are done before the grab. The
// widget need not be on screen, since grab renders it directly. The output directory is not
// created here; if the file cannot be written, the result is false.
bool Save(QWidget* widget, const std::filesystem::path& file)
{
    QApplication::processEvents();
    const bool ok = widget->grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolmex_screenshots DIRECTORY\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    // Qt picks its platform plugin while constructing the application, so the environment changes
    // above must come before this.
    QApplication app(argc, argv);
    const std::filesystem::path out = argv[1];
    const test_support::TempDir tmp("kolmex-shots");
    const std::filesystem::path& kolmex = tmp.path();

    RecordingServices services;
    // Declared after services so that the previous services are put back before the double is
    // destroyed.
    ScopedServices installed(services);
    services.Environment = {
        {"EDITEUR", "editeur"}, {"VISION", "xdvi"}, {"KOLMEX", kolmex.string()}};
    myfichier history;
    history.SetName((kolmex / "kolmex.his").string());
    // Format 2 and language 0 are the values given to the dialogs below, and the record is on disk
    // before the main window is built.
    history.SaveRecord("/home/amina/textes/article.tex", 2, 0);

    // Combined with &= rather than &&, so one failed picture does not stop the later ones from
    // being tried.
    bool ok = true;
    {
        // Each window lives in its own block and is destroyed before the next is built.
        TFrameWindow frame("Kolmex 1.4", std::make_unique<DialPri>(), 100, 50);
        frame.Show();
        ok &= Save(frame.Window(), out / "kolmex-main.png");
    }
    // Declared outside the blocks so that these values and the runner outlive the dialogs that
    // receive them.
    std::int16_t format = 2, language = 0;
    std::string docName = "article";
    DosWinExec runner;
    {
        DialMenu menu(nullptr, format, language, runner, docName);
        // Create builds the window without running a modal loop, so the program goes straight on
        // to the picture.
        menu.Create(nullptr);
        ok &= Save(menu.Window(), out / "kolmex-configurer.png");
    }
    {
        DialMenu2 tools(nullptr, docName, format, runner);
        tools.Create(nullptr);
        ok &= Save(tools.Window(), out / "kolmex-outils.png");
    }
    {
        DialInit init(nullptr, runner);
        init.Create(nullptr);
        // The text is only there to be seen in the picture; setText does not need the file to
        // exist.
        qobject_cast<QLineEdit*>(init.Control(InitControl::ParamEdit))
            ->setText(QStringLiteral("/usr/share/kolmex/gen_frm/latex.bat"));
        ok &= Save(init.Window(), out / "kolmex-initialisation.png");
    }
    {
        const std::filesystem::path doc = kolmex / "textes";
        std::filesystem::create_directories(doc);
        TexRun run;
        run.Line = "\\input{./article}";
        // The sources are faulty on purpose, to fill the list with different messages: a citation
        // without a bibliography, a line too long for its 2 cm box and the undefined command
        // \emphase, the last two in an included file.
        ComposeForLog(doc,
                      {{"article.tex", "\\documentclass{article}\n\\begin{document}\n"
                                       "\\section{Introduction}\\label{intro}\n"
                                       "Voir la section~\\ref{intro} et \\cite{knuth84}.\n"
                                       "\\input{chapitres/un}\n\\end{document}\n"},
                       {"chapitres/un.tex", "Premier chapitre.\n\\hbox to 2cm{Une ligne bien "
                                            "trop longue pour sa boite.}\n\\emphase{mot}\n"}},
                      run, "article");
        DialMessages messages(nullptr, std::string("vim"), runner);
        // Takes the directory and the job name without extension, and needs the log that the run
        // above leaves there.
        messages.ShowLog(doc.string(), "article");
        ok &= Save(messages.Window().Window(), out / "kolmex-messages.png");
    }
    // Status 1 means at least one picture was not written; 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
