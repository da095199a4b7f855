/*
 * Builds the project history as a list of text lines and leaves writing them to the caller. A
 * header with the name, time, description, state and revision count comes first, then one block
 * for each revision. Caret lists from the records become indented lines on the way.
 */
#include "revisionhistory.h"

#include "common/localeformat.h"
#include "common/textutils.h"
#include "model/projectrecords.h"

namespace {

const QString kMajorSeparator = QString(29, QLatin1Char('='));
const QString kMinorSeparator = QString(29, QLatin1Char('-'));

// A date and its time, the time written even at midnight.
QString dateAndTime(double days)
{
    return LocaleFormat::DateToStr(days) + QLatin1Char(' ') + LocaleFormat::TimeToStr(days);
}

void appendIndented(QStringList& lines, const QString& caretList)
{
    for (const QString& item : SplitCaretList(caretList))
        lines << QStringLiteral("  ") + item;
}

} // namespace

QStringList RevisionHistoryLines(const tprojectrecord& project, const QString& user, double now)
{
    QStringList lines;
    lines << project.name << kMajorSeparator << QString() << QStringLiteral("File updated: ") + dateAndTime(now);
    if (!user.isEmpty())
        lines << QStringLiteral("By: ") + user;
    lines << QString() << QStringLiteral("Description: ");
    appendIndented(lines, project.description);
    lines << QString() << QStringLiteral("State: ") + project.state << QString()
          << QStringLiteral("Revisions: ") + QString::number(project.revision.size()) << QString() << kMajorSeparator
          << QString();
    // Walking down from the last index gives latest first only while revisions are stored oldest
    // first. The index is signed, so an empty list starts at -1 and writes no block.
    for (qsizetype i = project.revision.size() - 1; i >= 0; --i) {
        const trevisionrecord& r = project.revision[i];
        lines << r.name + QStringLiteral("; ") + dateAndTime(r.date) + QStringLiteral("; ") + r.modifier;
        appendIndented(lines, r.description);
        lines << QString();
        // Separates blocks only: three revisions, at indices 2, 1 and 0, get two minor rows, and
        // the major row closes the list.
        if (i > 0)
            lines << kMinorSeparator << QString();
    }
    lines << kMajorSeparator;
    return lines;
}
