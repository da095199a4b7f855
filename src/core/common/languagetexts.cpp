/*
 * Works on lines of the form "key=text" held in a string list: finds entries, changes them, and
 * converts line breaks between their stored and shown forms.
 */
#include "languagetexts.h"

namespace LanguageTexts {

QString keyOf(const QString& line)
{
    // The first "=" divides the line, so "a=b=c" has the key "a" and the text "b=c".
    const qsizetype at = line.indexOf(u'=');
    return at < 0 ? QString() : line.left(at);
}

QString textOf(const QString& line)
{
    const qsizetype at = line.indexOf(u'=');
    return at < 0 ? QString() : line.mid(at + 1);
}

int indexOfKey(const QStringList& lines, const QString& key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qsizetype at = line.indexOf(u'=');
        if (at >= 0 && QStringView(line).left(at).compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString text(const QStringList& lines, const QString& key)
{
    const int index = indexOfKey(lines, key);
    return index < 0 ? QString() : textOf(lines.at(index));
}

void setText(QStringList& lines, const QString& key, const QString& text)
{
    const int index = indexOfKey(lines, key);
    // Empty text removes the entry, and removing a missing one does nothing.
    if (text.isEmpty()) {
        if (index >= 0)
            lines.removeAt(index);
    } else if (index < 0) {
        lines.append(key + u'=' + text);
    } else {
        lines[index] = key + u'=' + text;
    }
}

QString makeLine(const QString& key, const QString& text)
{
    QString flat = text;
    // The pair goes first; otherwise one CR LF would turn into two breaks, and so into two "\n"
    // marks in the line.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(u'\r', u'\n');
    flat.replace(u'\n', QStringLiteral("\\n"));
    return key + u'=' + flat;
}

QString shownText(const QString& fileText)
{
    QString shown = fileText;
    shown.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace LanguageTexts
