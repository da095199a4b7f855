#pragma once

// What changed between two revisions, read from their archives' central
// directories alone: entries added, removed, or stored with another size
// or CRC. Nothing is extracted, so even 20,000 entries take milliseconds.

#include <QString>
#include <QVector>

struct ArchiveChange
{
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Changed;
    QString name;
    qint64 fromSize = 0; // 0 for an added entry
    qint64 toSize = 0;   // 0 for a removed entry
    double fromDateTime = 0;
    double toDateTime = 0;
};

// Changes from `fromArchive` to `toArchive`: the added and changed entries in
// the order of `toArchive`, then the removed ones in the order of
// `fromArchive`. Folder entries take no part. False with `error` when an
// archive cannot be read.
bool CompareArchiveEntries(const QString& fromArchive, const QString& toArchive, QVector<ArchiveChange>& changes,
                           QString& error);

QString ArchiveChangeKindName(ArchiveChange::Kind kind); // "added", "removed", "changed"
