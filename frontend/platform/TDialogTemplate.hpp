#pragma once
// A dialog template as data: the dialog's caption, font, position and size in
// dialog units, and its controls. The platform renders it (TDialog).

#include <cstdint>
#include <span>

enum class TControlKind { Button, Static, Edit };

// The id of a control that has none (a static text).
inline constexpr int kNoControlId = -1;

struct TControlTemplate {
    int Id;  // kNoControlId for controls without an id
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
