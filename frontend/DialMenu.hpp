#pragma once
// The configuration dialog "Configurer" (template 2): each button sets the
// format or the language, stores the runner's two letters, and closes the
// dialog; "Outils ..." and "IniTex" open the tools and initialisation dialogs
// with the main dialog as parent, and close this one when they return.

#include <cstdint>
#include <string>

#include "platform/TDialog.hpp"

class DosWinExec;

class DialMenu : public TDialog {
public:
    DialMenu(TDialog* owner, std::int16_t& format, std::int16_t& language, DosWinExec& runner,
             std::string& docName);
    ~DialMenu() override;

    void CmPlain();
    void CmLatex();
    void CmPlainXet();
    void CmLatexXet();
    void CmBabel();
    void CmFrench();
    void CmOutils();
    void CmIniTex();

private:
    // Language letter from the language, engine letter from the xet flag.
    void StoreLetters(bool xet);
    void ChooseFormat(std::int16_t format, bool xet);
    void ChooseLanguage(std::int16_t language);

    std::int16_t& FormatRef;
    std::int16_t& LanguageRef;
    DosWinExec& RunnerRef;
    std::string& DocNameRef;
    TDialog* OwnerWindow;
};
