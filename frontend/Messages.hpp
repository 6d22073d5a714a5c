#pragma once
// The program's message boxes: modal, exclamation icon, one OK button, French
// text and caption. Each returns when the user has closed the box.

class TDialog;

// Shows text with caption over owner (null: no owner).
void ShowMessage(TDialog* owner, const char* text, const char* caption);
// Tells the user to choose a format in "Configurer ..." first.
void AskForFormat(TDialog* owner);
