/*
 * Appends JSON pieces to a caller's byte array, without separators or line ends beyond those
 * inside a string list. Lists build on the string and indent functions, so escaping is decided in
 * one place.
 */
#include "jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace JsonText {

void appendIndent(QByteArray& out, int depth)
{
    out.append(qsizetype(4 * depth), ' ');
}

void appendString(QByteArray& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            // Pairs and strays alike, as Qt writes them: rare enough to ask it.
            const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
            // Strips the brackets of the one-element array and keeps the quotes, so ["x"] leaves
            // "x".
            out += QByteArrayView(quoted).sliced(1, quoted.size() - 2);
            return;
        }
    }
    out += '"';
    qsizetype runStart = 0;
    // Copies the pending stretch of plain characters in one go. For a, line feed, b the loop
    // flushes "a", writes the escape and moves runStart to 2; the last flush adds "b".
    const auto flush = [&](qsizetype upTo) {
        if (upTo > runStart)
            out += QStringView(text).mid(runStart, upTo - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\')
            continue;
        flush(i);
        runStart = i + 1;
        out += '\\';
        switch (u) {
        case u'"': out += '"'; break;
        case u'\\': out += '\\'; break;
        case 0x08: out += 'b'; break;
        case 0x0c: out += 'f'; break;
        case 0x0a: out += 'n'; break;
        case 0x0d: out += 'r'; break;
        case 0x09: out += 't'; break;
        default:
            out += "u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        }
    }
    flush(text.size());
    out += '"';
}

void appendNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        // JSON has no notation for infinity or NaN.
        out += "null";
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void appendStrings(QByteArray& out, const QStringList& items, int depth)
{
    out += "[\n";
    for (qsizetype i = 0; i < items.size(); ++i) {
        appendIndent(out, depth + 1);
        appendString(out, items.at(i));
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    appendIndent(out, depth);
    out += ']';
}

} // namespace JsonText
