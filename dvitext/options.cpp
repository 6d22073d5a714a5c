#include "options.hpp"

#include <cstdlib>
#include <limits>

#include "byte_input.hpp"
#include "host_files.hpp"
#include "report.hpp"

namespace pelkar {

Settings settings;

void reset_settings() { settings = Settings{}; }

std::optional<std::string> process_environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void write_usage()
{
    terminal("Usage:  PELKAR [options] [<dvi> [<doc> [<msg>]]]");
    terminal_line_end();
    terminal("Valid options and defaults:");
    terminal_line_end();
    terminal("  -s<start_count>  *");
    terminal_line_end();
    terminal("  -p<max_pages>    1000000");
    terminal_line_end();
}

void scan_options(std::span<const std::string> args)
{
    settings.option_count = 0;
    settings.start_option = 0;
    settings.page_option = 0;
    while (static_cast<std::size_t>(settings.option_count) < args.size() &&
           !args[static_cast<std::size_t>(settings.option_count)].empty() &&
           args[static_cast<std::size_t>(settings.option_count)][0] == '-') {
        const std::string& whole = args[static_cast<std::size_t>(settings.option_count)];
        ++settings.option_count;
        std::string_view arg = std::string_view(whole).substr(0, max_option_length);
        int* position = nullptr;
        if (arg.size() >= 2 && arg[1] == 's')
            position = &settings.start_option;
        else if (arg.size() >= 2 && arg[1] == 'p')
            position = &settings.page_option;
        else if (arg.size() >= 2 && arg[1] == 'u')
            position = &settings.utf8_option;
        else if (arg.size() >= 2 && arg[1] == 'c')
            position = &settings.classic_option;
        if (position == nullptr) {
            terminal("Unknown option: ", whole);
            terminal_line_end();
            write_usage();
            end_run(exit_failed);
        }
        if (*position != 0) {
            terminal("Duplicate option");
            terminal_line_end();
            end_run(exit_failed);
        }
        *position = settings.option_count;
    }
}

namespace {

// The value of an option argument: the text after its first two characters.
std::string option_value(std::span<const std::string> args, int position)
{
    if (position == 0) return {};
    std::string_view arg =
        std::string_view(args[static_cast<std::size_t>(position - 1)]).substr(0, max_option_length);
    return std::string(arg.substr(2, max_answer_length));
}

// One typed line, kept up to `limit` characters; the rest of the line is
// passed over as it is read. At the end of the input the answer is empty.
std::string read_answer(std::size_t limit)
{
    std::string line;
    if (!console().read_line(line, limit)) line.clear();
    return line;
}

struct OutputName {
    std::string path;
    bool too_long = false;
};

// Completes an output file name: an empty name part takes the DVI file's,
// an empty extension becomes the given one; the directory is only the one
// given.
OutputName complete_output_name(const std::string& answer, std::string_view extension)
{
    // A device or a FIFO (/dev/null, /dev/stdout ...) is used by its name:
    // it cannot take an extension.
    if (!answer.empty() && device_or_fifo_exists(answer)) return OutputName{answer, false};
    // A name given is used as written, not cut to its DOS form.
    DosPath split = split_dos_path(answer);
    if (split.full_name.empty()) split.full_name = settings.dvi_name;
    if (split.full_extension.empty()) split.full_extension = extension;
    OutputName result;
    result.path = split.directory + split.full_name + split.full_extension;
    result.too_long = split.directory.size() > max_directory_length;
    return result;
}

[[noreturn]] void output_failure(const std::string& path)
{
    terminal("! Unable to open output file ", path);
    terminal_line_end();
    end_run(exit_file);
}

// Creates an output file, refusing a path that was too long to keep and one
// that names the DVI file or the message file (creating it would destroy it).
void create_output(TextFile& file, const OutputName& name)
{
    if (name.too_long) output_failure(name.path);
    if (settings.dvi_found && same_file(settings.dvi_found->path, name.path))
        output_failure(name.path);
    // Only a regular file is destroyed by being created again; a device or
    // a FIFO may serve as both files.
    if (message_file.is_open() && &file != &message_file && plain_file_exists(name.path) &&
        same_file(message_file.file(), name.path))
        output_failure(name.path);
    if (!file.create(name.path)) output_failure(name.path);
}

std::string read_variable(const EnvLookup& env, const std::string& name)
{
    // DOS names are case-insensitive; the name as written wins over its
    // upper-case form, which on Linux is another program's variable.
    std::optional<std::string> value = env(name);
    if (!value) {
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        value = env(upper);
    }
    return value.value_or(std::string());
}

}  // namespace

void open_output_files(std::span<const std::string> args, const EnvLookup& env)
{
    std::size_t first_name = static_cast<std::size_t>(settings.option_count);
    bool typed = first_name >= args.size();
    std::string dvi_answer;
    if (typed) {
        terminal("Input file [.DVI]: ");
        // A line longer than a path is refused when the file is opened.
        dvi_answer = read_answer(max_typed_name_length);
        if (dvi_answer.empty()) {
            write_usage();
            end_run(exit_failed);
        }
    } else {
        dvi_answer = args[first_name];
    }
    DosPath dvi = split_dos_path(dvi_answer);
    if (dvi.full_extension.empty()) dvi.full_extension = ".dvi";
    if (dvi.extension.empty()) dvi.extension = ".dvi";
    settings.dvi_name = dvi.name;
    settings.dvi_path = dvi.directory + dvi.name + dvi.extension;
    settings.dvi_path_too_long = dvi.directory.size() > max_directory_length;
    if (typed && dvi_answer.size() > max_path_length) {
        settings.dvi_path = dvi_answer;
        settings.dvi_path_too_long = true;
    }
    // The DVI file is looked up now, as the output files are named after the
    // file found: under the name as written, then in its DOS form.
    if (!settings.dvi_path_too_long) {
        std::string written = dvi.directory + dvi.full_name + dvi.full_extension;
        if (plain_file_exists(written)) {
            settings.dvi_found = FoundFile{written, FoundAs::written};
            settings.dvi_name = dvi.full_name;
        } else {
            settings.dvi_found = resolve_input(settings.dvi_path);
        }
    }

    auto next_name = [&](std::size_t index, std::string_view prompt_extension) {
        if (!typed) return index < args.size() ? args[index] : std::string();
        terminal(prompt_extension == ".DOC" ? "Document file [" : "Message file [",
                 settings.dvi_name, prompt_extension, "]: ");
        return read_answer(max_typed_name_length);
    };
    std::string doc_answer = next_name(first_name + 1, ".DOC");
    std::string msg_answer = next_name(first_name + 2, ".MSG");
    OutputName doc = complete_output_name(doc_answer, ".doc");
    OutputName msg = complete_output_name(msg_answer, ".msg");
    // A typed line longer than the 79 characters read is not cut.
    if (typed && doc_answer.size() > max_path_length) doc = {doc_answer, true};
    if (typed && msg_answer.size() > max_path_length) msg = {msg_answer, true};

    create_output(message_file, msg);
    message_file.write(banner);
    message_file.line_end();
    fill_char_tables();
    std::string fonts = read_variable(env, "TeXfonts");
    // Without a list of its own the run uses TeX Live's fonts.
    settings.fonts_from_tex_live = fonts.empty();
    if (fonts.size() > max_fonts_path_length) {
        // Keep the list to its capacity without leaving half an element,
        // which would name another directory.
        bool cut_at_end = fonts[max_fonts_path_length] == ';';
        fonts.resize(max_fonts_path_length);
        if (!cut_at_end) {
            std::size_t last = fonts.rfind(';');
            fonts.resize(last == std::string::npos ? 0 : last);
        }
    }
    settings.tex_fonts_path = fonts;
    create_output(document_file, doc);
    std::string root = read_variable(env, "TeXroot");
    if (root.empty()) root = "c:\\tex";
    settings.tex_root_too_long = root.size() > max_directory_length;
    settings.tex_root = root;
}

std::int32_t read_integer(std::string_view text, std::size_t& pos)
{
    bool negative = pos < text.size() && text[pos] == '-';
    if (negative) ++pos;
    std::int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        // Kept at the magnitude of the smallest 32-bit value, so that both
        // signs saturate at their bound.
        if (value > -std::int64_t{int32_min}) value = -std::int64_t{int32_min};
        ++pos;
    }
    return saturate_int32(negative ? -value : value);
}

