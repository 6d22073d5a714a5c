#pragma once
// The tools dialog "Outils" (template 5): each button closes the dialog, then
// runs one tool through the composing batch file on the document, or removes
// the auxiliary files that composing leaves in the current directory.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TDialog.hpp"

class DosWinExec;

class DialMenu2 : public TDialog {
public:
    // Extensions removed by the partial clean-up, in this order, then the
    // Arabic filter's output under its fixed name; the complete clean-up
    // removes them, then kCompleteExtensions.
    static constexpr std::array<std::string_view, 9> kPartialExtensions{
        ".log", ".aux", ".toc", ".lof", ".lot", ".idx", ".blg", ".ilg", ".fls"};
    static constexpr std::array<std::string_view, 1> kPartialFixedNames{"xxxxxxx.tex"};
    static constexpr std::array<std::string_view, 5> kCompleteExtensions{".dvi", ".ind", ".bbl",
                                                                         ".synctex.gz", ".pdf"};

    DialMenu2(TDialog* owner, const std::string& docName, std::int16_t formatCopy,
              DosWinExec& runner);
    ~DialMenu2() override;

    void CmTavrelin();
    void CmPelkar();
    void CmDvicopy();
    void CmDvitype();
    void CmMakeindex();
    void CmBibtex();
    void CmNettoyagePartiel();
    void CmNettoyageComplet();

private:
    void RunTool(std::string_view program);
    // Tells the user to choose a format first; true when one was needed.
    bool NeedsLetters();
    void DeleteDocumentFiles(std::string_view extension);
    void DeleteFixedFile(std::string_view name);

    std::int16_t FormatCopy;
    const std::string& DocNameRef;
    TDialog* OwnerWindow;
    DosWinExec& RunnerRef;
};
