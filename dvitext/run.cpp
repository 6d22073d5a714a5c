#include "run.hpp"

#include "suite_version.hpp"

#include "byte_input.hpp"
#include "dvi_structure.hpp"
#include "fonts.hpp"
#include "page_grid.hpp"
#include "page_interpreter.hpp"
#include "reading_grid.hpp"

namespace pelkar {

void reset_converter()
{
    message_file.abandon();
    document_file.abandon();
    reset_settings();
    reset_byte_input();
    reset_fonts();
    reset_dvi_structure();
    reset_page_interpreter();
    reset_page_grid();
}

namespace {

// --help and --version, recognised only as the first argument. True when
// one of them was answered.
bool answer_long_option(std::span<const std::string> args)
{
    if (args.empty()) return false;
    if (args[0] == "--help") {
        write_usage();
        terminal("  -u               write the document file in UTF-8");
        terminal_line_end();
        terminal("  -c               place characters as PELKAR 3.5 did (\"?\" beyond ASCII)");
        terminal_line_end();
        terminal("  --help           show this help and exit");
        terminal_line_end();
        terminal("  --version        show the version and exit");
        terminal_line_end();
        return true;
    }
    if (args[0] == "--version") {
        terminal("pelkar (", kolmex_suite::suite_name, ") ", kolmex_suite::version);
        terminal_line_end();
        return true;
    }
    return false;
}

}  // namespace

int run_converter(std::span<const std::string> args, const EnvLookup& env, Console& terminal)
{
    reset_converter();
    Console& previous = console();
    set_console(terminal);
    if (answer_long_option(args)) {
        set_console(previous);
        return exit_normal;
    }
    int exit_code = exit_normal;
    try {
        scan_options(args);
        if (classic_placement()) {
            reading_grid.reset();
        } else {
            if (!reading_grid) reading_grid = std::make_unique<ReadingGrid>();
            reading_grid->reset(utf8_output());
        }
        open_output_files(args, env);
        // The reading parts start from their initial state (reset above).
        run_start_dialog(args);
        open_dvi_file();
        read_dvi_structure();
        convert_pages();
        document_file.close();
        message_file.close();
    } catch (const RunStop& stop) {
        exit_code = stop.status;
        // Only a file that could not be opened leaves files open here; what
        // they hold so far is kept.
        document_file.close_quietly();
        message_file.close_quietly();
    }
    // Input files are closed; the tables stay for inspection until the next run.
    dvi_input.file.reset();
    close_tfm();
    set_console(previous);
    return exit_code;
}

}  // namespace pelkar
