#include "run.hpp"

#include <memory>

#include "suite_version.hpp"

#include "reading_grid.hpp"

namespace pelkar {

namespace {

// --help and --version, recognised only as the first argument. True when
// one of them was answered.
bool answer_long_option(std::span<const std::string> args, Console& console)
{
    if (args.empty()) return false;
    if (args[0] == "--help") {
        write_usage(console);
        terminal(console, "  -u               write the document file in UTF-8");
        terminal_line_end(console);
        terminal(console,
                 "  -c               place characters as PELKAR 3.5 did (\"?\" beyond ASCII)");
        terminal_line_end(console);
        terminal(console, "  --help           show this help and exit");
        terminal_line_end(console);
        terminal(console, "  --version        show the version and exit");
        terminal_line_end(console);
        return true;
    }
    if (args[0] == "--version") {
        terminal(console, "pelkar (", kolmex_suite::suite_name, ") ", kolmex_suite::version);
        terminal_line_end(console);
        return true;
    }
    return false;
}

// The objects of a run that reads the DVI file.
struct Reading {
    Reading(FontSearch search, const Options& options) : fonts(std::move(search))
    {
        fonts.text_form = TextForm{!options.classic(), options.utf8()};
    }
    DviFile dvi;
    FontTable fonts;
    PageGrid grid;
    // The grid of the reading placement; none for the original one (-c).
    std::unique_ptr<ReadingGrid> text_grid;
};

}  // namespace

int run_converter(std::span<const std::string> args, const EnvLookup& env, Console& terminal,
                  const RunInspector& inspect)
{
    if (answer_long_option(args, terminal)) return exit_normal;
    std::unique_ptr<Outputs> outputs;
    std::unique_ptr<Reading> reading;
    std::unique_ptr<PageInterpreter> interpreter;
    int exit_code = exit_normal;
    try {
        const Options options = scan_options(args, terminal);
        const FileNames names = name_files(args, options, terminal);
        // The DVI file is found, opened and its preamble read before any
        // output is created: a run that cannot read it leaves older outputs
        // as they are.
        reading = std::make_unique<Reading>(font_search(env), options);
        const DviFile& dvi = open_dvi_file(names, reading->dvi, terminal);
        outputs = create_outputs(names, dvi, terminal);
        const PageSelection selection =
            run_start_dialog(args, options, terminal, outputs->message_file);
        read_dvi_structure(reading->dvi, reading->fonts, outputs->message_file, selection.start);
        // The reading grid tells lines apart by the size of a row, known
        // from the preamble.
        if (reading->fonts.text_form.reading)
            reading->text_grid =
                std::make_unique<ReadingGrid>(options.utf8(), 1.0 / reading->dvi.conv.v_conv);
        interpreter = std::make_unique<PageInterpreter>(reading->dvi, reading->fonts, reading->grid,
                                                        *outputs, reading->text_grid.get());
        convert_pages(*interpreter, reading->dvi, reading->fonts, outputs->message_file, selection);
        close_outputs(*outputs);
    } catch (const RunStop& stop) {
        if (!outputs) outputs = std::make_unique<Outputs>();
        exit_code = stop.status;
        try {
            finish_stopped_run(*outputs, terminal, stop);
        } catch (const RunStop& again) {
            // Closing the files failed: a write failure, which drops them.
            exit_code = again.status;
            finish_stopped_run(*outputs, terminal, again);
        }
    }
    if (inspect && reading) {
        const PageState no_page{};
        inspect(reading->dvi, reading->fonts, interpreter ? interpreter->page() : no_page);
    }
    return exit_code;
}

}  // namespace pelkar
