/*
 * Reads the central directory of a ZIP archive and derives names, times and record bounds from it.
 * All data comes through a ReadAt function, so one parser serves both a source opened by path and
 * an archive held in memory. parse finds the end record, lets a ZIP64 record replace its values,
 * checks that the directory fits the file, and then walks the records through a sliding window.
 * Given a list of names it keeps only those entries, yet collects the local offset of every
 * record, because ZipRecordLimits needs them all to tell where an entry's data must end.
 */
#include "common/zip/zipcentraldir.h"

#include "common/daycount.h"
#include "common/utf8bytes.h"
#include "common/zip/zipformat.h"
#include "common/zip/zipsource.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace ZipFormat;

using ReadAt = std::function<bool(quint64 offset, quint64 length, QByteArray& out)>;

// Indexed by the byte minus 0x80, so 0x80 takes the first element and 0xFF the last. Lower bytes
// never reach the table.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The part of the directory being parsed, read ahead in large pieces.
class DirectoryWindow
{
public:
    // Only a reference to readAt is kept, so the function must outlive the window. The caller has
    // already checked that the directory lies within the file, so start + size cannot wrap.
    DirectoryWindow(const ReadAt& readAt, quint64 start, quint64 size)
        : m_readAt(readAt)
        , m_end(start + size)
    {
    }
    // Makes [offset, offset + length) available; false when it passes the
    // directory's end (what there is stays available) or cannot be read.
    bool fetch(quint64 offset, qint64 length)
    {
        // Capped at the directory's end, so a request that runs past it still loads what there is,
        // and only the return value tells the difference.
        const quint64 want = std::min<quint64>(offset + quint64(length), m_end);
        if (offset < m_start || want > m_start + quint64(m_buffer.size())) {
            // Loads a whole piece, or the request if that is longer, starting at the requested
            // offset. Since records are visited in ascending order, one read serves many of them.
            const quint64 size = std::min<quint64>(m_end - offset, std::max<quint64>(kPiece, quint64(length)));
            if (!m_readAt(offset, size, m_buffer)) {
                // Lets the caller tell a read error from a directory that simply ends too early,
                // as fetch returns false for both.
                m_failed = true;
                return false;
            }
            m_start = offset;
        }
        return offset + quint64(length) <= m_end;
    }
    // Valid only for an offset covered by the last fetch, and only until the next one, which may
    // replace the buffer.
    const char* at(quint64 offset) const { return m_buffer.constData() + (offset - m_start); }
    const char* end() const { return m_buffer.constData() + m_buffer.size(); }
    bool failed() const { return m_failed; }

private:
    static constexpr quint64 kPiece = quint64(256) << 10;
    const ReadAt& m_readAt;
    quint64 m_end;
    quint64 m_start = 0;
    QByteArray m_buffer;
    bool m_failed = false;
};

// Where the end record says the directory is, and how large it is.
struct DirectoryPlace
{
    // All fields are 64 bits wide, so that ZIP64 values can take the place of the 16 and 32-bit
    // ones.
    quint64 diskNumber = 0;
    quint64 directoryDisk = 0;
    quint64 entriesOnDisk = 0;
    quint64 entries = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 limit = 0; // the directory must end before this
};

