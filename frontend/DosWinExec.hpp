#pragma once
// The command runner: builds one command line and starts it with WinExec.
//   direct form: program " " arguments
//   batch form:  "km_exec.bat " (NT: "km_exnt.bat ") letters " " program " "
//                arguments, where under NT "doarab.bat" becomes
//                "doarabnt.bat" and a leading "&" of the arguments gets "^".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TDialog;
struct TCommandLine;

class DosWinExec {
public:
    // The command line's buffer: 255 characters and the terminator.
    static constexpr std::size_t kLineSize = 256;
    static constexpr std::int16_t kDirect = 1;
    static constexpr std::int16_t kBatch = 0;

    void SetNT(std::int16_t flag) { IsNT = flag; }
    void SetLetters(std::string_view language, std::string_view engine);
    // The dialog that owns the message boxes of a failed start (null: none).
    void SetOwner(TDialog* owner) { Owner = owner; }
    // Told of every batch-form line that started, with its program as the
    // caller gave it ("tex", "doarab.bat"), after WinExec returned.
    void SetOnStarted(std::function<void(std::string_view program)> onStarted)
    {
        OnStarted = std::move(onStarted);
    }
    // WinExec's result; a line longer than kLineSize - 1 characters, or a batch
    // line before any letters were set, is not started (result 0). When a
    // line is not started, a message box names the program and says why; what
    // a started program does is not looked at.
    int Exec(std::int16_t form, std::string_view program, std::string_view arguments);
    // The reason, in French, for a WinExec result below 32.
    static const char* FailureReason(int result);

    // The command line Exec starts.
    TCommandLine BuildLine(std::int16_t form, std::string_view program,
                           std::string_view arguments) const;
    bool HasLetters() const { return LettersSet; }
    std::int16_t GetNT() const { return IsNT; }
    const std::string& GetLangLetter() const { return LangLetter; }
    const std::string& GetEngineLetter() const { return EngineLetter; }

private:
    std::string LangLetter;
    std::string EngineLetter;
    std::int16_t IsNT = 0;
    bool LettersSet = false;
    TDialog* Owner = nullptr;
    std::function<void(std::string_view)> OnStarted;
};
