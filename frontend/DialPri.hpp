#pragma once
// The main dialog (template 3): the whole state of the program, the document,
// format and language, the editor and viewer commands, the command runner and
// the history file. Every user action starts from one of its buttons.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "myfichier.hpp"
#include "platform/TDialog.hpp"
#include "platform/TEdit.hpp"

class DialMessages;

class DialPri : public TDialog {
public:
    struct TKey {
        int Id;
        const char* Key;
    };
    // The keys of the main dialog's commands; each button's tooltip names its key.
    static constexpr std::array<TKey, 7> kKeys{{
        {MainControl::Fichier, "Ctrl+O"},
        {MainControl::Editer, "Ctrl+E"},
        {MainControl::Composer, "F6"},
        {MainControl::VoirImp, "F7"},
        {MainControl::VoirLog, "Ctrl+L"},
        {MainControl::Messages, "Ctrl+M"},
        {MainControl::Quitter, "Ctrl+Q"},
    }};

    // The start-up steps: environment, NT detection, history. A document, when
    // given, fills the Document field at set-up, after the history.
    explicit DialPri(std::optional<std::string> document = std::nullopt);
    // Saves the history record.
    ~DialPri() override;

    void SetupWindow() override;
    void SessionEnding() override;

    // Makes the document's drive and directory current and reduces DocName to
    // its base name; 0, or -1 when the action must stop (a message was shown).
    int ResolveDocument();

    void CmFichier();
    void CmEditer();
    void CmComposer();
    void CmVoirImp();
    void CmConfigurer();
    void CmQuitter();
    void CmVoirLog();
    // Shows the messages window with the document's log as it is now.
    void CmMessages();

    std::int16_t GetFormatCode() const { return FormatCode; }
    std::int16_t GetLanguageCode() const { return LanguageCode; }
    const std::string& GetDocName() const { return DocName; }
    const std::string& GetDocPath() const { return DocPath; }
    const std::string& GetFormatArg() const { return FormatArg; }
    const DosWinExec& GetRunner() const { return Runner; }
    const std::string& GetHistoryName() const { return History.GetName(); }
    // The messages window (created when first needed).
    DialMessages& GetMessages();

private:
    void RestoreFromHistory();
    // ResolveDocument, then the program (if defined) on DocName + extension.
    void RunOnDocument(const std::optional<std::string>& program, const char* extension);
    void SaveHistory();
    void Message(const char* text, const char* caption);

    myfichier History;
    std::int16_t FormatCode = 100;
    std::int16_t LanguageCode = 100;
    std::optional<std::string> EditorCommand;
    std::optional<std::string> ViewerCommand;
    std::string FormatArg;
    std::string DocName;
    std::string DocPath;
    TEdit DocumentEdit;
    TEdit FormatEdit;
    TEdit LanguageEdit;
    DosWinExec Runner;
    // KOLMEX names a directory: the history is read and written.
    bool HistoryEnabled = false;
    // A whole history record was read at start-up.
    bool HistoryLoaded = false;
    // The document named on the command line.
    std::optional<std::string> InitialDocument;
    std::unique_ptr<DialMessages> Messages;
};
