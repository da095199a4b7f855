/*
 * Finds the differences between two archives by matching entry names through two hash tables, one
 * for each side. One pass over the later archive yields the added and changed entries and also
 * fills the table that a second pass, over the earlier archive, needs to find the removed ones.
 */
#include "revisionchanges.h"

#include "common/zip/zipcentraldir.h"

#include <QDir>
#include <QHash>

#include <limits>

namespace {

bool readDirectory(const QString& archive, ZipCentralDirectory& dir, QString& error)
{
    QString reason;
    if (ReadZipCentralDirectory(archive, dir, reason))
        return true;
    error = QStringLiteral("Cannot open archive \"%1\": %2.").arg(QDir::toNativeSeparators(archive), reason);
    return false;
}

// Zip sizes are unsigned. Without the limit, a value above the largest qint64 would turn negative
// in the conversion.
qint64 sizeOf(const ZipCentralEntry& entry)
{
    return qint64(qMin<quint64>(entry.size, quint64(std::numeric_limits<qint64>::max())));
}

} // namespace

bool CompareArchiveEntries(const QString& fromArchive, const QString& toArchive, QVector<ArchiveChange>& changes,
                           QString& error)
{
    // Cleared before anything is read, so a failed call leaves no changes from an earlier one.
    changes.clear();
    ZipCentralDirectory from;
    ZipCentralDirectory to;
    if (!readDirectory(fromArchive, from, error) || !readDirectory(toArchive, to, error))
        return false;
    // The day counts are indexed like the entries, folders included, so the loops below use the
    // entry's own index for both.
    const QVector<double> fromDays = ZipEntryDayCounts(from);
    const QVector<double> toDays = ZipEntryDayCounts(to);

    QHash<QString, int> inFrom;
    inFrom.reserve(from.entries.size());
    for (qsizetype i = 0; i < from.entries.size(); ++i) {
        if (!from.entries[i].isDirectory())
            inFrom.insert(from.entries[i].name, int(i));
    }
    QHash<QString, int> inTo;
    inTo.reserve(to.entries.size());
    for (qsizetype i = 0; i < to.entries.size(); ++i) {
        const ZipCentralEntry& e = to.entries[i];
        if (e.isDirectory())
            continue;
        inTo.insert(e.name, int(i));
        // The table holds indexes, and 0 is a valid one, hence -1 for a name the earlier archive
        // lacks.
        const int was = inFrom.value(e.name, -1);
        ArchiveChange change;
        change.name = e.name;
        change.toSize = sizeOf(e);
        change.toDateTime = toDays[i];
        if (was < 0) {
            change.kind = ArchiveChange::Kind::Added;
        } else {
            const ZipCentralEntry& old = from.entries[was];
            // The date plays no part: an entry saved again with the same bytes but a new time is
            // not reported.
            if (old.crc == e.crc && old.size == e.size)
                continue;
            change.kind = ArchiveChange::Kind::Changed;
            change.fromSize = sizeOf(old);
            change.fromDateTime = fromDays[was];
        }
        changes.append(change);
    }
    for (qsizetype i = 0; i < from.entries.size(); ++i) {
        const ZipCentralEntry& e = from.entries[i];
        if (e.isDirectory() || inTo.contains(e.name))
            continue;
        ArchiveChange change;
        change.kind = ArchiveChange::Kind::Removed;
        change.name = e.name;
        change.fromSize = sizeOf(e);
        change.fromDateTime = fromDays[i];
        changes.append(change);
    }
    return true;
}

QString ArchiveChangeKindName(ArchiveChange::Kind kind)
{
    switch (kind) {
    case ArchiveChange::Kind::Added: return QStringLiteral("added");
    case ArchiveChange::Kind::Removed: return QStringLiteral("removed");
    case ArchiveChange::Kind::Changed: return QStringLiteral("changed");
    }
    return QString();
}
