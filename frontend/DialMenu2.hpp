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
    // Extensions removed by the partial clean-up, in this order; the complete
    // clean-up removes them, then kCompleteExtensions.
    static constexpr std::array<std::string_view, 6> kPartialExtensions{".log", ".aux", ".toc",
                                                                        ".lof", ".lot", ".idx"};
    static constexpr std::array<std::string_view, 2> kCompleteExtensions{".dvi", ".ind"};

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

    std::int16_t FormatCopy;
    const std::string& DocNameRef;
    TDialog* OwnerWindow;
    DosWinExec& RunnerRef;
};
