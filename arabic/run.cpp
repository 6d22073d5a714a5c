#include "run.hpp"

#include "errors.hpp"
#include "modes.hpp"
#include "scanner.hpp"
#include "settings.hpp"
#include "word_buffer.hpp"

namespace tavrelin {

int run(std::span<const std::string_view> args, std::FILE* in, output_buffer& out,
        output_buffer& err)
{
    settings s;
    if (parse_options(args, s, err) == option_result::help_shown) return 0;

    word_buffer word(s, out);
    word.clear_word();
    scan_state state(s, word, out, err);
    int status = 0;
    try {
        scan_input(in, state);
    } catch (const mode_stack_error& e) {
        err.write(e.what());
        status = 1;
    } catch (const scanner_error& e) {
        err.write(e.what());
        err.put('\n');
        status = 1;
    }
    out.flush();
    if (out.failed()) {
        err.write("\n Cannot write the output: I quit...\n");
        status = 1;
    }
    err.flush();
    return status;
}

}  // namespace tavrelin
