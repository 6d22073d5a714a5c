// Texts as bytes in the widgets: every byte string comes back unchanged, and
// valid UTF-8 shows as the characters it encodes.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/ByteText.hpp"

namespace {

TEST(ByteText, EveryByteStringComesBackUnchangedThroughAField)
{
    const std::string cases[] = {
        "",
        "/home/me/première.tex",
        "/home/me/caf\xe9/r\xe9sum\xe9.tex",      // Latin-1
        "\x80\xbf\xc0\xc1\xf5\xff",               // never valid in UTF-8
        "\xe2\x82",                               // a sequence cut short
        "\xed\xa0\x80",                           // an encoded surrogate
        "\xc0\xaf",                               // an overlong "/"
        "\xf4\x90\x80\x80",                       // above U+10FFFF
        "\xf0\x9f\x98\x80 and \xe9\xf0\x9f\x98",  // U+1F600, then bad bytes
        std::string("a\0b", 3),
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(QtToBytes(BytesToQt(bytes)), bytes);
        QLineEdit field;
        field.setText(BytesToQt(bytes));
        field.end(false);
        field.insert(QStringLiteral("é"));
        EXPECT_EQ(QtToBytes(field.text()), bytes + "é");
    }
}

TEST(ByteText, ValidUtf8ShowsAsItsCharactersAndStrayBytesAsThemselves)
{
    EXPECT_EQ(BytesToQt("première \xf0\x9f\x98\x80"), QStringLiteral("première 😀"));
    const QString latin1 = BytesToQt("caf\xe9");
    ASSERT_EQ(latin1.size(), 4);
    EXPECT_EQ(latin1[3].unicode(), 0xDCE9);
    // A lone surrogate typed or pasted in stands for no byte.
    EXPECT_EQ(QtToBytes(QString(QChar(0xD800))), "\xef\xbf\xbd");
    EXPECT_EQ(QtToBytes(QString(QChar(0xDC41))), "\xef\xbf\xbd");
}

}  // namespace
