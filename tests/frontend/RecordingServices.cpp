/*
 * Sorts file and directory names by their first character: one that begins with a slash goes to
 * the real file system, any other is turned by DosFull into an upper-case full name and looked up
 * in plain sets. Relative DOS names therefore depend on CurrentDrive and CurrentDirectory, which
 * SelectDrive and ChangeDirectory move. Handles follow the same split, kDosHandle marking a model
 * file that has a name but no content. Calls that would open a window or start a program are
 * recorded and answered at once, so a test never blocks on them.
 */
#include "RecordingServices.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/TCommandLine.hpp"
#include "platform/WindowStyles.hpp"

namespace {
std::string Upper(std::string_view text)
{
    std::string upper(text);
    // toupper is undefined for negative values, hence the unsigned char parameter for accented
    // bytes.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}
}  // namespace

RecordingServices::RecordingServices()
{
    // Each drive starts at its root. Current() looks CurrentDrive up with at(), so a drive added
    // to Drives later needs its own entry before it becomes current.
    for (char drive : Drives) CurrentDirectory.try_emplace(drive, 1, '\\');
}

std::string RecordingServices::Current() const
{
    // A real directory hides the DOS one without erasing it; SelectDrive alone does not bring the
    // DOS one back.
    if (!RealCurrent.empty()) return RealCurrent;
    return std::string(1, CurrentDrive) + ":" + CurrentDirectory.at(CurrentDrive);
}

std::optional<std::string> RecordingServices::GetEnvironment(std::string_view name)
{
    const auto it = Environment.find(std::string(name));
    // A variable set to an empty string is still returned as defined.
    if (it == Environment.end()) return std::nullopt;
    return it->second;
}

// Gives the key under which the sets hold a name. With drive C at \TEX, "doc\" becomes
// "C:\TEX\DOC".
std::string RecordingServices::DosFull(std::string_view name) const
{
    std::string path(name);
    char drive = CurrentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        // What follows the colon may still be relative, and then it starts from that drive's own
        // directory, not from the current drive's.
        path.erase(0, 2);
    }
    const auto it = CurrentDirectory.find(drive);
    const std::string base = it != CurrentDirectory.end() ? it->second : "\\";
    // A root base already ends in a backslash, so no second one is added. An empty path, as left
    // by "D:", yields the base itself once the trailing backslash is trimmed; the size test keeps
    // a lone root.
    if (path.empty() || path.front() != '\\')
        path = base + (base.back() == '\\' ? "" : "\\") + path;
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    return Upper(std::string(1, drive) + ":" + path);
}

std::string RecordingServices::MakeAbsolute(std::string_view path)
{
    if (IsReal(path)) return std::string(path);
    std::string full = DosFull(path);
    return full;
}

void RecordingServices::SelectDrive(int number)
{
    DriveCalls.push_back(number);
    // Numbers count from 0 for A. A number outside the model is recorded above but changes
    // nothing.
    if (number >= 0 && number < 26 && Drives.count(static_cast<char>('A' + number)) != 0)
        CurrentDrive = static_cast<char>('A' + number);
}

int RecordingServices::ChangeDirectory(std::string_view path)
{
    int result = -1;
    if (IsReal(path)) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            RealCurrent = std::string(path);
            result = 0;
        }
        DirectoryCalls.emplace_back(std::string(path), result);
        return result;
    }
    std::string rest(path);
    char drive = CurrentDrive;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest.erase(0, 2);
    }
    // An empty path or a bare "D:" names no directory and fails with -1.
    if (!rest.empty() && Drives.count(drive) != 0) {
        const std::string full = DosFull(std::string(1, drive) + ":" + rest);
        const std::string directory = full.substr(2);
        // Roots exist without being listed in Directories.
        if (directory == "\\" || Directories.count(full) != 0) {
            // Only the named drive's directory moves: "D:\TEX" leaves CurrentDrive at C, as in
            // DOS.
            CurrentDirectory[drive] = directory;
            RealCurrent.clear();
            result = 0;
        }
    }
    DirectoryCalls.emplace_back(std::string(path), result);
    return result;
}

