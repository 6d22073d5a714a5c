#include "TexLog.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace {

// TeX Live's max_print_line: TeX breaks every longer line after this many
// characters.
constexpr std::size_t kWrapWidth = 79;

// TeX's last line in a log: with pages, or without.
constexpr std::string_view kOutputWritten = "Output written on ";
constexpr std::string_view kNoPages = "No pages of output.";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

std::optional<int> NumberAt(std::string_view text, std::size_t at)
{
    int value = 0;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) return std::nullopt;
    return value;
}

// The number after the first occurrence of key, if a number follows it.
std::optional<int> NumberAfter(std::string_view text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    return NumberAt(text, at + key.size());
}

// The text between double quotes, or the text itself when it is not quoted.
std::string_view Unquoted(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// The log's lines, with the lines TeX wrapped joined again.
std::vector<std::string> LogicalLines(std::string_view log)
{
    std::vector<std::string> lines;
    bool joining = false;
    // TeX writes its statistics unwrapped.
    bool statistics = false;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (joining)
            lines.back() += line;
        else
            lines.emplace_back(line);
        if (StartsWith(line, "Here is how much of TeX's memory you used:")) statistics = true;
        joining = !statistics && line.size() == kWrapWidth;
    }
    return lines;
}

// Whether a word after "(" names a file rather than being text in
// parentheses ("(12.0pt too wide)", "(Press Enter ...)").
bool LooksLikeFile(std::string_view word)
{
    if (word.empty()) return false;
    if (StartsWith(word, "./") || StartsWith(word, "../") || StartsWith(word, "/") ||
        StartsWith(word, "~/"))
        return true;
    const std::size_t dot = word.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= word.size()) return false;
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    return letter(word.front()) && letter(word[dot + 1]);
}

// Whether the last part of a path has an extension (".tex", ".sty").
bool HasExtension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
           dot + 1 < path.size() && std::isalpha(static_cast<unsigned char>(path[dot + 1])) != 0;
}

// Where the word that starts at from ends: at a blank, a parenthesis or the
// end of the line.
std::size_t WordEnd(std::string_view line, std::size_t from)
{
    while (from < line.size() && line[from] != ' ' && line[from] != '(' && line[from] != ')')
        ++from;
    return from;
}

class LogReader {
public:
    LogReader(std::string_view directory, std::string_view docName)
        : Directory(directory), DocName(docName)
    {
        while (Directory.size() > 1 && Directory.back() == '/') Directory.pop_back();
    }

    TLogReport Read(std::string_view log)
    {
        const std::vector<std::string> lines = LogicalLines(log);
        for (std::size_t i = 0; i < lines.size(); ++i) i = ReadLine(lines, i);
        Report.Messages = std::move(Errors);
        Report.Messages.insert(Report.Messages.end(), Warnings.begin(), Warnings.end());
        return std::move(Report);
    }

private:
    struct TOpen {
        bool IsFile;
        std::string Name;
    };

    // The file TeX names, as the user knows it.
    std::string SourceName(std::string_view name) const
    {
        std::string file(Unquoted(name));
        const std::size_t slash = file.rfind('/');
        const std::string_view base = slash == std::string::npos
                                          ? std::string_view(file)
                                          : std::string_view(file).substr(slash + 1);
        if (base == std::string(kArabicWorkName) + ".tex") return DocName + ".tex";
        while (StartsWith(file, "./")) file.erase(0, 2);
        const std::string prefix = Directory == "/" ? Directory : Directory + "/";
        if (!Directory.empty() && StartsWith(file, prefix)) file.erase(0, prefix.size());
        return file;
    }

    std::string CurrentFile() const
    {
        for (auto it = Open.rbegin(); it != Open.rend(); ++it)
            if (it->IsFile) return SourceName(it->Name);
        return DocName + ".tex";
    }

    void AddError(std::string file, int line, std::string text)
    {
        if (!Runaway.empty()) {
            text = Runaway + " " + text;
            Runaway.clear();
        }
        if (line == 0) Unnumbered.push_back(Errors.size());
        Errors.push_back({TLogMessage::TKind::Error, std::move(file), line, std::move(text)});
    }

