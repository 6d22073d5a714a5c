#pragma once
// Conversion from dialog units to pixels, the way Windows does it: one
// horizontal unit is a quarter of the dialog font's average character width,
// one vertical unit an eighth of its height.

class TDialogUnits {
public:
    TDialogUnits(int baseX, int baseY) : BaseX(baseX), BaseY(baseY) {}

    int ToPixelsX(int units) const { return MulDiv(units, BaseX, 4); }
    int ToPixelsY(int units) const { return MulDiv(units, BaseY, 8); }

    // a * b / c rounded to the nearest integer, halves away from zero.
    static int MulDiv(int a, int b, int c);

private:
    int BaseX;
    int BaseY;
};
