// The DOS file services the converter relies on, on a POSIX host: finding
// the user's file under its DOS name, the existence test, opening the input,
// creating the temporary file exclusively with the input's metadata, and the
// replacement.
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

// True when a directory entry of that path exists, whatever it is; a
// dangling symbolic link counts.
bool entry_exists(const std::string& path);

// The host path of the file that a normalised name stands for in directory
// (a prefix ending in "/", or "" for the current directory), tried in this
// order: directory + typed, when that is a regular file; directory + the
// normalised name, when an entry of that path exists; directory + the one
// entry of the directory whose own normalised form equals the normalised
// name. `ambiguous` is set when several entries share that form; when
// nothing matches, directory + the normalised name is returned (and fails to
// open).
struct HostName {
    std::string path;
    bool ambiguous = false;
};
HostName find_host_name(std::string_view directory, std::string_view typed,
                        const DosName& normalised);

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
    // Opens path for reading. Returns nothing when it cannot be opened or is
    // not a regular file (a directory, a device, a FIFO, a symbolic link:
    // converting in place replaces the name, not what a link points to).
    static std::optional<InputFile> open(const std::string& path);

    std::size_t read(std::span<unsigned char> buffer) override;

    // DOS's read-only attribute: no write permission for the file's owner.
    // Root may remove and rename such a file on a POSIX host, so the mode
    // itself is the test, whoever runs the program.
    bool read_only() const { return (status_.st_mode & S_IWUSR) == 0; }
    // More than one name refers to the file: replacing it under one of them
    // would leave the others on the old text.
    bool has_other_links() const { return status_.st_nlink > 1; }
    const struct stat& status() const { return status_; }
    int fd() const { return handle_.get(); }

    void close() { handle_.close(); }

private:
    InputFile(FileHandle handle, const struct stat& status)
        : handle_(std::move(handle)), status_(status)
    {
    }

    FileHandle handle_;
    struct stat status_;
};

// The temporary file, written in binary mode.
class TempFile final : public ByteSink {
public:
    // Creates path exclusively with permission bits 0600: never follows a
    // link, never truncates an existing file. Returns nothing when the file
    // cannot be created.
    static std::optional<TempFile> create(const std::string& path);

    // Gives the file the metadata of like, in this order: the owner and
    // group where the host allows (best effort), the permission bits without
    // set-user-ID, set-group-ID and sticky bits (group bits dropped when the
    // group could not be kept, so no one gains access to the text), then
    // every extended attribute, the access ACL (system.posix_acl_access)
    // included, so that the ACL's mask, not the mode, sets the group bits.
    // Attributes of the user. and system.posix_acl_ families must be kept:
    // returns false when one of them cannot be (an ACL also when the group
    // could not be kept, as its group entry would then grant another group).
    // Other families (security., trusted.) are set where the process may,
    // else left to the system; security.capability is never carried over, as
    // a write to the file would drop it like the set-user-ID bit.
    bool keep_metadata(const InputFile& like);

    void write(std::span<const unsigned char> bytes) override;

    // Closes the file; throws WriteError when the data may not all be on
    // the file (a delayed write error reported by close).
    void close();

private:
    explicit TempFile(FileHandle handle) : handle_(std::move(handle)) {}

    FileHandle handle_;
};

// Removes path; returns false when it cannot.
bool remove_file(const std::string& path);

// Gives the file at from the name to, replacing what to names in one atomic
// step; returns false (and changes nothing) when it cannot.
bool replace_file(const std::string& from, const std::string& to);

}  // namespace eolconv::dos_files
