#pragma once
// A dialog built from a template: the platform renders the template's
// controls, and a press of a button calls the handler that the dialog's
// command table gives for that control id. A dialog runs either modally
// (Execute, ended by CloseWindow or by closing it through its system menu,
// which gives IDCANCEL and runs nothing) or as the child window of a frame
// (Create), where Enter presses only the focused button and Esc does
// nothing. Tab and Shift+Tab visit the controls that are tab stops in
// reading order (left to right, top to bottom); Space or Enter presses the
// focused button. A dialog of its own opens inside the screen's available
// area.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "TDialogTemplate.hpp"
#include "WindowStyles.hpp"

class QWidget;

class TDialog {
public:
    TDialog(TDialog* parent, const TDialogTemplate& dialogTemplate);
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;
    virtual ~TDialog();

    // Runs the dialog modally; returns the result it was closed with.
    int Execute();
    // Creates the dialog's window as a child of parentWidget and shows it.
    void Create(QWidget* parentWidget);
    // Called once the dialog's window and its controls exist.
    virtual void SetupWindow() {}
    // The OK action (or another result): ends a modal run; a child dialog's
    // window goes away and whoever holds it is told (SetOnClosed).
    void CloseWindow(int result = IDOK);
    // What a press of the button with this id does: runs its handler, if any.
    void Command(int id);
    // Gives a key (such as "Ctrl+O" or "F6") to the command with this id,
    // while the dialog's window is active; the control with this id, if
    // any, names the key in its tooltip. Call once the window exists.
    void SetKey(int id, std::string_view key);
    // The end of the desktop session was announced.
    virtual void SessionEnding() {}

    TDialog* GetParent() const { return Parent; }
    const TDialogTemplate& GetTemplate() const { return Template; }
    // The dialog's window (null when it does not exist) and one of its controls.
    QWidget* Window() const;
    QWidget* Control(int id) const;
    void SetOnClosed(std::function<void()> onClosed) { OnClosed = std::move(onClosed); }

protected:
    // Fills the command table: control id -> handler of the derived dialog.
    template <class D>
    void SetCommandTable(std::initializer_list<std::pair<int, void (D::*)()>> table)
    {
        for (const auto& [id, handler] : table)
            Commands.emplace_back(id, [this, h = handler] { (static_cast<D*>(this)->*h)(); });
    }

private:
    struct Impl;
    void Render(QWidget* window, bool child);

    TDialog* Parent;
    const TDialogTemplate& Template;
    std::vector<std::pair<int, std::function<void()>>> Commands;
    std::function<void()> OnClosed;
    std::unique_ptr<Impl> I;
};
