/*
 * Works out which page the core's view shows, maps its rows to project records and acts on them.
 * The tables run opposite to the record lists, with the last record in row 0, so row and index
 * must be converted whenever one is used for the other. Searching and going to a revision store
 * the new row in the view and then have the core show it. Summing and copying only read the
 * selection, and copying also serves the memo pages.
 */
#include "tablecommands.h"

#include "app/applog.h"
#include "app/mainview.h"
#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/localeformat.h"
#include "common/textutils.h"
#include "session/sidefiles.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isTable(Page page)
{
    return page == Page::Revisions || page == Page::Releases;
}

} // namespace

TableCommands::TableCommands(VellumCore& core)
    : m_core(core)
{
}

// Compares the cell texts the table rows are built from, not the record fields, and stops at the
// first cell that matches. `notFound` is emptied first, so after a failed call on a page without a
// table it holds no message.
bool TableCommands::find(const QString& text, QString* notFound)
{
    if (notFound)
        notFound->clear();
    const Page page = m_core.view.activePage;
    if (!isTable(page))
        return false;
    const tprojectrecord& p = m_core.project;
    const bool revisions = page == Page::Revisions;
    const int count = int(revisions ? p.revision.size() : p.release.size());
    // A reference into the view, so the assignment on a match moves the selection of this table
    // and leaves the other table's row alone.
    int& selected = revisions ? m_core.view.revisionRow : m_core.view.releaseRow;
    const bool byDefault = revisions ? m_core.view.revisionRowByDefault : m_core.view.releaseRowByDefault;

    // With row 3 selected the search starts at row 4; a selected row of -1 starts it at row 0.
    for (int row = byDefault ? 0 : std::max(0, selected + 1); row < count; ++row) {
        // Of 5 records, row 0 is index 4 and row 4 is index 0.
        const int index = count - 1 - row;
        const QStringList cells =
            revisions ? RevisionRowTexts(p.revision.at(index)) : ReleaseRowTexts(p.release.at(index));
        for (const QString& cell : cells) {
            if (FindTextFrom(text, cell, true, 1) > 0) {
                selected = row;
                m_core.showPage(page, row);
                return true;
            }
        }
    }
    const QString message = QStringLiteral("Couldn't locate ") + quoted(text)
        + (revisions ? QStringLiteral(" from the revision list.") : QStringLiteral(" from the releases list."));
    if (notFound)
        *notFound = message;
    else
        m_core.prompt().warning(message);
    return false;
}

// An empty selection still shows the message, with a sum of 0; off the two tables nothing is
// shown.
double TableCommands::sumHours()
{
    const Page page = m_core.view.activePage;
    if (!isTable(page))
        return 0;
    double sum = 0;
    for (const int index : m_core.selectedRecordIndexes(page))
        sum +=
            page == Page::Revisions ? m_core.project.revision.at(index).hours : m_core.project.release.at(index).hours;
    m_core.prompt().information(QStringLiteral("Hours spend on selected revisions:\n")
                                + LocaleFormat::FormatFixed(sum, 1) + QStringLiteral(" hours"));
    return sum;
}

// Follows the revision name stored in the release record, so it fails when no revision bears that
// name any more. The view changes only after every check has passed.
bool TableCommands::goToRevision()
{
    const tprojectrecord& p = m_core.project;
    if (!IsProjectOpen(p)) {
        m_core.prompt().error(QStringLiteral("No project open."));
        return false;
    }
    const int releaseIndex = m_core.selectedReleaseIndex();
    if (releaseIndex < 0) {
        m_core.prompt().error(QStringLiteral("No release selected."));
        return false;
    }
    const QString releaseName = p.release.at(releaseIndex).name;
    treleaserecord release;
    GetRelease(p, releaseName, release);
    const int index = FindRevision(p, release.revision);
    if (index < 0) {
        m_core.prompt().error(QStringLiteral("Failed to locate revision ") + quoted(release.revision)
                              + QLatin1Char('.'));
        // The log entry also names the release, which the prompt leaves out.
        m_core.addtolog(QStringLiteral("Failed to locate revision ") + quoted(release.revision)
                            + QStringLiteral(" (release ") + releaseName + QStringLiteral(")."),
                        LogType::Failure);
        return false;
    }
    const int row = VellumCore::rowOfIndex(index, int(p.revision.size()));
    m_core.view.activePage = Page::Revisions;
    m_core.view.revisionRow = row;
    m_core.showPage(Page::Revisions, row);
    return true;
}

// Each entry gets one more line end than its text has. A description of lines a and b becomes a,
// CR LF, b, CR LF, CR LF, while a memo line, being an entry itself, gets a single CR LF.
QString TableCommands::clipboardText() const
{
    const Page page = m_core.view.activePage;
    QStringList entries;
    if (isTable(page)) {
        for (const int index : m_core.selectedRecordIndexes(page)) {
            const QString& description = page == Page::Revisions ? m_core.project.revision.at(index).description
                                                                 : m_core.project.release.at(index).description;
            QString text;
            for (const QString& line : SplitCaretList(description))
                text += line + kLineEnd;
            entries << text;
        }
    } else {
        entries = SideFiles::shownLines(m_core, page == Page::Notes ? SideFiles::Kind::Notes : SideFiles::Kind::Todo);
    }
    QString clipboard;
    for (const QString& entry : std::as_const(entries))
        clipboard += entry + kLineEnd;
    return clipboard;
}
