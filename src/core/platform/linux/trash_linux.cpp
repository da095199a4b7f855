#include "platform/trash.h"

#include "platform/lockfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The home trash must exist before Qt looks for it: when Qt cannot set it up
// it takes the current folder for the trash and still reports success.
bool ensureHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QString trash = dataHome + QStringLiteral("/Trash");
    if (!QFileInfo(trash).isDir())
        QDir().mkdir(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(trash).isDir() && !QFileInfo(trash).isSymLink();
}

} // namespace

bool MoveToTrash(const QString& path, QString* landed)
{
    if (path.isEmpty() || !ensureHomeTrash())
        return false;
    QFile entry(path);
    if (!entry.moveToTrash())
        return false;
    // A trash that is no absolute folder means the item went somewhere
    // relative to the current folder: bring it back and call it a failure.
    const QString where = entry.fileName();
    if (QFileInfo(where).isAbsolute() && where.contains(QStringLiteral("/files/"))) {
        if (landed)
            *landed = where;
        return true;
    }
    QFile::rename(where, path);
    return false;
}

bool RestoreFromTrash(const QString& landed, const QString& original)
{
    // The trash keeps "files/NAME" and its note "info/NAME.trashinfo".
    const QFileInfo item(landed);
    if (item.dir().dirName() != QLatin1String("files") || !RenameNoReplace(landed, original))
        return false;
    QDir trash = item.dir();
    trash.cdUp();
    QFile::remove(trash.filePath(QStringLiteral("info/") + item.fileName() + QStringLiteral(".trashinfo")));
    return true;
}
