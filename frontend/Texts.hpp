#pragma once
// The front-end's texts and capacities. Texts are UTF-8.

#include <cstddef>

#include "platform/WindowStyles.hpp"

namespace texts {
inline constexpr char EditorUndefined[] = "Variable EDITEUR non définit !";
inline constexpr char ViewerUndefined[] = "Variable VISION non définit !";
inline constexpr char KolmexUndefined[] = "Variable KOLMEX non définit !";
inline constexpr char SystemError[] = "Erreur Système";
inline constexpr char NoDirectory[] = "Catalogue inexistant !";
inline constexpr char FileNameError[] = "Erreur Nom du Fichier";
inline constexpr char NameTooLong[] = "Nom du fichier trop long !";
inline constexpr char PathTooLong[] = "Chemin du fichier trop long (245 caractères au plus) !";
inline constexpr char ChooseFormat[] = "Choisissez d'abord un format dans « Configurer ... » !";
inline constexpr char FormatError[] = "Erreur Format";
inline constexpr char SharedKolmex[] =
    "Catalogue KOLMEX modifiable par d'autres utilisateurs : ses programmes ne seront pas "
    "lancés !";
// "Impossible de lancer « program » : reason !"
inline constexpr char CannotStart[] = "Impossible de lancer « ";
inline constexpr char CannotStartReason[] = " » : ";
inline constexpr char CannotStartEnd[] = " !";
inline constexpr char ProgramError[] = "Erreur Programme";
inline constexpr char LineTooLong[] = "ligne de commande trop longue (255 caractères au plus)";
inline constexpr char ProgramNotFound[] = "programme introuvable";
inline constexpr char PathNotFound[] = "chemin introuvable";
inline constexpr char AccessDenied[] = "accès refusé";
inline constexpr char OutOfMemory[] = "mémoire insuffisante";
inline constexpr char NotExecutable[] = "ce n'est pas un programme exécutable";
inline constexpr char SystemFailure[] = "erreur du système";

inline constexpr char MainTitle[] = "Kolmex 1.4";
inline constexpr char ApplicationName[] = "kolmex";
inline constexpr char HistoryFileName[] = "\\kolmex.his";
inline constexpr char CmdExe[] = "\\system32\\cmd.exe";
inline constexpr char DocumentFilter[] =
    "fichiers tex (*.tex) | *.tex|fichiers dvi (*.dvi) | *.dvi|tous fichiers (*.*)|*.*|";
inline constexpr char BatchFilter[] = "fichiers bat (*.bat) | *.bat|tous fichiers (*.*)|*.*|";
inline constexpr char FormatScriptDirectory[] = "c:\\tex\\texmf\\gen_frm";
// The messages window.
inline constexpr char MessagesTitle[] = "Messages de composition — ";
inline constexpr char NoLog[] = "pas de journal ";
inline constexpr char LogCut[] = " (journal trop long, lu en partie)";
}  // namespace texts

// Texts of the front-end live in fields of 255 characters with their
// terminator: at most 254 characters of text.
inline constexpr std::size_t kTextSize = 255;
inline constexpr std::size_t kMaxText = kTextSize - 1;
// The Paramètre field of the initialisation dialog is read with this limit.
inline constexpr std::size_t kMaxParameterText = 245;
// Style of every message box: exclamation icon, one OK button.
inline constexpr unsigned kMessageStyle = mb::Ok | mb::IconExclamation;
