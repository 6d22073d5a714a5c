#include "DialMessages.hpp"

#include <vector>

#include "DosWinExec.hpp"
#include "EditorLine.hpp"
#include "Messages.hpp"
#include "Texts.hpp"
#include "platform/WinApi.hpp"

namespace {

// Whether the bytes are UTF-8 throughout.
bool IsUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        if (i + more >= bytes.size() && more > 0) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// TeX writes a document's bytes as they are: a line that is not UTF-8 is
// shown as Latin-1.
std::string Shown(std::string_view bytes)
{
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string text;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            text += byte;
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

}  // namespace

DialMessages::DialMessages(TDialog* owner, std::optional<std::string> editor, DosWinExec& runner)
    : Owner(owner), Editor(std::move(editor)), Runner(runner)
{
    List.SetOnActivated([this](int row) { OpenMessage(row); });
}

namespace {

std::string LogPath(const std::string& directory, const std::string& docName)
{
    return (directory == "/" ? "/" : directory + "/") + docName + ".log";
}

}  // namespace

int DialMessages::Load(const std::string& directory, const std::string& docName, TLogReport& report)
{
    std::string log;
    const int read = TFileWatcher::ReadFile(LogPath(directory, docName), kMaxLogBytes, log);
    report = read < 0 ? TLogReport() : ReadTexLog(log, directory, docName);
    return read;
}

void DialMessages::Fill(const std::string& directory, const std::string& docName, TLogReport report,
                        int read)
{
    // The rows and the messages they open change together.
    Directory = directory;
    DocName = docName;
    Current = std::move(report);
    List.SetTitle(std::string(texts::MessagesTitle) + DocName + ".tex");
    std::vector<std::string> lines;
    for (const TLogMessage& message : Current.Messages)
        lines.push_back(Shown(MessageLine(message)));
    if (read < 0) {
        List.SetHeading(DocName + ".tex : " + texts::NoLog + DocName + ".log");
    } else {
        std::string heading = SummaryLine(DocName, Current);
        if (read > 0) heading += texts::LogCut;
        List.SetHeading(heading);
        if (lines.empty()) lines.emplace_back(kNoMessage);
    }
    List.SetLines(lines);
}

void DialMessages::WatchBuild(const std::string& directory, const std::string& docName)
{
    BuildDirectory = directory;
    BuildDocName = docName;
    Watcher.Watch(directory, docName + ".log", [this] { LogChanged(); });
}

void DialMessages::LogChanged()
{
    // While TeX writes the log in place, every write is a change: the whole
    // log is read only once its last line is there.
    std::string tail;
    if (TFileWatcher::ReadTail(LogPath(BuildDirectory, BuildDocName), kTailBytes, tail) != 0 ||
        !EndsTexLog(tail))
        return;
    TLogReport report;
    const int read = Load(BuildDirectory, BuildDocName, report);
    // TeX is still writing it: its last line is not there yet. A log cut at
    // kMaxLogBytes cannot show its end: it is taken as it is.
    if (read < 0 || (read == 0 && !report.Complete)) return;
    Watcher.Stop();
    const bool messages = !report.Messages.empty();
    Fill(BuildDirectory, BuildDocName, std::move(report), read);
    if (messages) List.ShowWithoutFocus();
}

void DialMessages::ShowLog(const std::string& directory, const std::string& docName)
{
    TLogReport report;
    const int read = Load(directory, docName, report);
    Fill(directory, docName, std::move(report), read);
    List.ShowAndActivate();
}

void DialMessages::OpenMessage(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= Current.Messages.size()) return;
    // EDITEUR undefined or empty: the start-up said so; nothing runs.
    if (!Editor || Editor->empty()) return;
    const TLogMessage& message = Current.Messages[static_cast<std::size_t>(row)];
    // The files are named from the document's directory.
    if (ChangeDirectory(Directory) != 0) {
        ShowMessage(Owner, texts::NoDirectory, texts::FileNameError);
        return;
    }
    const TEditorCommand command = EditorAtLine(*Editor, message.File, message.Line);
    Runner.Exec(DosWinExec::kDirect, command.Program, command.Arguments);
}