// The last end record whose comment fits the file wins, as in other readers.
bool findEndRecord(quint64 fileSize, const ReadAt& readAt, ZipCentralDirectory& out, DirectoryPlace& place,
                   quint64& endOffset, QString& error)
{
    // The end record is followed by nothing but its comment, so it cannot start further from the
    // end of the file than this. parse has made sure that the file holds at least the fixed part.
    const quint64 tailSize = std::min<quint64>(fileSize, End::FixedSize + End::MaxCommentSize);
    const quint64 tailStart = fileSize - tailSize;
    QByteArray tail;
    if (!readAt(tailStart, tailSize, tail)) {
        error = QStringLiteral("read error");
        return false;
    }
    qint64 at = -1;
    // Searched from the back, so the last candidate is met first. Starting a full fixed part
    // before the end keeps the field reads below inside the tail.
    for (qint64 p = qint64(tailSize) - End::FixedSize; p >= 0; --p) {
        if (le32(tail.constData() + p) != End::Signature)
            continue;
        // The signature's bytes may also turn up by chance; such a place is passed over if its
        // comment length would run beyond the file. Extra bytes after the comment are tolerated.
        if (p + End::FixedSize + le16(tail.constData() + p + End::CommentLength) <= qint64(tailSize)) {
            at = p;
            break;
        }
    }
    if (at < 0) {
        error = QStringLiteral("not a ZIP archive");
        return false;
    }
    const char* end = tail.constData() + at;
    endOffset = tailStart + quint64(at);
    place.diskNumber = le16(end + End::DiskNumber);
    place.directoryDisk = le16(end + End::DirectoryDisk);
    place.entriesOnDisk = le16(end + End::EntriesOnDisk);
    place.entries = le16(end + End::Entries);
    place.size = le32(end + End::DirectorySize);
    place.offset = le32(end + End::DirectoryOffset);
    // Without ZIP64 the directory must end at or before the end record. readZip64End moves this
    // limit forward to its own record.
    place.limit = endOffset;
    out.comment = QByteArray(end + End::FixedSize, le16(end + End::CommentLength));
    return true;
}

// A ZIP64 locator just before the end record replaces its counts and offsets.
bool readZip64End(quint64 endOffset, const ReadAt& readAt, DirectoryPlace& place, QString& error)
{
    // Too little room for a locator means an ordinary archive, not an error, and the values
    // already found stand.
    if (endOffset < quint64(Zip64Locator::FixedSize))
        return true;
    const quint64 locatorOffset = endOffset - Zip64Locator::FixedSize;
    QByteArray locator;
    if (!readAt(locatorOffset, Zip64Locator::FixedSize, locator)) {
        error = QStringLiteral("read error");
        return false;
    }
    // No locator here is the normal case of an archive without ZIP64.
    if (le32(locator.constData()) != Zip64Locator::Signature)
        return true;
    const quint64 zip64EndOffset = le64(locator.constData() + Zip64Locator::EndOffset);
    QByteArray record;
    // The record must lie wholly before the locator. The first comparison has to come first,
    // because the unsigned subtraction after it would wrap for a larger offset.
    if (zip64EndOffset > locatorOffset || locatorOffset - zip64EndOffset < quint64(Zip64End::FixedSize)
        || !readAt(zip64EndOffset, Zip64End::FixedSize, record) || le32(record.constData()) != Zip64End::Signature) {
        error = QStringLiteral("damaged ZIP64 end record");
        return false;
    }
    const char* p = record.constData();
    // All values are taken over, whether or not the ordinary end record marked them as too large.
    place.diskNumber = le32(p + Zip64End::DiskNumber);
    place.directoryDisk = le32(p + Zip64End::DirectoryDisk);
    place.entriesOnDisk = le64(p + Zip64End::EntriesOnDisk);
    place.entries = le64(p + Zip64End::Entries);
    place.size = le64(p + Zip64End::DirectorySize);
    place.offset = le64(p + Zip64End::DirectoryOffset);
    place.limit = zip64EndOffset;
    return true;
}

// The ZIP64 sizes and offset, and the exact modification time, from the
// extra fields; a field that does not fit its block ends the reading.
void readExtraFields(const char* extra, const char* const extraEnd, ZipCentralEntry& e)
{
    // Each block is an id and a length of two bytes each, then its data. The 32-bit sizes and
    // offset must already be in the entry, since their values decide what a ZIP64 block contains.
    while (extraEnd - extra >= ExtraField::HeaderSize) {
        const quint16 id = le16(extra);
        const quint16 length = le16(extra + 2);
        const char* data = extra + ExtraField::HeaderSize;
        if (extraEnd - data < length)
            break;
        if (id == ExtraField::Zip64) {
            const char* q = data;
            const char* const qEnd = data + length;
            // only the fields whose 32-bit value is the marker are present, in this order
            const auto take = [&](quint64& value) {
                // A field without the marker takes nothing from the block. If only compressedSize
                // carries it, the block's first 8 bytes are the compressed size, not the size. The
                // length check keeps a short block from being read past its end.
                if (value == Zip64Marker && qEnd - q >= 8) {
                    value = le64(q);
                    q += 8;
                    e.zip64 = true;
                }
            };
            take(e.size);
            take(e.compressedSize);
            take(e.localOffset);
        } else if (id == ExtraField::ExtendedTimestamp && length >= 5 && (static_cast<unsigned char>(data[0]) & 1)) {
            // Bit 0 of the flag byte says that a modification time is present, and it comes first:
            // one flag byte and four time bytes make the 5 required above.
            e.hasUnixTime = true;
            // The value is signed, so times before 1970 come out negative.
            e.unixTime = qint32(le32(data + 1));
        }
        extra = data + length;
    }
}

