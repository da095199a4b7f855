#include "backupstore.h"

#include "storage/folderstore.h"
#include "storage/objectstore.h"
#include "storage/s3/s3path.h"

#include "common/fileutils.h"

#include <QDir>
#include <QFileInfo>

std::shared_ptr<BackupStore> StoreFor(const QString& path)
{
    if (IsObjectStorePath(path))
        return ObjectStore::forPath(path);
    // One folder store without state of its own serves every file path; it is built on first use.
    static const std::shared_ptr<BackupStore> folders = std::make_shared<FolderStore>();
    return folders;
}

bool StoredFileExists(const QString& path)
{
    if (!IsObjectStorePath(path))
        return QFileInfo(path).isFile();
    const StoreEntry entry = StoreFor(path)->stat(path);
    return entry.exists && !entry.isFolder;
}

namespace StorePath {

QString folderOf(const QString& path)
{
    if (!IsObjectStorePath(path))
        return QFileInfo(path).absolutePath();
    QString p = path;
    while (p.endsWith(u'/') && p.size() > 5)
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash > 4 ? p.left(slash) : p;
}

QString nameOf(const QString& path)
{
    if (!IsObjectStorePath(path))
        return QFileInfo(path).fileName();
    QString p = path;
    while (p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash > 4 ? p.mid(slash + 1) : QString();
}

QString join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    const QChar separator = IsObjectStorePath(folder) ? QChar(u'/') : QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(u'/'))
        return folder + name;
    return folder + separator + name;
}

QString absolute(const QString& path)
{
    return IsObjectStorePath(path) || path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString universal(const QString& path)
{
    if (!IsObjectStorePath(path))
        return GetUniversalName(path);
    // One spelling for one place: the scheme in lower case, one "/" between parts.
    const S3Path where = ParseS3Path(path);
    // A path that does not parse comes back unchanged.
    return where.valid() ? where.toString() : path;
}

} // namespace StorePath
