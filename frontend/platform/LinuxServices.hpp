#pragma once
// The platform services on Linux, with Qt 6 Widgets for the message box and
// the file-open dialog.
//
// WinExec splits the command line into words at runs of blanks and starts the
// first word as the program with the others as its arguments, without a shell
// and byte for byte; it does not wait and leaves no zombie. A program word
// containing "/" is used as given (made absolute); otherwise it is looked up
// in the KOLMEX directory (only when it is trusted, see below), then in the
// installation's script directory, then along PATH, never in the current
// directory. A ".bat" program is a console program: with a real display it
// runs in a terminal window, otherwise with standard input from /dev/null. In
// the direct form an argument word beginning with "-" is passed as "./"
// followed by the word. A program that is not found gives 2; one that cannot
// be started gives the WinExec result for the reason (3, 5, 8, 11 or 0).
//
// The trust rule, the same as the scripts': the KOLMEX directory is trusted
// when it and every directory above it belong to the user or to root and
// neither the group nor others may write them; a directory above it may be
// writable by others when it is sticky and belongs to the user or to root. A
// program there is taken when, its links followed, it is a regular file that
// belongs to the user or to root, that neither the group nor others may
// write, in a directory trusted by the same rule; otherwise the search goes
// on. The directory is opened once, component by component without
// following links, each one checked as it is opened; the program is checked
// in that opened directory and started relative to it (execveat), so that
// what was checked is what runs. A console program started in a terminal
// window is given to the terminal by its resolved path, every component of
// which was checked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PosixFileServices.hpp"

class LinuxServices : public PosixFileServices {
public:
    struct TOptions {
        // Searched first for a program; empty: not searched.
        std::string KolmexDirectory;
        // The installed batch-file stand-ins.
        std::string ScriptDirectory;
        // Initial directory of a file-open dialog whose own one does not exist.
        std::string FormatScriptDirectory;
        std::string WindowsDirectory;
        // Whether console programs get a terminal window: decided from the Qt
        // platform (Auto), or forced.
        enum class TDisplay { Auto, Real, None } Display = TDisplay::Auto;
    };

    // Options derived from the environment (KOLMEX, made absolute now) and from
    // the location of the running program (<dir>/../share/kolmex/...).
    static TOptions DefaultOptions();

    LinuxServices() : LinuxServices(DefaultOptions()) {}
    explicit LinuxServices(TOptions options) : Options(std::move(options)) {}

    std::optional<std::string> GetEnvironment(std::string_view name) override;
    std::string GetWindowsDirectory() override;
    std::string GetCurrentDirectory() override;
    std::string MakeAbsolute(std::string_view path) override;
    void SelectDrive(int number) override;
    int ChangeDirectory(std::string_view path) override;
    int MessageBox(TDialog* owner, std::string_view text, std::string_view caption,
                   unsigned style) override;
    int WinExec(const TCommandLine& line, int show) override;
    int FileOpenDialog(TDialog* parent, TOpenSaveDialog::TData& data) override;
    // The trust rule above (every directory up to the root), for the KOLMEX
    // warning at start-up and for the history file.
    bool DirectoryTrusted(std::string_view path) override;

    // The words of a command line with the offset where each begins.
    struct TWord {
        std::string Text;
        std::size_t At;
    };
    static std::vector<TWord> SplitWords(std::string_view line);
    // An opened directory; closes it.
    class TDirectory {
    public:
        TDirectory() = default;
        explicit TDirectory(int fd) : Fd(fd) {}
        TDirectory(TDirectory&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
        TDirectory& operator=(TDirectory&& other) noexcept;
        TDirectory(const TDirectory&) = delete;
        TDirectory& operator=(const TDirectory&) = delete;
        ~TDirectory();
        int Get() const { return Fd; }
        bool IsOpen() const { return Fd >= 0; }

    private:
        int Fd = -1;
    };
    // A program found for a word: its absolute path (for a program of the
    // KOLMEX directory, resolved and checked), and for a program of the KOLMEX
    // directory the directory it was checked in, opened, with its name there.
    struct TProgram {
        std::string Path;
        TDirectory Directory;
        std::string Name;
    };
    // The program of a word, or nothing when it is not found.
    std::optional<TProgram> LocateProgram(const std::string& word) const;
    // The absolute path of a program word, or empty when it is not found.
    std::string FindProgram(const std::string& word) const;
    // The directory (resolved) opened and checked by the trust rule; not open
    // when the rule refuses it. resolved receives its path.
    static TDirectory OpenTrustedDirectory(const std::string& path, std::string& resolved);
    // The program named in the trusted directory, checked by the trust rule
    // (links followed, their target's directory trusted too); nothing when it
    // is missing or refused.
    static std::optional<TProgram> TrustedProgram(const std::string& directory,
                                                  const std::string& name);
    // Whether the GUI runs on a real display (not Qt's offscreen platform).
    static bool HasRealDisplay();
    // The command that runs a console program: in a terminal window when there
    // is a display and a terminal (x-terminal-emulator, else xterm) is found.
    std::vector<std::string> ConsoleCommand(const std::string& program) const;

    // Called in WinExec after the program was found and checked, just before
    // it starts; for tests (kolmex sets none).
    void SetBeforeStart(std::function<void()> hook) { BeforeStart = std::move(hook); }

private:
    TOptions Options;
    std::function<void()> BeforeStart;
};
