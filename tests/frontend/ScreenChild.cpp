// Not a test on its own: started by the GUI tests with the screen, the
// platform and the scale factor they choose (QT_QPA_PLATFORM, QT_SCALE_FACTOR).
// Runs kolmex against the recording double, opens each dialog from the main
// dialog's buttons and prints where every window is, one a line:
//   screen|main|Configurer|Outils|Initialialisation X Y WIDTH HEIGHT
// (the screen's available area, then each window with its frame).
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>

#include "DialogTemplates.hpp"
#include "RecordingServices.hpp"
#include "TMyApp.hpp"
#include "platform/TDialog.hpp"
#include "platform/TFrameWindow.hpp"

namespace {

void Print(const char* name, const QRect& r)
{
    std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
    std::fflush(stdout);
}

void Press(QWidget* window, int id)
{
    if (auto* button = window->findChild<QPushButton*>(QString::number(id))) button->click();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    RecordingServices services;
    services.Environment = {{"EDITEUR", "vim"}, {"VISION", "xdvi"}, {"KOLMEX", "C:\\KOLMEX"}};
    services.Directories = {"C:\\KOLMEX"};
    ScopedServices installed(services);
    int guiArgc = 1;
    TMyApp app(guiArgc, argv, std::nullopt);

    // Each step runs once the previous one is done; a modal dialog is
    // answered from the timer while its own loop runs.
    std::deque<std::function<bool()>> steps;
    QWidget* frame = nullptr;
    auto modalNamed = [](const char* caption) -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal->windowTitle() == QString::fromUtf8(caption) ? modal
                                                                                      : nullptr;
    };
    auto pressConfigurer = [&] {
        QTimer::singleShot(
            0, [&] { Press(app.GetMainWindow()->GetClient()->Window(), MainControl::Configurer); });
    };
    // Once the modal dialog `caption` is shown: prints it when `print`, and
    // presses its control `id`.
    auto pressIn = [&](const char* caption, bool print, int id) {
        QWidget* dialog = modalNamed(caption);
        if (dialog == nullptr || !dialog->isVisible()) return false;
        if (print) Print(caption, dialog->frameGeometry());
        QTimer::singleShot(0, [dialog, id] { Press(dialog, id); });
        return true;
    };
    // Once the modal dialog `caption` is shown: prints it and closes it.
    auto printAndClose = [&](const char* caption) {
        QWidget* dialog = modalNamed(caption);
        if (dialog == nullptr || !dialog->isVisible()) return false;
        Print(caption, dialog->frameGeometry());
        dialog->close();
        return true;
    };
    steps.push_back([&] {
        if (app.GetMainWindow() == nullptr || !app.GetMainWindow()->Window()->isVisible())
            return false;
        frame = app.GetMainWindow()->Window();
        QScreen* screen = frame->screen();
        Print("screen", screen->availableGeometry());
        Print("main", frame->frameGeometry());
        pressConfigurer();
        return true;
    });
    // Configurer's dialog, printed, opens the tools dialog; then Configurer
    // again opens the initialisation dialog. Each dialog shown is printed.
    steps.push_back([&] { return pressIn("Configurer", true, MenuControl::Outils); });
    steps.push_back([&] { return printAndClose("Outils"); });
    steps.push_back([&] {
        if (QApplication::activeModalWidget() != nullptr) return false;
        pressConfigurer();
        return true;
    });
    steps.push_back([&] { return pressIn("Configurer", false, MenuControl::IniTex); });
    steps.push_back([&] { return printAndClose("Initialialisation"); });
    steps.push_back([&] {
        if (QApplication::activeModalWidget() != nullptr) return false;
        frame->close();
        return true;
    });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!steps.empty() && steps.front()()) steps.pop_front();
    });
    timer.start(10);
    // Nothing may hang: the parent's time limit ends the child.
    return app.Run();
}
