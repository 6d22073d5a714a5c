#include "DosWinExec.hpp"

#include "platform/TCommandLine.hpp"
#include "platform/WinApi.hpp"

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
    if (line.Text.size() > kLineSize - 1) return 0;
    return WinExec(line, SW_SHOW);
}
