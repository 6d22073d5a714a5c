#include "settings.hpp"

namespace tavrelin {

void write_help(const Settings& s, OutputBuffer& err)
{
    err.write("\n This is Tavrelin, version ");
    err.write(version);
    err.write("\n Syntax: tavrelin [options] < input-file > output-file");
    err.write("\n Options are: ");
    err.write("\n           -h ---> is the help option you just asked");
    err.write("\n           -arabic <char between \\x80 and \\xFF> ---> Arabic mode escape char");
    err.write(
        "\n           -latin <char between \\x80 and \\xFF> ---> Latin insertion mode escape char");
    err.write("\n           -d ---> debugging option");
    err.write("\n Default values are:");
    err.write("\n           ");
    err.put(static_cast<char>(s.arabic_escape));
    err.write(" ---> Arabic mode escape char");
    err.write("\n           ");
    err.put(static_cast<char>(s.latin_escape));
    err.write(" ---> Latin insertion mode escape char");
    err.write("\n Input/output data use standard streams (stdin/stdout)\n");
    err.flush();
}

void write_long_option_help(OutputBuffer& out)
{
    out.write("           --help ---> this help text, on standard output\n");
    out.write("           --version ---> the version of the program\n");
}

namespace {

void report_unknown(std::string_view arg, OutputBuffer& err)
{
    err.write("\n Unknown option '");
    err.write(arg);
    err.write("': try '-h'");
    err.flush();
}

// The escape character given by the argument after "-arabic" or "-latin":
// its first byte (NUL for an empty argument, as the C string holds).
unsigned char first_char(std::string_view arg)
{
    return arg.empty() ? 0 : static_cast<unsigned char>(arg.front());
}

}  // namespace

OptionResult parse_options(std::span<const std::string_view> args, Settings& s, OutputBuffer& err)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-h") {
            write_help(s, err);
            return OptionResult::help_shown;
        }
        if ((arg == "-arabic" || arg == "-latin") && i + 1 < args.size()) {
            (arg == "-arabic" ? s.arabic_escape : s.latin_escape) = first_char(args[++i]);
        } else if (arg == "-d") {
            s.debug_mode = true;
        } else {
            // Also "-arabic" or "-latin" with no character after it: the
            // escape keeps its value and the user learns the option was
            // not taken.
            report_unknown(arg, err);
        }
    }
    return OptionResult::run;
}

}  // namespace tavrelin
