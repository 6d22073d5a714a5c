#include "settings.hpp"

#include <optional>

namespace tavrelin {

namespace {

void write_escape(const Settings& s, unsigned char escape, OutputBuffer& out)
{
    if (s.utf8 && escape >= 0x80) {
        out.put(static_cast<char>(0xC0 | escape >> 6));
        out.put(static_cast<char>(0x80 | (escape & 0x3F)));
    } else {
        out.put(static_cast<char>(escape));
    }
}

}  // namespace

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
    write_escape(s, s.arabic_escape, err);
    err.write(" ---> Arabic mode escape char");
    err.write("\n           ");
    write_escape(s, s.latin_escape, err);
    err.write(" ---> Latin insertion mode escape char");
    err.write("\n Input/output data use standard streams (stdin/stdout)\n");
    err.flush();
}

void write_long_option_help(OutputBuffer& out)
{
    out.write("           -utf8 ---> input, escapes and output in UTF-8\n");
    out.write("                      (Arabic script is read as its transliteration,\n");
    out.write("                      and a run of it outside a passage is a passage)\n");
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
// its first byte (NUL for an empty argument, as the C string holds), or
// with -utf8 its first character; none when that is U+0100 or above or no
// valid UTF-8.
std::optional<unsigned char> first_char(std::string_view arg, bool utf8)
{
    if (arg.empty()) return 0;
    const auto lead = static_cast<unsigned char>(arg[0]);
    if (!utf8 || lead < 0x80) return lead;
    if ((lead == 0xC2 || lead == 0xC3) && arg.size() >= 2 &&
        (static_cast<unsigned char>(arg[1]) & 0xC0) == 0x80)
        return static_cast<unsigned char>((lead & 0x1F) << 6 | (arg[1] & 0x3F));
    return std::nullopt;
}

bool takes_value(std::string_view arg) { return arg == "-arabic" || arg == "-latin"; }

}  // namespace

OptionResult parse_options(std::span<const std::string_view> args, Settings& s, OutputBuffer& err)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (takes_value(args[i]) && i + 1 < args.size())
            ++i;
        else if (args[i] == "-utf8")
            s.utf8 = true;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-h") {
            write_help(s, err);
            return OptionResult::help_shown;
        }
        if (takes_value(arg) && i + 1 < args.size()) {
            const std::string_view value = args[++i];
            if (const auto c = first_char(value, s.utf8))
                (arg == "-arabic" ? s.arabic_escape : s.latin_escape) = *c;
            else
                report_unknown(value, err);
        } else if (arg == "-d") {
            s.debug_mode = true;
        } else if (arg == "-utf8") {
            // Taken before the others.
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
