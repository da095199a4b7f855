#include "mainview.h"

#include "app/settings.h"
#include "common/localeformat.h"
#include "model/projectrecords.h"

namespace {

QString dateText(double date)
{
    return LocaleFormat::DateTimeToStr(date);
}

} // namespace

MainViewHeader ComputeMainViewHeader(const tprojectrecord& project, const tsettingsdata& settings)
{
    MainViewHeader header;
    header.projectOpen = IsProjectOpen(project);
    header.name = project.name;
    header.locked = !GetLockOwner(project).isEmpty();

    if (header.projectOpen) {
        header.trayHint = QStringLiteral("Vellum\nOpen: ") + project.name;
        header.description = CaretListToCellText(project.description);
        const QString own = GetProjectLocationForUser(project, settings.user);
        // The user's name is added only when customizing is allowed and the folder really differs,
        // giving for example "/home/anna/app (anna)". Otherwise the project's common location is
        // shown.
        if (settings.allowcustomizelocation && own != project.location) {
            header.location = own + QStringLiteral(" (") + settings.user + QStringLiteral(")");
            header.locationIsUsers = true;
        } else {
            header.location = project.location;
        }
    } else {
        header.trayHint = QStringLiteral("Vellum\nNo project open.");
        header.location = QStringLiteral("-");
    }

    // A closed project counts as having no revisions, whatever its record still holds.
    header.hasRevisions = header.projectOpen && !project.revision.isEmpty();
    // Returning here leaves deleteRevisionAllowed and distributeAllowed at false, and guarantees
    // that constLast below has an element to return.
    if (!header.hasRevisions) {
        header.latestRevision = QStringLiteral("No revisions");
        header.lastUpdated = QStringLiteral("-");
        header.lastRelease = QStringLiteral("-");
        return header;
    }

    header.deleteRevisionAllowed = project.allowdelete;
    header.distributeAllowed = project.allowdistrevisions;
    // Records are kept oldest first, so the last one is the newest.
    const trevisionrecord& latest = project.revision.constLast();
    header.latestRevision = latest.name;
    header.lastUpdated = dateText(latest.date) + QStringLiteral(" by ") + latest.modifier;
    if (project.release.isEmpty()) {
        header.lastRelease = QStringLiteral("No releases");
    } else {
        const treleaserecord& release = project.release.constLast();
        header.lastRelease = release.name + QStringLiteral(" (") + dateText(release.date) + QStringLiteral(")");
    }
    const tdistributionrecord& distrib = project.distrib;
    // A date of 0 means never distributed. Otherwise the text is appended to what stands there, so
    // even "No releases" can become "No releases, distributed <date>".
    if (distrib.lastdistributed != 0) {
        if (distrib.distributedversion.isEmpty()) {
            header.lastRelease += QStringLiteral(", distributed ") + dateText(distrib.lastdistributed);
        } else {
            header.lastRelease += QStringLiteral(", ") + distrib.distributedversion + QStringLiteral(" distributed ")
                + dateText(distrib.lastdistributed);
        }
    }
    return header;
}

QString CaretListToCellText(const QString& caretList)
{
    QString text = caretList;
    text.replace(u'^', u'\n');
    // Only one final break is removed: "a^b^" gives two lines, while "a^^" keeps an empty second
    // line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QStringList RevisionRowTexts(const trevisionrecord& revision)
{
    // Five texts in column order, matching the five widths in DesignedRevisionColumns; a change
    // here has to be made there too.
    return {dateText(revision.date), revision.name, revision.modifier, CaretListToCellText(revision.description),
            CaretListToCellText(revision.notes)};
}

QStringList ReleaseRowTexts(const treleaserecord& release)
{
    // Six texts, one for each width in DesignedReleaseColumns.
    return {dateText(release.date),
            release.name,
            release.revision,
            release.modifier,
            CaretListToCellText(release.description),
            CaretListToCellText(release.notes)};
}
