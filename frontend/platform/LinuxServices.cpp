#include "LinuxServices.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "TApplication.hpp"
#include "TCommandLine.hpp"
#include "TDialog.hpp"
#include "WindowStyles.hpp"

namespace {

// WinExec results below 32.
constexpr int kFileNotFound = 2;
constexpr int kBadFormat = 11;
constexpr int kStarted = 33;

// A file that anyone may execute has at least one of these bits.
constexpr mode_t kAnyExecuteBit = S_IXUSR | S_IXGRP | S_IXOTH;

QString ToQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & kAnyExecuteBit) != 0;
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
    for (const std::string* dir : {&Options.KolmexDirectory, &Options.ScriptDirectory}) {
        if (dir->empty()) continue;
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
    if (words.empty()) return kFileNotFound;
    const std::string program = FindProgram(words.front().Text);
    if (program.empty()) return kFileNotFound;

    QStringList arguments;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const TWord& word = words[k];
        // A document's name must not become an option of the editor or viewer.
        if (line.Direct && word.At >= line.ArgumentsAt && word.Text.front() == '-')
            arguments << QStringLiteral("./") + QString::fromStdString(word.Text);
        else
            arguments << QString::fromStdString(word.Text);
    }

    QProcess process;
    process.setWorkingDirectory(QDir::currentPath());
    const bool console = EndsWithBat(words.front().Text);
    std::vector<std::string> command{program};
    if (console) command = ConsoleCommand(program);
    for (auto word = command.rbegin(); word + 1 < command.rend(); ++word)
        arguments.prepend(QString::fromStdString(*word));
    process.setProgram(QString::fromStdString(command.front()));
    // Without a terminal, TeX's questions must not wait for an answer.
    if (console && command.size() == 1) process.setStandardInputFile(QProcess::nullDevice());
    process.setArguments(arguments);
    // startDetached starts the program through a short-lived intermediate
    // process, so no zombie is left behind.
    return process.startDetached() ? kStarted : kBadFormat;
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
