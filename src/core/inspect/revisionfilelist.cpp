/*
 * Builds the rows of a revision's file list and the text shown for them. A listing starts with
 * read, which sets each entry against the working copy; compareWith may then replace those states
 * with a comparison against another revision. readWorkingCopyOnly gathers the files that the
 * archive lacks, and differencesOnly combines both into a shortened copy. The functions keep no
 * state of their own: everything passes through the listing, whose otherArchive tells which of the
 * two comparisons it holds.
 */
#include "revisionfilelist.h"

#include "app/settings.h"
#include "app/vellumcore.h"
#include "common/columntext.h"
#include "common/daycount.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "common/textutils.h"
#include "common/zip/zipcentraldir.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipnames.h"
#include "inspect/revisionchanges.h"
#include "model/projectrecords.h"
#include "platform/dirscan.h"
#include "revision/revisionarchive.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <limits>

namespace {

// ZIP times have a two-second resolution: a copy whose time differs from
// the archived one by less than three seconds (two whole seconds at most)
// counts as the same.
constexpr qint64 kToleranceMs = 3000;

QString joinPath(const QString& folder, const QString& storedName)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QDir::separator()))
        path += QDir::separator();
    return QDir::toNativeSeparators(path + storedName);
}

} // namespace

namespace RevisionFileList {

// The captions, the widths below and the columns that line writes belong together: four of each,
// in the same order.
QStringList headerCaptions()
{
    return {QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("DateTime"), QStringLiteral("Notes")};
}

QList<int> designedWidths()
{
    return {200, 95, 125, 200};
}

QString workFolder(const tsettingsdata& settings)
{
    // The folder is made on every request, so it is there again even if it was deleted while the
    // program ran.
    const QString folder = AddBackslash(settings.mainpath) + QStringLiteral("view");
    QDir().mkpath(folder);
    return folder;
}

// Returns true for a missing archive as well, with listing.exists false and no entries, so callers
// must look at that flag. False comes only after an error box about an archive that could not be
// listed.
bool read(VellumCore& core, const QString& archive, FileListing& listing)
{
    listing = FileListing();
    listing.archive = archive;
    const bool onStore = IsObjectStorePath(archive);
    const StoreEntry info = onStore ? core.runLongWork([&archive] { return StoreFor(archive)->stat(archive); })
                                    : StoreFor(archive)->stat(archive);
    listing.exists = info.exists && !info.isFolder;
    if (!listing.exists)
        return true;
    listing.archiveSize = info.size;
    listing.archiveDateTime = DateTimeToDays(info.modified.toLocalTime());
    listing.workingFolder = GetProjectLocationForUser(core.project, core.settings.user);

    ArchiveScope scope(core.zip, core.settings);
    scope.setArchive(archive);
    ZipComponent& zip = core.zip;
    zip.FSpecArgs = QStringLiteral("*.*");
    zip.FSpecArgsExcl.clear();
    int result;
    {
        // The inner block ends the progress object's life before an error box can open.
        ArchiveProgress progress(core.prompt(), zip);
        result = onStore ? core.runLongWork([&zip] { return zip.List(); }) : zip.List();
    }
    if (result != ZipOk) {
        core.prompt().error(zip.ErrMessage());
        return false;
    }

    // One status call per working copy; their times become local day counts
    // with one look at the time zone for the whole span.
    listing.entries.reserve(zip.Count());
    QVector<qint64> modified;
    modified.reserve(zip.Count());
    // The span starts inverted, so the first time found sets both ends. If no working copy is
    // found it stays inverted, and first <= last below detects that and passes 0 for both ends.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (int i = 0; i < zip.Count(); ++i) {
        const ZipDirEntry dirEntry = zip.DirEntry(i);
        if (dirEntry.IsDirOnly)
            continue;
        FileListEntry entry;
        entry.name = dirEntry.FileName;
        entry.size = dirEntry.UncompressedSize;
        entry.dateTime = dirEntry.DateTime;
        DirScanEntry copy;
        // Without a working folder the test ends at once and each entry counts as being in the
        // archive only. A folder that bears the entry's name is no copy of it either.
        const bool present = !listing.workingFolder.isEmpty()
            && StatPath(joinPath(listing.workingFolder, entry.name), copy) && !copy.isDir;
        if (present) {
            first = qMin(first, copy.mtime);
            last = qMax(last, copy.mtime);
        } else {
            entry.state = EntryState::ArchiveOnly;
        }
        // The 0 is a placeholder that keeps this list in step with listing.entries. Folder entries
        // are skipped before either list grows, so index i means the same file in both.
        modified.append(present ? copy.mtime : 0);
        listing.entries.append(entry);
    }
    const ZipLocalOffsets offsets(first <= last ? first : 0, first <= last ? last : 0);
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        FileListEntry& entry = listing.entries[i];
        if (entry.state == EntryState::ArchiveOnly)
            continue;
        // The offset is looked up for each file's own time, so a copy from summer and one from
        // winter each get the offset that applied then.
        entry.workingDateTime = LocalSecondsToDays(modified[i] + offsets.offsetAt(modified[i]));
        // Whole milliseconds: a day count cannot hold an exact 3 s difference.
        const qint64 ms = qRound64((entry.workingDateTime - entry.dateTime) * 86400000.0);
        if (ms >= kToleranceMs)
            entry.state = EntryState::OlderInArchive;
        else if (ms <= -kToleranceMs)
            entry.state = EntryState::LaterInArchive;
    }
    return true;
}

