/*
 * Carries out the backup store's operations on the file system, mostly by handing them to the
 * platform and file helpers and turning their results into the store's types. It keeps no state
 * between calls, so one instance can serve all folders. Failures come back as a return value, with
 * a text for the caller when an error pointer was given. Versions have no meaning here and stay
 * empty.
 */
#include "folderstore.h"

#include "common/fileutils.h"
#include "platform/lockfiles.h"
#include "platform/safefile.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

StoreEntry FolderStore::stat(const QString& path)
{
    const QFileInfo info(path);
    StoreEntry entry;
    entry.path = path;
    entry.name = info.fileName();
    entry.exists = info.exists();
    entry.isFolder = info.isDir();
    // Folders and missing paths keep size -1 and an invalid time.
    if (info.isFile()) {
        entry.size = info.size();
        entry.modified = info.lastModified();
    }
    return entry;
}

bool FolderStore::list(const QString& folder, const QString& mask, QVector<StoreEntry>& entries, QString* error)
{
    entries.clear();
    // A missing folder is an empty listing and not a failure, so a location where nothing was
    // saved yet needs no special case; the error text is cleared.
    if (!QFileInfo(folder).isDir()) {
        setError(error, QString());
        return true;
    }
    QStringList found;
    FindFiles(found, folder, mask, QString(), false, false, QChar(), false);
    for (const QString& path : found) {
        StoreEntry entry = stat(path);
        // An entry that vanished between the search and this check is left out.
        if (entry.exists)
            entries.append(entry);
    }
    return true;
}

StoreRead FolderStore::read(const QString& path, qint64 cap)
{
    const BoundedRead bounded = readBounded(path, cap);
    StoreRead out;
    out.data = bounded.data;
    out.failure = bounded.failure;
    out.reason = bounded.reason;
    return out;
}

StoreWrite FolderStore::write(const QString& path, const QByteArray& data, const StoreCondition& condition,
                              QString* version, QString* error)
{
    // A folder has no versions; a caller that must not overwrite holds the
    // project file's lock, so only "absent" means anything here.
    if (condition.kind == StoreCondition::Kind::Absent && QFileInfo::exists(path))
        return StoreWrite::Lost;
    // Clears what the caller passed in, so that no version from an earlier write is taken for this
    // one's.
    if (version)
        version->clear();
    return WriteFileAtomically(path, data, error) ? StoreWrite::Written : StoreWrite::Failed;
}

bool FolderStore::copy(const QString& from, const QString& to, QString* error)
{
    if (ShellCopyFiles(from, to, false, false, false, false))
        return true;
    setError(error,
             QStringLiteral("cannot copy \"%1\" to \"%2\"")
                 .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    return false;
}

bool FolderStore::moveToTrash(const QString& path, QString* landed, QString* error)
{
    if (MoveToTrash(path, landed))
        return true;
    setError(error, QStringLiteral("cannot move \"%1\" to the trash").arg(QDir::toNativeSeparators(path)));
    return false;
}

bool FolderStore::restoreFromTrash(const QString& landed, const QString& original, QString* error)
{
    if (RestoreFromTrash(landed, original))
        return true;
    setError(error, QStringLiteral("cannot put \"%1\" back").arg(QDir::toNativeSeparators(original)));
    return false;
}

bool FolderStore::remove(const QString& path, QString* error)
{
    QFile file(path);
    // The existence check comes first because QFile::remove() fails on a missing file, which
    // counts as removed here.
    if (!file.exists() || file.remove())
        return true;
    setError(error, file.errorString());
    return false;
}

bool FolderStore::makeFolder(const QString& path, QString* error)
{
    // mkpath() creates the missing parents too; a folder that is already there succeeds without
    // it.
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return true;
    setError(error, QStringLiteral("cannot create folder \"%1\"").arg(QDir::toNativeSeparators(path)));
    return false;
}

bool FolderStore::checkWritable(const QString& folder, QString* why)
{
    // Tested separately so that a missing folder gets its own reason; otherwise the helper tries
    // the folder and fills in why.
    if (!QFileInfo(folder).isDir()) {
        setError(why, QStringLiteral("the folder does not exist"));
        return false;
    }
    return CanCreateFileIn(folder, why);
}
