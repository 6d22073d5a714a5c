/*
 * Looks the line edit up by id through the parent dialog on every call, so no widget pointer can
 * go stale; when no such line edit exists, reading gives an empty string and writing does nothing.
 */
#include "TEdit.hpp"

#include <QLineEdit>

#include "ByteText.hpp"
#include "TDialog.hpp"

namespace {
QLineEdit* LineEdit(const TDialog* parent, int id)
{
    return qobject_cast<QLineEdit*>(parent->Control(id));
}
}  // namespace

std::string TEdit::GetText() const
{
    QLineEdit* edit = LineEdit(Parent, Id);
    return edit != nullptr ? QtToBytes(edit->text()) : std::string();
}

void TEdit::Clear()
{
    if (QLineEdit* edit = LineEdit(Parent, Id)) edit->clear();
}

void TEdit::Insert(std::string_view text)
{
    if (QLineEdit* edit = LineEdit(Parent, Id)) edit->insert(BytesToQt(text));
}

void TEdit::SetText(std::string_view text)
{
    Clear();
    Insert(text);
}
