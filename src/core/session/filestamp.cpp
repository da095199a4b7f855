#include "filestamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray contentHash(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    *ok = true;
    return hash.result();
}

} // namespace

FileStamp TakeFileStamp(const QString& path)
{
    FileStamp stamp;
    stamp.path = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return stamp;
    bool ok = false;
    stamp.hash = contentHash(path, &ok);
    if (!ok)
        return stamp;
    stamp.size = info.size();
    return stamp;
}

bool FileUnchangedSince(const FileStamp& noted)
{
    if (!noted.valid())
        return true;
    const QFileInfo info(noted.path);
    if (!info.isFile())
        return true;
    if (info.size() != noted.size)
        return false;
    // Same size: the content decides. A time stamp cannot, since two saves
    // within one tick of the file system's clock leave the same time.
    bool ok = false;
    const QByteArray now = contentHash(noted.path, &ok);
    // A file that exists but cannot be read is not known to be unchanged.
    return ok && now == noted.hash;
}
