// The DOS file services on a POSIX host.
#include "dos_files.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace eolconv::dos_files {

// Input of any size reads and writes through 64-bit offsets.
static_assert(sizeof(off_t) >= 8, "files over 4 GiB need a 64-bit off_t");

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

bool FileHandle::close()
{
    if (fd_ < 0) {
        return true;
    }
    // The descriptor is gone after close even when it reports EINTR, so it
    // is never retried.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR;
}

bool entry_exists(const char* name)
{
    struct stat status {};
    return ::lstat(name, &status) == 0;
}

namespace {

bool is_regular_file(const char* name)
{
    struct stat status {};
    return ::lstat(name, &status) == 0 && S_ISREG(status.st_mode);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

HostName find_host_name(std::string_view typed, const DosName& normalised)
{
    const std::string typed_name(typed);
    if (typed_name.find('/') == std::string::npos && is_regular_file(typed_name.c_str())) {
        return {typed_name};
    }
    const std::string normal_name(normalised.data());
    if (entry_exists(normal_name.c_str())) {
        return {normal_name};
    }
    // Entry names never hold "/", so a normalised name with one cannot match.
    if (normal_name.find('/') != std::string::npos) {
        return {normal_name};
    }
    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir("."));
    if (directory == nullptr) {
        return {normal_name};
    }
    HostName found{normal_name};
    int matches = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        DosName entry_form{};
        if (normalise_dos_name(entry_form, entry->d_name) && entry_form == normalised) {
            found.name = entry->d_name;
            ++matches;
        }
    }
    found.ambiguous = matches > 1;
    return found;
}

std::optional<InputFile> InputFile::open(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below like any file that is not regular.
    FileHandle handle(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (handle.get() < 0 || ::fstat(handle.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const int flags = ::fcntl(handle.get(), F_GETFL);
    if (flags < 0 || ::fcntl(handle.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    return InputFile(std::move(handle), status.st_mode, status.st_uid, status.st_gid);
}

std::size_t InputFile::read(std::span<unsigned char> buffer)
{
    for (;;) {
        const ssize_t count = ::read(handle_.get(), buffer.data(), buffer.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw ReadError(errno);
        }
    }
}

std::optional<TempFile> TempFile::create(const char* name, const InputFile& like)
{
    FileHandle handle(
        ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (handle.get() < 0) {
        return std::nullopt;
    }
    // Best effort: only root, or an owner who belongs to the group, may keep
    // the input's owner and group.
    [[maybe_unused]] const int ignored = ::fchown(handle.get(), like.owner(), like.group());
    mode_t mode = like.mode() & (S_IRWXU | S_IRWXG | S_IRWXO);
    struct stat status {};
    if (::fstat(handle.get(), &status) != 0 || status.st_gid != like.group()) {
        mode &= static_cast<mode_t>(~S_IRWXG);
    }
    ::fchmod(handle.get(), mode);
    return TempFile(std::move(handle));
}

void TempFile::write(std::span<const unsigned char> bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(handle_.get(), bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw WriteError(errno);
        }
        if (count == 0) {
            throw WriteError(EIO);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

void TempFile::close()
{
    if (!handle_.close()) {
        throw WriteError(errno);
    }
}

bool remove_file(const char* name) { return ::unlink(name) == 0; }

bool replace_file(const char* from, const std::string& to)
{
    return ::rename(from, to.c_str()) == 0;
}

}  // namespace eolconv::dos_files
