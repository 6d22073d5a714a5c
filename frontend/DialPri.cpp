#include "DialPri.hpp"

#include "DialMenu.hpp"
#include "DialMessages.hpp"
#include "DialogTemplates.hpp"
#include "Formats.hpp"
#include "Messages.hpp"
#include "Texts.hpp"
#include "platform/TFileOpenDialog.hpp"
#include "platform/WinApi.hpp"

namespace {

constexpr std::size_t npos = std::string::npos;

// "/" counts like "\" wherever the last separator is looked for.
std::size_t LastSeparator(const std::string& text) { return text.find_last_of("\\/"); }

// The drive number named by a path's first character: only an upper-case
// letter gives 0..25, anything else names no drive.
int DriveNumber(const std::string& text)
{
    const int first = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    return first - 'A';
}

// Whether a path with a directory part is relative: it starts neither with a
// separator nor with a drive ("C:").
bool IsRelative(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    return !(path.size() >= 2 && path[1] == ':');
}

}  // namespace

DialPri::DialPri(std::optional<std::string> document)
    : TDialog(nullptr, DialogTemplate(MainTemplate)), DocumentEdit(this, MainControl::DocumentEdit),
      FormatEdit(this, MainControl::FormatEdit), LanguageEdit(this, MainControl::LanguageEdit),
      InitialDocument(std::move(document))
{
    SetCommandTable<DialPri>({
        {MainControl::Fichier, &DialPri::CmFichier},
        {MainControl::Editer, &DialPri::CmEditer},
        {MainControl::Composer, &DialPri::CmComposer},
        {MainControl::VoirImp, &DialPri::CmVoirImp},
        {MainControl::Configurer, &DialPri::CmConfigurer},
        {MainControl::Quitter, &DialPri::CmQuitter},
        {MainControl::VoirLog, &DialPri::CmVoirLog},
        {MainControl::Messages, &DialPri::CmMessages},
    });

    EditorCommand = GetEnvironment("EDITEUR");
    if (!EditorCommand) Message(texts::EditorUndefined, texts::SystemError);
    ViewerCommand = GetEnvironment("VISION");
    if (!ViewerCommand) Message(texts::ViewerUndefined, texts::SystemError);

    DocName.clear();
    const std::optional<std::string> kolmex = GetEnvironment("KOLMEX");
    if (!kolmex) Message(texts::KolmexUndefined, texts::SystemError);

    // Any file of that name switches NT mode on: an installed one belongs to
    // root and cannot be opened for writing by the user.
    Runner.SetNT(TFile::IsPresent(GetWindowsDirectory() + texts::CmdExe) ? 1 : 0);
    Runner.SetOwner(this);
    // A build writes the document's log where it runs: the current directory.
    Runner.SetOnStarted([this](std::string_view program) {
        if (program == "tex" || program == "tex--xet" || program == "doarab.bat")
            GetMessages().WatchBuild(GetCurrentDirectory(), DocName);
    });

    // Without KOLMEX there is no history; a relative KOLMEX is taken from the
    // directory of the start, so the history does not follow the documents.
    if (kolmex && !kolmex->empty()) {
        HistoryEnabled = true;
        const std::string directory = MakeAbsolute(*kolmex);
        History.SetName(directory + texts::HistoryFileName);
        // Programs are not looked up there then; the history is still used.
        if (TFile::IsPresent(directory) && !DirectoryTrusted(directory))
            Message(texts::SharedKolmex, texts::SystemError);
    }
    if (HistoryEnabled && History.Exists() != 0 &&
        History.LoadRecord(DocPath, FormatCode, LanguageCode) == 1) {
        HistoryLoaded = true;
    } else {
        FormatCode = kNoChoice;
        LanguageCode = kNoChoice;
        DocPath.clear();
    }
}

DialPri::~DialPri() { SaveHistory(); }

DialMessages& DialPri::GetMessages()
{
    if (!Messages) Messages = std::make_unique<DialMessages>(this, EditorCommand, Runner);
    return *Messages;
}

void DialPri::SaveHistory()
{
    if (HistoryEnabled) History.SaveRecord(DocPath, FormatCode, LanguageCode);
}

void DialPri::SessionEnding() { SaveHistory(); }

void DialPri::Message(const char* text, const char* caption) { ShowMessage(this, text, caption); }

void DialPri::SetupWindow()
{
    for (const TKey& key : kKeys) SetKey(key.Id, key.Key);
    DocumentEdit.Clear();
    FormatEdit.Clear();
    if (HistoryLoaded) RestoreFromHistory();
    // As if the user had typed it: nothing is resolved until a button is pressed.
    if (InitialDocument) DocumentEdit.SetText(*InitialDocument);
}

void DialPri::RestoreFromHistory()
{
    FormatEdit.Clear();
    DocumentEdit.Clear();
    LanguageEdit.Clear();
    DocumentEdit.SetText(DocPath);
    // Every code other than 0 shows "Babel" here, 100 included.
    LanguageEdit.SetText(LanguageCode != 0 ? kBabelName : kFrenchName);
    const std::string_view language = LanguageLetter(LanguageCode);
    if (const TFormat* format = FindFormat(FormatCode)) {
        FormatEdit.SetText(format->Name);
        FormatArg = format->Argument;
        Runner.SetLetters(language, format->Engine);
    }
}

