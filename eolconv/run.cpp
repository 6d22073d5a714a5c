// The run: parse the command line, normalise the name, check, convert into
// the temporary file, and replace the input with it.
#include "dos_files.hpp"
#include "eolconv.hpp"

#include "suite_version.hpp"

#include <cstdio>
#include <string>

namespace eolconv {

namespace {

using Conversion = void (*)(ByteSource&, ByteSink&);

struct OptionEntry {
    std::string_view option;
    Conversion convert;
};

constexpr std::array<OptionEntry, 3> options{{
    {"-d", conv_to_dos},
    {"-m", conv_to_mac},
    {"-u", conv_to_unix},
}};

void print_usage(const std::string& program)
{
    const char* name = program.c_str();
    std::fputs("\nConvert various types of ASCII files ", stdout);
    std::fputs("i.e. from/to DOS, MAC, and UNIX.\n\n", stdout);
    std::printf("  usage: %s -d <file name> --- MAC/UNIX ASCII to  DOS ASCII\n", name);
    std::printf("  usage: %s -m <file name> --- DOS/UNIX ASCII to  MAC ASCII\n", name);
    std::printf("  usage: %s -u <file name> --- DOS/MAC  ASCII to UNIX ASCII\n\n", name);
    std::fputs("End-of-line of DOS ASCII  = Carriage Return & Line Feed\n", stdout);
    std::fputs("End-of-line of MAC ASCII  = Carriage Return\n", stdout);
    std::fputs("End-of-line of UNIX ASCII = Line Feed\n", stdout);
}

// --help: the usage text, then the two long options.
void print_help(const std::string& program)
{
    print_usage(program);
    std::fputs("      --help     display this help and exit\n", stdout);
    std::fputs("      --version  output version information and exit\n", stdout);
}

void print_version()
{
    std::printf("eolconv (%s) %s\n", kolmex_suite::suite_name, kolmex_suite::version);
}

// The temporary file, removed when a failure unwinds past it.
class TempFileGuard {
public:
    TempFileGuard() = default;
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard()
    {
        if (armed_) {
            dos_files::remove_file(temp_file_name);
        }
    }
    void arm() { armed_ = true; }
    void release() { armed_ = false; }

private:
    bool armed_ = false;
};

void run(int argc, char* argv[])
{
    const std::string program = program_name(argc > 0 ? argv[0] : nullptr);

    // The GNU long options, recognised as the first argument only.
    if (argc >= 2 && std::string_view(argv[1]) == "--help") {
        print_help(program);
        return;
    }
    if (argc >= 2 && std::string_view(argv[1]) == "--version") {
        print_version();
        return;
    }

    Conversion convert = nullptr;
    if (argc >= 3) {
        for (const auto& entry : options) {
            if (entry.option == argv[1]) {
                convert = entry.convert;
            }
        }
    }
    if (convert == nullptr) {
        print_usage(program);
        refuse("");
    }

    DosName name{};
    make_dos_name(name, argv[2]);
    const std::string shown(name.data());

    if (shown == temp_file_name) {
        refuse("File name must be something else than " + std::string(temp_file_name) + ".\n");
    }
    if (dos_files::entry_exists(temp_file_name)) {
        refuse("Delete " + std::string(temp_file_name) + " and run " + program + " again.\n");
    }

    const dos_files::HostName host = dos_files::find_host_name(argv[2], name);
    std::optional<dos_files::InputFile> input;
    if (!host.ambiguous) {
        input = dos_files::InputFile::open(host.name);
    }
    if (!input) {
        refuse(shown + " does not exist or can't open " + shown + ".\n");
    }

    TempFileGuard guard;
    std::optional<dos_files::TempFile> temp = dos_files::TempFile::create(temp_file_name, *input);
    if (!temp) {
        refuse("Can't create the temp file " + std::string(temp_file_name) + ".\n");
    }
    guard.arm();

    const std::string write_failed =
        "Can't write the temp file " + std::string(temp_file_name) + ". Operation aborted.\n";
    try {
        convert(*input, *temp);
    } catch (const ReadError&) {
        refuse("Can't read " + shown + ". Operation aborted.\n");
    } catch (const WriteError&) {
        refuse(write_failed);
    }

    input->close();
    try {
        temp->close();
    } catch (const WriteError&) {
        refuse(write_failed);
    }

    if (input->read_only()) {
        refuse(shown + " is a read-only or/and system file. Operation aborted.\n");
    }
    if (!dos_files::replace_file(temp_file_name, host.name)) {
        refuse("Can't rename " + std::string(temp_file_name) + " to " + shown +
               ". Operation aborted.\n");
    }
    guard.release();
}

}  // namespace

void refuse(std::string_view message)
{
    std::fwrite(message.data(), 1, message.size(), stdout);
    throw RunStop{exit_refused};
}

int run_eolconv(int argc, char* argv[])
{
    int status = exit_converted;
    try {
        run(argc, argv);
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    std::fflush(stdout);
    return status;
}

}  // namespace eolconv
