#pragma once
// How the editor named by EDITEUR is told to open a file at a line. The
// editor is the first word of EDITEUR, or the word after "-e" when EDITEUR
// starts a terminal emulator; it is known by its name without directory:
//   vi vim nvim emacs nano gedit mousepad geany micro joe kak: +LINE FILE
//   kate kwrite: -l LINE FILE
//   code: -g FILE:LINE
// Any other editor, and any line 0, gets the file alone.

#include <string>
#include <string_view>

struct TEditorCommand {
    // EDITEUR with the options that name the line.
    std::string Program;
    // The file (with ":LINE" for code).
    std::string Arguments;
};

TEditorCommand EditorAtLine(std::string_view editeur, std::string_view file, int line);
