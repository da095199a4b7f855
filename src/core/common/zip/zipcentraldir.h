#pragma once

// A careful reader of a ZIP archive's central directory. Listing a large
// archive this way costs a fraction of a full open, and the local header
// offsets it yields let extraction refuse archives whose entries overlap.
// Every length and offset is checked against the file before it is used.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

struct ZipCentralEntry
{
    // Decoded: UTF-8 when flagged or valid; bytes kept as they are (see
    // utf8bytes.h) when written on Unix; else code page 437.
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localOffset = 0;
    quint32 externalAttributes = 0;
    quint8 hostSystem = 0;
    quint16 rawNameLength = 0;
    quint64 centralOffset = 0; // where its central directory record starts in the file
    quint32 centralSize = 0;
    bool zip64 = false;       // a size or the offset came from the ZIP64 extra field
    bool hasUnixTime = false; // extended-timestamp field (0x5455) present
    qint64 unixTime = 0;      // seconds since 1970, UTC

    bool isDirectory() const;
    bool isSymLink() const;
    bool isEncrypted() const { return flags & 0x0001; }
    // True when raw name bytes (a local header's) decode to this entry's name.
    bool hasName(const QByteArray& raw) const;
    // Local date-time as a day count: the exact time when known, else DOS time.
    double dayCount(bool preferUnixTime) const;
    double dayCount(bool preferUnixTime, const class ZipLocalOffsets& offsets) const;
    // Seconds since 1970 (UTC) for restoring file times.
    qint64 modificationTime(bool preferUnixTime) const;
};

// The system time zone's offsets over a span of time, looked up without a
// call into the C library per date (which re-reads the zone file each time).
class ZipLocalOffsets
{
public:
    ZipLocalOffsets(qint64 firstUtc, qint64 lastUtc);
    int offsetAt(qint64 utc) const;

private:
    QVector<qint64> m_at;  // transition times, ascending
    QVector<int> m_offset; // offset from each transition on
    int m_initial = 0;
};

struct ZipCentralDirectory
{
    QVector<ZipCentralEntry> entries;
    QByteArray comment;
    quint64 directoryOffset = 0;
    quint64 directorySize = 0;
    quint64 fileSize = 0;
    // After a read of named entries only: how many the archive holds, and
    // where every one of them starts (for ZipRecordLimits).
    quint64 totalEntries = 0;
    QVector<quint64> allLocalOffsets;
};

// Local day counts of the directory's entries (exact times where known),
// with one look at the time zone for the whole directory.
QVector<double> ZipEntryDayCounts(const ZipCentralDirectory& dir);

// Reads the central directory of the archive at path. Returns false with a
// message (without the archive's name) when the file is not a readable ZIP archive.
bool ReadZipCentralDirectory(const QString& path, ZipCentralDirectory& out, QString& error);

// Reads only the entries whose stored names are one of `names` (as bytes),
// after the same checks of every record: taking one entry out of a large
// archive then costs no decoding of the names of all the others.
bool ReadZipCentralDirectory(const QString& path, ZipCentralDirectory& out, QString& error,
                             const QList<QByteArray>& names);

// Same, from bytes already in memory (used by the fuzz target and tests).
bool ParseZipCentralDirectory(const QByteArray& archive, ZipCentralDirectory& out, QString& error);

// For each entry, where the next record of the file starts: the next local
// header in file order, or the central directory after the last one. An
// entry's local header, name, extra fields and data must end there.
QVector<quint64> ZipRecordLimits(const ZipCentralDirectory& dir);

// Checks, from the central records alone, that no two entries' local
// records and data share bytes; returns the name of an offending entry, or
// an empty string when all is well. (Reading an entry checks again with the
// lengths its local header gives.)
QString FindOverlappingEntry(const ZipCentralDirectory& dir);
QString FindOverlappingEntry(const ZipCentralDirectory& dir, const QVector<quint64>& limits);

// hostSystem is the high byte of "version made by" (3 for Unix).
QString DecodeZipName(QByteArrayView raw, bool utf8Flag, quint8 hostSystem);

// DOS date and time fields to seconds since 1970, read as local time.
qint64 DosTimeToUnix(quint16 dosDate, quint16 dosTime);