// Fills one entry from the record at p, reading nothing at or beyond limit. The index serves only
// the messages, where records count from 1. After a failure the entry may be partly filled and
// must not be used.
bool readCentralRecord(const char* p, const char* limit, quint64 index, quint64 offset, ZipCentralEntry& e,
                       QString& error)
{
    if (limit - p < Central::FixedSize || le32(p) != Central::Signature) {
        error = QStringLiteral("damaged archive: bad central directory record %1").arg(index + 1);
        return false;
    }
    e.hostSystem = quint8(static_cast<unsigned char>(p[Central::HostSystem]));
    e.flags = le16(p + Central::Flags);
    e.method = le16(p + Central::Method);
    e.dosTime = le16(p + Central::DosTime);
    e.dosDate = le16(p + Central::DosDate);
    e.crc = le32(p + Central::Crc);
    e.compressedSize = le32(p + Central::CompressedSize);
    e.size = le32(p + Central::Size);
    const quint16 nameLength = le16(p + Central::NameLength);
    const quint16 extraLength = le16(p + Central::ExtraLength);
    const quint16 commentLength = le16(p + Central::CommentLength);
    const quint32 startDisk = le16(p + Central::StartDisk);
    e.externalAttributes = le32(p + Central::ExternalAttributes);
    e.localOffset = le32(p + Central::LocalOffset);
    // Summed in 64 bits, and checked before the name and extra fields are touched, as their
    // lengths come from the archive itself.
    const qint64 recordSize = qint64(Central::FixedSize) + nameLength + extraLength + commentLength;
    if (limit - p < recordSize) {
        error = QStringLiteral("damaged archive: central directory record %1 is cut short").arg(index + 1);
        return false;
    }
    // 0xffff is the ZIP64 marker for a disk number kept in the extra field, so it does not by
    // itself mean a further volume.
    if (startDisk != 0 && startDisk != 0xffff) {
        error = QStringLiteral("multi-volume archives are not supported");
        return false;
    }
    e.rawNameLength = nameLength;
    e.centralOffset = offset;
    // parse advances by this size to reach the next record.
    e.centralSize = quint32(recordSize);
    e.name = DecodeZipName(QByteArrayView(p + Central::FixedSize, nameLength), e.flags & Flag::Utf8, e.hostSystem);
    const char* extra = p + Central::FixedSize + nameLength;
    readExtraFields(extra, extra + extraLength, e);
    return true;
}

