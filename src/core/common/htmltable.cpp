/*
 * Builds the HTML for a grid by asking a callback for each cell's text, and separately writes text
 * to disk with uniform CR LF line ends; the two functions share no state.
 */
#include "htmltable.h"

#include <QSaveFile>

namespace {

QString anchor(const QString& name)
{
    return QStringLiteral("<a name=\"") + name + QStringLiteral("\"></a>");
}

} // namespace

QString ExportHtmlTable(int columns, int rows, const CellTextFunction& cell, bool nameLinks,
                        const QString& backgroundColor, const QString& font, const QString& tableDef)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("<table ") + tableDef + u'>' + crlf;
    for (int r = 0; r < rows; ++r) {
        s += QStringLiteral("<tr>");
        if (nameLinks)
            s += anchor(QStringLiteral("row") + QString::number(r));
        for (int c = 0; c < columns; ++c) {
            s += QStringLiteral("<td bgcolor=") + backgroundColor + QStringLiteral("><font ") + font + u'>';
            if (nameLinks) {
                if (r == 0)
                    s += anchor(QStringLiteral("col") + QString::number(c));
                // The anchor names count from 0, so the top left cell carries col0 and r0c0, after
                // the row0 placed ahead of it in the row.
                s += anchor(u'r' + QString::number(r) + u'c' + QString::number(c));
            }
            s += cell(c, r) + QStringLiteral("</td>");
        }
        s += QStringLiteral("</tr>") + crlf;
    }
    s += QStringLiteral("</table>") + crlf;
    return s;
}

bool WriteTextLinesCrLf(const QString& fileName, const QString& text)
{
    QString normalized;
    normalized.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A CR takes a directly following LF with it, so the pair gives one break: "a\r\nb\rc"
        // becomes three lines, not four.
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            normalized += QStringLiteral("\r\n");
        } else if (c == u'\n') {
            normalized += QStringLiteral("\r\n");
        } else {
            normalized += c;
        }
    }
    // The last line gets its end too, while empty text stays empty and gives a file of zero bytes.
    if (!normalized.isEmpty() && !normalized.endsWith(QStringLiteral("\r\n")))
        normalized += QStringLiteral("\r\n");

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = normalized.toUtf8();
    // Nothing replaces the old file until commit, so giving up here leaves it as it was.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