    // Follows TeX's open-file parentheses on a line of ordinary output.
    void ScanParentheses(std::string_view line)
    {
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k] == ')') {
                if (!Open.empty()) Open.pop_back();
            } else if (line[k] == '(') {
                std::size_t end = k + 1;
                if (end < line.size() && line[end] == '"') {
                    const std::size_t close = line.find('"', end + 1);
                    end = close == std::string_view::npos ? line.size() : close + 1;
                } else {
                    end = WordEnd(line, end);
                    // TeX writes a name with blanks as it is ("(./my dir/a.tex"):
                    // a path without an extension yet goes on after a blank.
                    while (end + 1 < line.size() && line[end] == ' ' &&
                           LooksLikeFile(line.substr(k + 1, end - k - 1)) &&
                           !HasExtension(line.substr(k + 1, end - k - 1)) &&
                           WordEnd(line, end + 1) > end + 1)
                        end = WordEnd(line, end + 1);
                }
                const std::string_view word = Unquoted(line.substr(k + 1, end - k - 1));
                Open.push_back({LooksLikeFile(word), std::string(word)});
                k = end - 1;
            }
        }
    }

    // The error of the file-line-error form, "file:line: text".
    bool FileLineError(std::string_view line)
    {
        std::size_t colon = 0;
        while ((colon = line.find(':', colon)) != std::string_view::npos) {
            const std::size_t digits = colon + 1;
            std::size_t end = digits;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0)
                ++end;
            if (end > digits && line.substr(end, 2) == ": ") {
                const std::string_view file = line.substr(0, colon);
                if (!LooksLikeFile(file)) return false;
                AddError(SourceName(file), NumberAt(line, digits).value_or(0),
                         std::string(line.substr(end + 2)));
                return true;
            }
            ++colon;
        }
        return false;
    }

    // The lines of TeX's context after an error, up to the "l.N" line and the
    // one that continues it: they show the input, whose parentheses are no
    // files. Returns the last line of the context.
    std::size_t SkipContext(const std::vector<std::string>& lines, std::size_t i)
    {
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            // A context line may hold only blanks; an empty line ends it.
            if (line.empty() || StartsWith(line, "! ")) return k - 1;
            if (StartsWith(line, "l.")) {
                if (const std::optional<int> number = NumberAt(line, 2)) {
                    for (std::size_t e : Unnumbered) Errors[e].Line = *number;
                    Unnumbered.clear();
                    return std::min(k + 1, lines.size() - 1);
                }
            }
        }
        return lines.size() - 1;
    }

    // The lines up to the next blank one; returns the last of them.
    static std::size_t BlockEnd(const std::vector<std::string>& lines, std::size_t i)
    {
        std::size_t k = i;
        while (k + 1 < lines.size() && !IsBlank(lines[k + 1])) ++k;
        return k;
    }

    static bool IsWarning(std::string_view line)
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view head = line.substr(0, colon);
        const bool source = StartsWith(head, "LaTeX ") || StartsWith(head, "Package ") ||
                            StartsWith(head, "Class ") || StartsWith(head, "pdfTeX ");
        return source && (head.ends_with(" Warning") || head.ends_with(" warning"));
    }

    // A warning with the lines that continue it, which LaTeX indents or
    // starts with "(package)".
    std::size_t ReadWarning(const std::vector<std::string>& lines, std::size_t i)
    {
        const std::size_t last = BlockEnd(lines, i);
        std::string text = lines[i];
        for (std::size_t k = i + 1; k <= last; ++k) {
            std::string_view more = lines[k];
            if (StartsWith(more, "(")) {
                const std::size_t close = more.find(')');
                if (close != std::string_view::npos) more.remove_prefix(close + 1);
            }
            while (!more.empty() && more.front() == ' ') more.remove_prefix(1);
            text += ' ';
            text += more;
        }
        const int line = NumberAfter(text, "on input line ").value_or(0);
        Warnings.push_back({TLogMessage::TKind::Warning, CurrentFile(), line, std::move(text)});
        return last;
    }

    // "Overfull \hbox (...) in paragraph at lines 5--6", then the box as
    // TeX shows it, which holds the typeset text.
    std::size_t ReadBox(const std::vector<std::string>& lines, std::size_t i)
    {
        const std::string& text = lines[i];
        std::optional<int> line = NumberAfter(text, "at lines ");
        if (!line) line = NumberAfter(text, "at line ");
        Warnings.push_back({TLogMessage::TKind::Warning, CurrentFile(), line.value_or(0), text});
        std::size_t last = BlockEnd(lines, i);
        while (last + 2 < lines.size() && IsBlank(lines[last + 1]) &&
               (StartsWith(lines[last + 2], "\\hbox(") || StartsWith(lines[last + 2], "\\vbox(")))
            last = BlockEnd(lines, last + 2);
        return last;
    }

    // Reads the line at i (and those that belong to it); returns the last one read.
    std::size_t ReadLine(const std::vector<std::string>& lines, std::size_t i)
    {
        const std::string& line = lines[i];
        if (StartsWith(line, "! ") || line == "!") {
            AddError(CurrentFile(), 0, line.size() > 2 ? line.substr(2) : std::string());
            return SkipContext(lines, i);
        }
        if (StartsWith(line, "Runaway ") && line.ends_with("?")) {
            Runaway = line;
            return std::min(i + 1, lines.size() - 1);  // the runaway text
        }
        if (StartsWith(line, "? ")) return i;  // an answer typed at TeX's prompt
        if (const std::size_t at = line.find(kOutputWritten); at != std::string::npos) {
            Report.Complete = true;
            // The DVI file's name may hold " (": the count follows the last one.
            const std::size_t open = line.rfind(" (");
            Report.Pages =
                open != std::string::npos && open > at ? NumberAt(line, open + 2).value_or(0) : 0;
            return i;
        }
        if (line.find(kNoPages) != std::string::npos) {
            Report.Complete = true;
            Report.Pages = 0;
            return i;
        }
        if (IsWarning(line)) return ReadWarning(lines, i);
        if (StartsWith(line, "Overfull \\") || StartsWith(line, "Underfull \\"))
            return ReadBox(lines, i);
        if (StartsWith(line, "Missing character: ")) {
            Warnings.push_back({TLogMessage::TKind::Warning, CurrentFile(), 0, line});
            return i;
        }
        if (FileLineError(line)) return SkipContext(lines, i);
        ScanParentheses(line);
        return i;
    }

    std::string Directory;
    std::string DocName;
    std::vector<TOpen> Open;
    std::vector<TLogMessage> Errors;
    std::vector<TLogMessage> Warnings;
    // Errors still waiting for the "l.N" of their context.
    std::vector<std::size_t> Unnumbered;
    // "Runaway argument?" before the error it explains.
    std::string Runaway;
    // Whether TeX wrote its last line, and its page count.
    TLogReport Report;
};

