#include "options.hpp"

#include <cstdlib>

#include "byte_input.hpp"
#include "dvi_structure.hpp"
#include "host_files.hpp"
#include "report.hpp"

namespace pelkar {

std::optional<std::string> process_environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void write_usage(Console& console)
{
    terminal(console, "Usage:  PELKAR [options] [<dvi> [<doc> [<msg>]]]");
    terminal_line_end(console);
    terminal(console, "Valid options and defaults:");
    terminal_line_end(console);
    terminal(console, "  -s<start_count>  *");
    terminal_line_end(console);
    terminal(console, "  -p<max_pages>    ", default_max_pages);
    terminal_line_end(console);
}

Options scan_options(std::span<const std::string> args, Console& console)
{
    Options options;
    while (static_cast<std::size_t>(options.option_count) < args.size() &&
           !args[static_cast<std::size_t>(options.option_count)].empty() &&
           args[static_cast<std::size_t>(options.option_count)][0] == '-') {
        const std::string& whole = args[static_cast<std::size_t>(options.option_count)];
        ++options.option_count;
        std::string_view arg = std::string_view(whole).substr(0, max_option_length);
        int* position = nullptr;
        if (arg.size() >= 2 && arg[1] == 's')
            position = &options.start_option;
        else if (arg.size() >= 2 && arg[1] == 'p')
            position = &options.page_option;
        else if (arg.size() >= 2 && arg[1] == 'u')
            position = &options.utf8_option;
        else if (arg.size() >= 2 && arg[1] == 'c')
            position = &options.classic_option;
        if (position == nullptr) {
            terminal(console, "Unknown option: ", whole);
            terminal_line_end(console);
            write_usage(console);
            stop_run(exit_failed);
        }
        if (*position != 0) {
            terminal(console, "Duplicate option");
            terminal_line_end(console);
            stop_run(exit_failed);
        }
        *position = options.option_count;
    }
    return options;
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
std::string read_answer(Console& console, std::size_t limit)
{
    std::string line;
    if (!console.read_line(line, limit)) line.clear();
    return line;
}

// Completes an output file name: an empty name part takes the DVI file's,
// an empty extension becomes the given one; the directory is only the one
// given.
OutputName complete_output_name(const std::string& answer, std::string_view extension,
                                const std::string& dvi_name)
{
    // A device or a FIFO (/dev/null, /dev/stdout ...) is used by its name:
    // it cannot take an extension.
    if (!answer.empty() && device_or_fifo_exists(answer)) return OutputName{answer, false};
    // A name given is used as written, not cut to its DOS form.
    DosPath split = split_dos_path(answer);
    if (split.full_name.empty()) split.full_name = dvi_name;
    if (split.full_extension.empty()) split.full_extension = extension;
    OutputName result;
    result.path = split.directory + split.full_name + split.full_extension;
    result.too_long = split.directory.size() > max_directory_length;
    return result;
}

[[noreturn]] void output_failure(const std::string& path, Outputs& outputs, Console& console)
{
    terminal(console, "! Unable to open output file ", path);
    terminal_line_end(console);
    // The message file, when it was created, goes again.
    outputs.message_file.abandon();
    stop_run(exit_file);
}

// Creates an output file, refusing a path that was too long to keep and one
// that names the DVI file or the message file (creating it would destroy it).
void create_output(TextFile& file, const OutputName& name, const FileNames& names, Outputs& outputs,
                   Console& console)
{
    if (name.too_long) output_failure(name.path, outputs, console);
    if (names.dvi_found && same_file(names.dvi_found->path, name.path))
        output_failure(name.path, outputs, console);
    // Only a regular file is destroyed by being created again; a device or
    // a FIFO may serve as both files.
    const TextFile& message_file = outputs.message_file;
    if (message_file.is_open() && &file != &message_file && !device_or_fifo_exists(name.path) &&
        same_target(message_file.path(), name.path))
        output_failure(name.path, outputs, console);
    if (!file.create(name.path)) output_failure(name.path, outputs, console);
}

}  // namespace

FileNames name_files(std::span<const std::string> args, const Options& options, Console& console)
{
    FileNames names;
    std::size_t first_name = static_cast<std::size_t>(options.option_count);
    bool typed = first_name >= args.size();
    std::string dvi_answer;
    if (typed) {
        terminal(console, "Input file [.DVI]: ");
        // A line longer than a path is refused when the file is opened.
        dvi_answer = read_answer(console, max_typed_name_length);
        if (dvi_answer.empty()) {
            write_usage(console);
            stop_run(exit_failed);
        }
    } else {
        dvi_answer = args[first_name];
    }
    DosPath dvi = split_dos_path(dvi_answer);
    if (dvi.full_extension.empty()) dvi.full_extension = ".dvi";
    if (dvi.extension.empty()) dvi.extension = ".dvi";
    names.dvi_name = dvi.name;
    names.dvi_path = dvi.directory + dvi.name + dvi.extension;
    names.dvi_path_too_long = dvi.directory.size() > max_directory_length;
    if (typed && dvi_answer.size() > max_path_length) {
        names.dvi_path = dvi_answer;
        names.dvi_path_too_long = true;
    }
    // The DVI file is looked up now, as the output files are named after the
    // file found: under the name as written, then in its DOS form.
    if (!names.dvi_path_too_long) {
        std::string written = dvi.directory + dvi.full_name + dvi.full_extension;
        if (plain_file_exists(written)) {
            names.dvi_found = FoundFile{written, FoundAs::written};
            names.dvi_name = dvi.full_name;
        } else {
            names.dvi_found = resolve_input(names.dvi_path);
        }
    }

    auto next_name = [&](std::size_t index, std::string_view prompt_extension) {
        if (!typed) return index < args.size() ? args[index] : std::string();
        terminal(console, prompt_extension == ".DOC" ? "Document file [" : "Message file [",
                 names.dvi_name, prompt_extension, "]: ");
        return read_answer(console, max_typed_name_length);
    };
    std::string doc_answer = next_name(first_name + 1, ".DOC");
    std::string msg_answer = next_name(first_name + 2, ".MSG");
    names.document = complete_output_name(doc_answer, ".doc", names.dvi_name);
    names.message = complete_output_name(msg_answer, ".msg", names.dvi_name);
    // A typed line longer than max_path_length is not cut.
    if (typed && doc_answer.size() > max_path_length) names.document = {doc_answer, true};
    if (typed && msg_answer.size() > max_path_length) names.message = {msg_answer, true};
    return names;
}

std::unique_ptr<Outputs> create_outputs(const FileNames& names, const DviFile&, Console& console)
{
    auto outputs = std::make_unique<Outputs>();
    create_output(outputs->message_file, names.message, names, *outputs, console);
    outputs->message_file.write(banner);
    outputs->message_file.line_end();
    create_output(outputs->document_file, names.document, names, *outputs, console);
    return outputs;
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
bool parse_start(const std::string& buffer, StartPage& start)
{
    start.start_last = 0;
    start.start_given[0] = false;
    if (buffer[0] == ' ') return true;
    std::size_t pos = 0;
    for (int k = 0;; ++k) {
        auto kk = static_cast<std::size_t>(k);
        if (buffer[pos] == '*') {
            start.start_given[kk] = false;
            ++pos;
        } else {
            // A count is a sign or a digit at least: an empty component
            // (after the last "." or between two) is none.
            if (buffer[pos] != '-' && (buffer[pos] < '0' || buffer[pos] > '9')) return false;
            start.start_given[kk] = true;
            start.start_count[kk] = read_integer(buffer, pos);
        }
        if (k < count_registers - 1 && buffer[pos] == '.') {
            ++pos;
            continue;
        }
        if (buffer[pos] == ' ') {
            start.start_last = k;
            return true;
        }
        return false;
    }
}

bool parse_max_pages(const std::string& buffer, std::int32_t& max_pages)
{
    max_pages = default_max_pages;
    if (buffer[0] == ' ') return true;
    std::size_t pos = 0;
    max_pages = read_integer(buffer, pos);
    return max_pages > 0;
}

}  // namespace

PageSelection run_start_dialog(std::span<const std::string> args, const Options& options,
                               Console& console, TextFile& message_file)
{
    PageSelection selection;
    StartPage& start = selection.start;
    terminal(console, banner);
    terminal_line_end(console);
    // -u and -c choose the output's form only: without -s or -p the
    // questions are asked as before.
    const int form_options = (options.utf8() ? 1 : 0) + (options.classic() ? 1 : 0);
    bool typed = options.option_count == form_options;
    if (options.utf8() && options.classic())
        stop_run(exit_failed, "Bad option: -u and -c cannot be used together");

    for (;;) {
        std::string answer;
        if (typed) {
            terminal(console, "Starting page (default=*): ");
            answer = read_answer(console, max_answer_length);
        } else {
            answer = option_value(args, options.start_option);
        }
        if (parse_start(answer_buffer(answer), start)) break;
        if (!typed) stop_run(exit_failed, "Bad option: <start_count> must be, e.g., 1.*.-5");
        terminal(console, "Type, e.g., 1.*.-5 to specify the ",
                 "first page with \\count0=1, \\count2=-5.");
        terminal_line_end(console);
    }
    for (;;) {
        std::string answer;
        if (typed) {
            terminal(console, "Maximum number of pages (default=", default_max_pages, "): ");
            answer = read_answer(console, max_answer_length);
        } else {
            answer = option_value(args, options.page_option);
        }
        if (parse_max_pages(answer_buffer(answer), selection.max_pages)) break;
        if (!typed) stop_run(exit_failed, "Bad option: <max_pages> must be a positive number");
        terminal(console, "Please type a positive number.");
        terminal_line_end(console);
    }

    message_file.write("Options selected:");
    message_file.line_end();
    message_file.write("  Starting page = ");
    for (int k = 0; k <= start.start_last; ++k) {
        auto kk = static_cast<std::size_t>(k);
        if (start.start_given[kk])
            message_file.put_int(start.start_count[kk]);
        else
            message_file.put('*');
        message_file.put(k < start.start_last ? '.' : ' ');
    }
    message_file.line_end();
    message_file.write("  Maximum number of pages = ", selection.max_pages);
    message_file.line_end();
    return selection;
}

const DviFile& open_dvi_file(const FileNames& names, DviFile& dvi, Console& console)
{
    const std::optional<FoundFile>& found = names.dvi_found;
    UniqueFd fd;
    if (found) fd = open_input(found->path);
    if (!fd) {
        terminal(console, "! File ", names.dvi_path, " not found");
        terminal_line_end(console);
        stop_run(exit_file);
    }
    dvi_open(dvi.input, std::move(fd), found->path);
    read_preamble(dvi);
    return dvi;
}

}  // namespace pelkar
