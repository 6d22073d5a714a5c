/*
 * Hands the parent dialog and the data to PlatformServices.
 */
#include "TFileOpenDialog.hpp"

#include "PlatformServices.hpp"

int TFileOpenDialog::Execute() { return Services().FileOpenDialog(Parent, Data); }
