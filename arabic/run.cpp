#include "run.hpp"

#include "errors.hpp"
#include "modes.hpp"
#include "scanner.hpp"
#include "settings.hpp"
#include "suite_version.hpp"
#include "word_buffer.hpp"

namespace tavrelin {

namespace {

// The GNU long options, answered on standard output before anything else.
bool answer_long_option(std::string_view arg, const Settings& s, OutputBuffer& out)
{
    if (arg == "--version") {
        out.write("tavrelin (");
        out.write(kolmex_suite::suite_name);
        out.write(") ");
        out.write(kolmex_suite::version);
        out.put('\n');
        return true;
    }
    if (arg == "--help") {
        write_help(s, out);
        write_long_option_help(out);
        return true;
    }
    return false;
}

// A failed write of the output is found once everything has been handed to
// the stream, when the stream itself is flushed.
void finish_output(OutputBuffer& out, OutputBuffer& err)
{
    out.flush_stream();
    if (!out.failed()) return;
    err.write("\n Cannot write the output: I quit...\n");
    throw RunStop{1};
}

}  // namespace

int run(std::span<const std::string_view> args, std::FILE* in, OutputBuffer& out, OutputBuffer& err)
{
    Settings s;
    int status = 0;
    try {
        if (!args.empty() && answer_long_option(args.front(), s, out)) {
            finish_output(out, err);
        } else if (parse_options(args, s, err) == OptionResult::run) {
            WordBuffer word(s, out);
            word.clear_word();
            ScanState state(s, word, out, err);
            scan_input(in, state, err);
            finish_output(out, err);
        }
    } catch (const RunStop& stop) {
        // Output written before the stop stays written.
        out.flush_stream();
        status = stop.status;
    }
    err.flush();
    return status;
}

}  // namespace tavrelin
