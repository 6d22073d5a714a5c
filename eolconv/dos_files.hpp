// The DOS file services the converter relies on, on a POSIX host: finding
// the user's file under its DOS name, the existence test, opening the input,
// creating the temporary file exclusively, and the replacement.
//
// DOS names are case-insensitive and short; host names are neither. A DOS
// program that opens "readme.txt" gets README.TXT; find_host_name gives the
// host name that DOS would have opened.
#pragma once

#include "eolconv.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace eolconv::dos_files {

// True when a directory entry called name exists, whatever it is; a dangling
// symbolic link counts.
bool entry_exists(const char* name);

// The host name of the file that the normalised name stands for, tried in
// this order: the name as typed, when it holds no "/" and names a regular
// file of the current directory; the normalised name itself, when an entry
// of that name exists; the one entry of the current directory whose own
// normalised form equals it. `ambiguous` is set when several entries share
// that form; when nothing matches, the normalised name is returned (and
// fails to open).
struct HostName {
    std::string name;
    bool ambiguous = false;
};
HostName find_host_name(std::string_view typed, const DosName& normalised);

// An open file descriptor, closed when the object goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int get() const { return fd_; }
    // Closes now; returns false when close reports an error.
    bool close();

private:
    int fd_ = -1;
};

// The input file, read in binary mode.
class InputFile final : public ByteSource {
public:
    // Opens path for reading. Returns nothing when it cannot be opened
    // or is not a regular file (a directory, a device, a FIFO, a symbolic
    // link: converting in place replaces the name, not what a link points to).
    static std::optional<InputFile> open(const std::string& path);

    std::size_t read(std::span<unsigned char> buffer) override;

    // DOS's read-only attribute: no write permission for the file's owner.
    // Root may remove and rename such a file on a POSIX host, so the mode
    // itself is the test, whoever runs the program.
    bool read_only() const { return (mode_ & S_IWUSR) == 0; }
    mode_t mode() const { return mode_; }
    uid_t owner() const { return owner_; }
    gid_t group() const { return group_; }

    void close() { handle_.close(); }

private:
    InputFile(FileHandle handle, mode_t mode, uid_t owner, gid_t group)
        : handle_(std::move(handle)), mode_(mode), owner_(owner), group_(group)
    {
    }

    FileHandle handle_;
    mode_t mode_;
    uid_t owner_;
    gid_t group_;
};

// The temporary file, written in binary mode.
class TempFile final : public ByteSink {
public:
    // Creates name exclusively: never follows a link, never truncates an
    // existing file. The new file gets the owner, group and permission bits
    // of like where the host allows; group bits are dropped when the group
    // cannot be kept, so no one gains access to the text. Returns nothing
    // when the file cannot be created.
    static std::optional<TempFile> create(const char* name, const InputFile& like);

    void write(std::span<const unsigned char> bytes) override;

    // Closes the file; throws WriteError when the data may not all be on
    // the file (a delayed write error reported by close).
    void close();

private:
    explicit TempFile(FileHandle handle) : handle_(std::move(handle)) {}

    FileHandle handle_;
};

// Removes name; returns false when it cannot.
bool remove_file(const char* name);

// Gives the file from the name to, replacing what to names in one atomic
// step; returns false (and changes nothing) when it cannot.
bool replace_file(const char* from, const std::string& to);

}  // namespace eolconv::dos_files
