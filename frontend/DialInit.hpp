#pragma once
// The initialisation dialog "Initialialisation" (template 1): the user picks a
// format-generation batch file with "Fichier ..." and "OK" runs it through the
// composing batch file.

#include "platform/TDialog.hpp"
#include "platform/TEdit.hpp"

class DosWinExec;

class DialInit : public TDialog {
public:
    DialInit(TDialog* owner, DosWinExec& runner);
    ~DialInit() override;

    void CmInitOk();
    void CmInitFichier();

private:
    DosWinExec& RunnerRef;
    TEdit ParamEdit;
};
