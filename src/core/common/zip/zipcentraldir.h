#pragma once

// A careful reader of a ZIP archive's central directory. Listing a large
// archive this way costs a fraction of a full open, and the local header
// offsets it yields let extraction refuse archives whose entries overlap.
// Every length and offset is checked against the file before it is used.

#include <QByteArray>
#include <QString>
#include <QVector>

struct ZipCentralEntry
{
    QString name; // decoded: UTF-8 when flagged or valid, else code page 437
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
    bool hasUnixTime = false; // extended-timestamp field (0x5455) present
    qint64 unixTime = 0;      // seconds since 1970, UTC

    bool isDirectory() const;
    bool isSymLink() const;
    bool isEncrypted() const { return flags & 0x0001; }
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
};

// Reads the central directory of the archive at path. Returns false with a
// message (without the archive's name) when the file is not a readable ZIP archive.
bool ReadZipCentralDirectory(const QString& path, ZipCentralDirectory& out, QString& error);

// Same, from bytes already in memory (used by the fuzz target and tests).
bool ParseZipCentralDirectory(const QByteArray& archive, ZipCentralDirectory& out, QString& error);

// Checks that no two entries' local records and data share bytes; returns
// the name of an offending entry, or an empty string when all is well.
QString FindOverlappingEntry(const ZipCentralDirectory& dir);

QString DecodeZipName(const QByteArray& raw, bool utf8Flag);

// DOS date and time fields to seconds since 1970, read as local time.
qint64 DosTimeToUnix(quint16 dosDate, quint16 dosTime);
