#pragma once
// Keeping windows on the screen, whatever its size and the scale factor.

class QWidget;

// Moves a top-level window, frame included, inside the available area of the
// screen it is on (or of the primary screen when its position is on none):
// a window larger than the area keeps its top-left corner in it.
void KeepOnScreen(QWidget* window);