// With names null every record becomes an entry, in directory order. Otherwise only records whose
// raw name bytes are in the list do, and allLocalOffsets is filled as well.
bool parse(quint64 fileSize, const ReadAt& readAt, ZipCentralDirectory& out, QString& error,
           const QList<QByteArray>* names = nullptr)
{
    // Starts from an empty result, so a failure cannot leave entries of an earlier archive behind.
    out = ZipCentralDirectory();
    out.fileSize = fileSize;
    if (fileSize < quint64(End::FixedSize)) {
        error = QStringLiteral("not a ZIP archive (too short)");
        return false;
    }
    DirectoryPlace place;
    quint64 endOffset = 0;
    if (!findEndRecord(fileSize, readAt, out, place, endOffset, error)
        || !readZip64End(endOffset, readAt, place, error))
        return false;
    if (place.diskNumber != 0 || place.directoryDisk != 0 || place.entriesOnDisk != place.entries) {
        error = QStringLiteral("multi-volume archives are not supported");
        return false;
    }
    // Written as a subtraction so that offset + size cannot overflow. With a limit of 1000 and an
    // offset of 900, a size of 200 is refused because only 100 bytes are left.
    if (place.offset > place.limit || place.size > place.limit - place.offset) {
        error = QStringLiteral("damaged archive: central directory outside the file");
        return false;
    }
    // Each record takes at least its fixed part, so a directory of 460 bytes holds no more than 10
    // records of 46. This has to come before the resize below, which would otherwise allocate
    // whatever a damaged count asks for.
    if (place.entries > place.size / Central::FixedSize) {
        error = QStringLiteral("damaged archive: entry count does not fit the central directory");
        return false;
    }
    out.directoryOffset = place.offset;
    out.directorySize = place.size;
    // Read in pieces: a directory of many thousand entries would otherwise
    // cost a second copy of itself in fresh memory.
    DirectoryWindow window(readAt, place.offset, place.size);
    out.totalEntries = place.entries;
    if (!names)
        out.entries.resize(qsizetype(place.entries));
    // Scratch space for records that are not wanted; only its localOffset and centralSize are
    // used.
    ZipCentralEntry skipped;
    // Looked up once per record: a batch of many names in a large archive.
    QSet<QByteArray> wanted;
    if (names)
        wanted = QSet<QByteArray>(names->cbegin(), names->cend());
    quint64 at = place.offset;
    for (quint64 i = 0; i < place.entries; ++i) {
        // The fixed part is fetched first, because it holds the lengths that tell how large the
        // whole record is.
        if (!window.fetch(at, Central::FixedSize)) {
            error = window.failed() ? QStringLiteral("read error")
                                    : QStringLiteral("damaged archive: bad central directory record %1").arg(i + 1);
            return false;
        }
        const char* p = window.at(at);
        const qint64 nameLength = le16(p + Central::NameLength);
        // With a wrong signature the lengths mean nothing, so only the fixed part is asked for and
        // readCentralRecord reports the record as bad.
        const qint64 recordSize = le32(p) != Central::Signature
            ? Central::FixedSize
            : Central::FixedSize + nameLength + le16(p + Central::ExtraLength) + le16(p + Central::CommentLength);
        const bool complete = window.fetch(at, recordSize);
        if (window.failed()) {
            error = QStringLiteral("read error");
            return false;
        }
        // Taken again, since the second fetch may have moved the window and left the old pointer
        // dangling.
        p = window.at(at);
        // If the record runs past the directory, the limit is the end of what was loaded, and
        // readCentralRecord finds it cut short.
        const char* limit = complete ? p + recordSize : window.end();
        ZipCentralEntry* e = names ? &skipped : &out.entries[qsizetype(i)];
        // Compared as raw bytes without a copy, so names that are not wanted are never decoded.
        if (names && complete && le32(p) == Central::Signature
            && wanted.contains(QByteArray::fromRawData(p + Central::FixedSize, nameLength))) {
            out.entries.append(ZipCentralEntry());
            // The pointer holds only until the next append, which comes no earlier than the next
            // record.
            e = &out.entries.last();
        }
        // A ZIP64 offset has to be read from the extra fields, and a nonzero disk number has to be
        // checked, so those records go through the full reading even if nobody asked for them.
        if (names && e == &skipped && complete && le32(p) == Central::Signature
            && le32(p + Central::LocalOffset) != Zip64Marker && le16(p + Central::StartDisk) == 0) {
            // the common case of an entry not asked for: its offset is all that counts
            out.allLocalOffsets.append(le32(p + Central::LocalOffset));
            at += quint64(recordSize);
            continue;
        }
        if (!readCentralRecord(p, limit, i, at, *e, error))
            return false;
        // Filled only for a list of names; ZipRecordLimits tells the two kinds of reading apart by
        // whether this list is empty.
        if (names)
            out.allLocalOffsets.append(e->localOffset);
        at += e->centralSize;
    }
    return true;
}

