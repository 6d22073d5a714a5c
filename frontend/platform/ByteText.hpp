#pragma once
// Texts of the front-end are bytes (paths above all, whatever their
// encoding); the widgets hold QStrings. The conversion decodes UTF-8 and
// keeps every byte that is not part of a valid UTF-8 sequence as the lone
// surrogate U+DC00 + byte, so that the way back gives the same bytes. Such a
// byte is shown as Qt shows a lone surrogate.

#include <QString>
#include <string>
#include <string_view>

// The bytes as a QString; never fails.
QString BytesToQt(std::string_view bytes);
// The QString's text as bytes: UTF-8, and each kept byte as itself. A lone
// surrogate that stands for no byte becomes U+FFFD.
std::string QtToBytes(const QString& text);
