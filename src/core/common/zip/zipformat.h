#pragma once

// The fixed parts of the ZIP records this component reads and writes, each
// field by its offset from the record's start. Every number in a ZIP
// archive is little-endian.

#include <QByteArray>
#include <QtGlobal>

namespace ZipFormat {

// Before each entry's data.
namespace Local {
constexpr quint32 Signature = 0x04034b50;
constexpr int VersionNeeded = 4;
constexpr int Flags = 6;
constexpr int Method = 8;
constexpr int DosTime = 10;
constexpr int DosDate = 12;
constexpr int Crc = 14;
constexpr int CompressedSize = 18;
constexpr int Size = 22;
constexpr int NameLength = 26;
constexpr int ExtraLength = 28;
constexpr int FixedSize = 30; // the name and the extra fields follow
} // namespace Local

// One record per entry in the central directory.
namespace Central {
constexpr quint32 Signature = 0x02014b50;
constexpr int HostSystem = 5; // high byte of "version made by"
constexpr int Flags = 8;
constexpr int Method = 10;
constexpr int DosTime = 12;
constexpr int DosDate = 14;
constexpr int Crc = 16;
constexpr int CompressedSize = 20;
constexpr int Size = 24;
constexpr int NameLength = 28;
constexpr int ExtraLength = 30;
constexpr int CommentLength = 32;
constexpr int StartDisk = 34;
constexpr int ExternalAttributes = 38;
constexpr int LocalOffset = 42;
constexpr int FixedSize = 46; // the name, extra fields and comment follow
} // namespace Central

// The end of the central directory, last in the file before the comment.
namespace End {
constexpr quint32 Signature = 0x06054b50;
constexpr int DiskNumber = 4;
constexpr int DirectoryDisk = 6;
constexpr int EntriesOnDisk = 8;
constexpr int Entries = 10;
constexpr int DirectorySize = 12;
constexpr int DirectoryOffset = 16;
constexpr int CommentLength = 20;
constexpr int FixedSize = 22;
constexpr int MaxCommentSize = 0xffff;
} // namespace End

// Its 64-bit form, found through the locator just before the end record.
namespace Zip64End {
constexpr quint32 Signature = 0x06064b50;
constexpr int DiskNumber = 16;
constexpr int DirectoryDisk = 20;
constexpr int EntriesOnDisk = 24;
constexpr int Entries = 32;
constexpr int DirectorySize = 40;
constexpr int DirectoryOffset = 48;
constexpr int FixedSize = 56;
} // namespace Zip64End

namespace Zip64Locator {
constexpr quint32 Signature = 0x07064b50;
constexpr int EndOffset = 8;
constexpr int FixedSize = 20;
} // namespace Zip64Locator

// After the data of an entry whose sizes were not known in its local header.
namespace DataDescriptor {
constexpr quint32 Signature = 0x08074b50;
} // namespace DataDescriptor

namespace ExtraField {
constexpr quint16 Zip64 = 0x0001;
constexpr quint16 ExtendedTimestamp = 0x5455;
constexpr int HeaderSize = 4; // id and length
} // namespace ExtraField

namespace Flag {
constexpr quint16 Encrypted = 0x0001;
constexpr quint16 DataDescriptor = 0x0008;
constexpr quint16 Utf8 = 0x0800;
} // namespace Flag

namespace Method {
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
} // namespace Method

namespace Host {
constexpr quint8 Dos = 0;
constexpr quint8 Unix = 3;
} // namespace Host

// A 32-bit field holding this defers to the ZIP64 extra field.
constexpr quint32 Zip64Marker = 0xffffffffu;

inline quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | (u[1] << 8));
}

inline quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

inline quint64 le64(const char* p)
{
    return quint64(le32(p)) | (quint64(le32(p + 4)) << 32);
}

inline void put16(char* p, quint32 v)
{
    p[0] = char(v & 0xff);
    p[1] = char((v >> 8) & 0xff);
}

inline void put32(char* p, quint64 v)
{
    put16(p, quint32(v & 0xffff));
    put16(p + 2, quint32((v >> 16) & 0xffff));
}

// An end record for a directory of `entries` records, `size` bytes at `offset`.
QByteArray EndRecord(quint64 entries, quint64 size, quint64 offset, const QByteArray& comment);

} // namespace ZipFormat