bool readFile(const QString& path, ZipCentralDirectory& out, QString& error, const QList<QByteArray>* names)
{
    bool missing = false;
    const std::unique_ptr<ZipSource> source = OpenZipSource(path, error, &missing);
    if (!source) {
        // Only a source that is missing has its message replaced; for other failures the one from
        // OpenZipSource stands.
        if (missing)
            error = ZipSourceMissingReason();
        return false;
    }
    const qint64 size = source->size();
    bool readFailed = false;
    // Reads exactly the requested length or fails. Both range checks avoid adding offset and
    // length, which could overflow. A short read fails too, but only a negative result counts as a
    // failure of the store.
    ReadAt readAt = [&source, size, &readFailed](quint64 offset, quint64 length, QByteArray& data) {
        if (offset > quint64(size) || length > quint64(size) - offset)
            return false;
        data.resize(qsizetype(length));
        const qint64 got = source->readAt(qint64(offset), data.data(), qint64(length));
        readFailed = readFailed || got < 0;
        return got == qint64(length);
    };
    if (parse(quint64(size), readAt, out, error, names))
        return true;
    // A store that failed to answer says so, rather than the archive looking damaged.
    if (readFailed)
        error = source->errorString();
    return false;
}

} // namespace

// A trailing slash of either kind settles it. The DOS attribute counts only for an entry without
// data, where up to 2 compressed bytes are allowed because deflate needs two bytes even for an
// empty stream.
bool ZipCentralEntry::isDirectory() const
{
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return true;
    // DOS directory attribute, as set by most writers
    return (externalAttributes & 0x10) && size == 0 && compressedSize <= 2;
}

bool ZipCentralEntry::isSymLink() const
{
    // Unix writers keep the file mode in the upper 16 bits, which is why the host system must be
    // 3. Attributes of 0xA1FF0000 give mode 0120777, whose type bits 0120000 mark a link.
    const quint32 mode = externalAttributes >> 16;
    return hostSystem == 3 && (mode & 0170000) == 0120000;
}

double ZipCentralEntry::dayCount(bool preferUnixTime) const
{
    // Covers just this entry's moment. For many entries ZipEntryDayCounts builds one table of
    // offsets and shares it, which spares a time zone lookup per entry.
    const ZipLocalOffsets offsets(unixTime, unixTime);
    return dayCount(preferUnixTime, offsets);
}

// Gives local time as days since 1899-12-30, with the time of day as the fraction. The offsets
// must cover unixTime if the Unix time is to be used.
double ZipCentralEntry::dayCount(bool preferUnixTime, const ZipLocalOffsets& offsets) const
{
    constexpr qint64 kUnixEpochDay = 25569; // 1970-01-01 as a day count
    if (preferUnixTime && hasUnixTime) {
        const qint64 local = unixTime + offsets.offsetAt(unixTime);
        // Rounds down for negative values too, where plain division would round towards zero. One
        // second before 1970, local is -1, day becomes -1 and the remainder 86399, so the result
        // is 25568 and 86399/86400.
        const qint64 day = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        return double(day + kUnixEpochDay) + double(local - day * 86400) / 86400.0;
    }
    // DOS time is local already
    const QDate date(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0f, dosDate & 0x1f);
    const int h = (dosTime >> 11) & 0x1f;
    const int m = (dosTime >> 5) & 0x3f;
    const int sec = (dosTime & 0x1f) * 2;
    // The packed fields can hold impossible values, such as month 0 or 62 seconds; these give 0
    // instead of a wrong date.
    if (!date.isValid() || h > 23 || m > 59 || sec > 59)
        return 0;
    return double(QDate(1899, 12, 30).daysTo(date)) + (h * 3600 + m * 60 + sec) / 86400.0;
}

