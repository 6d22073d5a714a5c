#include "LinuxServices.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "TApplication.hpp"
#include "TCommandLine.hpp"
#include "TDialog.hpp"
#include "WindowStyles.hpp"

namespace {

// The WinExec result for the errno of a failed start.
int ResultOfErrno(int error)
{
    switch (error) {
    case ENOENT:
        return winexec::FileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return winexec::PathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return winexec::AccessDenied;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
        return winexec::OutOfMemory;
    case ENOEXEC:
    case EISDIR:
    case ELIBBAD:
        return winexec::BadFormat;
    default:
        return winexec::SystemFailure;
    }
}

// Starts the program argv[0] with these arguments, detached: a short-lived
// intermediate process starts it and ends, so no zombie is left and the
// program outlives kolmex. The arguments are bytes, passed as they are.
// Returns 0 when the program is running, else the errno of the failure.
int SpawnDetached(const std::vector<std::string>& words, bool nullInput)
{
    // Everything the children need is ready before fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        ::close(report[0]);
        const pid_t program = ::fork();
        if (program == 0) {
            // Its own session: the end of kolmex's terminal or session does
            // not end it; its signals as a new program has them.
            ::setsid();
            for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
            if (nullInput) {
                const int null = ::open("/dev/null", O_RDONLY);
                if (null >= 0 && null != STDIN_FILENO) {
                    ::dup2(null, STDIN_FILENO);
                    ::close(null);
                }
            }
            ::execv(argv[0], argv.data());
        }
        // The exec failed (in the program) or the fork did (here): say why.
        const int error = errno;
        if (program > 0) ::_exit(0);
        const ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (intermediate < 0) {
        ::close(report[0]);
        return forkError;
    }
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without a word when the program's exec succeeded.
    int error = 0;
    ssize_t n = 0;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// A file that anyone may execute has at least one of these bits.
constexpr mode_t kAnyExecuteBit = S_IXUSR | S_IXGRP | S_IXOTH;

QString ToQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & kAnyExecuteBit) != 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWithBat(const std::string& word)
{
    if (word.size() < 4) return false;
    std::string tail = word.substr(word.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".bat";
}

std::string ProgramDirectory()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

// Where a command is found along PATH, skipping empty and relative entries so
// that the current directory is never searched.
std::string FindInPath(const std::string& word)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view rest(path);
    while (true) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + word;
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

std::string AbsoluteFromCurrent(const std::string& native)
{
    if (native.empty() || native.front() == '/') return native;
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    if (error) return native;
    return current == "/" ? "/" + native : current.string() + "/" + native;
}

}  // namespace

LinuxServices::TOptions LinuxServices::DefaultOptions()
{
    TOptions options;
    if (const char* kolmex = std::getenv("KOLMEX"); kolmex != nullptr && *kolmex != '\0') {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(NativePath(kolmex), error);
        options.KolmexDirectory = error ? std::string() : absolute.string();
    }
    const std::string bin = ProgramDirectory();
    if (!bin.empty()) {
        options.ScriptDirectory = bin + "/" KOLMEX_SCRIPT_DIR_FROM_BIN;
        options.FormatScriptDirectory = bin + "/" KOLMEX_GEN_FRM_DIR_FROM_BIN;
        options.WindowsDirectory = bin + "/" KOLMEX_DATA_DIR_FROM_BIN;
    } else {
        options.WindowsDirectory = "/usr/share/kolmex";
    }
    return options;
}

std::optional<std::string> LinuxServices::GetEnvironment(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string LinuxServices::GetWindowsDirectory() { return Options.WindowsDirectory; }

std::string LinuxServices::GetCurrentDirectory()
{
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

std::string LinuxServices::MakeAbsolute(std::string_view path)
{
    return AbsoluteFromCurrent(NativePath(path));
}

// Linux has no drive letters: selecting a drive changes nothing.
void LinuxServices::SelectDrive(int) {}

int LinuxServices::ChangeDirectory(std::string_view path)
{
    const std::string native = NativePath(path);
    if (native.empty()) return -1;
    return ::chdir(native.c_str()) == 0 ? 0 : -1;
}

int LinuxServices::MessageBox(TDialog* owner, std::string_view text, std::string_view caption,
                              unsigned style)
{
    const QMessageBox::Icon icon =
        (style & mb::IconMask) == mb::IconExclamation ? QMessageBox::Warning : QMessageBox::NoIcon;
    // The program is ending (SIGTERM, end of session): nobody answers.
    if (TApplication::Ending()) return IDOK;
    QWidget* parent = owner != nullptr ? owner->Window() : nullptr;
    QMessageBox box(icon, ToQt(caption), ToQt(text), QMessageBox::Ok, parent);
    box.exec();
    return IDOK;
}

std::vector<LinuxServices::TWord> LinuxServices::SplitWords(std::string_view line)
{
    std::vector<TWord> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back({std::string(line.substr(start, i - start)), start});
    }
    return words;
}

std::string LinuxServices::FindProgram(const std::string& word) const
{
    if (word.find('/') != std::string::npos) {
        const std::string path = AbsoluteFromCurrent(word);
        return IsExecutableFile(path) ? path : std::string();
    }
    // A KOLMEX directory that others may write could hold a planted program.
    const bool kolmexTrusted = IsTrustedDirectory(Options.KolmexDirectory);
    for (const std::string* dir : {&Options.KolmexDirectory, &Options.ScriptDirectory}) {
        if (dir->empty() || (dir == &Options.KolmexDirectory && !kolmexTrusted)) continue;
        const std::string candidate = *dir + "/" + word;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return FindInPath(word);
}

bool LinuxServices::HasRealDisplay()
{
    if (QGuiApplication::instance() == nullptr) return false;
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

std::vector<std::string> LinuxServices::ConsoleCommand(const std::string& program) const
{
    const bool display = Options.Display == TOptions::TDisplay::Auto
                             ? HasRealDisplay()
                             : Options.Display == TOptions::TDisplay::Real;
    if (display) {
        // Debian's x-terminal-emulator takes the command and its arguments after
        // -e as separate words, as xterm does.
        for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
            const std::string path = FindInPath(terminal);
            if (!path.empty()) return {path, "-e", program};
        }
    }
    return {program};
}

int LinuxServices::WinExec(const TCommandLine& line, int)
{
    const std::vector<TWord> words = SplitWords(line.Text);
    if (words.empty()) return winexec::FileNotFound;
    const std::string program = FindProgram(words.front().Text);
    if (program.empty()) return winexec::FileNotFound;

    const bool console = EndsWithBat(words.front().Text);
    std::vector<std::string> command{program};
    if (console) command = ConsoleCommand(program);
    for (std::size_t k = 1; k < words.size(); ++k) {
        const TWord& word = words[k];
        // A document's name must not become an option of the editor or viewer.
        if (line.Direct && word.At >= line.ArgumentsAt && word.Text.front() == '-')
            command.push_back("./" + word.Text);
        else
            command.push_back(word.Text);
    }
    // Without a terminal, TeX's questions must not wait for an answer.
    const int error = SpawnDetached(command, console && command.front() == program);
    return error == 0 ? winexec::Started : ResultOfErrno(error);
}

int LinuxServices::FileOpenDialog(TDialog* parent, TOpenSaveDialog::TData& data)
{
    QStringList filters;
    std::string_view filter = data.Filter;
    while (!filter.empty()) {
        const auto bar1 = filter.find('|');
        if (bar1 == std::string_view::npos) break;
        const auto bar2 = filter.find('|', bar1 + 1);
        const QString description = ToQt(filter.substr(0, bar1)).trimmed();
        const QString pattern = ToQt(filter.substr(bar1 + 1, bar2 - bar1 - 1)).trimmed();
        QStringList patterns;
        for (const QString& one : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // "*.*" is every file, as on DOS, not only names with a dot.
            patterns << (one.trimmed() == QLatin1String("*.*") ? QStringLiteral("*")
                                                               : one.trimmed());
        }
        // The details are hidden, so the list shows exactly the description.
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
        if (bar2 == std::string_view::npos) break;
        filter.remove_prefix(bar2 + 1);
    }

    QString directory = QDir::currentPath();
    if (!data.InitialDir.empty()) {
        const std::string wanted = NativePath(data.InitialDir);
        if (IsDirectory(wanted))
            directory = QString::fromStdString(wanted);
        else if (IsDirectory(Options.FormatScriptDirectory))
            directory = QString::fromStdString(Options.FormatScriptDirectory);
    }

    QFileDialog dialog(parent != nullptr ? parent->Window() : nullptr, QStringLiteral("Ouvrir"),
                       directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((data.Flags & TOpenSaveDialog::TData::FileMustExist) != 0
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!data.DefExt.empty() && data.DefExt != "*") dialog.setDefaultSuffix(ToQt(data.DefExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    const QString chosen = dialog.selectedFiles().constFirst();
    if ((data.Flags & TOpenSaveDialog::TData::PathMustExist) != 0 &&
        !QFileInfo(chosen).absoluteDir().exists())
        return IDCANCEL;
    data.FileName = chosen.toStdString();
    return IDOK;
}
