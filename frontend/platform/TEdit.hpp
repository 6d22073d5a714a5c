#pragma once
// An edit control of a dialog, reached by its id. Texts are bytes, shown as
// UTF-8; bytes that are no UTF-8 come back unchanged (ByteText.hpp).

#include <string>
#include <string_view>

class TDialog;

class TEdit {
public:
    TEdit(TDialog* parent, int id) : Parent(parent), Id(id) {}

    // The whole text of the field (empty when the window does not exist).
    std::string GetText() const;
    void Clear();
    // Inserts at the caret, replacing a selection.
    void Insert(std::string_view text);
    // Empties the field, then inserts the text: the field shows exactly it.
    void SetText(std::string_view text);

private:
    TDialog* Parent;
    int Id;
};