// Stores the offset in force at firstUtc and then each change up to lastUtc, in ascending order.
// If both times are equal, the initial offset alone is enough.
ZipLocalOffsets::ZipLocalOffsets(qint64 firstUtc, qint64 lastUtc)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime first = QDateTime::fromSecsSinceEpoch(firstUtc, QTimeZone::utc());
    m_initial = zone.offsetFromUtc(first);
    if (lastUtc > firstUtc && zone.hasTransitions()) {
        const auto transitions = zone.transitions(first, QDateTime::fromSecsSinceEpoch(lastUtc, QTimeZone::utc()));
        for (const QTimeZone::OffsetData& t : transitions) {
            m_at.append(t.atUtc.toSecsSinceEpoch());
            m_offset.append(t.offsetFromUtc);
        }
    }
}

// Finds the first change after utc and takes the offset of the one before it. With changes at 100
// and 200, 99 gets the initial offset, 100 already the first change's, and 250 the second's. Times
// outside the range given to the constructor may get a wrong offset.
int ZipLocalOffsets::offsetAt(qint64 utc) const
{
    const auto it = std::upper_bound(m_at.begin(), m_at.end(), utc);
    return it == m_at.begin() ? m_initial : m_offset[int(it - m_at.begin()) - 1];
}

QVector<double> ZipEntryDayCounts(const ZipCentralDirectory& dir)
{
    // The extremes start crossed over, so first stays greater than last if no entry has a Unix
    // time.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const ZipCentralEntry& e : dir.entries) {
        if (e.hasUnixTime) {
            first = qMin(first, e.unixTime);
            last = qMax(last, e.unixTime);
        }
    }
    // With no Unix time at all the range collapses to 0, and the offsets go unused because
    // dayCount then takes the DOS time of each entry.
    const ZipLocalOffsets offsets(first <= last ? first : 0, first <= last ? last : 0);
    QVector<double> days;
    days.reserve(dir.entries.size());
    // One value per entry, in the order of dir.entries.
    for (const ZipCentralEntry& e : dir.entries)
        days.append(e.dayCount(true, offsets));
    return days;
}

// Seconds since 1970 in UTC. The Unix time is exact, while DOS time counts in steps of two seconds
// and depends on the local time zone.
qint64 ZipCentralEntry::modificationTime(bool preferUnixTime) const
{
    if (preferUnixTime && hasUnixTime)
        return unixTime;
    return DosTimeToUnix(dosDate, dosTime);
}

