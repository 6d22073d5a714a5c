#include "TEdit.hpp"

#include <QLineEdit>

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
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void TEdit::Clear()
{
    if (QLineEdit* edit = LineEdit(Parent, Id)) edit->clear();
}

void TEdit::Insert(std::string_view text)
{
    if (QLineEdit* edit = LineEdit(Parent, Id))
        edit->insert(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TEdit::SetText(std::string_view text)
{
    Clear();
    Insert(text);
}
