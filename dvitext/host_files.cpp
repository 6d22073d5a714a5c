#include "host_files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelkar {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without this test a self-move would close the descriptor and leave the object empty.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset()
{
    // The result of close is dropped here; close_checked is the way to learn it. Setting -1
    // afterwards keeps a later reset or the destructor from closing a number the system has since
    // reused.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

DosPath split_dos_path(std::string_view path)
{
    DosPath result;
    // One past the last separator, or 0 without one. For "c:\tex\longfilename.dvix" the directory
    // is "c:\tex\", the name "longfile" and the extension ".dvi", while the full fields keep
    // "longfilename" and ".dvix".
    std::size_t cut = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (is_path_separator(path[i])) cut = i + 1;
    result.directory = std::string(path.substr(0, cut));
    std::string_view rest = path.substr(cut);
    // Searched after the directory is split off, so a dot in a directory name does not start the
    // extension.
    std::size_t dot = rest.find('.');
    std::string_view name = rest.substr(0, dot);
    result.full_name = std::string(name);
    result.name = std::string(name.substr(0, dos_name_length));
    if (dot != std::string_view::npos) {
        result.full_extension = std::string(rest.substr(dot));
        result.extension = std::string(rest.substr(dot, dos_extension_length));
    }
    return result;
}

std::string dos_file_name(std::string_view entry_name)
{
    std::size_t dot = entry_name.find('.');
    // Without a dot, find gives npos and the minimum is the length limit. "chapter10.texinfo"
    // becomes "chapter1.tex".
    std::string result(entry_name.substr(0, std::min(dot, dos_name_length)));
    if (dot != std::string_view::npos) result += entry_name.substr(dot, dos_extension_length);
    return result;
}

namespace {

bool equal_without_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool plain_file_exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool device_or_fifo_exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
}

std::vector<DirEntry> list_directory(const std::string& directory)
{
    std::vector<DirEntry> entries;
    std::string dir = directory.empty() ? "." : directory;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return entries;
    std::string base = dir;
    if (base.back() != '/') base += '/';
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        DirEntry entry;
        entry.name = name;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat((base + name).c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    type = DT_DIR;
                else if (S_ISREG(st.st_mode))
                    type = DT_REG;
                else if (S_ISLNK(st.st_mode))
                    type = DT_LNK;
            }
        }
        bool hidden = name[0] == '.';
        entry.plain_dir = type == DT_DIR;
        // A link to a plain file is read like the file itself.
        entry.plain_file =
            !hidden && (type == DT_REG || (type == DT_LNK && plain_file_exists(base + name)));
        entries.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

std::optional<std::string> match_dos_name(const std::vector<DirEntry>& entries,
                                          std::string_view file)
{
    std::optional<std::string> found;
    for (const DirEntry& e : entries) {
        if (!e.plain_file || !equal_without_case(dos_file_name(e.name), file)) continue;
        // With "chapter10.tex" and "chapter11.tex" both cut to "chapter1.tex", neither is
        // preferred.
        if (found) return std::nullopt;  // several entries: not found
        found = e.name;
    }
    return found;
}

std::optional<FoundFile> find_in_directory(const std::string& directory, const std::string& file)
{
    // An empty name would otherwise make the checks below look at the directory itself.
    if (file.empty() || file[0] == '.') return std::nullopt;  // hidden files are not looked at
    if (plain_file_exists(directory + file)) return FoundFile{directory + file, FoundAs::written};
    std::string dos = dos_file_name(file);
    if (plain_file_exists(directory + dos)) return FoundFile{directory + dos, FoundAs::dos_form};
    // The listing is the costly step, so it comes only after both direct checks fail. A match that
    // differs just in case is also reported as dos_form.
    auto match = match_dos_name(list_directory(directory), dos);
    if (!match) return std::nullopt;
    return FoundFile{directory + *match, FoundAs::dos_form};
}

std::optional<FoundFile> resolve_input(const std::string& path)
{
    // Only "/" splits here, unlike in split_dos_path. A path ending in "/" leaves an empty file
    // name, which finds nothing.
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return find_in_directory(directory, path.substr(directory.size()));
}

UniqueFd open_input(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; only plain files are read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return fd;
    struct stat st {};
    // The check is made on the open descriptor, so it holds for the very file that will be read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

UniqueFd create_output_file(const std::string& path)
{
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
    // blocking the open. Writes block again afterwards, as for any file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd) return fd;
    int flags = ::fcntl(fd.get(), F_GETFL);
    // Failure counts here, unlike in open_input: a FIFO left non-blocking could fail a write with
    // EAGAIN, which write_all takes as an error.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return UniqueFd();
    return fd;
}

namespace {

// The directory part of a path, up to and including its last "/"; "" for
// a name alone.
std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::optional<NewOutput> start_output(const std::string& path)
{
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    NewOutput output;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO is written as it is.
        output.file = create_output_file(path);
        if (!output.file) return std::nullopt;
        output.target = path;
        return output;
    }
    // An existing file that may not be written is not replaced either.
    if (exists && ::access(path.c_str(), W_OK) != 0) return std::nullopt;
    output.target = path;
    struct stat link {};
    if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Through a link, the file it names is replaced.
        std::array<char, PATH_MAX> resolved{};
        if (::realpath(path.c_str(), resolved.data()) != nullptr) output.target = resolved.data();
    }
    std::string temporary = directory_of(output.target) + ".pelkar-XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return std::nullopt;
    // The mode of the file it replaces, or of a new file.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return std::nullopt;
    }
    output.file = std::move(fd);
    output.temporary = std::move(temporary);
    return output;
}

