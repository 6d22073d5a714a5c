#pragma once
// The program's dialog templates, by resource id: 1 "Initialialisation",
// 2 "Configurer", 3 the main dialog, 5 "Outils". Positions and sizes are in
// dialog units; the platform renders them.

#include "platform/TDialogTemplate.hpp"

// The template with this id; an unknown id is a programming error.
const TDialogTemplate& DialogTemplate(int id);

// Resource id of the program's icon.
inline constexpr int kProgramIconId = 1;
