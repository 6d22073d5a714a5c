#include "DialInit.hpp"

#include <string>

#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "Texts.hpp"
#include "platform/TFileOpenDialog.hpp"
#include "platform/WinApi.hpp"

DialInit::DialInit(TDialog* owner, DosWinExec& runner)
    : TDialog(owner, DialogTemplate(1)), RunnerRef(runner), ParamEdit(this, 102)
{
    SetCommandTable<DialInit>({
        {1, &DialInit::CmInitOk},
        {104, &DialInit::CmInitFichier},
    });
}

DialInit::~DialInit() = default;

void DialInit::CmInitFichier()
{
    TOpenSaveDialog::TData data(TOpenSaveDialog::TData::PathMustExist |
                                    TOpenSaveDialog::TData::HideReadOnly,
                                texts::BatchFilter, texts::FormatScriptDirectory, "*");
    if (TFileOpenDialog(this, data).Execute() != IDOK) return;
    // "OK" reads 245 characters: a longer path would name another file.
    if (data.FileName.size() > kMaxParameterText) {
        MessageBox(this, texts::PathTooLong, texts::FileNameError, kMessageStyle);
        return;
    }
    ParamEdit.SetText(data.FileName);
}

void DialInit::CmInitOk()
{
    std::string text = ParamEdit.GetText();
    if (text.size() > kMaxParameterText) text.clear();
    // The batch file's name without its directory.
    if (const auto separator = text.find_last_of("\\/"); separator != std::string::npos)
        text.erase(0, separator + 1);
    TDialog* owner = GetParent();
    CloseWindow(IDOK);
    // No batch file chosen yet: nothing to run.
    if (text.empty()) return;
    if (!RunnerRef.HasLetters()) {
        MessageBox(owner, texts::ChooseFormat, texts::FormatError, kMessageStyle);
        return;
    }
    RunnerRef.Exec(DosWinExec::kBatch, text, "");
}
