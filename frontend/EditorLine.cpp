#include "EditorLine.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::array<std::string_view, 11> kPlusLine{
    "vi", "vim", "nvim", "emacs", "nano", "gedit", "mousepad", "geany", "micro", "joe", "kak"};
constexpr std::array<std::string_view, 2> kDashL{"kate", "kwrite"};
constexpr std::array<std::string_view, 16> kTerminals{"x-terminal-emulator",
                                                      "xterm",
                                                      "uxterm",
                                                      "gnome-terminal",
                                                      "konsole",
                                                      "xfce4-terminal",
                                                      "lxterminal",
                                                      "mate-terminal",
                                                      "qterminal",
                                                      "terminator",
                                                      "tilix",
                                                      "urxvt",
                                                      "rxvt",
                                                      "alacritty",
                                                      "kitty",
                                                      "foot"};

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string_view BaseName(std::string_view word)
{
    const std::size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The editor's name: the first word, or the word after -e of a terminal.
std::string_view EditorName(std::string_view editeur)
{
    const std::vector<std::string_view> words = Words(editeur);
    if (words.empty()) return {};
    if (OneOf(kTerminals, BaseName(words.front()))) {
        const auto e = std::find(words.begin() + 1, words.end(), "-e");
        if (e != words.end() && e + 1 != words.end()) return BaseName(*(e + 1));
    }
    return BaseName(words.front());
}

}  // namespace

TEditorCommand EditorAtLine(std::string_view editeur, std::string_view file, int line)
{
    TEditorCommand command{std::string(editeur), std::string(file)};
    if (line <= 0) return command;
    const std::string number = std::to_string(line);
    const std::string_view name = EditorName(editeur);
    if (OneOf(kPlusLine, name)) {
        command.Program += " +" + number;
    } else if (OneOf(kDashL, name)) {
        command.Program += " -l " + number;
    } else if (name == "code") {
        command.Program += " -g";
        command.Arguments += ":" + number;
    }
    return command;
}
