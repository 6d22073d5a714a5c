#include "DialogTemplates.hpp"

#include <array>
#include <cstdlib>

#include "platform/WindowStyles.hpp"

namespace {

using K = TControlKind;
constexpr std::uint32_t Tab = ws::TabStop;
constexpr std::uint32_t Push = bs::PushButton | ws::TabStop;
constexpr char kFont[] = "MS Sans Serif";

// Template 1: the initialisation dialog.
constexpr std::array kInitControls{
    TControlTemplate{105, K::Button, "Paramètre", 8, 5, 191, 29, bs::GroupBox},
    TControlTemplate{102, K::Edit, "", 12, 16, 182, 12, es::ReadOnly | es::AutoHScroll | Tab},
    TControlTemplate{1, K::Button, "OK", 13, 43, 50, 14, Push},
    TControlTemplate{104, K::Button, "Fichier ...", 145, 43, 50, 14, Push},
};

// Template 2: the configuration dialog.
constexpr std::array kMenuControls{
    TControlTemplate{106, K::Button, "", 3, -1, 66, 67, bs::GroupBox},
    TControlTemplate{104, K::Button, "Plain", 12, 6, 48, 10, Push},
    TControlTemplate{105, K::Button, "Latex", 12, 21, 48, 10, Push},
    TControlTemplate{101, K::Button, "Plain-xet", 12, 36, 48, 10, Push},
    TControlTemplate{102, K::Button, "Latex-xet", 12, 52, 48, 10, Push},
    TControlTemplate{111, K::Button, "", 3, 68, 66, 36, bs::GroupBox},
    TControlTemplate{110, K::Button, "Babel", 12, 75, 48, 10, Push},
    TControlTemplate{112, K::Button, "French", 12, 90, 48, 10, Push},
    TControlTemplate{109, K::Button, "", 3, 104, 66, 22, bs::GroupBox},
    TControlTemplate{108, K::Button, "IniTex", 12, 111, 48, 10, Push},
    TControlTemplate{107, K::Button, "", 3, 126, 66, 22, bs::GroupBox},
    TControlTemplate{103, K::Button, "Outils ...", 12, 133, 48, 10, Push},
};

// Template 3: the main dialog. The bottom row is outside the tab order.
constexpr std::array kMainControls{
    TControlTemplate{111, K::Button, "OK", 10, 7, 17, 12, bs::DefPushButton | Tab},
    TControlTemplate{-1, K::Static, "Document", 37, 8, 33, 9, 0},
    TControlTemplate{106, K::Edit, "", 72, 7, 170, 12, es::AutoHScroll | Tab},
    TControlTemplate{108, K::Button, "Quitter", 267, 6, 33, 13, bs::UserButton | Tab},
    TControlTemplate{-1, K::Static, "Format", 48, 26, 23, 8, 0},
    TControlTemplate{107, K::Edit, "", 72, 24, 65, 12, es::ReadOnly | es::AutoHScroll | Tab},
    TControlTemplate{-1, K::Static, "Langue", 148, 26, 26, 8, 0},
    TControlTemplate{109, K::Edit, "", 176, 25, 65, 12, es::ReadOnly | es::AutoHScroll | Tab},
    TControlTemplate{110, K::Button, "Voir Log", 267, 24, 33, 13, bs::UserButton | Tab},
    TControlTemplate{101, K::Button, "Fichier ...", 9, 46, 48, 18, bs::UserButton},
    TControlTemplate{102, K::Button, "Editer", 70, 46, 48, 18, bs::UserButton},
    TControlTemplate{103, K::Button, "Composer", 130, 46, 48, 18, bs::UserButton},
    TControlTemplate{104, K::Button, "Voir/Imp", 191, 46, 48, 18, bs::UserButton},
    TControlTemplate{105, K::Button, "Configurer ...", 252, 46, 48, 18, bs::UserButton},
};

// Template 5: the tools dialog.
constexpr std::array kToolControls{
    TControlTemplate{106, K::Button, "", 6, 1, 66, 98, bs::GroupBox},
    TControlTemplate{104, K::Button, "tavrelin", 15, 8, 48, 10, Push},
    TControlTemplate{105, K::Button, "pelkar", 15, 23, 48, 10, Push},
    TControlTemplate{101, K::Button, "dvicopy", 15, 38, 48, 10, Push},
    TControlTemplate{102, K::Button, "dvitype", 15, 53, 48, 10, Push},
    TControlTemplate{103, K::Button, "makeindex ", 15, 68, 48, 10, Push},
    TControlTemplate{107, K::Button, "bibtex", 15, 84, 48, 10, Push},
    TControlTemplate{110, K::Button, "", 6, 99, 66, 35, bs::GroupBox},
    TControlTemplate{108, K::Button, "Nettoyage Partiel", 8, 107, 62, 10, Push},
    TControlTemplate{109, K::Button, "Nettoyage Comp.", 9, 121, 61, 10, Push},
};

constexpr std::uint32_t kPopup = ws::Popup | ws::Caption | ws::SysMenu;

const std::array kTemplates{
    TDialogTemplate{1, "Initialialisation", kFont, 8, 55, 97, 206, 61, kPopup | ds::ModalFrame,
                    kInitControls},
    TDialogTemplate{2, "Configurer", kFont, 8, 160, 52, 73, 151, kPopup, kMenuControls},
    TDialogTemplate{3, "DIALOG_3", kFont, 8, 0, 0, 310, 77, kPopup | ws::ThickFrame, kMainControls},
    TDialogTemplate{5, "Outils", kFont, 8, 208, 66, 78, 137, kPopup | ds::ModalFrame,
                    kToolControls},
};

}  // namespace

const TDialogTemplate& DialogTemplate(int id)
{
    for (const TDialogTemplate& t : kTemplates)
        if (t.Id == id) return t;
    std::abort();
}
