#pragma once
// A window of its own, not modal, that shows a first line and a list of text
// lines, one a row. Double-click or Enter on a row calls the activation
// callback with the row's index; Esc closes the window. It can be shown without taking the keyboard
// focus from the window the user is typing in. Texts are bytes (UTF-8, see
// ByteText).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

class TListWindow {
public:
    TListWindow();
    ~TListWindow();
    TListWindow(const TListWindow&) = delete;
    TListWindow& operator=(const TListWindow&) = delete;

    void SetTitle(std::string_view title);
    void SetHeading(std::string_view heading);
    // Replaces the rows; the first becomes the current row.
    void SetLines(const std::vector<std::string>& lines);
    void SetOnActivated(std::function<void(int row)> activated);
    // Shows the window (or leaves it shown) without activating it: the
    // window that was active stays active.
    void ShowWithoutFocus();
    // Shows the window, raises and activates it, with the focus on the list.
    void ShowAndActivate();
    bool IsVisible() const;
    QWidget* Window() const;
    // The list's widget (for the focus).
    QWidget* List() const;

private:
    struct Impl;
    std::unique_ptr<Impl> I;
};
