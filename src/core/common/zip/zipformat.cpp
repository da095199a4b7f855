/*
 * Builds the record that ends a ZIP file, with both disk numbers left zero and the comment
 * appended; counts and comment length keep only their low 16 bits.
 */
#include "common/zip/zipformat.h"

namespace ZipFormat {

QByteArray EndRecord(quint64 entries, quint64 size, quint64 offset, const QByteArray& comment)
{
    QByteArray end(End::FixedSize, '\0');
    char* p = end.data();
    put32(p, End::Signature);
    put16(p + End::EntriesOnDisk, quint32(entries));
    put16(p + End::Entries, quint32(entries));
    put32(p + End::DirectorySize, size);
    put32(p + End::DirectoryOffset, offset);
    put16(p + End::CommentLength, quint32(comment.size()));
    end.append(comment);
    return end;
}

} // namespace ZipFormat
