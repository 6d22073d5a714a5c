// Renders the main window and the three dialogs under Qt's offscreen
// platform into PNG files: kolmex_screenshots <output directory>.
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
#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "RecordingServices.hpp"
#include "myfichier.hpp"
#include "platform/TFrameWindow.hpp"
#include "temp_dir.hpp"

namespace {
// Pending events are handled first so that the picture shows the widget after its outstanding
// layout and paint work. A file that cannot be written is reported and returned as false, not
// thrown.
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
    // Qt picks its platform plugin while QApplication is constructed, so the environment must be
    // set before this line.
    QApplication app(argc, argv);
    const std::filesystem::path out = argv[1];
    const test_support::TempDir tmp("kolmex-shots");
    const std::filesystem::path& kolmex = tmp.path();

    RecordingServices services;
    // Declared after services and before the windows: they are built against the double, and the
    // previous services come back before the double is destroyed.
    ScopedServices installed(services);
    services.Environment = {
        {"EDITEUR", "editeur"}, {"VISION", "xdvi"}, {"KOLMEX", kolmex.string()}};
    myfichier history;
    // The name must be set before SaveRecord, so that the sample record goes into the temporary
    // directory that KOLMEX also points to.
    history.SetName((kolmex / "kolmex.his").string());
    history.SaveRecord("/home/amina/textes/article.tex", 2, 0);

    // The &= below does not short-circuit, so one failed picture does not keep the others from
    // being tried; it only turns the exit status into 1.
    bool ok = true;
    {
        // The block destroys this window before the next one is built; the dialogs below are kept
        // apart in the same way.
        TFrameWindow frame("Kolmex 1.4", std::make_unique<DialPri>(), 100, 50);
        frame.Show();
        ok &= Save(frame.Window(), out / "kolmex-main.png");
    }
    std::int16_t format = 2, language = 0;
    std::string docName = "article";
    DosWinExec runner;
    {
        DialMenu menu(nullptr, format, language, runner, docName);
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
        // The text can be set only after Create has made the control, and before Save takes the
        // picture.
        qobject_cast<QLineEdit*>(init.Control(InitControl::ParamEdit))
            ->setText(QStringLiteral("/usr/share/kolmex/gen_frm/latex.bat"));
        ok &= Save(init.Window(), out / "kolmex-initialisation.png");
    }
    return ok ? 0 : 1;
}
