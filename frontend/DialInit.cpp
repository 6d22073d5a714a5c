/*
 * Fills an edit field with the path of a batch file and, on OK, passes only that file's bare name
 * to the runner. The file dialog merely sets the field, so OK treats a typed name the same way.
 * The dialog closes before anything runs.
 */
#include "DialInit.hpp"

#include <string>

#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "Messages.hpp"
#include "Texts.hpp"
#include "platform/TFileOpenDialog.hpp"
#include "platform/WinApi.hpp"

DialInit::DialInit(TDialog* owner, DosWinExec& runner)
    : TDialog(owner, DialogTemplate(InitTemplate)), RunnerRef(runner),
      ParamEdit(this, InitControl::ParamEdit)
{
    SetCommandTable<DialInit>({
        {InitControl::Ok, &DialInit::CmInitOk},
        {InitControl::Fichier, &DialInit::CmInitFichier},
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
        ShowMessage(this, texts::PathTooLong, texts::FileNameError);
        return;
    }
    ParamEdit.SetText(data.FileName);
}

void DialInit::CmInitOk()
{
    std::string text = ParamEdit.GetText();
    // Emptying an over-long text sends it to the empty case below: the dialog closes and nothing
    // runs.
    if (text.size() > kMaxParameterText) text.clear();
    // The batch file's name without its directory.
    if (const auto separator = text.find_last_of("\\/"); separator != std::string::npos)
        text.erase(0, separator + 1);
    // Fetched before the close, because the request for a format is raised on the parent, not on
    // this dialog.
    TDialog* owner = GetParent();
    CloseWindow(IDOK);
    // No batch file chosen yet: nothing to run.
    if (text.empty()) return;
    if (!RunnerRef.HasLetters()) {
        AskForFormat(owner);
        return;
    }
    RunnerRef.Exec(DosWinExec::kBatch, text, "");
}
