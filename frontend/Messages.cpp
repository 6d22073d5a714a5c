/*
 * Shows modal message boxes through the platform's MessageBox, in one common style, ignoring its
 * result.
 */
#include "Messages.hpp"

#include "Texts.hpp"
#include "platform/WinApi.hpp"

void ShowMessage(TDialog* owner, const char* text, const char* caption)
{
    MessageBox(owner, text, caption, kMessageStyle);
}

void AskForFormat(TDialog* owner) { ShowMessage(owner, texts::ChooseFormat, texts::FormatError); }
