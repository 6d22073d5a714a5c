// The DOS file services the converter relies on, on a POSIX host: the
// directory of the file, opened once, and everything done inside it through
// that descriptor: finding the user's file under its DOS name, the existence
// test, opening the input, creating the temporary file exclusively with the
// input's metadata, the check that the input is still what was opened, and
// the replacement, made durable.
//
// Working relative to one descriptor means that a directory renamed or
// swapped for another (or for a link) while a file is converted cannot make
// the temporary file, the check and the rename land in different places.
//
// DOS names are case-insensitive and short; host names are neither. A DOS
// program that opens "readme.txt" gets README.TXT; Directory::find gives the
// host name that DOS would have opened when the name as typed is not there.
#pragma once

#include "eolconv.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace eolconv::dos_files {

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
    // Gives the descriptor up without closing it; the caller owns it then.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// The host name of the file that a name stands for in a directory, and how
// it was found.
struct HostName {
    enum class Rule {
        as_typed,   // an entry of the name as typed exists: it is the file
        dos_name,   // found by the DOS rules: the normalised name, or the one
                    // entry of that normalised form
        not_found,  // nothing: `name` is the normalised name, which fails to open
        ambiguous,  // several entries share the normalised form: refused
    };
    std::string name;
    Rule rule = Rule::not_found;
};

// What tells one state of a file from another: the file itself (device and
// inode), its size, and its modification and change times.
struct FileState {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;

    static FileState of(const struct stat& status);
    bool operator==(const FileState& other) const;
};

class InputFile;
class TempFile;

// The directory of the file being converted, opened once.
class Directory {
public:
    // Opens path ("" for the current directory) as given, following links
    // in it like any path. A directory the user may search and write but not
    // read is opened for its descriptor only: its entries cannot then be
    // listed, so the DOS rules find only the normalised name there. Returns
    // nothing when it is not a directory or cannot be opened.
    static std::optional<Directory> open(std::string_view path);

    int fd() const { return handle_.get(); }

    // True when an entry of that name exists, whatever it is; a dangling
    // symbolic link counts.
    bool has_entry(const std::string& name) const;

    // The host name of the file that typed (a name without "/") stands for,
    // tried in this order: typed, when an entry of that name exists (even
    // one that is not a regular file: the DOS rules never pick a different
    // file then); the normalised name, when an entry of that name exists;
    // the one entry whose own normalised form equals it.
    HostName find(std::string_view typed, const DosName& normalised) const;

    // The state of the entry name now, without following a link; nothing
    // when there is no such entry.
    std::optional<FileState> state_of(const std::string& name) const;

    // Gives the entry from the name to, replacing what to names in one
    // atomic step; returns false (and changes nothing) when it cannot.
    bool replace(const std::string& from, const std::string& to) const;

    // Makes the directory's entries durable (fsync). A file system that
    // cannot sync a directory on its own is synced whole. Returns false when
    // the system reports an error.
    bool sync() const;

private:
    Directory(FileHandle handle, bool readable) : handle_(std::move(handle)), readable_(readable) {}

    FileHandle handle_;
    bool readable_;
};

// The input file, read in binary mode.
class InputFile final : public ByteSource {
public:
    // Opens the entry name of directory for reading. Returns nothing when it
    // cannot be opened or is not a regular file (a directory, a device, a
    // FIFO, a symbolic link: converting in place replaces the name, not what
    // a link points to).
    static std::optional<InputFile> open(const Directory& directory, const std::string& name);

    std::size_t read(std::span<unsigned char> buffer) override;

    // DOS's read-only attribute: no write permission for the file's owner.
    // Root may remove and rename such a file on a POSIX host, so the mode
    // itself is the test, whoever runs the program.
    bool read_only() const { return (status_.st_mode & S_IWUSR) == 0; }
    // More than one name refers to the file: replacing it under one of them
    // would leave the others on the old text.
    bool has_other_links() const { return status_.st_nlink > 1; }
    // The file's status when it was opened.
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
    // Creates the entry temp_file_name of directory exclusively with
    // permission bits 0600: never follows a link, never truncates an
    // existing file. Returns nothing when the file cannot be created.
    static std::optional<TempFile> create(const Directory& directory);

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

    // Writes all of bytes or throws WriteError. Every writeback_step bytes
    // it starts putting them on the disk without waiting for it; errors of
    // that surface in sync.
    void write(std::span<const unsigned char> bytes) override;

    // Puts the written data on the disk (fdatasync), so that the file cannot
    // come back empty after a crash once it bears the input's name. Throws
    // WriteError when the system reports an error.
    void sync();

    // Closes the file; throws WriteError when the data may not all be on
    // the file (a delayed write error reported by close).
    void close();

private:
    explicit TempFile(FileHandle handle) : handle_(std::move(handle)) {}

    // How much written text sets the system to putting it on the disk, so
    // that sync finds little left to do (measured on 256 MiB: the whole
    // conversion took 0.115 s with it, 0.132 s without, 2 to 32 MiB alike).
    static constexpr off_t writeback_step = off_t{8} << 20;

    FileHandle handle_;
    off_t written_ = 0;  // bytes written so far
    off_t started_ = 0;  // how many of them are on their way to the disk
};

}  // namespace eolconv::dos_files
