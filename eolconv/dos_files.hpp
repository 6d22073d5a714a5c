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
struct host_name {
    std::string name;
    bool ambiguous = false;
};
host_name find_host_name(std::string_view typed, const dos_name& normalised);

// An open file descriptor, closed when the object goes.
class file_handle {
public:
    file_handle() = default;
    explicit file_handle(int fd) : fd_(fd) {}
    file_handle(file_handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    file_handle& operator=(file_handle&& other) noexcept;
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    ~file_handle();

    int get() const { return fd_; }
    // Closes now; returns false when close reports an error.
    bool close();

private:
    int fd_ = -1;
};

// The input file, read in binary mode.
class input_file final : public byte_source {
public:
    // Opens host_name for reading. Returns nothing when it cannot be opened
    // or is not a regular file (a directory, a device, a FIFO, a symbolic
    // link: converting in place replaces the name, not what a link points to).
    static std::optional<input_file> open(const std::string& host_name);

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
    input_file(file_handle handle, mode_t mode, uid_t owner, gid_t group)
        : handle_(std::move(handle)), mode_(mode), owner_(owner), group_(group)
    {
    }

    file_handle handle_;
    mode_t mode_;
    uid_t owner_;
    gid_t group_;
};

// The temporary file, written in binary mode.
class temp_file final : public byte_sink {
public:
    // Creates name exclusively: never follows a link, never truncates an
    // existing file. The new file gets the owner, group and permission bits
    // of like where the host allows; group bits are dropped when the group
    // cannot be kept, so no one gains access to the text. Returns nothing
    // when the file cannot be created.
    static std::optional<temp_file> create(const char* name, const input_file& like);

    void write(std::span<const unsigned char> bytes) override;

    // Closes the file; throws write_error when the data may not all be on
    // the file (a delayed write error reported by close).
    void close();

private:
    explicit temp_file(file_handle handle) : handle_(std::move(handle)) {}

    file_handle handle_;
};

// Removes name; returns false when it cannot.
bool remove_file(const char* name);

// Gives the file from the name to, replacing what to names in one atomic
// step; returns false (and changes nothing) when it cannot.
bool replace_file(const char* from, const std::string& to);

}  // namespace eolconv::dos_files
