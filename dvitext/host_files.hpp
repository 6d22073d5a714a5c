// The host's file services, seen the way DOS showed the user's files.
//
// An input file is looked up in its directory under the name as written,
// then under its DOS form (name part cut to 8 characters, extension to 4),
// then as the single entry of the directory whose own name, cut by the same
// rule and compared without regard to case, equals that form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelkar {

// An owned file descriptor, closed when the object goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// True for the characters that end a directory part: "\", ":" and "/".
constexpr bool is_path_separator(char c) { return c == '\\' || c == ':' || c == '/'; }

// The DOS limits of a file name: 8 characters before the first ".", and
// the extension from that "." on, 4 characters with it.
inline constexpr std::size_t dos_name_length = 8;
inline constexpr std::size_t dos_extension_length = 4;

// A path split as DOS did: the directory up to and including the last
// separator, the name up to its first "." (8 characters kept), and the
// extension from that "." on (4 characters kept). The directory is kept
// whole; callers check it against their capacity.
struct DosPath {
    std::string directory;
    std::string name;
    std::string extension;
    // The name part and the extension as written, not cut.
    std::string full_name;
    std::string full_extension;
};
DosPath split_dos_path(std::string_view path);

// The DOS form of a file's own name: name part and extension cut as above.
std::string dos_file_name(std::string_view entry_name);

// How an input file was found.
enum class FoundAs {
    written,   // under the name as written
    dos_form,  // under its DOS form, or an entry whose DOS form matches
};
struct FoundFile {
    std::string path;
    FoundAs as = FoundAs::written;
};

// Finds the input file `file` in `directory` ("" = the current one; ends
// with a separator otherwise) as the header comment says; only plain files
// count. Empty when there is none or the match is ambiguous.
std::optional<FoundFile> find_in_directory(const std::string& directory, const std::string& file);

// The same for a path, split at its last "/".
std::optional<FoundFile> resolve_input(const std::string& path);

// True when the path names a regular file (a link to one counts).
bool plain_file_exists(const std::string& path);
// True when the path names a device or a FIFO (links followed).
bool device_or_fifo_exists(const std::string& path);

// Opens a plain file for reading; an invalid descriptor when it cannot.
UniqueFd open_input(const std::string& path);

// Creates (or replaces) an output file for writing, without waiting for a
// reader when it is a FIFO; an invalid descriptor, with errno telling why,
// when it cannot (a FIFO without a reader cannot be opened).
UniqueFd create_output_file(const std::string& path);

// An output file being written. A regular file (or a new one) is written to
// a new file in the same directory, `temporary`, which takes the place of
// `target` (the file the name stands for, through a link) when the output
// is committed; a device or a FIFO is written directly (`temporary` empty).
struct NewOutput {
    UniqueFd file;
    std::string temporary;
    std::string target;
};
// Starts an output for the path; empty, with errno telling why, when it
// cannot be written: a directory, an existing file that may not be written,
// a directory where no file can be created, a FIFO without a reader.
std::optional<NewOutput> start_output(const std::string& path);
// The new file takes the target's place; false (errno set) when it cannot.
bool commit_output(const NewOutput& output);
// Removes the new file of an output that is not committed.
void discard_output(const NewOutput& output);

// The path of the running program, empty when it cannot be told.
std::string program_path();

// One entry of a directory listing.
struct DirEntry {
    std::string name;
    bool plain_file = false;  // a regular file, not hidden
    bool plain_dir = false;   // a directory that is not a symbolic link
};

// The entries of a directory ("" = the current one) in byte order of names,
// without "." and "..". Empty when the directory cannot be read.
std::vector<DirEntry> list_directory(const std::string& directory);

// The one plain-file entry among `entries` whose DOS name equals `file`
// without regard to case; empty when none or several match.
std::optional<std::string> match_dos_name(const std::vector<DirEntry>& entries,
                                          std::string_view file);

// True when both paths name the same existing file.
bool same_file(const std::string& a, const std::string& b);
// True when both paths stand for the same file: the same existing file, or
// the same name in the same directory when neither exists yet.
bool same_target(const std::string& a, const std::string& b);
// True when the path names the file open on fd.
bool same_file(const UniqueFd& fd, const std::string& path);

// Reads until the buffer is full or the file ends, going on after a signal
// interrupted the read. The number of bytes read; empty on a read error,
// with errno telling why.
std::optional<std::size_t> read_full(const UniqueFd& fd, std::span<std::uint8_t> buffer);

// Writes all the bytes, going on after short writes and signals. False on a
// write error, with errno telling why.
bool write_all(const UniqueFd& fd, std::span<const char> bytes);

// The size of the open file; empty (errno set) when it cannot be told.
std::optional<std::int64_t> file_size(const UniqueFd& fd);

// True when the open file is a regular file (false when that cannot be told).
bool is_regular_file(const UniqueFd& fd);

// Reads from byte `position` on, as read_full does, without moving the
// file's own position: a jump elsewhere in the file costs one call.
std::optional<std::size_t> read_full_at(const UniqueFd& fd, std::span<std::uint8_t> buffer,
                                        std::int64_t position);

// Closes the file; false (errno set) when the close reports an error, such
// as a write that could not be completed.
bool close_checked(UniqueFd& fd);

}  // namespace pelkar
