#pragma once
// The application "kolmex": its main window is the frame "Kolmex 1.4" at
// 100,50 holding the main dialog.

#include <optional>
#include <string>

#include "platform/TApplication.hpp"

class TMyApp : public TApplication {
public:
    // document, when given, fills the Document field once the history is read.
    TMyApp(int& argc, char** argv, std::optional<std::string> document = std::nullopt);
    ~TMyApp() override;

protected:
    void InitMainWindow() override;

private:
    std::optional<std::string> Document;
};
