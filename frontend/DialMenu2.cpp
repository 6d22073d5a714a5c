/*
 * Carries out the tool dialog's commands: running a tool on the current document or deleting files
 * that belong to it. A tool command closes the dialog, checks that the runner has its letters, and
 * only then hands the program and its arguments to the runner. The clean-up commands need no
 * letters and go straight to deletion, which does nothing while the document name is empty.
 */
#include "DialMenu2.hpp"

#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "Formats.hpp"
#include "Messages.hpp"
#include "Texts.hpp"
#include "fichier.hpp"
#include "platform/WinApi.hpp"

DialMenu2::DialMenu2(TDialog* owner, const std::string& docName, std::int16_t formatCopy,
                     DosWinExec& runner)
    : TDialog(owner, DialogTemplate(ToolTemplate)), FormatCopy(formatCopy), DocNameRef(docName),
      OwnerWindow(owner), RunnerRef(runner)
{
    SetCommandTable<DialMenu2>({
        {ToolControl::Tavrelin, &DialMenu2::CmTavrelin},
        {ToolControl::Pelkar, &DialMenu2::CmPelkar},
        {ToolControl::Dvicopy, &DialMenu2::CmDvicopy},
        {ToolControl::Dvitype, &DialMenu2::CmDvitype},
        {ToolControl::Makeindex, &DialMenu2::CmMakeindex},
        {ToolControl::Bibtex, &DialMenu2::CmBibtex},
        {ToolControl::NettoyagePartiel, &DialMenu2::CmNettoyagePartiel},
        {ToolControl::NettoyageComplet, &DialMenu2::CmNettoyageComplet},
    });
}

DialMenu2::~DialMenu2() = default;

// True means the caller must stop: the user is sent to choose a format and the command is dropped,
// not resumed afterwards.
bool DialMenu2::NeedsLetters()
{
    if (RunnerRef.HasLetters()) return false;
    // The owner is passed because callers have already closed this dialog.
    AskForFormat(OwnerWindow);
    return true;
}

void DialMenu2::RunTool(std::string_view program)
{
    CloseWindow(IDOK);
    if (NeedsLetters()) return;
    RunnerRef.Exec(DosWinExec::kBatch, program, DocNameRef);
}

void DialMenu2::CmTavrelin()
{
    // Without a format the format text is empty: doarab.bat then composes
    // with plain TeX.
    const TFormat* format = FindFormat(FormatCopy);
    // The trailing space separates the format from what follows: for document "memo", no format
    // gives "xxxxxxx memo".
    const std::string formatText = format != nullptr ? std::string(format->Argument) + " " : "";
    const std::string arguments = formatText + "xxxxxxx " + DocNameRef;
    CloseWindow(IDOK);
    if (NeedsLetters()) return;
    RunnerRef.Exec(DosWinExec::kBatch, "doarab.bat", arguments);
}

void DialMenu2::CmPelkar() { RunTool("pelkar.bat"); }
void DialMenu2::CmDvicopy() { RunTool("dvicopy.bat"); }
void DialMenu2::CmDvitype() { RunTool("dvitype.bat"); }
void DialMenu2::CmMakeindex() { RunTool("makeindx.exe"); }
void DialMenu2::CmBibtex() { RunTool("bibtex.exe"); }

void DialMenu2::DeleteDocumentFiles(std::string_view extension)
{
    // Going through DeleteFixedFile applies its empty-name check; document "memo" with ".log"
    // deletes "memo.log".
    DeleteFixedFile(DocNameRef + std::string(extension));
}

void DialMenu2::DeleteFixedFile(std::string_view name)
{
    // Without a document name, ".log" alone is no file of the document; and
    // only a document's clean-up removes the filter's output.
    if (DocNameRef.empty()) return;
    fichier file;
    file.SetName(std::string(name));
    file.Delete();
}

void DialMenu2::CmNettoyagePartiel()
{
    CloseWindow(IDOK);
    for (std::string_view extension : kPartialExtensions) DeleteDocumentFiles(extension);
    for (std::string_view name : kPartialFixedNames) DeleteFixedFile(name);
}

void DialMenu2::CmNettoyageComplet()
{
    // This also closes the dialog, so no second CloseWindow is needed here.
    CmNettoyagePartiel();
    for (std::string_view extension : kCompleteExtensions) DeleteDocumentFiles(extension);
}