bool compareWith(FileListing& listing, const QString& otherName, const QString& otherArchive, QString& error)
{
    // This revision is the later side: what it added, changed, or lacks.
    QVector<ArchiveChange> changes;
    // Both archives are read before the listing is touched, so after a failure it still shows what
    // it showed before.
    if (!CompareArchiveEntries(otherArchive, listing.archive, changes, error))
        return false;
    // The table points into changes, which must therefore not grow or be reordered while the table
    // is in use.
    QHash<QString, const ArchiveChange*> byName;
    byName.reserve(changes.size());
    for (const ArchiveChange& change : changes)
        byName.insert(change.name, &change);

    // Drops the rows that an earlier comparison appended; otherwise choosing one revision after
    // another would pile them up.
    listing.entries.removeIf([](const FileListEntry& entry) { return entry.onlyInOther; });
    for (FileListEntry& entry : listing.entries) {
        const ArchiveChange* change = byName.value(entry.name);
        // The states that read worked out against the working copy are overwritten here, and only
        // another read brings them back. Removed changes bear names that this archive lacks, so
        // what remains for the last case is a changed entry.
        entry.state = !change                            ? EntryState::Same
            : change->kind == ArchiveChange::Kind::Added ? EntryState::NotInOther
                                                         : EntryState::DiffersFromOther;
    }
    for (const ArchiveChange& change : changes) {
        if (change.kind != ArchiveChange::Kind::Removed)
            continue;
        FileListEntry entry;
        entry.name = change.name;
        entry.size = change.fromSize;
        entry.dateTime = change.fromDateTime;
        entry.onlyInOther = true;
        listing.entries.append(entry);
    }
    listing.otherName = otherName;
    listing.otherArchive = otherArchive;
    return true;
}