namespace {

// The answer converted through input_code, with a space appended.
std::string answer_buffer(std::string_view answer)
{
    std::string buffer;
    for (char c : answer)
        buffer.push_back(static_cast<char>(input_code[static_cast<unsigned char>(c)]));
    buffer.push_back(' ');
    return buffer;
}

// Parses a starting page answer; false when it is bad.
bool parse_start(const std::string& buffer)
{
    settings.start_last = 0;
    settings.start_given[0] = false;
    if (buffer[0] == ' ') return true;
    std::size_t pos = 0;
    for (int k = 0;; ++k) {
        auto kk = static_cast<std::size_t>(k);
        if (buffer[pos] == '*') {
            settings.start_given[kk] = false;
            ++pos;
        } else {
            settings.start_given[kk] = true;
            settings.start_count[kk] = read_integer(buffer, pos);
        }
        if (k < count_registers - 1 && buffer[pos] == '.') {
            ++pos;
            continue;
        }
        if (buffer[pos] == ' ') {
            settings.start_last = k;
            return true;
        }
        return false;
    }
}

bool parse_max_pages(const std::string& buffer)
{
    settings.max_pages = default_max_pages;
    if (buffer[0] == ' ') return true;
    std::size_t pos = 0;
    settings.max_pages = read_integer(buffer, pos);
    return settings.max_pages > 0;
}

}  // namespace