// "1 erreur", "2 erreurs": French puts 0 and 1 in the singular.
std::string Count(int n, std::string_view word)
{
    std::string text = std::to_string(n) + " " + std::string(word);
    if (n > 1) text += 's';
    return text;
}

}  // namespace

int TLogReport::Errors() const
{
    return static_cast<int>(
        std::count_if(Messages.begin(), Messages.end(),
                      [](const TLogMessage& m) { return m.Kind == TLogMessage::TKind::Error; }));
}

int TLogReport::Warnings() const { return static_cast<int>(Messages.size()) - Errors(); }

TLogReport ReadTexLog(std::string_view log, std::string_view documentDirectory,
                      std::string_view docName)
{
    return LogReader(documentDirectory, docName).Read(log);
}

bool EndsTexLog(std::string_view tail)
{
    // The text at the start of the tail, or at the start of a line in it.
    const auto hasLine = [tail](std::string_view start) {
        for (std::size_t at = tail.find(start); at != std::string_view::npos;
             at = tail.find(start, at + 1))
            if (at == 0 || tail[at - 1] == '\n') return true;
        return false;
    };
    return hasLine(kOutputWritten) || hasLine(kNoPages);
}

std::string MessageLine(const TLogMessage& message)
{
    std::string line = message.File + ":";
    if (message.Line > 0) line += std::to_string(message.Line) + ":";
    return line + " " + message.Text;
}

std::string SummaryLine(std::string_view docName, const TLogReport& report)
{
    std::string line = std::string(docName) + ".tex : ";
    if (report.Messages.empty()) return line + "composé, " + Count(report.Pages, "page");
    return line + Count(report.Errors(), "erreur") + ", " +
           Count(report.Warnings(), "avertissement");
}
