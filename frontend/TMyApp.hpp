#pragma once
// The application "kolmex": its main window is the frame "Kolmex 1.4" at
// 100,50 holding the main dialog.

#include "platform/TApplication.hpp"

class TMyApp : public TApplication {
public:
    TMyApp(int& argc, char** argv);
    ~TMyApp() override;

protected:
    void InitMainWindow() override;
};
