#include "common/zip/zipcentraldir.h"

#include "common/daycount.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <functional>

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr int kEndSize = 22;
constexpr int kCentralSize = 46;
constexpr int kLocalSize = 30;
constexpr int kMaxCommentSize = 0xffff;

using ReadAt = std::function<bool(quint64 offset, quint64 length, QByteArray& out)>;

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | (u[1] << 8));
}

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint64 le64(const char* p)
{
    return quint64(le32(p)) | (quint64(le32(p + 4)) << 32);
}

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

bool isValidUtf8(const char* p, int n)
{
    int i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        int follow;
        quint32 cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + follow >= n)
            return false;
        for (int k = 1; k <= follow; ++k) {
            const unsigned char cc = static_cast<unsigned char>(p[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const quint32 minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[follow] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

bool parse(quint64 fileSize, const ReadAt& readAt, ZipCentralDirectory& out, QString& error)
{
    out = ZipCentralDirectory();
    out.fileSize = fileSize;
    if (fileSize < quint64(kEndSize)) {
        error = QStringLiteral("not a ZIP archive (too short)");
        return false;
    }
    const quint64 tailSize = std::min<quint64>(fileSize, kEndSize + kMaxCommentSize);
    const quint64 tailStart = fileSize - tailSize;
    QByteArray tail;
    if (!readAt(tailStart, tailSize, tail)) {
        error = QStringLiteral("read error");
        return false;
    }
    // The last end record whose comment fits the file wins, as in other readers.
    qint64 endPos = -1;
    for (qint64 p = qint64(tailSize) - kEndSize; p >= 0; --p) {
        if (le32(tail.constData() + p) != kEndSignature)
            continue;
        const quint16 commentLength = le16(tail.constData() + p + 20);
        if (p + kEndSize + commentLength <= qint64(tailSize)) {
            endPos = p;
            break;
        }
    }
    if (endPos < 0) {
        error = QStringLiteral("not a ZIP archive");
        return false;
    }
    const char* end = tail.constData() + endPos;
    const quint64 endOffset = tailStart + quint64(endPos);
    quint64 diskNumber = le16(end + 4);
    quint64 directoryDisk = le16(end + 6);
    quint64 entriesOnDisk = le16(end + 8);
    quint64 entries = le16(end + 10);
    quint64 directorySize = le32(end + 12);
    quint64 directoryOffset = le32(end + 16);
    out.comment = QByteArray(end + kEndSize, le16(end + 20));

    quint64 directoryLimit = endOffset;
    if (endOffset >= 20) {
        QByteArray locator;
        if (!readAt(endOffset - 20, 20, locator)) {
            error = QStringLiteral("read error");
            return false;
        }
        if (le32(locator.constData()) == kZip64LocatorSignature) {
            const quint64 zip64EndOffset = le64(locator.constData() + 8);
            QByteArray zip64End;
            if (zip64EndOffset > endOffset - 20 || endOffset - 20 - zip64EndOffset < 56
                || !readAt(zip64EndOffset, 56, zip64End) || le32(zip64End.constData()) != kZip64EndSignature) {
                error = QStringLiteral("damaged ZIP64 end record");
                return false;
            }
            diskNumber = le32(zip64End.constData() + 16);
            directoryDisk = le32(zip64End.constData() + 20);
            entriesOnDisk = le64(zip64End.constData() + 24);
            entries = le64(zip64End.constData() + 32);
            directorySize = le64(zip64End.constData() + 40);
            directoryOffset = le64(zip64End.constData() + 48);
            directoryLimit = zip64EndOffset;
        }
    }
    if (diskNumber != 0 || directoryDisk != 0 || entriesOnDisk != entries) {
        error = QStringLiteral("multi-volume archives are not supported");
        return false;
    }
    if (directoryOffset > directoryLimit || directorySize > directoryLimit - directoryOffset) {
        error = QStringLiteral("damaged archive: central directory outside the file");
        return false;
    }
    if (entries > directorySize / kCentralSize) {
        error = QStringLiteral("damaged archive: entry count does not fit the central directory");
        return false;
    }
    out.directoryOffset = directoryOffset;
    out.directorySize = directorySize;
    QByteArray directory;
    if (!readAt(directoryOffset, directorySize, directory)) {
        error = QStringLiteral("read error");
        return false;
    }
    out.entries.reserve(qsizetype(entries));
    const char* p = directory.constData();
    const char* const limit = p + directory.size();
    for (quint64 i = 0; i < entries; ++i) {
        if (limit - p < kCentralSize || le32(p) != kCentralSignature) {
            error = QStringLiteral("damaged archive: bad central directory record %1").arg(i + 1);
            return false;
        }
        ZipCentralEntry e;
        e.hostSystem = quint8(static_cast<unsigned char>(p[5]));
        e.flags = le16(p + 8);
        e.method = le16(p + 10);
        e.dosTime = le16(p + 12);
        e.dosDate = le16(p + 14);
        e.crc = le32(p + 16);
        e.compressedSize = le32(p + 20);
        e.size = le32(p + 24);
        const quint16 nameLength = le16(p + 28);
        const quint16 extraLength = le16(p + 30);
        const quint16 commentLength = le16(p + 32);
        const quint32 startDisk = le16(p + 34);
        e.externalAttributes = le32(p + 38);
        e.localOffset = le32(p + 42);
        const qint64 recordSize = qint64(kCentralSize) + nameLength + extraLength + commentLength;
        if (limit - p < recordSize) {
            error = QStringLiteral("damaged archive: central directory record %1 is cut short").arg(i + 1);
            return false;
        }
        e.rawNameLength = nameLength;
        e.centralOffset = directoryOffset + quint64(p - directory.constData());
        e.centralSize = quint32(recordSize);
        e.name = DecodeZipName(QByteArray(p + kCentralSize, nameLength), e.flags & 0x0800);
        const char* extra = p + kCentralSize + nameLength;
        const char* const extraEnd = extra + extraLength;
        while (extraEnd - extra >= 4) {
            const quint16 id = le16(extra);
            const quint16 length = le16(extra + 2);
            const char* data = extra + 4;
            if (extraEnd - data < length)
                break;
            if (id == 0x0001) {
                const char* q = data;
                const char* const qEnd = data + length;
                auto take = [&](quint64& value) {
                    if (qEnd - q >= 8) {
                        value = le64(q);
                        q += 8;
                    }
                };
                if (e.size == 0xffffffffu)
                    take(e.size);
                if (e.compressedSize == 0xffffffffu)
                    take(e.compressedSize);
                if (e.localOffset == 0xffffffffu)
                    take(e.localOffset);
            } else if (id == 0x5455 && length >= 5 && (static_cast<unsigned char>(data[0]) & 1)) {
                e.hasUnixTime = true;
                e.unixTime = qint32(le32(data + 1));
            }
            extra = data + length;
        }
        if (startDisk != 0 && startDisk != 0xffff) {
            error = QStringLiteral("multi-volume archives are not supported");
            return false;
        }
        out.entries.push_back(std::move(e));
        p += recordSize;
    }
    return true;
}

} // namespace

bool ZipCentralEntry::isDirectory() const
{
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return true;
    // DOS directory attribute, as set by most writers
    return (externalAttributes & 0x10) && size == 0 && compressedSize <= 2;
}

bool ZipCentralEntry::isSymLink() const
{
    const quint32 mode = externalAttributes >> 16;
    return hostSystem == 3 && (mode & 0170000) == 0120000;
}

double ZipCentralEntry::dayCount(bool preferUnixTime) const
{
    const ZipLocalOffsets offsets(unixTime, unixTime);
    return dayCount(preferUnixTime, offsets);
}

double ZipCentralEntry::dayCount(bool preferUnixTime, const ZipLocalOffsets& offsets) const
{
    constexpr qint64 kUnixEpochDay = 25569; // 1970-01-01 as a day count
    if (preferUnixTime && hasUnixTime) {
        const qint64 local = unixTime + offsets.offsetAt(unixTime);
        const qint64 day = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        return double(day + kUnixEpochDay) + double(local - day * 86400) / 86400.0;
    }
    // DOS time is local already
    const QDate date(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0f, dosDate & 0x1f);
    const int h = (dosTime >> 11) & 0x1f;
    const int m = (dosTime >> 5) & 0x3f;
    const int sec = (dosTime & 0x1f) * 2;
    if (!date.isValid() || h > 23 || m > 59 || sec > 59)
        return 0;
    return double(QDate(1899, 12, 30).daysTo(date)) + (h * 3600 + m * 60 + sec) / 86400.0;
}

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

int ZipLocalOffsets::offsetAt(qint64 utc) const
{
    const auto it = std::upper_bound(m_at.begin(), m_at.end(), utc);
    return it == m_at.begin() ? m_initial : m_offset[int(it - m_at.begin()) - 1];
}

qint64 ZipCentralEntry::modificationTime(bool preferUnixTime) const
{
    if (preferUnixTime && hasUnixTime)
        return unixTime;
    return DosTimeToUnix(dosDate, dosTime);
}

qint64 DosTimeToUnix(quint16 dosDate, quint16 dosTime)
{
    const QDate date(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0f, dosDate & 0x1f);
    const QTime time((dosTime >> 11) & 0x1f, (dosTime >> 5) & 0x3f, (dosTime & 0x1f) * 2);
    if (!date.isValid() || !time.isValid())
        return QDateTime(QDate(1980, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    return QDateTime(date, time).toSecsSinceEpoch();
}

QString DecodeZipName(const QByteArray& raw, bool utf8Flag)
{
    if (utf8Flag || isValidUtf8(raw.constData(), int(raw.size())))
        return QString::fromUtf8(raw);
    QString text;
    text.reserve(raw.size());
    for (char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        text.append(u < 0x80 ? QChar(u) : QChar(kCp437High[u - 0x80]));
    }
    return text;
}

bool ReadZipCentralDirectory(const QString& path, ZipCentralDirectory& out, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    ReadAt readAt = [&file, size](quint64 offset, quint64 length, QByteArray& data) {
        if (offset > quint64(size) || length > quint64(size) - offset)
            return false;
        if (!file.seek(qint64(offset)))
            return false;
        data.resize(qsizetype(length));
        return file.read(data.data(), qint64(length)) == qint64(length);
    };
    return parse(quint64(size), readAt, out, error);
}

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

QString FindOverlappingEntry(const ZipCentralDirectory& dir)
{
    QVector<int> order(dir.entries.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&dir](int a, int b) { return dir.entries[a].localOffset < dir.entries[b].localOffset; });
    // Every entry needs at least its local header, name and data before the
    // next one starts; the last must end before the central directory.
    for (int k = 0; k < order.size(); ++k) {
        const ZipCentralEntry& e = dir.entries[order[k]];
        const quint64 next = k + 1 < order.size() ? dir.entries[order[k + 1]].localOffset : dir.directoryOffset;
        const quint64 minimum = quint64(kLocalSize) + e.rawNameLength;
        if (e.localOffset > next || next - e.localOffset < minimum || next - e.localOffset - minimum < e.compressedSize)
            return e.name;
    }
    return QString();
}
