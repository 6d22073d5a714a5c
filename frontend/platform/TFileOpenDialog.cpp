#include "TFileOpenDialog.h"

#include "PlatformServices.h"

int TFileOpenDialog::Execute() { return Services().FileOpenDialog(Parent, Data); }
