#include "PosixFileServices.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

int PosixFileServices::FileOpen(std::string_view name)
{
    const std::string path = NativePath(name);
    if (path.empty() || IsReadOnlyFile(path)) return -1;
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

int PosixFileServices::FileCreate(std::string_view name)
{
    const std::string path = NativePath(name);
    if (path.empty() || IsReadOnlyFile(path)) return -1;
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
    // unlink never removes a directory; a symbolic link goes, not its target.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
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

bool PosixFileServices::FilePresent(std::string_view name)
{
    const std::string path = NativePath(name);
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}