int DialPri::ResolveDocument()
{
    const std::string text = DocumentEdit.GetText();
    // The field is read with 255 bytes; a longer text is never cut.
    if (text.size() > kMaxText) {
        Message(texts::NameTooLong, texts::FileNameError);
        return -1;
    }
    DocName = text;
    std::string copy = DocName;
    int changed = 0;
    if (const std::size_t separator = LastSeparator(copy); separator != npos) {
        // A document directly under "/" lies in "/"; "\FOO.TEX" keeps an empty
        // directory part, which no change of directory accepts.
        if (separator == 0 && copy.front() == '/')
            copy = "/";
        else
            copy.resize(separator);
        SelectDrive(DriveNumber(copy));
        if (copy.size() == 2) copy += '\\';
        changed = ChangeDirectory(copy);
    } else if (const std::size_t colon = copy.rfind(':'); colon != npos) {
        const std::string drive = copy.substr(0, colon + 1);
        SelectDrive(DriveNumber(drive));
        changed = ChangeDirectory(drive.size() == 2 ? drive + '\\' : drive);
        // C:FOO.TEX becomes C:\FOO.TEX.
        DocName = drive + '\\' + text.substr(text.find(':') + 1);
    }
    // Otherwise a bare file name names a document of the current directory.
    if (changed != 0) {
        Message(texts::NoDirectory, texts::FileNameError);
        return -1;
    }
    if (DocName.size() > kMaxText) {
        Message(texts::NameTooLong, texts::FileNameError);
        return -1;
    }
    DocPath = DocName;
    // A relative name (a bare one, or one with a relative directory) is kept
    // as the absolute path of the directory just entered, so the history
    // names the same document wherever kolmex starts next.
    if (!DocName.empty() && IsRelative(DocName)) {
        const std::string current = GetCurrentDirectory();
        const char separator = current.find('\\') != npos ? '\\' : '/';
        std::string full = current;
        if (!full.empty() && LastSeparator(full) != full.size() - 1) full += separator;
        const std::size_t last = LastSeparator(DocName);
        full += last == npos ? DocName : DocName.substr(last + 1);
        if (!current.empty() && full.size() <= kMaxText) DocPath = full;
    }

    // Only a three-letter extension is removed, and only when its "." comes
    // after the last separator.
    const std::size_t size = DocName.size();
    if (size > 4 && DocName[size - 4] == '.') {
        const std::size_t separator = LastSeparator(DocName);
        if (separator == npos || separator < size - 4) DocName.resize(size - 4);
    }
    if (const std::size_t separator = LastSeparator(DocName); separator != npos)
        DocName.erase(0, separator + 1);
    return 0;
}

void DialPri::CmFichier()
{
    TOpenSaveDialog::TData data(TOpenSaveDialog::TData::PathMustExist |
                                    TOpenSaveDialog::TData::HideReadOnly,
                                texts::DocumentFilter, "", "*");
    if (TFileOpenDialog(this, data).Execute() == IDOK) DocumentEdit.SetText(data.FileName);
}

void DialPri::RunOnDocument(const std::optional<std::string>& program, const char* extension)
{
    if (ResolveDocument() != 0) return;
    // EDITEUR or VISION undefined or empty: the start-up said so; nothing runs.
    if (!program || program->empty()) return;
    const std::string arguments = DocName.empty() ? std::string() : DocName + extension;
    Runner.Exec(DosWinExec::kDirect, *program, arguments);
}

void DialPri::CmEditer() { RunOnDocument(EditorCommand, ".tex"); }

void DialPri::CmVoirImp() { RunOnDocument(ViewerCommand, ".dvi"); }

void DialPri::CmVoirLog() { RunOnDocument(EditorCommand, ".log"); }

void DialPri::CmComposer()
{
    if (ResolveDocument() != 0) return;
    const TFormat* format = FindFormat(FormatCode);
    if (format == nullptr) {
        AskForFormat(this);
        return;
    }
    Runner.Exec(DosWinExec::kBatch, format->Program, FormatArg + " " + DocName);
}

void DialPri::CmConfigurer()
{
    if (ResolveDocument() != 0) return;
    {
        DialMenu menu(this, FormatCode, LanguageCode, Runner, DocName);
        // The fields are refreshed however the dialog was closed.
        menu.Execute();
    }
    FormatEdit.Clear();
    LanguageEdit.Clear();
    // Unlike the restore at start-up, only 1 shows "Babel" here.
    if (LanguageCode == kBabel)
        LanguageEdit.SetText(kBabelName);
    else if (LanguageCode == kFrench)
        LanguageEdit.SetText(kFrenchName);
    if (const TFormat* format = FindFormat(FormatCode)) {
        FormatEdit.SetText(format->Name);
        FormatArg = format->Argument;
    }
}

void DialPri::CmQuitter() { CloseWindow(IDOK); }

void DialPri::CmMessages()
{
    if (ResolveDocument() != 0) return;
    GetMessages().ShowLog(GetCurrentDirectory(), DocName);
}
