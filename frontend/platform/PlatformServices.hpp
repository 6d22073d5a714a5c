#pragma once
// The one seam between the front-end and the system it runs on. Every service
// the front-end's logic uses goes through the current PlatformServices object:
// the program loader, message boxes, the file-open dialog, the environment,
// drive and directory selection, and files. Tests install a recording double.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "TOpenSaveDialog.hpp"

// The program loader's results: below FirstStarted a reason the program was
// not started, from FirstStarted on a started program.
namespace winexec {
constexpr int SystemFailure = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int OutOfMemory = 8;
constexpr int BadFormat = 11;
constexpr int FirstStarted = 32;
constexpr int Started = 33;
}  // namespace winexec

class TDialog;
struct TCommandLine;

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // The value of an environment variable, or nullopt when it is undefined.
    virtual std::optional<std::string> GetEnvironment(std::string_view name) = 0;
    // The Windows directory, without a trailing separator.
    virtual std::string GetWindowsDirectory() = 0;
    // The current directory of the current drive.
    virtual std::string GetCurrentDirectory() = 0;
    // The path made absolute against the current directory.
    virtual std::string MakeAbsolute(std::string_view path) = 0;
    // Selects a drive by number (0 = A:); a number naming no drive changes nothing.
    virtual void SelectDrive(int number) = 0;
    // Changes the current directory: 0 on success, -1 on failure.
    virtual int ChangeDirectory(std::string_view path) = 0;

    // A modal message box; returns when the user closes it (IDOK).
    virtual int MessageBox(TDialog* owner, std::string_view text, std::string_view caption,
                           unsigned style) = 0;
    // Starts a program and returns at once: >= 32 when started, below otherwise.
    virtual int WinExec(const TCommandLine& line, int show) = 0;
    // Runs the file-open dialog; IDOK with data.FileName set, or another value.
    virtual int FileOpenDialog(TDialog* parent, TOpenSaveDialog::TData& data) = 0;

    // Files. Opening is for reading and writing; -1 is no handle.
    virtual int FileOpen(std::string_view name) = 0;
    virtual int FileCreate(std::string_view name) = 0;  // create or truncate
    virtual long FileRead(int handle, void* buffer, std::size_t size) = 0;
    virtual long FileWrite(int handle, const void* buffer, std::size_t size) = 0;
    virtual long FileSeek(int handle, long position, int origin) = 0;
    virtual int FileClose(int handle) = 0;
    virtual int FileDelete(std::string_view name) = 0;  // 0 or -1
    virtual int FileRename(std::string_view from, std::string_view to) = 0;
    // Writes the file anew with exactly these bytes: 0, or -1 when nothing
    // was written (the old file, if any, is then unchanged). The bytes go to
    // a new file, created exclusively beside the old one with its mode, that
    // then takes its name; when the directory cannot take a new file but the
    // old file is writable, the old file is rewritten in place. A symbolic
    // link is followed (it stays, its target gets the bytes) only in a
    // trusted directory (DirectoryTrusted), otherwise it is replaced by a
    // regular file. A read-only file, or anything but a regular file or a
    // link, is never replaced.
    virtual int FileReplace(std::string_view name, const void* bytes, std::size_t size) = 0;
    // Whether anything at all bears this name.
    virtual bool FilePresent(std::string_view name) = 0;
    // Whether the directory exists and only the user (or root) may change
    // what it holds: it belongs to the user or to root and neither its group
    // nor others may write into it.
    virtual bool DirectoryTrusted(std::string_view path) = 0;
};

// The services in use. Without an installed object, the platform's own.
PlatformServices& Services();
// Installs services (null: back to the platform's own); returns the previous.
PlatformServices* SetServices(PlatformServices* services);
