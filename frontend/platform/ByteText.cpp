/*
 * Converts between byte strings and QStrings so that bytes outside valid UTF-8 survive the round
 * trip. BytesToQt lets DecodeOne examine each position and emits UTF-16 units, or a lone surrogate
 * for a byte that fits no sequence. QtToBytes reverses this, using AppendUtf8 for real characters.
 * Both directions must use the same base and range for the kept bytes.
 */
#include "ByteText.hpp"

namespace {

// The lone low surrogates U+DC80..U+DCFF stand for the bytes 0x80..0xFF.
constexpr char16_t kKeptByteBase = 0xDC00;
constexpr char16_t kFirstKeptByte = 0xDC80;
constexpr char16_t kLastKeptByte = 0xDCFF;
constexpr char32_t kReplacement = 0xFFFD;

// The code point of the valid UTF-8 sequence at bytes[at], with its length,
// or length 0 when none starts there (overlong forms, surrogates and values
// above U+10FFFF are not valid).
std::size_t DecodeOne(std::string_view bytes, std::size_t at, char32_t& point)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if ((lead & 0xE0u) == 0xC0u) {
        length = 2;
        point = lead & 0x1Fu;
        min = 0x80;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3;
        point = lead & 0x0Fu;
        min = 0x800;
    } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4;
        point = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut short by the end of the text is not read beyond
    // it. The caller then keeps its bytes one at a time.
    if (at + length > bytes.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u) return 0;
        // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, which is U+00E9.
        point = (point << 6) | (byte(k) & 0x3Fu);
    }
    // min catches overlong forms: C1 81 would give 41 hex, below the 80 hex that two bytes
    // require. Encoded surrogates must fail too, or they would be confused with kept bytes on the
    // way back.
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

// Does not check for surrogates, so the caller must deal with them first, as QtToBytes does.
void AppendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0u | (point >> 6));
        out += static_cast<char>(0x80u | (point & 0x3Fu));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0u | (point >> 12));
        out += static_cast<char>(0x80u | ((point >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (point & 0x3Fu));
    } else {
        out += static_cast<char>(0xF0u | (point >> 18));
        out += static_cast<char>(0x80u | ((point >> 12) & 0x3Fu));
        out += static_cast<char>(0x80u | ((point >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (point & 0x3Fu));
    }
}

}  // namespace

QString BytesToQt(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = DecodeOne(bytes, at, point);
        if (length == 0) {
            // A stray byte E9 becomes U+DCE9. Just one byte is consumed, so a valid sequence
            // directly after it is still recognised.
            text +=
                QChar(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (point < 0x10000) {
            text += QChar(static_cast<char16_t>(point));
        } else {
            text += QChar(QChar::highSurrogate(point));
            text += QChar(QChar::lowSurrogate(point));
        }
        at += length;
    }
    return text;
}

std::string QtToBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t unit = text[k].unicode();
        if (QChar::isHighSurrogate(unit) && k + 1 < text.size() &&
            QChar::isLowSurrogate(text[k + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text[k + 1].unicode()));
            // Skips the low half as well: it may lie in U+DC80..U+DCFF, and the next turn would
            // take it for a kept byte.
            ++k;
        } else if (unit >= kFirstKeptByte && unit <= kLastKeptByte) {
            bytes += static_cast<char>(unit - kKeptByteBase);
        } else if (QChar::isSurrogate(unit)) {
            // Left here are unpaired high surrogates and low ones outside the kept range, which
            // have no valid UTF-8 form.
            AppendUtf8(bytes, kReplacement);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}