bool commit_output(const NewOutput& output)
{
    if (output.temporary.empty()) return true;
    const char* const temporary = output.temporary.c_str();
    const char* const target = output.target.c_str();
    // Over an existing file the two names are exchanged, and the old file,
    // now under the temporary name, is removed: a reader finds the old file
    // or the new one, never neither, as with a rename over it. (On ext4 a
    // rename over a file makes the new one be written out at once, which
    // costs more than writing it did.) Where names cannot be exchanged, or
    // there is no file to replace, the temporary file is renamed.
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
        struct stat old {};
        if (::lstat(temporary, &old) == 0 && S_ISREG(old.st_mode)) {
            ::unlink(temporary);
            return true;
        }
        // Something other than a file took the target's name since the
        // output began: it is put back, and the rename below refuses it.
        ::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE);
    }
    if (::rename(temporary, target) == 0) return true;
    const int error = errno;
    ::unlink(temporary);
    errno = error;
    return false;
}

void discard_output(const NewOutput& output)
{
    if (!output.temporary.empty()) ::unlink(output.temporary.c_str());
}

bool same_target(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    const bool a_exists = ::stat(a.c_str(), &sa) == 0;
    const bool b_exists = ::stat(b.c_str(), &sb) == 0;
    if (a_exists || b_exists)
        return a_exists && b_exists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Neither exists: the same name in the same directory.
    const std::string da = directory_of(a), db = directory_of(b);
    if (a.substr(da.size()) != b.substr(db.size())) return false;
    return same_file(da.empty() ? std::string("./") : da, db.empty() ? std::string("./") : db);
}

std::string program_path()
{
    std::array<char, 4096> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length comes from its result.
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    // An inode number is unique only within its device, so both must agree. stat follows links, so
    // a link and its target are the same file.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool same_file(const UniqueFd& fd, const std::string& path)
{
    struct stat open_file {
    }, named{};
    return ::fstat(fd.get(), &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

namespace {

// Fills `buffer` by calls of read_some(destination, size, bytes read so
// far) until it is full or the file ends, retrying interrupted calls.
template <class ReadSome>
std::optional<std::size_t> fill_buffer(std::span<std::uint8_t> buffer, ReadSome read_some)
{
    std::size_t got = 0;
    while (got < buffer.size()) {
        ssize_t n = read_some(buffer.data() + got, buffer.size() - got, got);
        if (n < 0) {
            // got is unchanged, so the retry asks for the same bytes again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // End of file: the count returned is then smaller than the buffer, which is not an error.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

std::optional<std::size_t> read_full(const UniqueFd& fd, std::span<std::uint8_t> buffer)
{
    // The count of bytes done is ignored because read advances the file's position itself.
    return fill_buffer(buffer, [&](std::uint8_t* to, std::size_t size, std::size_t) {
        return ::read(fd.get(), to, size);
    });
}

bool write_all(const UniqueFd& fd, std::span<const char> bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // If 6 of 10 bytes were taken, the next call writes the remaining 4.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::int64_t> file_size(const UniqueFd& fd)
{
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

bool is_regular_file(const UniqueFd& fd)
{
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::size_t> read_full_at(const UniqueFd& fd, std::span<std::uint8_t> buffer,
                                        std::int64_t position)
{
    // pread leaves the position alone, so each call adds what is done: from 100, after 6 bytes,
    // the next read starts at 106.
    return fill_buffer(buffer, [&](std::uint8_t* to, std::size_t size, std::size_t done) {
        return ::pread(fd.get(), to, size,
                       static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    });
}

bool close_checked(UniqueFd& fd)
{
    // Released first so that the destructor cannot close the number a second time, even when close
    // fails. An empty descriptor counts as success.
    int raw = fd.release();
    return raw < 0 || ::close(raw) == 0;
}

}  // namespace pelkar
