#include "DosWinExec.hpp"

#include <string>

#include "Messages.hpp"
#include "Texts.hpp"
#include "platform/TCommandLine.hpp"
#include "platform/WinApi.hpp"

namespace {

// WinExec results below 32 that the loader gives.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kBadFormat = 11;
// From this value on, WinExec has started the program.
constexpr int kFirstStarted = 32;

// "Impossible de lancer « program » : reason !", program being the first word
// of the line, the one that was to be started.
void ReportFailure(TDialog* owner, const std::string& line, const char* reason)
{
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = line.find_first_of(" \t", start);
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
    case kFileNotFound:
        return texts::ProgramNotFound;
    case kPathNotFound:
        return texts::PathNotFound;
    case kAccessDenied:
        return texts::AccessDenied;
    case kOutOfMemory:
        return texts::OutOfMemory;
    case kBadFormat:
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
        line.Text +=
            IsNT == 1 && program == "doarab.bat" ? std::string_view("doarabnt.bat") : program;
        line.Text += ' ';
        if (IsNT == 1 && !arguments.empty() && arguments.front() == '&') line.Text += '^';
    }
    line.ArgumentsAt = line.Text.size();
    line.Text += arguments;
    return line;
}

int DosWinExec::Exec(std::int16_t form, std::string_view program, std::string_view arguments)
{
    if (form == kBatch && !LettersSet) return 0;
    const TCommandLine line = BuildLine(form, program, arguments);
    if (line.Text.size() > kLineSize - 1) {
        ReportFailure(Owner, line.Text, texts::LineTooLong);
        return 0;
    }
    const int result = WinExec(line, SW_SHOW);
    if (result < kFirstStarted) ReportFailure(Owner, line.Text, FailureReason(result));
    return result;
}
