#include "platform/trash.h"

#include "platform/lockfiles.h"
#include "platform/stoppoints.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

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

// The trash keeps "files/NAME" and its note "info/NAME.trashinfo".
QString infoOf(const QFileInfo& item)
{
    QDir trash = item.dir();
    trash.cdUp();
    return trash.filePath(QStringLiteral("info/") + item.fileName() + QStringLiteral(".trashinfo"));
}

// Gives an item in the trash the name and origin `shownAs`: a new note
// first, then the item's new name, then the old note goes. Whatever stops
// it midway leaves the item in the trash, at worst with a note too many.
QString showInTrashAs(const QString& landed, const QString& shownAs)
{
    const QFileInfo item(landed);
    const QString base = QFileInfo(shownAs).fileName();
    if (item.dir().dirName() != QLatin1String("files") || base.isEmpty() || item.fileName() == base)
        return landed;
    const QByteArray note = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFileInfo(shownAs).absoluteFilePath(), "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
        + '\n';
    for (int n = 0; n < 100; ++n) {
        const QString name = n == 0 ? base : base + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0'));
        const QString target = item.dir().filePath(name);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QFile info(infoOf(QFileInfo(target)));
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const bool written = info.write(note) == note.size() && info.flush();
        info.close();
        if (written && RenameNoReplace(landed, target)) {
            QFile::remove(infoOf(item));
            return target;
        }
        info.remove();
        if (!written)
            break;
    }
    return landed;
}

} // namespace

bool MoveToTrash(const QString& path, QString* landed, const QString& shownAs)
{
    StopPoint("trash");
    if (path.isEmpty() || !ensureHomeTrash())
        return false;
    QFile entry(path);
    if (!entry.moveToTrash())
        return false;
    // A trash that is no absolute folder means the item went somewhere
    // relative to the current folder: bring it back and call it a failure.
    QString where = entry.fileName();
    if (QFileInfo(where).isAbsolute() && where.contains(QStringLiteral("/files/"))) {
        if (!shownAs.isEmpty())
            where = showInTrashAs(where, shownAs);
        if (landed)
            *landed = where;
        return true;
    }
    QFile::rename(where, path);
    return false;
}

bool RestoreFromTrash(const QString& landed, const QString& original)
{
    const QFileInfo item(landed);
    if (item.dir().dirName() != QLatin1String("files") || !RenameNoReplace(landed, original))
        return false;
    QFile::remove(infoOf(item));
    return true;
}
