/*
 * Looks up, changes and merges texts held as a list of "key=text" lines. The first "=" divides a
 * line, keys compare without regard to case, and the first line of a key counts. Setting an empty
 * text means removing the key's line. Single lookups walk the list, while KeyIndex and mergeTexts
 * hash the keys first to avoid a walk for each one.
 */
#include "languagetexts.h"

namespace LanguageTexts {

QString keyOf(const QString& line)
{
    const qsizetype at = line.indexOf(u'=');
    return at < 0 ? QString() : line.left(at);
}

QString textOf(const QString& line)
{
    const qsizetype at = line.indexOf(u'=');
    return at < 0 ? QString() : line.mid(at + 1);
}

// Lines without "=" never match. The key is compared as it stands, blanks included.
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
    if (text.isEmpty()) {
        if (index >= 0)
            lines.removeAt(index);
    } else if (index < 0) {
        lines.append(key + u'=' + text);
    } else {
        // The line keeps its place but takes the caller's spelling of the key.
        lines[index] = key + u'=' + text;
    }
}

// The positions belong to the list as passed in; inserting or removing lines there makes them
// outdated.
KeyIndex::KeyIndex(const QStringList& lines)
{
    m_first.reserve(lines.size());
    // From the last line back, so the first line of a key stands.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString& line = lines.at(i);
        const qsizetype at = line.indexOf(u'=');
        if (at >= 0)
            m_first.insert(line.left(at).toCaseFolded(), int(i));
    }
}

int KeyIndex::indexOf(const QString& key) const
{
    return m_first.value(key.toCaseFolded(), -1);
}

void mergeTexts(QStringList& lines, const QStringList& translations)
{
    QHash<QString, qsizetype> at;
    at.reserve(lines.size() + translations.size());
    // Walks backwards for the same reason as KeyIndex: the insert for the earliest line comes last
    // and wins.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const qsizetype equals = lines.at(i).indexOf(u'=');
        if (equals >= 0)
            at.insert(lines.at(i).left(equals).toCaseFolded(), i);
    }
    // Removed lines are marked and dropped at the end: removing each at
    // once would move the rest of the list every time.
    QList<bool> removed(lines.size(), false);
    for (const QString& line : translations) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        if (key.isEmpty())
            continue;
        const QString folded = key.toCaseFolded();
        const QString text = line.mid(equals + 1);
        const auto found = at.constFind(folded);
        if (text.isEmpty()) {
            if (found != at.cend()) {
                removed[found.value()] = true;
                // Forgetting the key means that a later translation of it is appended as a new
                // line instead of going into the dropped one.
                at.erase(found);
            }
        } else if (found == at.cend()) {
            // The new line is indexed too, so a repeated key in the translations replaces it and
            // the last text wins.
            at.insert(folded, lines.size());
            lines.append(key + u'=' + text);
            // Keeps one flag for each line, which the loop at the end relies on.
            removed.append(false);
        } else {
            lines[found.value()] = key + u'=' + text;
        }
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Since kept never passes i, swaps only touch places already visited and the kept lines
        // stay in order. With b removed from a, b, c the list becomes a, c, b and is then cut to
        // 2.
        if (!removed.at(i))
            lines.swapItemsAt(kept++, i);
    }
    lines.resize(kept);
}

QString makeLine(const QString& key, const QString& text)
{
    QString flat = text;
    // CR LF goes first; otherwise its CR would turn into a second line break. "a", CR LF, "b" ends
    // as "a\nb" on one line, with a backslash and an n.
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
