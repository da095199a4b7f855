/*
 * Stamps bytes with their SHA-256 hash and checks later bytes by hashing them again, ignoring the
 * path.
 */
#include "filestamp.h"

#include <QCryptographicHash>

FileStamp StampOfBytes(const QString& path, const QByteArray& bytes)
{
    return FileStamp{path, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

bool SameBytes(const FileStamp& noted, const QByteArray& bytes)
{
    return noted.hash == QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