// Walks the working folder and collects the files that are neither in the listing nor excluded by
// the project. A missing working folder is no error: the result is true with no entries. If a
// folder cannot be read, the walk stops with rows that have no date yet, so entries are meant for
// use only after true.
bool readWorkingCopyOnly(const VellumCore& core, const FileListing& listing, QVector<FileListEntry>& entries,
                         QString& error)
{
    entries.clear();
    const QString root = GetProjectLocationForUser(core.project, core.settings.user);
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return true;
    QSet<QString> archived;
    archived.reserve(listing.entries.size());
    for (const FileListEntry& entry : listing.entries)
        archived.insert(entry.name);
    const ZipMaskList exclude(CaretListToBar(core.project.excludefilter));
    QVector<qint64> modified;
    // Folders still to read, as paths below the root ("" for the root).
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        // Folders are taken from the end, so the walk goes deep first. Its order does not show, as
        // the entries are sorted at the end.
        const QString relative = pending.takeLast();
        const QString folder = relative.isEmpty() ? root : joinPath(root, relative);
        QVector<DirScanEntry> list;
        QString reason;
        if (!ScanDirectory(folder, list, reason)) {
            error = QStringLiteral("Cannot read folder \"%1\": %2.").arg(QDir::toNativeSeparators(folder), reason);
            return false;
        }
        for (DirScanEntry& item : list) {
            // Joined with "/" on every platform, because the name is looked up among the archive's
            // entry names, such as "src/main.c".
            const QString rel = relative.isEmpty() ? item.name : relative + QLatin1Char('/') + item.name;
            // A link counts as what it leads to; one to a folder is not walked into.
            if (item.isLink && (!StatPath(joinPath(root, rel), item) || item.isDir))
                continue;
            if (item.isDir) {
                // An excluded folder is never queued, which leaves out everything below it without
                // reading it.
                if (!exclude.matchesFolder(rel, item.name))
                    pending << rel;
            } else if (item.isFile && !exclude.matches(rel, item.name) && !archived.contains(rel)) {
                FileListEntry entry;
                entry.name = rel;
                entry.size = item.size;
                entry.state = EntryState::WorkingCopyOnly;
                entries.append(entry);
                modified.append(item.mtime);
            }
        }
    }
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const qint64 t : modified) {
        first = qMin(first, t);
        last = qMax(last, t);
    }
    const ZipLocalOffsets offsets(first <= last ? first : 0, first <= last ? last : 0);
    // The dates must be set before the sort: modified is matched to entries by index, and sorting
    // moves only the entries.
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].dateTime = LocalSecondsToDays(modified[i] + offsets.offsetAt(modified[i]));
    std::sort(entries.begin(), entries.end(),
              [](const FileListEntry& a, const FileListEntry& b) { return a.name < b.name; });
    return true;
}

// Works on a copy, so the full listing stays as it was and the filter can be taken off again.
FileListing differencesOnly(const FileListing& listing, const QVector<FileListEntry>& workingCopyOnly)
{
    FileListing shown = listing;
    // compareWith sets no state on the rows it appends, so onlyInOther has to be tested as well to
    // keep them.
    shown.entries.removeIf(
        [](const FileListEntry& entry) { return entry.state == EntryState::Same && !entry.onlyInOther; });
    // Files found only in the working copy say nothing about how two revisions differ, so they are
    // added only while no other revision is being compared.
    if (listing.otherArchive.isEmpty())
        shown.entries.append(workingCopyOnly);
    return shown;
}

QString note(const FileListEntry& entry, const QString& otherName)
{
    // Tested before the state, since rows from the other revision are marked by this flag alone.
    // With otherName "1.0" the note reads "Only in 1.0."
    if (entry.onlyInOther)
        return QStringLiteral("Only in ") + otherName + QLatin1Char('.');
    switch (entry.state) {
    case EntryState::Same: return QString();
    case EntryState::ArchiveOnly: return QStringLiteral("Exists in archive only.");
    case EntryState::OlderInArchive:
        return QStringLiteral("Older in archive (") + LocaleFormat::DateTimeToStr(entry.workingDateTime)
            + QStringLiteral(").");
    case EntryState::LaterInArchive:
        return QStringLiteral("Later in archive (") + LocaleFormat::DateTimeToStr(entry.workingDateTime)
            + QStringLiteral(").");
    case EntryState::NotInOther: return QStringLiteral("Not in ") + otherName + QLatin1Char('.');
    case EntryState::DiffersFromOther: return QStringLiteral("Differs from ") + otherName + QLatin1Char('.');
    case EntryState::WorkingCopyOnly: return QStringLiteral("Exists in working copy only.");
    }
    return QString();
}

// Every column ends with the separator, the last one too, so a row without a note still has all
// four columns.
QString line(const FileListEntry& entry, const QString& otherName)
{
    const QString separator = ColumnText::defaultSeparator();
    return entry.name + separator + FormatByteSize(entry.size) + separator + LocaleFormat::DateTimeToStr(entry.dateTime)
        + separator + note(entry, otherName) + separator;
}

// One line for each entry, in the same order, so a row's number is also the entry's index.
QStringList lines(const FileListing& listing)
{
    QStringList result;
    result.reserve(listing.entries.size());
    for (const FileListEntry& entry : listing.entries)
        result.append(line(entry, listing.otherName));
    return result;
}

QString missingArchiveLine()
{
    return QStringLiteral("Error: File not found.");
}

} // namespace RevisionFileList
