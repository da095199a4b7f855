/*
 * Decides what a single line of an INI file means and how the file's bytes are encoded. The
 * functions keep no state: they take views into the caller's line and hand back views or offsets
 * into it, so the line must outlive them; only value() makes a copy.
 */
#include "common/inisyntax.h"

#include "common/utf8bytes.h"

namespace IniSyntax {

bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Text after the first "]" is ignored and a missing "]" is accepted: "[ a ] x" and "[a" both give
// "a".
QStringView sectionName(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return QStringView();
    const qsizetype close = trimmed.indexOf(u']');
    const QStringView name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
    // Not null even when empty: "[]" is a header.
    return name.isNull() ? QStringView(trimmed.data(), qsizetype(0)) : name;
}

// For " name = x=y" the first "=" is at 6, giving keyBegin 1, keyLength 4 and valueStart 7, so the
// value keeps its own "=". A line "=x" succeeds with length 0.
bool splitKey(QStringView line, qsizetype& keyBegin, qsizetype& keyLength, qsizetype& valueStart)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return false;
    qsizetype first = 0;
    qsizetype last = equals;
    while (first < last && line.at(first).isSpace())
        ++first;
    while (last > first && line.at(last - 1).isSpace())
        --last;
    keyBegin = first;
    keyLength = last - first;
    valueStart = equals + 1;
    return true;
}

QString value(QStringView raw, qsizetype maxLength)
{
    QStringView v = raw.trimmed();
    // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes
    // survive, and the quotes do not use up maxLength.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    return v.left(maxLength).toString();
}

quint32 keyHash(QStringView key)
{
    quint32 hash = 0;
    for (QChar c : key) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                u = char16_t(u + 32);
        } else {
            u = c.toCaseFolded().unicode();
        }
        // Unsigned arithmetic wraps on long keys, which is harmless here. "AB" and "ab" both give
        // 97 * 31 + 98 = 3105.
        hash = hash * 31 + u;
    }
    return hash;
}

Encoding encodingOf(const QByteArray& data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8Marked;
    if (data.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (data.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    return IsValidUtf8(data.constData(), data.size()) ? Encoding::Utf8 : Encoding::Windows1252;
}

qsizetype markLength(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Marked: return 3;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: return 2;
    case Encoding::Utf8:
    case Encoding::Windows1252: return 0;
    }
    return 0;
}

} // namespace IniSyntax
