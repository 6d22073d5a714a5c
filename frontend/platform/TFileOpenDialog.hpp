#pragma once
// The common file-open dialog.

#include "TOpenSaveDialog.hpp"

class TDialog;

class TFileOpenDialog : public TOpenSaveDialog {
public:
    TFileOpenDialog(TDialog* parent, TData& data) : Parent(parent), Data(data) {}
    // IDOK with Data.FileName set to the chosen path, or another value.
    int Execute();

private:
    TDialog* Parent;
    TData& Data;
};
