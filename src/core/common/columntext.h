#pragma once

// Column access on the item texts of the column list: every value followed
// by a separator ("a||b||"), optionally preceded by a disable marker. Kept
// free of widgets so that commands can build and read list lines too.

#include <QString>
#include <QStringList>

namespace ColumnText {

inline QString defaultSeparator()
{
    return QStringLiteral("||");
}
inline QString defaultDisableString()
{
    return QStringLiteral("<!--");
}

// Occurrences of the separator; an occurrence may start inside the previous
// one, so "|||" holds two "||".
int CountColumns(const QString& item, const QString& separator);

// Column `column` (from 0): the text between the column-th and the next
// separator, the last column being everything after the last separator.
// Empty for a column the item does not have.
QString GetColValue(const QString& item, int column, const QString& separator);

// Replaces column `column`, keeping what stands before and after it. A last
// column without a separator behind it gets one; column 0 of a disabled
// item keeps the marker in front. False (item untouched) for a column the
// item does not have; the column after the last separator counts.
bool SetColValue(QString& item, int column, const QString& value, const QString& separator,
                 const QString& disableString);

// An HTML table of the items' columns; as many columns as item 0 holds
// separators. Values and the font tags are inserted unchanged.
QString ExportHtml(const QStringList& items, const QString& separator, const QStringList& labels,
                   const QString& headerFont, const QString& headerBack, const QString& tableFont,
                   const QString& tableBack);

} // namespace ColumnText
