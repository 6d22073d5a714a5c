#pragma once
// The main frame window: a title, a position in screen pixels and a dialog as
// its client. The client becomes a child window with a thin border and the
// frame is sized to fit it. The frame closes itself when its client's window
// goes away, and closing the frame ends the application. Where its position
// would put it outside the screen's available area, it opens inside it.

#include <memory>
#include <string_view>

class QWidget;
class TDialog;

class TFrameWindow {
public:
    TFrameWindow(std::string_view title, std::unique_ptr<TDialog> client, int x, int y);
    TFrameWindow(const TFrameWindow&) = delete;
    TFrameWindow& operator=(const TFrameWindow&) = delete;
    // Destroys the client first, then the frame's window.
    ~TFrameWindow();

    void SetIcon(int resourceId);
    void Show();
    void Close();
    TDialog* GetClient() const;
    QWidget* Window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> I;
};
