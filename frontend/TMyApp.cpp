/*
 * Builds the frame window around a DialPri dialog, passing on the document given at start-up, and
 * makes it the application's main window.
 */
#include "TMyApp.hpp"

#include <memory>

#include "DialPri.hpp"
#include "DialogTemplates.hpp"
#include "Texts.hpp"
#include "platform/TFrameWindow.hpp"

TMyApp::TMyApp(int& argc, char** argv, std::optional<std::string> document)
    : TApplication(texts::ApplicationName, argc, argv), Document(std::move(document))
{
}

TMyApp::~TMyApp() = default;

void TMyApp::InitMainWindow()
{
    auto frame = std::make_unique<TFrameWindow>(texts::MainTitle,
                                                std::make_unique<DialPri>(Document), 100, 50);
    // The program carries one icon, its own (id 1).
    frame->SetIcon(kProgramIconId);
    // Ownership moves to the application, leaving frame empty, so the icon must be set before
    // this.
    SetMainWindow(std::move(frame));
}
