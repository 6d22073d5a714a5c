/*
 * Reads the command line into a TRequest, answers help, version and wrong usage at once, and
 * otherwise installs the Linux services and runs the GUI.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "TMyApp.hpp"
#include "platform/LinuxServices.hpp"
#include "platform/PlatformServices.hpp"
#include "suite_version.hpp"

namespace {

constexpr char kUsage[] = "Usage: kolmex [FILE]\n"
                          "FILE fills the Document field at start-up, as if typed.\n"
                          "  --help     print this help and exit\n"
                          "  --version  print the version and exit\n";

// What the command line asks for: the GUI (with an optional document), or an
// answer printed before any display is needed.
struct TRequest {
    enum class TKind { Run, Help, Version, Wrong } Kind = TKind::Run;
    std::optional<std::string> Document;
};

TRequest ReadCommandLine(int argc, char** argv)
{
    TRequest request;
    if (argc < 2) return request;
    const std::string_view first = argv[1];
    // Help and version are accepted even with more arguments after them, while a document must be
    // the only argument and must not begin with a dash. Two file names therefore give Wrong.
    if (first == "--help")
        request.Kind = TRequest::TKind::Help;
    else if (first == "--version")
        request.Kind = TRequest::TKind::Version;
    else if (argc == 2 && !first.starts_with('-'))
        request.Document = std::string(first);
    else
        request.Kind = TRequest::TKind::Wrong;
    return request;
}

}  // namespace

int main(int argc, char** argv)
{
    const TRequest request = ReadCommandLine(argc, argv);
    switch (request.Kind) {
    case TRequest::TKind::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case TRequest::TKind::Version:
        std::printf("kolmex (%s) %s\n", kolmex_suite::suite_name, kolmex_suite::version);
        return 0;
    case TRequest::TKind::Wrong:
        std::fputs(kUsage, stderr);
        return 2;
    case TRequest::TKind::Run:
        break;
    }

    LinuxServices services;
    SetServices(&services);
    int result = 0;
    {
        // The document is no argument of the GUI toolkit.
        int guiArgc = 1;
        // A count of 1 shows the toolkit the program name alone. The count is passed by reference,
        // so guiArgc is declared before app and outlives it.
        TMyApp app(guiArgc, argv, request.Document);
        result = app.Run();
    }
    // The inner block has already destroyed app, so the services stay installed for its whole life
    // and are withdrawn before they go out of scope.
    SetServices(nullptr);
    return result;
}
