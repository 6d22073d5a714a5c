#include "PosixFileServices.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Permission bits of a file's mode, as chmod takes them.
constexpr mode_t kPermissionBits = 07777;
// The mode of a new file before the umask, as creat gives it.
constexpr mode_t kNewFileMode = 0666;
// Attempts at a fresh temporary name before giving up.
constexpr int kTemporaryAttempts = 100;

// The directory part of a native path ("." when there is none).
std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens a regular file without waiting for a FIFO's writer or taking a
// terminal; anything but a regular file is refused (-1).
int OpenRegular(const std::string& path, int flags)
{
    // A device is not even opened: opening one may already act on it.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, kNewFileMode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // The file is a regular one: from now on reads and writes may block.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool WriteAll(int fd, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a new file beside target, exclusively and without following any
// link: "<target>.<random>". Returns its descriptor (name in temporary), or
// -1 with errno set.
int CreateTemporary(const std::string& target, mode_t mode, std::string& temporary)
{
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        temporary = target + suffix;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Rewrites the regular file target in place with the bytes.
int RewriteInPlace(const std::string& target, const void* bytes, std::size_t size)
{
    const int fd = OpenRegular(target, O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return -1;
    const bool ok = WriteAll(fd, bytes, size) && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    return ::close(fd) == 0 && ok ? 0 : -1;
}

// Replaces target, which is a regular file (then oldMode is its mode) or
// does not exist (oldMode < 0), by a new file with the bytes.
int ReplaceRegular(const std::string& target, int oldMode, const void* bytes, std::size_t size)
{
    const mode_t mode = oldMode >= 0 ? static_cast<mode_t>(oldMode) : kNewFileMode;
    std::string temporary;
    const int fd = CreateTemporary(target, mode, temporary);
    if (fd < 0) {
        // A directory the user may not write into, holding a file he may write.
        const bool noNewFile = errno == EACCES || errno == EPERM || errno == EROFS;
        return noNewFile && oldMode >= 0 ? RewriteInPlace(target, bytes, size) : -1;
    }
    // The old file's mode exactly, whatever the umask.
    bool ok = oldMode < 0 || ::fchmod(fd, mode) == 0;
    ok = WriteAll(fd, bytes, size) && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) return 0;
    ::unlink(temporary.c_str());
    return -1;
}

}  // namespace

std::string PosixFileServices::NativePath(std::string_view path)
{
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool PosixFileServices::IsReadOnlyFile(const std::string& nativePath)
{
    struct stat st {};
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & S_IWUSR) == 0;
}

bool PosixFileServices::IsTrustedDirectory(const std::string& nativePath)
{
    struct stat st {};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const bool owner = st.st_uid == ::geteuid() || st.st_uid == 0;
    return owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int PosixFileServices::FileOpen(std::string_view name)
{
    const std::string path = NativePath(name);
    if (path.empty() || IsReadOnlyFile(path)) return -1;
    return OpenRegular(path, O_RDWR);
}

int PosixFileServices::FileCreate(std::string_view name)
{
    const std::string path = NativePath(name);
    if (path.empty() || IsReadOnlyFile(path)) return -1;
    return OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC);
}

long PosixFileServices::FileRead(int handle, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(handle, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long PosixFileServices::FileWrite(int handle, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(handle, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long PosixFileServices::FileSeek(int handle, long position, int origin)
{
    const int whence = origin == SEEK_CUR ? SEEK_CUR : origin == SEEK_END ? SEEK_END : SEEK_SET;
    return static_cast<long>(::lseek(handle, position, whence));
}

int PosixFileServices::FileClose(int handle) { return ::close(handle) == 0 ? 0 : -1; }

int PosixFileServices::FileDelete(std::string_view name)
{
    const std::string path = NativePath(name);
    struct stat st {};
    // Only regular files and links go (a link, not its target): never a
    // directory, a FIFO, a socket or a device that bears the name.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return -1;
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return -1;
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int PosixFileServices::FileRename(std::string_view from, std::string_view to)
{
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    if (source.empty() || target.empty() || IsReadOnlyFile(target)) return -1;
    return std::rename(source.c_str(), target.c_str()) == 0 ? 0 : -1;
}

int PosixFileServices::FileReplace(std::string_view name, const void* bytes, std::size_t size)
{
    std::string target = NativePath(name);
    if (target.empty()) return -1;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? ReplaceRegular(target, -1, bytes, size) : -1;
    if (S_ISLNK(st.st_mode)) {
        // In a directory others may write, a link may have been planted to
        // make us overwrite its target: the link itself is replaced then.
        if (!DirectoryTrusted(DirectoryOf(target))) return ReplaceRegular(target, -1, bytes, size);
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) == nullptr) return -1;
        target = resolved;
        if (::lstat(target.c_str(), &st) != 0) return -1;
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return -1;
    return ReplaceRegular(target, static_cast<int>(st.st_mode & kPermissionBits), bytes, size);
}

bool PosixFileServices::FilePresent(std::string_view name)
{
    const std::string path = NativePath(name);
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool PosixFileServices::DirectoryTrusted(std::string_view path)
{
    return IsTrustedDirectory(NativePath(path));
}
