// The run: parse the command line, then for each file normalise the name,
// check, convert into the temporary file, and replace the input with it.
#include "dos_files.hpp"
#include "eolconv.hpp"
#include "signals.hpp"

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

// A command line without a file name, or with another option: prints the
// usage text and ends the run with status 1.
[[noreturn]] void stop_with_usage(const std::string& program)
{
    print_usage(program);
    throw RunStop{exit_refused};
}

// Prints the message of a file that is not converted; returns false, that
// file's outcome.
bool not_converted(std::string_view message)
{
    std::fwrite(message.data(), 1, message.size(), stdout);
    return false;
}

// Converts the file that argument names, with every check in turn, into the
// temporary file of its directory, and replaces it with that. Prints the
// message of a refusal or failure; returns true when the file was converted.
// A name with a "/" is a host path: its directory is used as given and the
// DOS rules apply to its last component.
bool convert_file(std::string_view argument, Conversion convert, const std::string& program)
{
    const PathParts parts = split_path(argument);
    DosName name{};
    if (!make_dos_name(name, parts.name)) {
        return false;
    }
    const std::string directory(parts.directory);
    const std::string shown = directory + name.data();
    const std::string temp_path = directory + temp_file_name;

    if (std::string_view(name.data()) == temp_file_name) {
        return not_converted("File name must be something else than " +
                             std::string(temp_file_name) + ".\n");
    }
    if (dos_files::entry_exists(temp_path)) {
        return not_converted("Delete " + temp_path + " and run " + program + " again.\n");
    }

    const dos_files::HostName host = dos_files::find_host_name(parts.directory, parts.name, name);
    std::optional<dos_files::InputFile> input;
    if (!host.ambiguous) {
        input = dos_files::InputFile::open(host.path);
    }
    if (!input) {
        return not_converted(shown + " does not exist or can't open " + shown + ".\n");
    }
    if (input->has_other_links()) {
        return not_converted(shown + " has more than one hard link: converting it would separate "
                                     "them. Operation aborted.\n");
    }

    TempFileGuard guard;
    std::optional<dos_files::TempFile> temp;
    {
        const SignalHold hold;
        temp = dos_files::TempFile::create(temp_path);
        if (temp) {
            guard.arm(temp_path);
        }
    }
    if (!temp) {
        return not_converted("Can't create the temp file " + temp_path + ".\n");
    }
    if (!temp->keep_metadata(*input)) {
        return not_converted("Can't keep the ACL and extended attributes of " + shown +
                             ". Operation aborted.\n");
    }

    const std::string write_failed =
        "Can't write the temp file " + temp_path + ". Operation aborted.\n";
    try {
        convert(*input, *temp);
    } catch (const ReadError&) {
        return not_converted("Can't read " + shown + ". Operation aborted.\n");
    } catch (const WriteError&) {
        return not_converted(write_failed);
    }
    input->close();
    try {
        temp->close();
    } catch (const WriteError&) {
        return not_converted(write_failed);
    }

    if (input->read_only()) {
        return not_converted(shown + " is a read-only or/and system file. Operation aborted.\n");
    }
    {
        const SignalHold hold;
        if (dos_files::replace_file(temp_path, host.path)) {
            guard.release();
            return true;
        }
    }
    return not_converted("Can't rename " + temp_path + " to " + shown + ". Operation aborted.\n");
}

// The whole run; returns the exit status, or throws RunStop after the usage
// text.
int run(int argc, char* argv[])
{
    const std::string program = program_name(argc > 0 ? argv[0] : nullptr);

    // The GNU long options, recognised as the first argument only.
    if (argc >= 2 && std::string_view(argv[1]) == "--help") {
        print_help(program);
        return exit_converted;
    }
    if (argc >= 2 && std::string_view(argv[1]) == "--version") {
        print_version();
        return exit_converted;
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
        stop_with_usage(program);
    }

    install_signal_actions();
    // Each file on its own: a refusal or failure of one leaves the others to
    // be converted. The messages go out file by file, so that a signal that
    // ends the run later does not lose them.
    int status = exit_converted;
    for (int i = 2; i < argc; ++i) {
        if (!convert_file(argv[i], convert, program)) {
            status = exit_refused;
        }
        std::fflush(stdout);
    }
    return status;
}

}  // namespace

int run_eolconv(int argc, char* argv[])
{
    int status = exit_refused;
    try {
        status = run(argc, argv);
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    std::fflush(stdout);
    return status;
}

}  // namespace eolconv