int RecordingServices::MessageBox(TDialog*, std::string_view text, std::string_view caption,
                                  unsigned style)
{
    Boxes.push_back({std::string(text), std::string(caption), style});
    return IDOK;
}

int RecordingServices::WinExec(const TCommandLine& line, int show)
{
    // The directory is copied now, because later changes of directory must not alter the record. A
    // start that ExecResult makes fail is recorded too.
    Execs.push_back({line.Text, Current(), line.Direct, line.ArgumentsAt, show});
    return ExecResult;
}

int RecordingServices::FileOpenDialog(TDialog*, TOpenSaveDialog::TData& data)
{
    // Copied before FileName is filled in, so the record shows what the caller asked for.
    FileOpenRequests.push_back(data);
    // With the script used up, the dialog behaves as cancelled.
    if (FileOpenAnswers.empty()) return IDCANCEL;
    const auto [result, name] = FileOpenAnswers.front();
    FileOpenAnswers.pop_front();
    if (result == IDOK) data.FileName = name;
    return result;
}

int RecordingServices::FileOpen(std::string_view name)
{
    if (IsReal(name)) return PosixFileServices::FileOpen(name);
    return DosFiles.count(DosFull(name)) != 0 ? kDosHandle : -1;
}

int RecordingServices::FileCreate(std::string_view name)
{
    if (IsReal(name)) return PosixFileServices::FileCreate(name);
    DosFiles.insert(DosFull(name));
    return kDosHandle;
}

long RecordingServices::FileRead(int handle, void* buffer, std::size_t size)
{
    // Zero bytes read means end of file, so a model file looks empty.
    return handle == kDosHandle ? 0 : PosixFileServices::FileRead(handle, buffer, size);
}

long RecordingServices::FileWrite(int handle, const void* buffer, std::size_t size)
{
    // Reports a full write while dropping the bytes.
    return handle == kDosHandle ? static_cast<long>(size)
                                : PosixFileServices::FileWrite(handle, buffer, size);
}

long RecordingServices::FileSeek(int handle, long position, int origin)
{
    return handle == kDosHandle ? position : PosixFileServices::FileSeek(handle, position, origin);
}

int RecordingServices::FileClose(int handle)
{
    return handle == kDosHandle ? 0 : PosixFileServices::FileClose(handle);
}

int RecordingServices::FileDelete(std::string_view name)
{
    if (IsReal(name)) return PosixFileServices::FileDelete(name);
    // Keeps the name as the caller spelled it, even when no such file exists.
    DosDeleted.emplace_back(name);
    return DosFiles.erase(DosFull(name)) != 0 ? 0 : -1;
}

int RecordingServices::FileRename(std::string_view from, std::string_view to)
{
    if (IsReal(from) && IsReal(to)) return PosixFileServices::FileRename(from, to);
    // Reached also when just one name is real; both are then treated as DOS names. An existing
    // target is simply replaced.
    if (DosFiles.erase(DosFull(from)) == 0) return -1;
    DosFiles.insert(DosFull(to));
    return 0;
}

bool RecordingServices::FilePresent(std::string_view name)
{
    if (IsReal(name)) return PosixFileServices::FilePresent(name);
    return DosFiles.count(DosFull(name)) != 0;
}

int RecordingServices::FileReplace(std::string_view name, const void* bytes, std::size_t size)
{
    if (IsReal(name)) return PosixFileServices::FileReplace(name, bytes, size);
    DosFiles.insert(DosFull(name));
    return 0;
}

bool RecordingServices::DirectoryTrusted(std::string_view path)
{
    if (IsReal(path)) return PosixFileServices::DirectoryTrusted(path);
    const std::string full = DosFull(path);
    // A directory unknown to the model is refused, just like a shared one.
    return (full.substr(2) == "\\" || Directories.count(full) != 0) &&
           SharedDirectories.count(full) == 0;
}
