#include "platform/trash.h"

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

bool MoveToTrash(const QString& path)
{
    if (path.isEmpty() || !ensureHomeTrash())
        return false;
    QFile entry(path);
    if (!entry.moveToTrash())
        return false;
    // A trash that is no absolute folder means the item went somewhere
    // relative to the current folder: bring it back and call it a failure.
    const QString landed = entry.fileName();
    if (QFileInfo(landed).isAbsolute() && landed.contains(QStringLiteral("/files/")))
        return true;
    QFile::rename(landed, path);
    return false;
}
