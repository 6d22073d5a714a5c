#pragma once
// Reading a TeX log (tex, etex, latex of TeX Live): the errors and warnings of
// a build, with the source file and line each is about, and whether the log
// is complete (TeX wrote its last line, "Output written on ..." or "No pages
// of output.").
//
// Both of TeX's forms are read: the classic one ("! message" followed by the
// context with "l.21 ...") and the file-line-error one ("./foo.tex:21:
// message"). The file of a message is the innermost file open at that point,
// taken from TeX's open-file parentheses ("(./foo.tex" ... ")"), read across
// the lines TeX wraps at 79 characters. Files are named relative to the
// document's directory; the work file of the Arabic route (xxxxxxx.tex) is
// named after the document (N.tex). Nothing here fails: text that is no
// message is skipped.

#include <string>
#include <string_view>
#include <vector>

struct TLogMessage {
    enum class TKind { Error, Warning };
    TKind Kind = TKind::Error;
    // Relative to the document's directory, or absolute when outside it.
    std::string File;
    // 0: TeX gave no line.
    int Line = 0;
    // As TeX wrote it, without the "! " or "file:line: " in front.
    std::string Text;
};

struct TLogReport {
    // Errors first, then warnings, each in the order of the log.
    std::vector<TLogMessage> Messages;
    // TeX wrote its last line.
    bool Complete = false;
    // The pages of "Output written on ..."; 0 when there was no output.
    int Pages = 0;
    int Errors() const;
    int Warnings() const;
};

// The work file's base name on the Arabic route.
inline constexpr char kArabicWorkName[] = "xxxxxxx";

// Reads the log of the document docName (base name, no extension) composed
// in documentDirectory (absolute).
TLogReport ReadTexLog(std::string_view log, std::string_view documentDirectory,
                      std::string_view docName);

// Whether the end of a log (its last few thousand bytes) holds TeX's last
// line: the log is complete.
bool EndsTexLog(std::string_view tail);

// "file:line: text", or "file: text" without a line.
std::string MessageLine(const TLogMessage& message);

// The first line of the messages window: "N.tex : 2 erreurs, 3 avertissements"
// (singular for 0 and 1), or "N.tex : composé, 3 pages" without any message.
std::string SummaryLine(std::string_view docName, const TLogReport& report);

// The only line of a build without any message.
inline constexpr char kNoMessage[] = "Aucune erreur, aucun avertissement.";