void run_start_dialog(std::span<const std::string> args)
{
    terminal(banner);
    terminal_line_end();
    bool typed = settings.option_count == 0;
    if (utf8_output() && classic_placement())
        stop_with_reason(text_of("Bad option: ", "-u and -c cannot be used together"));

    for (;;) {
        std::string answer;
        if (typed) {
            terminal("Starting page (default=*): ");
            answer = read_answer(max_answer_length);
        } else {
            answer = option_value(args, settings.start_option);
        }
        if (parse_start(answer_buffer(answer))) break;
        if (!typed) {
            stop_with_reason(text_of("Bad option: ", "<start_count> must be, e.g., 1.*.-5"));
        }
        terminal("Type, e.g., 1.*.-5 to specify the ", "first page with \\count0=1, \\count2=-5.");
        terminal_line_end();
    }
    for (;;) {
        std::string answer;
        if (typed) {
            terminal("Maximum number of pages (default=1000000): ");
            answer = read_answer(max_answer_length);
        } else {
            answer = option_value(args, settings.page_option);
        }
        if (parse_max_pages(answer_buffer(answer))) break;
        if (!typed) {
            stop_with_reason(text_of("Bad option: ", "<max_pages> must be a positive number"));
        }
        terminal("Please type a positive number.");
        terminal_line_end();
    }

    message_file.write("Options selected:");
    message_file.line_end();
    message_file.write("  Starting page = ");
    for (int k = 0; k <= settings.start_last; ++k) {
        auto kk = static_cast<std::size_t>(k);
        if (settings.start_given[kk])
            message_file.put_int(settings.start_count[kk]);
        else
            message_file.put('*');
        message_file.put(k < settings.start_last ? '.' : ' ');
    }
    message_file.line_end();
    message_file.write("  Maximum number of pages = ", settings.max_pages);
    message_file.line_end();
}

std::optional<std::string> expand_root(std::string_view path)
{
    if (path.size() > max_path_length) return std::nullopt;
    std::string result;
    if (!path.empty() && path[0] == '~') {
        if (settings.tex_root_too_long) return std::nullopt;
        result = settings.tex_root + std::string(path.substr(1));
    } else {
        result = std::string(path);
    }
    if (result.size() > max_path_length) return std::nullopt;
    return result;
}

void open_dvi_file()
{
    const std::optional<FoundFile>& found = settings.dvi_found;
    UniqueFd fd;
    if (found) fd = open_input(found->path);
    if (!fd) {
        terminal("! File ", settings.dvi_path, " not found");
        terminal_line_end();
        end_run(exit_file);
    }
    dvi_open(std::move(fd), found->path);
}

}  // namespace pelkar
