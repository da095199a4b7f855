#pragma once

// The lines of a language file: a key, "=" and a text each, the key
// naming a window, one of its parts and the property shown
// ("TFVellum.actionLogin.Caption=&Anmelden"). Keys compare without regard
// to case. A text cannot span lines: a line break is written as the two
// characters "\n".

#include <QHash>
#include <QString>
#include <QStringList>

namespace LanguageTexts {

// The text before the first "=", or empty when the line has none.
QString keyOf(const QString& line);
// The text after the first "=".
QString textOf(const QString& line);
// The first line whose key is `key`, or -1.
int indexOfKey(const QStringList& lines, const QString& key);
// The text of the first line with the key; empty when there is none.
QString text(const QStringList& lines, const QString& key);
// Replaces the text of the key's first line, adding a line when there is
// none; an empty text removes the line instead.
void setText(QStringList& lines, const QString& key, const QString& text);

// The first line of every key of a list, for looking up many keys at once
// (a language file holds thousands); the list must not change meanwhile.
class KeyIndex
{
public:
    explicit KeyIndex(const QStringList& lines);
    // As indexOfKey, in constant time.
    int indexOf(const QString& key) const;

private:
    QHash<QString, int> m_first;
};

// setText for every line of `translations` in turn, in time linear in
// both lists.
void mergeTexts(QStringList& lines, const QStringList& translations);

// A line for the file: key "=" text, line breaks written as "\n".
QString makeLine(const QString& key, const QString& text);
// The text of a line as a window shows it ("\n" back to line breaks).
QString shownText(const QString& fileText);

} // namespace LanguageTexts
