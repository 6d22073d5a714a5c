#include "TMyApp.h"

#include <memory>

#include "DialPri.h"
#include "DialogTemplates.h"
#include "Texts.h"
#include "platform/TFrameWindow.h"

TMyApp::TMyApp(int& argc, char** argv) : TApplication(texts::ApplicationName, argc, argv) {}

TMyApp::~TMyApp() = default;

void TMyApp::InitMainWindow() {
  auto frame = std::make_unique<TFrameWindow>(texts::MainTitle, std::make_unique<DialPri>(), 100, 50);
  // The program carries one icon, its own (id 1).
  frame->SetIcon(kProgramIconId);
  SetMainWindow(std::move(frame));
}
