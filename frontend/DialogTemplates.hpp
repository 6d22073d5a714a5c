#pragma once
// The program's dialog templates, by resource id, and the control ids of each
// dialog. Positions and sizes are in dialog units; the platform renders them.

#include "platform/TDialogTemplate.hpp"

// Resource ids of the dialog templates.
enum TemplateId : int {
    InitTemplate = 1,  // "Initialialisation"
    MenuTemplate = 2,  // "Configurer"
    MainTemplate = 3,  // the main dialog
    ToolTemplate = 5,  // "Outils"
};

// Control ids of the initialisation dialog (template 1).
namespace InitControl {
enum Id : int {
    Ok = 1,
    ParamEdit = 102,
    Fichier = 104,
    ParamGroup = 105,
};
}  // namespace InitControl

// Control ids of the configuration dialog (template 2).
namespace MenuControl {
enum Id : int {
    PlainXet = 101,
    LatexXet = 102,
    Outils = 103,
    Plain = 104,
    Latex = 105,
    FormatGroup = 106,
    OutilsGroup = 107,
    IniTex = 108,
    IniTexGroup = 109,
    Babel = 110,
    LanguageGroup = 111,
    French = 112,
};
}  // namespace MenuControl

// Control ids of the main dialog (template 3).
namespace MainControl {
enum Id : int {
    Fichier = 101,
    Editer = 102,
    Composer = 103,
    VoirImp = 104,
    Configurer = 105,
    DocumentEdit = 106,
    FormatEdit = 107,
    Quitter = 108,
    LanguageEdit = 109,
    VoirLog = 110,
    Ok = 111,
    // The messages window: a key, no control.
    Messages = 112,
};
}  // namespace MainControl

// Control ids of the tools dialog (template 5).
namespace ToolControl {
enum Id : int {
    Dvicopy = 101,
    Dvitype = 102,
    Makeindex = 103,
    Tavrelin = 104,
    Pelkar = 105,
    ToolGroup = 106,
    Bibtex = 107,
    NettoyagePartiel = 108,
    NettoyageComplet = 109,
    CleanUpGroup = 110,
};
}  // namespace ToolControl

// The template with this id; an unknown id is a programming error (abort).
const TDialogTemplate& DialogTemplate(TemplateId id);

// Resource id of the program's icon.
inline constexpr int kProgramIconId = 1;
