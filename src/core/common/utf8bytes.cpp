/*
 * Converts between byte strings and QString so that bytes outside valid UTF-8 survive the round
 * trip. DecodeUtf8Bytes hands valid input to Qt and otherwise walks it with sequenceLength,
 * turning a byte that starts no valid sequence into a lone low surrogate. EncodeUtf8Bytes looks
 * for those units and writes the bytes back. This works because sequenceLength refuses encoded
 * surrogates, so valid input cannot produce such a unit.
 */
#include "common/utf8bytes.h"

namespace {

constexpr char16_t kRawBase = 0xDC00; // + the byte (0x80..0xFF)

bool isRawByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at p (at most `left` bytes), or 0.
int sequenceLength(const unsigned char* p, qsizetype left, char32_t& codePoint)
{
    const unsigned char c = p[0];
    int follow;
    char32_t cp;
    if (c < 0x80) {
        codePoint = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        follow = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        follow = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        follow = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // The sequence would run past the end of the buffer; this check must come before the loop
    // reads the following bytes.
    if (follow >= left)
        return 0;
    for (int k = 1; k <= follow; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Indexed by the number of following bytes, this refuses overlong forms: C0 80 would give 0,
    // below 0x80. Surrogates are refused too, since ED B2 80 would otherwise decode to U+DC80 and
    // be mistaken for the raw byte 80.
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[follow] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return follow + 1;
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

bool IsValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const int n = sequenceLength(p + i, size - i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QString DecodeUtf8Bytes(QByteArrayView bytes)
{
    if (IsValidUtf8(bytes.data(), bytes.size()))
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    while (i < bytes.size()) {
        char32_t cp;
        const int n = sequenceLength(p + i, bytes.size() - i, cp);
        if (n == 0) {
            // Just one byte is consumed, and the next is tried as a new start: E9 41 becomes
            // U+DCE9 and "A". ASCII bytes do not get here, as they are valid by themselves.
            text.append(QChar(char16_t(kRawBase | p[i])));
            ++i;
            continue;
        }
        if (cp > 0xFFFF) {
            text.append(QChar::highSurrogate(cp));
            text.append(QChar::lowSurrogate(cp));
        } else {
            text.append(QChar(char16_t(cp)));
        }
        i += n;
    }
    return text;
}

bool HasRawBytes(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A proper pair is stepped over whole, because its second half can look like a raw byte:
        // U+1F480 is stored as D83D DC80.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (isRawByte(c))
            return true;
    }
    return false;
}

QByteArray EncodeUtf8Bytes(const QString& text)
{
    if (!HasRawBytes(text))
        return text.toUtf8();
    QByteArray bytes;
    // A single code unit needs at most three bytes, and a surrogate pair takes four for two units.
    bytes.reserve(text.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!isRawByte(c))
            continue;
        // The text between raw bytes is converted in one run, which keeps surrogate pairs
        // together.
        bytes.append(QStringView(text).mid(runStart, i - runStart).toUtf8());
        bytes.append(char(c & 0xFF));
        runStart = i + 1;
    }
    bytes.append(QStringView(text).mid(runStart).toUtf8());
    return bytes;
}

QString PrintableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(text[i]);
            out.append(text[++i]);
        } else if (isRawByte(c) || isControl(c)) {
            // The low byte is shown for both kinds, so raw byte 85 and control character U+0085
            // look alike, and a backslash in the text is not escaped. The result is for display
            // and cannot be turned back into the name.
            out.append(QStringLiteral("\\x") + QString::number(c & 0xFF, 16).toUpper().rightJustified(2, u'0'));
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

bool HasControlCharacters(const QString& text)
{
    for (const QChar c : text)
        if (isControl(c.unicode()))
            return true;
    return false;
}
