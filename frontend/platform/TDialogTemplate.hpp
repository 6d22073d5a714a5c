#pragma once
// A dialog template as data: the dialog's caption, font, position and size in
// dialog units, and its controls. The platform renders it (TDialog).

#include <cstdint>
#include <span>

enum class TControlKind { Button, Static, Edit };

struct TControlTemplate {
    int Id;  // -1 for controls without an id (static texts)
    TControlKind Kind;
    const char* Text;  // UTF-8
    int X, Y, Cx, Cy;  // dialog units
    std::uint32_t Style;
};

struct TDialogTemplate {
    int Id;
    const char* Caption;
    const char* FontName;
    int FontPoints;
    int X, Y, Cx, Cy;  // dialog units
    std::uint32_t Style;
    std::span<const TControlTemplate> Controls;
};
