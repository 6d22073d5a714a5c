/*
 * Holds the layouts of the program's dialogs as constant data and hands one out by resource id.
 * Each dialog has its own array of controls, giving kind, caption, position, size and styles;
 * kTemplates joins that array to the window's title, font, size and frame. A dialog passes its id
 * to DialogTemplate when it is built, as the main dialog does for its base class. Control ids are
 * unique only within one dialog: 101 is Fichier in the main dialog but Dvicopy in the tools
 * dialog.
 */
#include "DialogTemplates.hpp"

#include <array>
#include <cstdlib>

#include "platform/WindowStyles.hpp"

namespace {

using K = TControlKind;
// Fields and the main dialog's buttons add this themselves, because their other styles vary. Group
// boxes and static labels go without it, so the keyboard focus passes over them.
constexpr std::uint32_t Tab = ws::TabStop;
// The plain buttons of templates 1, 2 and 5 share this style. The main dialog's buttons combine
// Tab with bs::UserButton or bs::DefPushButton instead.
constexpr std::uint32_t Push = bs::PushButton | ws::TabStop;
// Shared by all the templates, each at size 8. Dialog units are measured from the dialog's font,
// so another font or size rescales every position and width in the tables above the template list.
constexpr char kFont[] = "MS Sans Serif";

// Template 1: the initialisation dialog.
constexpr std::array kInitControls{
    TControlTemplate{InitControl::ParamGroup, K::Button, "Paramètre", 8, 5, 191, 29, bs::GroupBox},
    TControlTemplate{InitControl::ParamEdit, K::Edit, "", 12, 16, 182, 12,
                     es::ReadOnly | es::AutoHScroll | Tab},
    TControlTemplate{InitControl::Ok, K::Button, "OK", 13, 43, 50, 14, Push},
    TControlTemplate{InitControl::Fichier, K::Button, "Fichier ...", 145, 43, 50, 14, Push},
};

// Template 2: the configuration dialog.
constexpr std::array kMenuControls{
    TControlTemplate{MenuControl::FormatGroup, K::Button, "", 3, -1, 66, 67, bs::GroupBox},
    TControlTemplate{MenuControl::Plain, K::Button, "Plain", 12, 6, 48, 10, Push},
    TControlTemplate{MenuControl::Latex, K::Button, "Latex", 12, 21, 48, 10, Push},
    TControlTemplate{MenuControl::PlainXet, K::Button, "Plain-xet", 12, 36, 48, 10, Push},
    TControlTemplate{MenuControl::LatexXet, K::Button, "Latex-xet", 12, 52, 48, 10, Push},
    TControlTemplate{MenuControl::LanguageGroup, K::Button, "", 3, 68, 66, 36, bs::GroupBox},
    TControlTemplate{MenuControl::Babel, K::Button, "Babel", 12, 75, 48, 10, Push},
    TControlTemplate{MenuControl::French, K::Button, "French", 12, 90, 48, 10, Push},
    TControlTemplate{MenuControl::IniTexGroup, K::Button, "", 3, 104, 66, 22, bs::GroupBox},
    TControlTemplate{MenuControl::IniTex, K::Button, "IniTex", 12, 111, 48, 10, Push},
    TControlTemplate{MenuControl::OutilsGroup, K::Button, "", 3, 126, 66, 22, bs::GroupBox},
    TControlTemplate{MenuControl::Outils, K::Button, "Outils ...", 12, 133, 48, 10, Push},
};

// Template 3: the main dialog. Every button and field is a tab stop.
constexpr std::array kMainControls{
    TControlTemplate{MainControl::Ok, K::Button, "OK", 10, 7, 17, 12, bs::DefPushButton | Tab},
    TControlTemplate{kNoControlId, K::Static, "Document", 37, 8, 33, 9, 0},
    TControlTemplate{MainControl::DocumentEdit, K::Edit, "", 72, 7, 170, 12, es::AutoHScroll | Tab},
    TControlTemplate{MainControl::Quitter, K::Button, "Quitter", 267, 6, 33, 13,
                     bs::UserButton | Tab},
    TControlTemplate{kNoControlId, K::Static, "Format", 48, 26, 23, 8, 0},
    TControlTemplate{MainControl::FormatEdit, K::Edit, "", 72, 24, 65, 12,
                     es::ReadOnly | es::AutoHScroll | Tab},
    TControlTemplate{kNoControlId, K::Static, "Langue", 148, 26, 26, 8, 0},
    TControlTemplate{MainControl::LanguageEdit, K::Edit, "", 176, 25, 65, 12,
                     es::ReadOnly | es::AutoHScroll | Tab},
    TControlTemplate{MainControl::VoirLog, K::Button, "Voir Log", 267, 24, 33, 13,
                     bs::UserButton | Tab},
    TControlTemplate{MainControl::Fichier, K::Button, "Fichier ...", 9, 46, 48, 18,
                     bs::UserButton | Tab},
    TControlTemplate{MainControl::Editer, K::Button, "Editer", 70, 46, 48, 18,
                     bs::UserButton | Tab},
    TControlTemplate{MainControl::Composer, K::Button, "Composer", 130, 46, 48, 18,
                     bs::UserButton | Tab},
    TControlTemplate{MainControl::VoirImp, K::Button, "Voir/Imp", 191, 46, 48, 18,
                     bs::UserButton | Tab},
    TControlTemplate{MainControl::Configurer, K::Button, "Configurer ...", 252, 46, 48, 18,
                     bs::UserButton | Tab},
};

// Template 5: the tools dialog.
constexpr std::array kToolControls{
    TControlTemplate{ToolControl::ToolGroup, K::Button, "", 6, 1, 66, 98, bs::GroupBox},
    TControlTemplate{ToolControl::Tavrelin, K::Button, "tavrelin", 15, 8, 48, 10, Push},
    TControlTemplate{ToolControl::Pelkar, K::Button, "pelkar", 15, 23, 48, 10, Push},
    TControlTemplate{ToolControl::Dvicopy, K::Button, "dvicopy", 15, 38, 48, 10, Push},
    TControlTemplate{ToolControl::Dvitype, K::Button, "dvitype", 15, 53, 48, 10, Push},
    TControlTemplate{ToolControl::Makeindex, K::Button, "makeindex ", 15, 68, 48, 10, Push},
    TControlTemplate{ToolControl::Bibtex, K::Button, "bibtex", 15, 84, 48, 10, Push},
    TControlTemplate{ToolControl::CleanUpGroup, K::Button, "", 6, 99, 66, 35, bs::GroupBox},
    TControlTemplate{ToolControl::NettoyagePartiel, K::Button, "Nettoyage Partiel", 8, 107, 62, 10,
                     Push},
    TControlTemplate{ToolControl::NettoyageComplet, K::Button, "Nettoyage Comp.", 9, 121, 61, 10,
                     Push},
};

// The frame styles common to all the dialogs. The initialisation and tools dialogs add a modal
// frame, the main dialog a thick frame that lets it be resized, and the configuration dialog
// nothing more. The system menu needs the caption, so the two stay together.
constexpr std::uint32_t kPopup = ws::Popup | ws::Caption | ws::SysMenu;

// The ids have a gap at 4, so an entry's position is not its id: template 5 is at index 3. Each id
// must appear once, since a second entry with the same id would never be reached. A dialog's size
// has to leave room for its controls: in the main one, Configurer ends at 252 + 48 = 300 across
// and 46 + 18 = 64 down, inside 310 by 77.
const std::array kTemplates{
    TDialogTemplate{InitTemplate, "Initialialisation", kFont, 8, 55, 97, 206, 61,
                    kPopup | ds::ModalFrame, kInitControls},
    TDialogTemplate{MenuTemplate, "Configurer", kFont, 8, 160, 52, 73, 151, kPopup, kMenuControls},
    TDialogTemplate{MainTemplate, "DIALOG_3", kFont, 8, 0, 0, 310, 77, kPopup | ws::ThickFrame,
                    kMainControls},
    TDialogTemplate{ToolTemplate, "Outils", kFont, 8, 208, 66, 78, 137, kPopup | ds::ModalFrame,
                    kToolControls},
};

}  // namespace

// The reference returned points into kTemplates, which lasts until the program exits, so the
// caller neither owns nor frees it.
const TDialogTemplate& DialogTemplate(TemplateId id)
{
    // The loop variable must stay a reference: with a copy, the function would return a reference
    // to a local that is already gone. For ToolTemplate the scan passes 1, 2 and 3, then matches
    // 5.
    for (const TDialogTemplate& t : kTemplates)
        if (t.Id == id) return t;
    // Reached for an id without an entry, such as 4 cast to TemplateId. Since abort does not
    // return, no fallback template is needed.
    std::abort();
}
