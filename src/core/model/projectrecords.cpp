/*
 * Edits the lists of an in-memory project and answers questions about it. Names or users are
 * looked up by a linear search that gives an index or -1, and the add, set and delete functions
 * act on that index. Whatever changes a list's length also refreshes its paired count. Most
 * changes stamp `modified` with the current time, which HasUnsavedChanges reads as a flag. The
 * functions hold no state of their own; everything lives in the record passed in.
 */
#include "projectrecords.h"

#include "common/clock.h"

void ResetProject(tprojectrecord& project)
{
    // Saved first because the assignment of a fresh record below wipes every field, and this one
    // must outlive the reset.
    const QString lastexportlocation = project.lastexportlocation;
    const double now = Clock::now();
    project = tprojectrecord();
    project.date = now;
    project.modified = now;
    project.lastupdated = now;
    project.requiretestforrelease = true;
    project.requireacceptedforrelease = true;
    project.lastexportlocation = lastexportlocation;
}

bool IsProjectOpen(const tprojectrecord& project)
{
    return !project.name.isEmpty();
}

// The name is checked too, since ResetProject sets `modified` while leaving the name empty: a
// freshly reset project has nothing to save until it is named.
bool HasUnsavedChanges(const tprojectrecord& project)
{
    return IsProjectOpen(project) && project.modified != 0;
}

// The comparison is exact and case-sensitive, so "Beta" does not find "beta"; the first match
// wins.
int FindRevision(const tprojectrecord& project, const QString& name)
{
    for (int i = 0; i < project.revision.size(); ++i) {
        if (project.revision.at(i).name == name)
            return i;
    }
    return -1;
}

// A revision of the same name is replaced where it stands, so the oldest-first order holds. With
// "1.0", "1.1" and "1.2" stored, adding "1.1" again overwrites index 1 and the count stays 3.
bool AddRevision(tprojectrecord& project, const trevisionrecord& revision)
{
    const int index = FindRevision(project, revision.name);
    if (index < 0)
        project.revision.append(revision);
    else
        project.revision[index] = revision;
    project.revisions = int(project.revision.size());
    project.modified = Clock::now();
    return true;
}

bool DeleteRevisionAt(tprojectrecord& project, int index)
{
    // Also turns away the -1 of a failed search; a refused index leaves list, count and `modified`
    // untouched.
    if (index < 0 || index >= project.revision.size())
        return false;
    project.revision.removeAt(index);
    project.revisions = int(project.revision.size());
    project.modified = Clock::now();
    return true;
}

// Needs `allowdelete` as well as a match; false does not tell which of the two was lacking.
bool DeleteRevisionByName(tprojectrecord& project, const QString& name)
{
    const int index = FindRevision(project, name);
    if (index < 0 || !project.allowdelete)
        return false;
    return DeleteRevisionAt(project, index);
}

void GetRevision(const tprojectrecord& project, int index, trevisionrecord& target)
{
    if (index >= 0 && index < project.revision.size()) {
        target = project.revision.at(index);
        return;
    }
    target.name.clear();
    target.modifier.clear();
    target.description.clear();
    target.date = 0;
}

int FindRelease(const tprojectrecord& project, const QString& name)
{
    for (int i = 0; i < project.release.size(); ++i) {
        if (project.release.at(i).name == name)
            return i;
    }
    return -1;
}

bool AddRelease(tprojectrecord& project, const treleaserecord& release)
{
    // The calling command marks the project changed.
    const int index = FindRelease(project, release.name);
    if (index < 0)
        project.release.append(release);
    else
        project.release[index] = release;
    project.releases = int(project.release.size());
    return true;
}

bool DeleteReleaseAt(tprojectrecord& project, int index)
{
    if (index < 0 || index >= project.release.size())
        return false;
    project.release.removeAt(index);
    project.releases = int(project.release.size());
    project.modified = Clock::now();
    return true;
}

bool DeleteReleaseByName(tprojectrecord& project, const QString& name)
{
    const int index = FindRelease(project, name);
    return index >= 0 && DeleteReleaseAt(project, index);
}

// A match copies the whole release into the target; an unknown name blanks its identifying fields,
// so an empty name signals that nothing was found.
void GetRelease(const tprojectrecord& project, const QString& name, treleaserecord& target)
{
    const int index = FindRelease(project, name);
    if (index >= 0) {
        target = project.release.at(index);
        return;
    }
    target.name.clear();
    target.revision.clear();
    target.modifier.clear();
    target.description.clear();
    target.date = 0;
}

QString GetLockOwner(const tprojectrecord& project)
{
    return project.locked;
}

bool SetLockOwner(tprojectrecord& project, const QString& owner)
{
    project.locked = owner;
    project.modified = Clock::now();
    return true;
}

// Splits each entry at its first caret: "ann^/work/p" has it at 3, giving user "ann" and folder
// "/work/p", and later carets stay in the folder. Without a match `folder` is left as it was.
int FindCustomLocation(const tprojectrecord& project, const QString& user, QString& folder)
{
    for (int i = 0; i < project.custom_location.size(); ++i) {
        const QString& entry = project.custom_location.at(i);
        const qsizetype caret = entry.indexOf(u'^');
        // An entry with no caret belongs to the empty user, and its whole text is the folder.
        const QString entryUser = caret < 0 ? QString() : entry.left(caret);
        if (entryUser == user) {
            folder = caret < 0 ? entry : entry.mid(caret + 1);
            return i;
        }
    }
    return -1;
}

// A user without an entry gets the project's common location; an entry with an empty folder still
// counts as a match and gives an empty text.
QString GetProjectLocationForUser(const tprojectrecord& project, const QString& user)
{
    QString folder;
    return FindCustomLocation(project, user, folder) >= 0 ? folder : project.location;
}

bool SetCustomLocation(tprojectrecord& project, const QString& user, const QString& folder)
{
    QString existing;
    const int index = FindCustomLocation(project, user, existing);
    const QString entry = user + u'^' + folder;
    if (index >= 0)
        project.custom_location[index] = entry;
    else
        project.custom_location.append(entry);
    project.custom_locations = int(project.custom_location.size());
    project.modified = Clock::now();
    return true;
}

bool RemoveCustomLocation(tprojectrecord& project, const QString& user)
{
    QString folder;
    const int index = FindCustomLocation(project, user, folder);
    // Removing a user who has no entry still succeeds, but does not mark the project changed.
    if (index >= 0) {
        project.custom_location.removeAt(index);
        project.custom_locations = int(project.custom_location.size());
        project.modified = Clock::now();
    }
    return true;
}
