// The DOS file services on a POSIX host, with the extended attributes of
// glibc's <sys/xattr.h>.
#include "dos_files.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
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

FileState FileState::of(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

namespace {

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

bool FileState::operator==(const FileState& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           same_time(modified, other.modified) && same_time(changed, other.changed);
}

std::optional<Directory> Directory::open(std::string_view path)
{
    const std::string name = path.empty() ? std::string(".") : std::string(path);
    FileHandle handle(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
    if (handle.get() >= 0) {
        return Directory(std::move(handle), true);
    }
    if (errno != EACCES) {
        return std::nullopt;
    }
    // Search and write permission are all that creating, renaming and
    // removing entries need.
    FileHandle search_only(::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (search_only.get() < 0) {
        return std::nullopt;
    }
    return Directory(std::move(search_only), false);
}

std::optional<FileState> Directory::state_of(const std::string& name) const
{
    struct stat status {};
    if (name.empty() || ::fstatat(fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return FileState::of(status);
}

bool Directory::has_entry(const std::string& name) const { return state_of(name).has_value(); }

HostName Directory::find(std::string_view typed, const DosName& normalised) const
{
    if (std::string as_typed(typed); has_entry(as_typed)) {
        return {std::move(as_typed), HostName::Rule::as_typed};
    }
    const std::string normal_name = normalised.data();
    if (has_entry(normal_name)) {
        return {normal_name, HostName::Rule::dos_name};
    }
    HostName found{normal_name, HostName::Rule::not_found};
    if (!readable_) {
        return found;
    }
    // A descriptor of its own, so that listing moves no offset of fd().
    FileHandle listing(::openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() < 0) {
        return found;
    }
    std::unique_ptr<DIR, DirectoryCloser> dir(::fdopendir(listing.get()));
    if (dir == nullptr) {
        return found;
    }
    static_cast<void>(listing.release());  // closed with dir
    while (const dirent* entry = ::readdir(dir.get())) {
        DosName entry_form{};
        if (normalise_dos_name(entry_form, entry->d_name) && entry_form == normalised) {
            if (found.rule == HostName::Rule::dos_name) {
                return {normal_name, HostName::Rule::ambiguous};
            }
            found = {entry->d_name, HostName::Rule::dos_name};
        }
    }
    return found;
}

bool Directory::replace(const std::string& from, const std::string& to) const
{
    return ::renameat(fd(), from.c_str(), fd(), to.c_str()) == 0;
}

bool Directory::sync() const
{
    if (readable_) {
        if (::fsync(fd()) == 0) {
            return true;
        }
        // EINVAL: this file system syncs no directory on its own.
        if (errno != EINVAL) {
            return false;
        }
    }
    // A descriptor opened for search only cannot be synced: sync all.
    ::sync();
    return true;
}

std::optional<InputFile> InputFile::open(const Directory& directory, const std::string& name)
{
    if (name.empty()) {
        return std::nullopt;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below like any file that is not regular.
    FileHandle handle(::openat(directory.fd(), name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (handle.get() < 0 || ::fstat(handle.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const int flags = ::fcntl(handle.get(), F_GETFL);
    if (flags < 0 || ::fcntl(handle.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    return InputFile(std::move(handle), status);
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

std::optional<TempFile> TempFile::create(const Directory& directory)
{
    FileHandle handle(::openat(directory.fd(), temp_file_name,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
    if (handle.get() < 0) {
        return std::nullopt;
    }
    return TempFile(std::move(handle));
}

namespace {

constexpr const char access_acl[] = "system.posix_acl_access";

// The attribute families that carry who may read and write the text, or the
// user's own data: a converted file without them would not be the same file.
bool must_keep(std::string_view name)
{
    return name.starts_with("user.") || name.starts_with("system.posix_acl_");
}

// The names of fd's extended attributes, each ended by a NUL; nothing when
// they cannot be listed. A file system without extended attributes has none.
std::optional<std::vector<char>> attribute_names(int fd)
{
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP ? std::optional<std::vector<char>>(std::in_place)
                                    : std::nullopt;
        }
        std::vector<char> names(static_cast<std::size_t>(size));
        if (names.empty()) {
            return names;
        }
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        // ERANGE: an attribute was added since the size was asked; ask again.
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
}

enum class ValueRead { found, gone, failed };

// Reads the value of fd's attribute name into value.
ValueRead attribute_value(int fd, const char* name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            return errno == ENODATA ? ValueRead::gone : ValueRead::failed;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return ValueRead::found;
        }
        if (errno == ENODATA) {
            return ValueRead::gone;
        }
        if (errno != ERANGE) {
            return ValueRead::failed;
        }
    }
}

}  // namespace

bool TempFile::keep_metadata(const InputFile& like)
{
    const int fd = handle_.get();
    const struct stat& original = like.status();
    // Best effort: only root, or an owner who belongs to the group, may keep
    // the input's owner and group.
    [[maybe_unused]] const int ignored = ::fchown(fd, original.st_uid, original.st_gid);
    struct stat status {};
    const bool group_kept = ::fstat(fd, &status) == 0 && status.st_gid == original.st_gid;
    mode_t mode = original.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    if (!group_kept) {
        mode &= static_cast<mode_t>(~S_IRWXG);
    }
    if (::fchmod(fd, mode) != 0) {
        return false;
    }

    // A default ACL of the directory gave the new file an access ACL of its
    // own; only the input's may stay.
    if (::fremovexattr(fd, access_acl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return false;
    }
    const std::optional<std::vector<char>> names = attribute_names(like.fd());
    if (!names) {
        return false;
    }
    std::vector<char> value;
    for (const char* name = names->data(); name < names->data() + names->size();
         name += std::strlen(name) + 1) {
        const std::string_view attribute(name);
        if (attribute == "security.capability") {
            continue;
        }
        const bool required = must_keep(attribute);
        if (required && attribute == access_acl && !group_kept) {
            return false;
        }
        switch (attribute_value(like.fd(), name, value)) {
        case ValueRead::gone:
            continue;
        case ValueRead::failed:
            if (required) {
                return false;
            }
            continue;
        case ValueRead::found:
            break;
        }
        if (::fsetxattr(fd, name, value.data(), value.size(), 0) != 0 && required) {
            return false;
        }
    }
    return true;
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
        written_ += static_cast<off_t>(count);
    }
#if defined(SYNC_FILE_RANGE_WRITE)
    if (written_ - started_ >= writeback_step) {
        // Only a hint: what it cannot start, sync does.
        static_cast<void>(
            ::sync_file_range(handle_.get(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE));
        started_ = written_;
    }
#endif
}

void TempFile::sync()
{
    while (::fdatasync(handle_.get()) != 0) {
        if (errno != EINTR) {
            throw WriteError(errno);
        }
    }
}

void TempFile::close()
{
    if (!handle_.close()) {
        throw WriteError(errno);
    }
}

}  // namespace eolconv::dos_files
