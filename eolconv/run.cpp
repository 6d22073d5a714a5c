// The run: parse the command line, then for each file normalise the name,
// check, convert into the temporary file, and replace the input with it.
#include "dos_files.hpp"
#include "eolconv.hpp"
#include "signals.hpp"
#include "stage_hook.hpp"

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

void say(std::string_view message) { std::fwrite(message.data(), 1, message.size(), stdout); }

// Prints the message of a file that is not converted; returns false, that
// file's outcome.
bool not_converted(std::string_view message)
{
    say(message);
    return false;
}

// The name a message gives the file found as host in directory: its DOS
// name when that is its host name up to case (on DOS, the same name), else
// its host name, as the DOS name of a long name may be another file's.
std::string shown_name(const std::string& directory, const std::string& host, const DosName& name)
{
    DosName host_form{};
    const bool dos_form = normalise_dos_name(host_form, host) && host_form == name &&
                          host.size() == std::string_view(name.data()).size();
    return directory + (dos_form ? std::string(name.data()) : host);
}

// Converts the file that argument names, with every check in turn, into the
// temporary file of its directory, and replaces it with that. Prints the
// message of a refusal or failure; returns true when the file was converted.
// A name with a "/" is a host path: its directory is used as given and the
// DOS rules apply to its last component. The directory is opened once, and
// everything after that is done inside it through its descriptor.
bool convert_file(std::string_view argument, Conversion convert, const std::string& program)
{
    const PathParts parts = split_path(argument);
    DosName name{};
    if (!make_dos_name(name, parts.name)) {
        return false;
    }
    const std::string directory_part(parts.directory);
    const std::string temp_shown = directory_part + temp_file_name;
    const auto cannot_open = [](const std::string& shown) {
        return not_converted(shown + " does not exist or can't open " + shown + ".\n");
    };

    if (std::string_view(name.data()) == temp_file_name) {
        return not_converted("File name must be something else than " +
                             std::string(temp_file_name) + ".\n");
    }
    const std::optional<dos_files::Directory> directory =
        dos_files::Directory::open(parts.directory);
    if (!directory) {
        return cannot_open(directory_part + name.data());
    }
    if (directory->has_entry(temp_file_name)) {
        return not_converted("Delete " + temp_shown + " and run " + program + " again.\n");
    }

    const dos_files::HostName host = directory->find(parts.name, name);
    const std::string shown = shown_name(directory_part, host.name, name);
    std::optional<dos_files::InputFile> input;
    if (host.rule != dos_files::HostName::Rule::ambiguous) {
        input = dos_files::InputFile::open(*directory, host.name);
    }
    if (!input) {
        return cannot_open(shown);
    }
    if (input->has_other_links()) {
        return not_converted(shown + " has more than one hard link: converting it would separate "
                                     "them. Operation aborted.\n");
    }
    run_stage_hook(ConversionStage::input_opened);

    // Declared after the directory, so that the temporary file is removed
    // while its descriptor is still open.
    TempFileGuard guard;
    std::optional<dos_files::TempFile> temp;
    {
        const SignalHold hold;
        temp = dos_files::TempFile::create(*directory);
        if (temp) {
            guard.arm(directory->fd());
        }
    }
    if (!temp) {
        return not_converted("Can't create the temp file " + temp_shown + ".\n");
    }
    if (!temp->keep_metadata(*input)) {
        return not_converted("Can't keep the ACL and extended attributes of " + shown +
                             ". Operation aborted.\n");
    }

    const std::string write_failed =
        "Can't write the temp file " + temp_shown + ". Operation aborted.\n";
    try {
        convert(*input, *temp);
    } catch (const ReadError&) {
        return not_converted("Can't read " + shown + ". Operation aborted.\n");
    } catch (const WriteError&) {
        return not_converted(write_failed);
    }
    input->close();
    try {
        temp->sync();
        temp->close();
    } catch (const WriteError&) {
        return not_converted(write_failed);
    }

    if (input->read_only()) {
        return not_converted(shown + " is a read-only or/and system file. Operation aborted.\n");
    }
    run_stage_hook(ConversionStage::temp_written);
    {
        const SignalHold hold;
        // A line appended meanwhile, or a new file saved under the name,
        // would be lost by the rename: the file is left as it now is.
        if (directory->state_of(host.name) != dos_files::FileState::of(input->status())) {
            return not_converted(shown +
                                 " changed while it was being converted. Operation aborted.\n");
        }
        if (!directory->replace(temp_file_name, host.name)) {
            return not_converted("Can't rename " + temp_shown + " to " + shown +
                                 ". Operation aborted.\n");
        }
        guard.release();
    }
    if (host.rule != dos_files::HostName::Rule::as_typed) {
        say(directory_part + std::string(parts.name) + " does not exist: converted " +
            directory_part + host.name + " instead.\n");
    }
    // The new entry must reach the disk too, or a crash may bring back the
    // old one.
    if (!directory->sync()) {
        return not_converted("Can't sync the directory of " + shown +
                             " to the disk: the conversion may not survive a crash.\n");
    }
    return true;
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
