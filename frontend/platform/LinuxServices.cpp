#include "LinuxServices.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include <memory>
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
// program outlives kolmex. The arguments are bytes, passed as they are. With
// an opened directory, the program is the file execName in it, started
// relative to that descriptor (a link there is refused); the descriptor stays
// open in the program, since a script's interpreter reads the script through
// it (/dev/fd/N/name). Returns 0 when the program is running, else the errno
// of the failure.
int SpawnDetached(const std::vector<std::string>& words, bool nullInput, int execDirectory = -1,
                  const char* execName = nullptr)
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
            if (execDirectory >= 0) {
                ::fcntl(execDirectory, F_SETFD, 0);
                ::syscall(SYS_execveat, execDirectory, execName, argv.data(), environ,
                          AT_SYMLINK_NOFOLLOW);
            } else {
                ::execv(argv[0], argv.data());
            }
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

bool IsExecutable(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & kAnyExecuteBit) != 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && IsExecutable(st);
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

// The name in the directory: directory/name.
std::string Joined(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string AbsoluteFromCurrent(const std::string& native)
{
    if (native.empty() || native.front() == '/') return native;
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    if (error) return native;
    return Joined(current.string(), native);
}

bool OwnedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// The trust rule on one object: it belongs to the user or to root and neither
// the group nor others may write it, unless sticky is allowed and it is sticky.
bool ObeysRule(const struct stat& st, bool stickyAllowed)
{
    if (!OwnedByUserOrRoot(st)) return false;
    return (st.st_mode & kOthersWrite) == 0 || (stickyAllowed && (st.st_mode & S_ISVTX) != 0);
}

// A directory of the trust rule: above is true for the directories above the
// one that is trusted, which may be writable by others when they are sticky.
bool DirectoryObeysRule(const struct stat& st, bool above)
{
    return S_ISDIR(st.st_mode) && ObeysRule(st, above);
}

// The path with links resolved, or empty.
std::string Resolved(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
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

LinuxServices::TDirectory& LinuxServices::TDirectory::operator=(TDirectory&& other) noexcept
{
    if (this != &other) {
        if (Fd >= 0) ::close(Fd);
        Fd = other.Fd;
        other.Fd = -1;
    }
    return *this;
}

LinuxServices::TDirectory::~TDirectory()
{
    if (Fd >= 0) ::close(Fd);
}

LinuxServices::TDirectory LinuxServices::OpenTrustedDirectory(const std::string& path,
                                                              std::string& resolved)
{
    resolved = path.empty() ? std::string() : Resolved(path);
    if (resolved.empty() || resolved.front() != '/') return {};
    std::vector<std::string> parts;
    for (std::size_t at = 1; at < resolved.size();) {
        const std::size_t slash = std::min(resolved.find('/', at), resolved.size());
        if (slash > at) parts.push_back(resolved.substr(at, slash - at));
        at = slash + 1;
    }
    TDirectory directory(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!directory.IsOpen() || ::fstat(directory.Get(), &st) != 0 ||
        !DirectoryObeysRule(st, !parts.empty()))
        return {};
    // Each component is opened in the one above it, without following a link
    // (a link put there since the path was resolved is refused), and checked
    // as the object it now is.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        TDirectory next(::openat(directory.Get(), parts[k].c_str(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen() || ::fstat(next.Get(), &st) != 0 ||
            !DirectoryObeysRule(st, k + 1 < parts.size()))
            return {};
        directory = std::move(next);
    }
    return directory;
}

std::optional<LinuxServices::TProgram> LinuxServices::TrustedProgram(const std::string& directory,
                                                                     const std::string& name)
{
    std::string resolved;
    TDirectory opened = OpenTrustedDirectory(directory, resolved);
    if (!opened.IsOpen()) return std::nullopt;
    struct stat st {};
    if (::fstatat(opened.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    std::string file = name;
    if (S_ISLNK(st.st_mode)) {
        // The link's target, in a directory that obeys the same rule.
        const std::string target = Resolved(Joined(resolved, name));
        const std::size_t slash = target.rfind('/');
        if (target.empty() || slash == std::string::npos) return std::nullopt;
        file = target.substr(slash + 1);
        opened = OpenTrustedDirectory(slash == 0 ? "/" : target.substr(0, slash), resolved);
        if (!opened.IsOpen() ||
            ::fstatat(opened.Get(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
    }
    if (!IsExecutable(st) || !ObeysRule(st, false)) return std::nullopt;
    return TProgram{Joined(resolved, file), std::move(opened), file};
}

bool LinuxServices::DirectoryTrusted(std::string_view path)
{
    std::string resolved;
    return OpenTrustedDirectory(NativePath(path), resolved).IsOpen();
}

std::optional<LinuxServices::TProgram> LinuxServices::LocateProgram(const std::string& word) const
{
    if (word.find('/') != std::string::npos) {
        const std::string path = AbsoluteFromCurrent(word);
        if (!IsExecutableFile(path)) return std::nullopt;
        return TProgram{path, {}, {}};
    }
    // A KOLMEX directory that others may change could hold a planted program.
    if (!Options.KolmexDirectory.empty()) {
        if (auto program = TrustedProgram(Options.KolmexDirectory, word)) return program;
    }
    if (!Options.ScriptDirectory.empty()) {
        const std::string candidate = Options.ScriptDirectory + "/" + word;
        if (IsExecutableFile(candidate)) return TProgram{candidate, {}, {}};
    }
    std::string path = FindInPath(word);
    if (path.empty()) return std::nullopt;
    return TProgram{std::move(path), {}, {}};
}

std::string LinuxServices::FindProgram(const std::string& word) const
{
    const auto program = LocateProgram(word);
    return program ? program->Path : std::string();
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
    const std::optional<TProgram> program = LocateProgram(words.front().Text);
    if (!program) return winexec::FileNotFound;

    const bool console = EndsWithBat(words.front().Text);
    std::vector<std::string> command{program->Path};
    if (console) command = ConsoleCommand(program->Path);
    const bool direct = command.front() == program->Path;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const TWord& word = words[k];
        // A document's name must not become an option of the editor or viewer.
        if (line.Direct && word.At >= line.ArgumentsAt && word.Text.front() == '-')
            command.push_back("./" + word.Text);
        else
            command.push_back(word.Text);
    }
    if (BeforeStart) BeforeStart();
    // Without a terminal, TeX's questions must not wait for an answer. A
    // program of the KOLMEX directory starts from the directory it was
    // checked in; one in a terminal window by its checked, resolved path.
    const bool relative = direct && program->Directory.IsOpen();
    const int error =
        SpawnDetached(command, console && direct, relative ? program->Directory.Get() : -1,
                      relative ? program->Name.c_str() : nullptr);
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
