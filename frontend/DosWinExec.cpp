/*
 * Starts other programs from a single command line, either directly or through a batch file that
 * receives the language and engine letters first. SetLetters has to be called before a batch run
 * can start. Exec builds the line, checks its length and launches it; failures are shown to the
 * user, and a started batch run is announced through OnStarted.
 */
#include "DosWinExec.hpp"

#include <string>

#include "Messages.hpp"
#include "Texts.hpp"
#include "platform/TCommandLine.hpp"
#include "platform/WinApi.hpp"

namespace {

// "Impossible de lancer « program » : reason !", program being the first word
// of the line, the one that was to be started.
void ReportFailure(TDialog* owner, const std::string& line, const char* reason)
{
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = line.find_first_of(" \t", start);
    // The test on start keeps substr from throwing on a blank line. For a batch run the name shown
    // is the batch file's, not the tool's.
    const std::string program =
        start == std::string::npos ? std::string() : line.substr(start, end - start);
    const std::string text = std::string(texts::CannotStart) + program + texts::CannotStartReason +
                             reason + texts::CannotStartEnd;
    ShowMessage(owner, text.c_str(), texts::ProgramError);
}

}  // namespace

const char* DosWinExec::FailureReason(int result)
{
    switch (result) {
    case winexec::FileNotFound:
        return texts::ProgramNotFound;
    case winexec::PathNotFound:
        return texts::PathNotFound;
    case winexec::AccessDenied:
        return texts::AccessDenied;
    case winexec::OutOfMemory:
        return texts::OutOfMemory;
    case winexec::BadFormat:
        return texts::NotExecutable;
    default:
        return texts::SystemFailure;
    }
}

void DosWinExec::SetLetters(std::string_view language, std::string_view engine)
{
    LangLetter = language;
    EngineLetter = engine;
    LettersSet = true;
}

TCommandLine DosWinExec::BuildLine(std::int16_t form, std::string_view program,
                                   std::string_view arguments) const
{
    TCommandLine line;
    line.Direct = form != 0;
    if (line.Direct) {
        line.Text = program;
        line.Text += ' ';
    } else {
        line.Text = IsNT == 1 ? "km_exnt.bat " : "km_exec.bat ";
        line.Text += LangLetter;
        line.Text += EngineLetter;
        line.Text += ' ';
        // Only the line gets the NT name; OnStarted still receives "doarab.bat", which the main
        // dialog compares against.
        line.Text +=
            IsNT == 1 && program == "doarab.bat" ? std::string_view("doarabnt.bat") : program;
        line.Text += ' ';
        // cmd.exe takes a bare "&" as a command separator, so "&x doc" is passed as "^&x doc".
        if (IsNT == 1 && !arguments.empty() && arguments.front() == '&') line.Text += '^';
    }
    // Taken before the arguments are appended: "edit a.tex" gives 5.
    line.ArgumentsAt = line.Text.size();
    line.Text += arguments;
    return line;
}

int DosWinExec::Exec(std::int16_t form, std::string_view program, std::string_view arguments)
{
    // Without letters a batch run ends silently with 0.
    if (form == kBatch && !LettersSet) return 0;
    const TCommandLine line = BuildLine(form, program, arguments);
    // An overlong line is refused whole, never cut.
    if (line.Text.size() > kLineSize - 1) {
        ReportFailure(Owner, line.Text, texts::LineTooLong);
        return 0;
    }
    const int result = WinExec(line, SW_SHOW);
    // Results below FirstStarted are error codes.
    if (result < winexec::FirstStarted)
        ReportFailure(Owner, line.Text, FailureReason(result));
    else if (form == kBatch && OnStarted)
        OnStarted(program);
    return result;
}
