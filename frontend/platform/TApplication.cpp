/*
 * Runs the GUI from start-up to exit: Run prepares Qt, lets InitMainWindow supply the window,
 * shows it and stays in the message loop until that ends. End signals reach the loop through a
 * pipe: the handler writes a byte, then the notifier, running as ordinary Qt code, sets
 * endRequested and asks the loop to exit. The window is destroyed while the signal handlers are
 * still installed and the application object still exists.
 */
#include "TApplication.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTranslator>
#include <array>
#include <csignal>

#include "TDialog.hpp"
#include "TFrameWindow.hpp"

namespace {

constexpr std::array kEndSignals{SIGTERM, SIGHUP, SIGINT};
int signalPipe[2] = {-1, -1};
// Set once a signal asked to end: a loop that has not started yet (while the
// start-up messages are shown) does not start.
bool endRequested = false;

// Only writes a byte, because a signal handler may call nothing but async-signal-safe functions.
// When the pipe is full the byte is dropped, but the unread ones already wake the notifier.
extern "C" void OnEndSignal(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
}

// While it lives, the signals that end a session end the message loop, so
// that the main window is destroyed normally.
class TEndSignals {
public:
    TEndSignals()
    {
        endRequested = false;
        // Without a pipe no handler is installed and Notifier stays null, which tells the
        // destructor that there is nothing to undo.
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        Notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(Notifier.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            // Empties the non-blocking pipe, so that several pending signals give one exit
            // request; bytes left behind would activate the notifier again.
            while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            endRequested = true;
            QCoreApplication::exit(0);
        });
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t k = 0; k < kEndSignals.size(); ++k)
            ::sigaction(kEndSignals[k], &action, &Previous[k]);
    }
    ~TEndSignals()
    {
        if (!Notifier) return;
        // The previous handlers come back before the pipe is closed; otherwise a late signal would
        // write to a closed or reused descriptor.
        for (std::size_t k = 0; k < kEndSignals.size(); ++k)
            ::sigaction(kEndSignals[k], &Previous[k], nullptr);
        Notifier.reset();
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> Notifier;
    std::array<struct sigaction, kEndSignals.size()> Previous{};
};

}  // namespace

bool TApplication::Ending() { return endRequested; }

TApplication::TApplication(std::string_view name, int& argc, char** argv)
    : Name(name), Argc(argc), Argv(argv)
{
}

TApplication::~TApplication() = default;

void TApplication::SetMainWindow(std::unique_ptr<TFrameWindow> window)
{
    MainWindow = std::move(window);
}

int TApplication::Run()
{
    // An application object the caller already made is reused, since Qt allows only one at a time.
    if (QApplication::instance() == nullptr)
        OwnApplication = std::make_unique<QApplication>(Argc, Argv);
    QCoreApplication::setApplicationName(QString::fromStdString(Name));
    // The program speaks French whatever the locale, Qt's own texts (the file
    // dialog, the buttons of the message boxes) included.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Translator = std::make_unique<QTranslator>();
    if (Translator->load(QStringLiteral("qtbase_fr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(Translator.get());
    int result = 0;
    {
        TEndSignals endSignals;
        InitMainWindow();
        if (MainWindow) {
            auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            QMetaObject::Connection session;
            if (app != nullptr) {
                session = QObject::connect(app, &QGuiApplication::commitDataRequest,
                                           [this](QSessionManager&) {
                                               if (MainWindow && MainWindow->GetClient())
                                                   MainWindow->GetClient()->SessionEnding();
                                           });
            }
            MainWindow->Show();
            // QCoreApplication::exit does nothing to a loop that is not running yet, so a signal
            // handled during InitMainWindow or Show is noticed through the flag.
            if (!endRequested) result = QCoreApplication::exec();
            QObject::disconnect(session);
        }
        MainWindow.reset();
    }
    Translator.reset();
    return result;
}