// Reads the DOS fields as local time. A date of 0x5A21 splits into 45, 1 and 1, which is 1 January
// 2025, and a time of 0x6000 is 12:00:00. Impossible values give the start of 1980 in local time,
// so the caller gets a usable time in any case.
qint64 DosTimeToUnix(quint16 dosDate, quint16 dosTime)
{
    const QDate date(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0f, dosDate & 0x1f);
    const QTime time((dosTime >> 11) & 0x1f, (dosTime >> 5) & 0x3f, (dosTime & 0x1f) * 2);
    if (!date.isValid() || !time.isValid())
        return QDateTime(QDate(1980, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    return QDateTime(date, time).toSecsSinceEpoch();
}

QString DecodeZipName(QByteArrayView raw, bool utf8Flag, quint8 hostSystem)
{
    // Unix writers store the file system's bytes, which need not be UTF-8:
    // they are kept so that extraction gives the same name back.
    if (utf8Flag || hostSystem == ZipFormat::Host::Unix)
        return DecodeUtf8Bytes(raw);
    // Without the flag, names that are valid UTF-8 are taken as such, since text in code page 437
    // with high bytes rarely forms valid sequences. Plain ASCII comes out the same either way.
    if (IsValidUtf8(raw.data(), raw.size()))
        return QString::fromUtf8(raw);
    QString text;
    text.reserve(raw.size());
    for (char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        text.append(u < 0x80 ? QChar(u) : QChar(kCp437High[u - 0x80]));
    }
    return text;
}

bool ZipCentralEntry::hasName(const QByteArray& raw) const
{
    // The raw bytes are decoded by this entry's own flag and host system, just as its name was, so
    // both sides follow the same rules. Comparing the lengths first spares the decoding for most
    // entries.
    return raw.size() == rawNameLength && DecodeZipName(raw, flags & ZipFormat::Flag::Utf8, hostSystem) == name;
}

bool ReadZipCentralDirectory(const QString& path, ZipCentralDirectory& out, QString& error)
{
    return readFile(path, out, error, nullptr);
}

// Here out.entries holds only the entries found, in directory order and not in that of names, and
// a name that is not there causes no error. totalEntries still counts the whole archive.
bool ReadZipCentralDirectory(const QString& path, ZipCentralDirectory& out, QString& error,
                             const QList<QByteArray>& names)
{
    return readFile(path, out, error, &names);
}

// The archive stays with the caller and has to live only for the duration of the call, as the
// result holds copies.
bool ParseZipCentralDirectory(const QByteArray& archive, ZipCentralDirectory& out, QString& error)
{
    ReadAt readAt = [&archive](quint64 offset, quint64 length, QByteArray& data) {
        if (offset > quint64(archive.size()) || length > quint64(archive.size()) - offset)
            return false;
        data = archive.mid(qsizetype(offset), qsizetype(length));
        return true;
    };
    return parse(quint64(archive.size()), readAt, out, error);
}

// For each entry, in the order of dir.entries, gives the offset its local record must not pass:
// the start of the next record, or of the central directory for the last one.
QVector<quint64> ZipRecordLimits(const ZipCentralDirectory& dir)
{
    QVector<quint64> limits(dir.entries.size());
    if (!dir.allLocalOffsets.isEmpty()) {
        // some entries of many: each looked up among all the offsets
        std::vector<quint64> sorted(dir.allLocalOffsets.cbegin(), dir.allLocalOffsets.cend());
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < dir.entries.size(); ++i) {
            const quint64 own = dir.entries[i].localOffset;
            // Finds all records that start at this entry's offset; the one after them is the next
            // record. With offsets 0, 100, 100 and 300 and the directory at 500, the entry at 0
            // gets 100, those at 100 get 100 and the one at 300 gets 500.
            const auto same = std::equal_range(sorted.cbegin(), sorted.cend(), own);
            const quint64 next =
                same.second != sorted.cend() ? qMin(*same.second, dir.directoryOffset) : dir.directoryOffset;
            limits[i] = same.second - same.first > 1 ? own : next; // two entries at one place overlap
        }
        return limits;
    }
    // Sorts indices and not the entries, so that the limits can be stored under each entry's
    // original place.
    QVector<int> order(dir.entries.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&dir](int a, int b) { return dir.entries[a].localOffset < dir.entries[b].localOffset; });
    // Of two entries with the same offset, the one sorted first gets that offset as its limit,
    // which leaves it no room and makes FindOverlappingEntry report it.
    for (int k = 0; k < order.size(); ++k)
        limits[order[k]] = k + 1 < order.size() ? dir.entries[order[k + 1]].localOffset : dir.directoryOffset;
    return limits;
}

QString FindOverlappingEntry(const ZipCentralDirectory& dir)
{
    return FindOverlappingEntry(dir, ZipRecordLimits(dir));
}

// Returns the name of the first entry, in directory order, whose data cannot fit before its limit.
// The limits must come from the same directory, as they are matched by index.
QString FindOverlappingEntry(const ZipCentralDirectory& dir, const QVector<quint64>& limits)
{
    for (int i = 0; i < dir.entries.size(); ++i) {
        const ZipCentralEntry& e = dir.entries[i];
        // The least a local record takes up before its data. Its extra field is left out, because
        // its length stands only in the local header, which is not read here.
        const quint64 minimum = quint64(ZipFormat::Local::FixedSize) + e.rawNameLength;
        // Subtracts step by step, each time after checking that the result cannot wrap. With
        // offset 100, limit 200 and a name of 10 bytes, the header of 30 and the name leave 60
        // bytes, so a compressed size of 61 is an overlap.
        if (e.localOffset > limits[i] || limits[i] - e.localOffset < minimum
            || limits[i] - e.localOffset - minimum < e.compressedSize)
            return e.name;
    }
    return QString();
}
