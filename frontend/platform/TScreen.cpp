/*
 * Clamps a top-level window's frame to the available area of one screen, moving it only when its
 * position changes and doing nothing without a screen.
 */
#include "TScreen.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void KeepOnScreen(QWidget* window)
{
    if (window == nullptr || !window->isWindow()) return;
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // Right and bottom edges first, so that the top-left corner wins.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    // For an area 1040 high starting at 0, a frame 300 high at 900 moves to 740; one 1200 high
    // gets -160 from min and 0 from max.
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) window->move(x, y);
}
