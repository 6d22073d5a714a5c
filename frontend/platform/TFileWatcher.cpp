/*
 * Reports changes of one named file through a callback, and reads files whole or from their end.
 * Qt signals for the directory and for the file both lead to Check, which compares the file's
 * present stamp with the last one seen, so a signal alone does not trigger the callback. Watch
 * replaces an earlier watch and Stop clears it. ReadTail and ReadFile are independent of the
 * watch.
 */
#include "TFileWatcher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QString>
#include <cerrno>
#include <tuple>

namespace {

// What tells one state of a file from another.
struct TStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    long long Seconds = 0;
    long Nanoseconds = 0;
    // Any differing field counts: a file renamed over the old one is noticed by its inode even if
    // size and time agree.
    bool operator==(const TStamp&) const = default;
};

// Any failure of stat gives the default stamp, the same as for a missing file.
TStamp StampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            static_cast<long long>(st.st_mtim.tv_sec),
            st.st_mtim.tv_nsec};
}

}  // namespace

struct TFileWatcher::Impl {
    QFileSystemWatcher Watcher;
    std::string Directory;
    std::string Path;
    std::function<void()> Changed;
    TStamp Seen;

    void Check()
    {
        // A signal may still arrive when no watch is set.
        if (Path.empty()) return;
        const QString file = QString::fromStdString(Path);
        const TStamp now = StampOf(Path);
        // A file renamed over the old one, or created, is a new file to watch.
        if (now.Exists && !Watcher.files().contains(file)) Watcher.addPath(file);
        // One change can raise both signals; the second finds an equal stamp and stops here.
        if (now == Seen) return;
        // Recorded before the callback, so a nested Check does not report the same state again. A
        // removal is recorded but not reported.
        Seen = now;
        if (!now.Exists) return;
        // The callback may stop or replace the watch: keep it alive meanwhile.
        const std::function<void()> changed = Changed;
        if (changed) changed();
    }
};

TFileWatcher::TFileWatcher() : I(std::make_unique<Impl>())
{
    QObject::connect(&I->Watcher, &QFileSystemWatcher::directoryChanged,
                     [this](const QString&) { I->Check(); });
    QObject::connect(&I->Watcher, &QFileSystemWatcher::fileChanged,
                     [this](const QString&) { I->Check(); });
}

TFileWatcher::~TFileWatcher() = default;

bool TFileWatcher::Watch(const std::string& directory, const std::string& name,
                         std::function<void()> changed)
{
    Stop();
    // On failure nothing is watched, since Stop has already cleared the earlier watch.
    if (!I->Watcher.addPath(QString::fromStdString(directory))) return false;
    I->Directory = directory;
    I->Path = directory == "/" ? "/" + name : directory + "/" + name;
    I->Changed = std::move(changed);
    // The starting state is the baseline: a file that already exists is not reported until it
    // changes. A missing one is noticed through the directory.
    I->Seen = StampOf(I->Path);
    if (I->Seen.Exists) I->Watcher.addPath(QString::fromStdString(I->Path));
    return true;
}

void TFileWatcher::Stop()
{
    const QStringList paths = I->Watcher.files() + I->Watcher.directories();
    // Qt warns when given an empty list.
    if (!paths.isEmpty()) I->Watcher.removePaths(paths);
    I->Directory.clear();
    I->Path.clear();
    I->Changed = nullptr;
    I->Seen = {};
}

bool TFileWatcher::Watching() const { return !I->Path.empty(); }

const std::string& TFileWatcher::Path() const { return I->Path; }

namespace {

// Opens a regular file for reading, without blocking on a FIFO planted
// under the name: the descriptor and the file's size, or -1.
int OpenRegular(const std::string& path, off_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    // Checks the opened descriptor, not the name, which could meanwhile point to another file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

}  // namespace

int TFileWatcher::ReadTail(const std::string& path, std::size_t size, std::string& bytes)
{
    bytes.clear();
    off_t length = 0;
    const int fd = OpenRegular(path, length);
    if (fd < 0) return -1;
    // A length of 1000 with size 300 starts at 700; a file shorter than size is read from 0.
    const off_t from = length > static_cast<off_t>(size) ? length - static_cast<off_t>(size) : 0;
    bytes.resize(static_cast<std::size_t>(length - from));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, from + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // The file shrank or the read failed: what was read so far is kept, and the result is
        // still 0.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return 0;
}

// Returns 0 for the whole file, 1 when it was cut at limit bytes, -1 on failure. It reads to the
// end instead of relying on the size at opening, so a growing file is covered too.
int TFileWatcher::ReadFile(const std::string& path, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    off_t length = 0;
    const int fd = OpenRegular(path, length);
    if (fd < 0) return -1;
    char buffer[65536];
    int result = 0;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = -1;
            break;
        }
        if (n == 0) break;
        // Cannot wrap, as bytes never exceeds limit. With a limit of 100000, a first read of 65536
        // leaves room for 34464; a file of exactly limit bytes ends with 0, not 1.
        const std::size_t room = limit - bytes.size();
        if (static_cast<std::size_t>(n) > room) {
            bytes.append(buffer, room);
            result = 1;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A read error leaves no partial content behind, unlike in ReadTail.
    if (result < 0) bytes.clear();
    return result;
}
