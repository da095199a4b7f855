/*
 * Finds, replaces and exports the columns of separator-delimited lines. Reading and replacing
 * share one span scan, so they agree on where a column begins and ends; counting has its own scan,
 * which also finds overlapping separators. The HTML export takes its width from the count and its
 * cells from the reader.
 */
#include "columntext.h"

#include <QList>

namespace {

struct Span
{
    qsizetype start;
    qsizetype end;
};

// Column spans from a left-to-right scan that resumes after each whole separator.
QList<Span> columnSpans(const QString& item, const QString& separator)
{
    QList<Span> spans;
    // An empty separator would match at `start` without moving it, and the loop below would never
    // end.
    if (separator.isEmpty()) {
        spans.append({0, item.size()});
        return spans;
    }
    qsizetype start = 0;
    for (qsizetype at = item.indexOf(separator, start); at >= 0; at = item.indexOf(separator, start)) {
        spans.append({start, at});
        start = at + separator.size();
    }
    // The rest is a column even when empty: "a||b||" gives the spans 0-1, 3-4 and 6-6.
    spans.append({start, item.size()});
    return spans;
}

const QString kCrLf = QStringLiteral("\r\n");

QString anchor(const QString& name)
{
    return QStringLiteral("<a name=\"") + name + QStringLiteral("\"></a>");
}

} // namespace

namespace ColumnText {

int CountColumns(const QString& item, const QString& separator)
{
    if (separator.isEmpty())
        return 0;
    int count = 0;
    // Moving on by one character makes "a|||b" count 2, where columnSpans sees one separator and
    // the columns "a" and "|b".
    for (qsizetype at = item.indexOf(separator); at >= 0; at = item.indexOf(separator, at + 1))
        ++count;
    return count;
}

QString GetColValue(const QString& item, int column, const QString& separator)
{
    if (column < 0)
        return QString();
    const QList<Span> spans = columnSpans(item, separator);
    if (column >= spans.size())
        return QString();
    const Span& s = spans.at(column);
    return item.mid(s.start, s.end - s.start);
}

bool SetColValue(QString& item, int column, const QString& value, const QString& separator,
                 const QString& disableString)
{
    if (column < 0)
        return false;
    const QList<Span> spans = columnSpans(item, separator);
    if (column >= spans.size())
        return false;
    const Span& s = spans.at(column);
    QString replacement = value;
    // Span 0 includes the marker, so it must be put back: "x" in column 0 of "<!--a||b||" gives
    // "<!--x||b||".
    if (column == 0 && !disableString.isEmpty() && item.startsWith(disableString))
        replacement.prepend(disableString);
    const bool lastWithoutSeparator = column == spans.size() - 1;
    // Writing "c" to column 2 of "a||b||" gives "a||b||c||", so a line can grow column by column.
    if (lastWithoutSeparator)
        replacement += separator;
    item = item.left(s.start) + replacement + item.mid(s.end);
    return true;
}

QString ExportHtml(const QStringList& items, const QString& separator, const QStringList& labels,
                   const QString& headerFont, const QString& headerBack, const QString& tableFont,
                   const QString& tableBack)
{
    QString s = QStringLiteral("<table width=100% border=0>") + kCrLf;
    // Item 0 sets the width for all rows: shorter rows get empty cells, further columns are
    // dropped.
    const int columns = items.isEmpty() ? 0 : CountColumns(items.first(), separator);
    if (!labels.isEmpty()) {
        s += QStringLiteral("<tr>");
        for (const QString& label : labels)
            s += QStringLiteral("<td bgcolor=") + headerBack + u'>' + headerFont + label + QStringLiteral("</td>");
        s += QStringLiteral("</tr>") + kCrLf;
    }
    for (qsizetype r = 0; r < items.size(); ++r) {
        s += QStringLiteral("<tr>") + anchor(QStringLiteral("row") + QString::number(r));
        for (int c = 0; c < columns; ++c) {
            s += QStringLiteral("<td bgcolor=") + tableBack + u'>';
            if (r == 0)
                s += anchor(QStringLiteral("col") + QString::number(c));
            s += tableFont + GetColValue(items.at(r), c, separator) + QStringLiteral("</td>");
        }
        s += QStringLiteral("</tr>") + kCrLf;
    }
    s += QStringLiteral("</table>") + kCrLf;
    return s;
}

} // namespace ColumnText
