/*
 * Edits the list of backup locations held in the core's settings and opens or picks folders for
 * it. Each edit checks its input first, then changes the list in memory and tells the person;
 * nothing here writes the settings to disk. Adding and modifying share one test for object store
 * addresses, while ordinary folders are accepted without a look at the disk. Work that may take
 * long goes through the core's runLongWork.
 */
#include "backuplocations.h"

#include "app/vellumcore.h"
#include "common/fileutils.h"
#include "platform/desktopservices.h"
#include "storage/backupstore.h"

#include <QFileInfo>

namespace {

bool listed(const tsettingsdata& settings, int index)
{
    return index >= 0 && index < settings.backuplocation.size();
}

// The settings hold the number of entries beside the list itself, so whatever changes the list's
// length must call this afterwards.
void syncCount(tsettingsdata& settings)
{
    settings.backuplocations = int(settings.backuplocation.size());
}

// A location on an object store is tried before it is listed: a mistyped
// bucket, missing keys or a store out of reach show at once, with the
// store's own answer, instead of at the first revision.
bool storeUsable(VellumCore& core, const QString& location)
{
    if (!IsObjectStorePath(location))
        return true;
    QString reason;
    const S3Path where = ParseS3Path(location, &reason);
    // A malformed address is refused outright; only a well-formed one that fails the write test
    // below can still be accepted by the person.
    if (!where.valid()) {
        core.prompt().error(QStringLiteral("\"") + location + QStringLiteral("\" is no place on an object store: ")
                            + reason + u'.');
        return false;
    }
    QString why;
    if (core.runLongWork([&] { return StoreFor(location)->checkWritable(location, &why); }))
        return true;
    return core.prompt().question(QStringLiteral("Vellum cannot list and write in \"") + location
                                      + QStringLiteral("\":\n") + why + QStringLiteral("\nAdd it anyway?"),
                                  DefaultButton::No);
}

} // namespace

namespace BackupLocations {

bool add(VellumCore& core, const QString& location)
{
    if (location.isEmpty())
        return false;
    tsettingsdata& s = core.settings;
    // Tested before the store is contacted, so a duplicate costs no wait. The match is exact: "/a"
    // and "/a/" count as two entries.
    if (s.backuplocation.contains(location)) {
        core.prompt().warning(QStringLiteral("Already listed as backup location."));
        return false;
    }
    if (!storeUsable(core, location))
        return false;
    s.backuplocation.append(location);
    syncCount(s);
    core.prompt().information(QStringLiteral("New backup location added."));
    return true;
}

bool modify(VellumCore& core, int index, const QString& location)
{
    tsettingsdata& s = core.settings;
    // The store test comes last because it can be slow and can raise a question. Replacing an
    // entry keeps the list's length, so the count needs no update.
    if (location.isEmpty() || !listed(s, index) || !storeUsable(core, location))
        return false;
    s.backuplocation[index] = location;
    core.prompt().information(QStringLiteral("Backup location modified."));
    return true;
}

bool remove(VellumCore& core, int index)
{
    tsettingsdata& s = core.settings;
    if (!listed(s, index))
        return false;
    // Later entries move down: removing index 1 of three makes the former index 2 the new index 1,
    // so indexes held from before are stale.
    s.backuplocation.removeAt(index);
    syncCount(s);
    core.prompt().information(QStringLiteral("Backup location removed."));
    return true;
}

bool explore(VellumCore& core, int index)
{
    if (!listed(core.settings, index))
        return false;
    const QString folder = core.settings.backuplocation[index];
    // A file manager has no way into a bucket.
    if (!IsObjectStorePath(folder) && core.runLongWork([&] { return core.desktop().exploreFolder(folder); }))
        return true;
    // Reached both for a store entry, which is never tried, and for a folder that failed to open.
    core.prompt().error(QStringLiteral("Failed to execute open folder for viewing."));
    return false;
}

void openIfExists(VellumCore& core, int index)
{
    // Unlike explore, a bad index, a store entry or a missing folder passes silently.
    if (listed(core.settings, index) && !IsObjectStorePath(core.settings.backuplocation[index])
        && QFileInfo(core.settings.backuplocation[index]).isDir())
        core.runLongWork([&] { return core.desktop().exploreFolder(core.settings.backuplocation[index]); });
}

QString browse(VellumCore& core, const QString& field)
{
    const QString start =
        !field.isEmpty() && !IsObjectStorePath(field) && QFileInfo(field).isDir() ? field : core.settings.appfolder;
    const QString chosen = BrowseForFolder(core.prompt(), QStringLiteral("Select Backup Location"), start, true);
    // A cancelled picker returns before the name is converted.
    return chosen.isEmpty() ? QString() : GetUniversalName(chosen);
}

} // namespace BackupLocations
