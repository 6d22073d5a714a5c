#include "TMyApp.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/PlatformServices.hpp"

int main(int argc, char** argv)
{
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
