#pragma once
// The messages window "Messages de composition — N.tex": after a build it
// lists the errors and warnings of the document's log, one a line as
// "file:line: message", errors first, under a first line with the counts
// and the outcome. After a build starts, the document's N.log is watched
// (file-system change notification, nothing waits); once a complete log
// replaces the one that was there, the list is replaced and the window is
// shown, without taking the keyboard focus, when the log holds a message.
// Double-click or Enter on a message starts the editor (EDITEUR) on its file
// at its line, in the document's directory, through the runner.

#include <cstddef>
#include <optional>
#include <string>

#include "TexLog.hpp"
#include "platform/TFileWatcher.hpp"
#include "platform/TListWindow.hpp"

class DosWinExec;
class TDialog;

class DialMessages {
public:
    // A log longer than this is read up to it.
    static constexpr std::size_t kMaxLogBytes = 64u << 20;
    // The end of the log looked at for TeX's last line.
    static constexpr std::size_t kTailBytes = 4096;

    DialMessages(TDialog* owner, std::optional<std::string> editor, DosWinExec& runner);

    // A build of docName has just started in directory (absolute): its log
    // is watched until a complete one is there.
    void WatchBuild(const std::string& directory, const std::string& docName);
    // Reads the document's log as it is now and shows the window, activated.
    void ShowLog(const std::string& directory, const std::string& docName);
    // Starts the editor on the message of this row (other rows: nothing).
    void OpenMessage(int row);

    TListWindow& Window() { return List; }
    const TLogReport& Report() const { return Current; }
    bool Watching() const { return Watcher.Watching(); }

private:
    // Reads the log into report: 0, 1 when cut at kMaxLogBytes, -1 when it
    // cannot be read.
    static int Load(const std::string& directory, const std::string& docName, TLogReport& report);
    // Shows the report (read as Load returned) in the window.
    void Fill(const std::string& directory, const std::string& docName, TLogReport report,
              int read);
    void LogChanged();

    TDialog* Owner;
    std::optional<std::string> Editor;
    DosWinExec& Runner;
    TListWindow List;
    TFileWatcher Watcher;
    // The build watched.
    std::string BuildDirectory;
    std::string BuildDocName;
    // The log the window shows.
    std::string Directory;
    std::string DocName;
    TLogReport Current;
};
