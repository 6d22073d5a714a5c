/*
 * Writes the chosen format or language straight into the caller's variables through references,
 * which must outlive the dialog. The runner's letters depend on both choices, so either one
 * recomputes the pair from the current state. Format and language can therefore be picked in
 * either order.
 */
#include "DialMenu.hpp"

#include "DialInit.hpp"
#include "DialMenu2.hpp"
#include "DialogTemplates.hpp"
#include "DosWinExec.hpp"
#include "Formats.hpp"

DialMenu::DialMenu(TDialog* owner, std::int16_t& format, std::int16_t& language, DosWinExec& runner,
                   std::string& docName)
    : TDialog(owner, DialogTemplate(MenuTemplate)), FormatRef(format), LanguageRef(language),
      RunnerRef(runner), DocNameRef(docName), OwnerWindow(owner)
{
    SetCommandTable<DialMenu>({
        {MenuControl::Plain, &DialMenu::CmPlain},
        {MenuControl::Latex, &DialMenu::CmLatex},
        {MenuControl::PlainXet, &DialMenu::CmPlainXet},
        {MenuControl::LatexXet, &DialMenu::CmLatexXet},
        {MenuControl::Babel, &DialMenu::CmBabel},
        {MenuControl::French, &DialMenu::CmFrench},
        {MenuControl::Outils, &DialMenu::CmOutils},
        {MenuControl::IniTex, &DialMenu::CmIniTex},
    });
}

DialMenu::~DialMenu() = default;

void DialMenu::StoreLetters(bool xet)
{
    RunnerRef.SetLetters(LanguageLetter(LanguageRef), xet ? "x" : "t");
}

// The flag must agree with the Engine that FindFormat gives for this format, because
// ChooseLanguage later derives the engine letter from there.
void DialMenu::ChooseFormat(std::int16_t format, bool xet)
{
    StoreLetters(xet);
    FormatRef = format;
    CloseWindow(IDOK);
}

void DialMenu::ChooseLanguage(std::int16_t language)
{
    // Set before StoreLetters, which reads it back. With format 3 current, choosing Babel stores
    // Babel's letter and "x".
    LanguageRef = language;
    // Only formats 3 and 4 give "x"; without a format the engine is TeX.
    const TFormat* format = FindFormat(FormatRef);
    StoreLetters(format != nullptr && format->Engine == "x");
    CloseWindow(IDOK);
}

void DialMenu::CmPlain() { ChooseFormat(1, false); }
void DialMenu::CmLatex() { ChooseFormat(2, false); }
void DialMenu::CmPlainXet() { ChooseFormat(3, true); }
void DialMenu::CmLatexXet() { ChooseFormat(4, true); }
void DialMenu::CmBabel() { ChooseLanguage(kBabel); }
void DialMenu::CmFrench() { ChooseLanguage(kFrench); }

void DialMenu::CmOutils()
{
    {
        // The inner block destroys the tools dialog before this one closes.
        DialMenu2 tools(OwnerWindow, DocNameRef, FormatRef, RunnerRef);
        tools.Execute();
    }
    CloseWindow(IDOK);
}

void DialMenu::CmIniTex()
{
    {
        DialInit init(OwnerWindow, RunnerRef);
        init.Execute();
    }
    CloseWindow(IDOK);
}
