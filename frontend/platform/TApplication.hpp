#pragma once
// The application: creates the GUI (unless one exists), asks the derived class
// for its main window, runs the message loop and destroys the main window when
// the loop ends, however it ended: the main window closed, the end of the
// desktop session, or SIGTERM, SIGHUP or SIGINT. While it runs, Qt's own
// texts are French (qtbase_fr), whatever the locale.

#include <memory>
#include <string>
#include <string_view>

class QApplication;
class QTranslator;
class TFrameWindow;

class TApplication {
public:
    TApplication(std::string_view name, int& argc, char** argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    virtual ~TApplication();

    // Runs the application; returns the exit code of its message loop.
    int Run();
    TFrameWindow* GetMainWindow() const { return MainWindow.get(); }
    // Whether a signal asked the running application to end: message boxes
    // shown from then on return at once.
    static bool Ending();
    const std::string& GetName() const { return Name; }

protected:
    // Called by Run: creates the main window and hands it over (SetMainWindow).
    virtual void InitMainWindow() = 0;
    void SetMainWindow(std::unique_ptr<TFrameWindow> window);

private:
    std::string Name;
    int& Argc;
    char** Argv;
    std::unique_ptr<QApplication> OwnApplication;
    // Qt's French texts, while the application runs.
    std::unique_ptr<QTranslator> Translator;
    std::unique_ptr<TFrameWindow> MainWindow;
};
