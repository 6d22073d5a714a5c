// eolconv: rewrites one text file in place with DOS (CR LF), Macintosh (CR)
// or UNIX (LF) line ends.
//
// The operations of the converter: the file-name normalisation, the three
// line-end conversions over byte streams, and the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace eolconv {

// A DOS file name: at most 8 characters of name, the dot, 3 of extension.
inline constexpr std::size_t dos_base_length = 8;
inline constexpr std::size_t dos_extension_length = 3;
inline constexpr std::size_t dos_name_length = dos_base_length + 1 + dos_extension_length;

// Holds a normalised name and its terminating NUL.
using DosName = std::array<char, dos_name_length + 1>;

// The fixed name of the temporary file, made in the directory of the file
// that is converted.
inline constexpr const char temp_file_name[] = "ztmpztmp.tmp";

// How many bytes the conversions read from their input at a time. A CR that
// ends one block and an LF that starts the next are one line end. Larger
// blocks mean fewer, cheaper system calls; at 256 KiB the buffers still fit
// the processor's cache.
inline constexpr std::size_t conv_block_size = 256 * 1024;

// Exit statuses: a completed conversion, and everything else.
inline constexpr int exit_converted = 0;
inline constexpr int exit_refused = 1;

// Thrown to end the run once its message is printed; run_eolconv is the one
// place that catches it and turns it into the process's exit status.
struct RunStop {
    int status;
};

// The program's name for messages: argv0 without everything up to its last
// "/" and cut before its first "."; "" when argv0 is null.
std::string program_name(const char* argv0);

// Normalises a file-name argument to lower-case 8.3 form: A to Z lower-cased,
// the first 8 characters before the first ".", then "." and up to 3
// characters up to the next "." when a "." follows. Returns false, leaving
// buffer empty, when the argument begins with "." (such a name has no DOS
// form).
bool normalise_dos_name(DosName& buffer, std::string_view argument);

// A file-name argument split before its last component: `directory` is
// everything up to and including the last "/" as typed ("" when the argument
// holds no "/"), `name` the rest (possibly ""). directory + name is the
// argument.
struct PathParts {
    std::string_view directory;
    std::string_view name;
};
PathParts split_path(std::string_view argument);

// Writes the normalised form of argument (a name without directory) into
// buffer and returns true. A name that begins with "." is refused: prints
// "Invalid Filename: .<ext> is not allowed.\n" on standard output and
// returns false; the caller then leaves that file alone.
bool make_dos_name(DosName& buffer, std::string_view argument);

// Thrown by a ByteSource when reading fails; errno_value tells why.
struct ReadError : std::runtime_error {
    explicit ReadError(int error) : std::runtime_error("read error"), errno_value(error) {}
    int errno_value;
};

// Thrown by a ByteSink when writing fails (full disk, file too large, I/O).
struct WriteError : std::runtime_error {
    explicit WriteError(int error) : std::runtime_error("write error"), errno_value(error) {}
    int errno_value;
};

// The input stream of a conversion: passes every byte through untranslated.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to buffer.size() bytes, returns how many; 0 only at the end of
    // the input. Throws ReadError when the input cannot be read.
    virtual std::size_t read(std::span<unsigned char> buffer) = 0;
};

// The output stream of a conversion: takes every byte untranslated.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of bytes or throws WriteError.
    virtual void write(std::span<const unsigned char> bytes) = 0;
};

// Copy in to out, writing every line end (CR LF, a lone LF, a CR not followed
// by LF) as CR LF, CR or LF respectively; all other bytes pass unchanged, and
// no line end is added or removed. Both streams stay open. ReadError and
// WriteError pass through to the caller, which then discards the output.
void conv_to_dos(ByteSource& in, ByteSink& out);
void conv_to_mac(ByteSource& in, ByteSink& out);
void conv_to_unix(ByteSource& in, ByteSink& out);

// The whole run: `eolconv` option file-name..., or --help or --version as
// the first argument. Converts each file in turn; everything it prints goes
// to standard output. Returns 0 when every file was converted and after
// --help or --version, 1 otherwise; it ends the process itself only when
// SIGINT, SIGTERM or SIGHUP arrives (after removing its temporary file).
int run_eolconv(int argc, char* argv[]);

}  // namespace eolconv
