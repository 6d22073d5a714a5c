#pragma once
// A recording double of the platform services with a small model of DOS
// drives and directories: it records every drive selection, change of
// directory, command line (with the directory it would start in), message box
// and file-open dialog, and answers the file-open dialog from a script.
// Files whose names begin with "/" are real files; any other name is a DOS
// file of the model (a set of names), and deleting one is recorded. A change
// to a real directory (a path beginning with "/" that exists) makes it the
// current directory until the next change of directory.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PosixFileServices.hpp"

class RecordingServices : public PosixFileServices {
public:
    struct TExec {
        std::string Line;
        std::string Directory;  // e.g. C:\TEX\DOC
        bool Direct;
        std::size_t ArgumentsAt;
        int Show;
    };
    struct TBox {
        std::string Text;
        std::string Caption;
        unsigned Style;
    };

    RecordingServices();

    // Environment; a missing key is an undefined variable.
    std::map<std::string, std::string> Environment;
    std::string WindowsDirectory = "C:\\WINDOWS";
    std::set<char> Drives = {'A', 'C', 'D'};
    char CurrentDrive = 'C';
    std::map<char, std::string> CurrentDirectory;  // per drive, e.g. "\" or "\TEX"
    std::set<std::string> Directories;             // upper case, e.g. "C:\TEX\DOC"
    std::set<std::string> DosFiles;                // upper case full names
    // DOS directories that others may write (upper case); the others are trusted.
    std::set<std::string> SharedDirectories;
    int ExecResult = winexec::Started;
    // Answers of the file-open dialog, in order: result and chosen path.
    std::deque<std::pair<int, std::string>> FileOpenAnswers;

    std::vector<int> DriveCalls;
    std::vector<std::pair<std::string, int>> DirectoryCalls;  // path, result
    std::vector<TExec> Execs;
    std::vector<TBox> Boxes;
    std::vector<TOpenSaveDialog::TData> FileOpenRequests;
    std::vector<std::string> DosDeleted;

    std::string Current() const;  // e.g. C:\TEX, or a real directory
    // The real directory made current, empty when the current one is DOS's.
    std::string RealCurrent;

    std::optional<std::string> GetEnvironment(std::string_view name) override;
    std::string GetWindowsDirectory() override { return WindowsDirectory; }
    std::string GetCurrentDirectory() override { return Current(); }
    std::string MakeAbsolute(std::string_view path) override;
    void SelectDrive(int number) override;
    int ChangeDirectory(std::string_view path) override;
    int MessageBox(TDialog* owner, std::string_view text, std::string_view caption,
                   unsigned style) override;
    int WinExec(const TCommandLine& line, int show) override;
    int FileOpenDialog(TDialog* parent, TOpenSaveDialog::TData& data) override;

    int FileOpen(std::string_view name) override;
    int FileCreate(std::string_view name) override;
    long FileRead(int handle, void* buffer, std::size_t size) override;
    long FileWrite(int handle, const void* buffer, std::size_t size) override;
    long FileSeek(int handle, long position, int origin) override;
    int FileClose(int handle) override;
    int FileDelete(std::string_view name) override;
    int FileRename(std::string_view from, std::string_view to) override;
    int FileReplace(std::string_view name, const void* bytes, std::size_t size) override;
    bool FilePresent(std::string_view name) override;
    bool DirectoryTrusted(std::string_view path) override;

private:
    static constexpr int kDosHandle = 1000;
    static bool IsReal(std::string_view name) { return !name.empty() && name.front() == '/'; }
    std::string DosFull(std::string_view name) const;
};

// Installs a double for the lifetime of a test.
class ScopedServices {
public:
    explicit ScopedServices(PlatformServices& services) : Previous(SetServices(&services)) {}
    ~ScopedServices() { SetServices(Previous); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    PlatformServices* Previous;
};
