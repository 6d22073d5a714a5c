#include "TMyApp.h"
#include "platform/LinuxServices.h"
#include "platform/PlatformServices.h"

int main(int argc, char** argv) {
  LinuxServices services;
  SetServices(&services);
  int result = 0;
  {
    TMyApp app(argc, argv);
    result = app.Run();
  }
  SetServices(nullptr);
  return result;
}
