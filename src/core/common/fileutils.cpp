#include "fileutils.h"

#include "common/daycount.h"
#include "common/pathutils.h"
#include "common/textutils.h"
#include "platform/filecopy.h"
#include "platform/filesysteminfo.h"
#include "platform/lockfiles.h"
#include "platform/safefile.h"
#include "platform/trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <filesystem>
#include <memory>
#include <system_error>

QString JoinOverlapping(const QString& first, const QString& second)
{
    // The longest tail of `first` that `second` begins with is the overlap.
    for (qsizetype p = 0; p < first.size(); ++p) {
        if (second.startsWith(QStringView(first).mid(p), Qt::CaseInsensitive))
            return first.left(p) + second;
    }
    return first + second;
}

qint64 GetFileSize64(const QString& path)
{
    const QString file = FindFirstMatchingFile(path);
    return file.isEmpty() ? -1 : QFileInfo(file).size();
}

bool SetFileDateTime(const QString& fileName, double dateTime)
{
    const QDateTime local = DaysToDateTime(dateTime);
    if (!local.isValid())
        return false;
    QFile file(fileName);
    // Append keeps the content (a plain write-only open would truncate it);
    // ExistingOnly keeps a missing file from being created.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    return file.setFileTime(local, QFileDevice::FileModificationTime);
}

QString GetUniversalName(const QString& path)
{
    return path;
}

namespace {

struct SearchRequest
{
    QStringList& list;
    QString lowerMask;
    QString base;
    QString root; // canonical, with a trailing separator
    bool recurse;
    bool hidden;
    QChar separator;
    bool stopAtFirst;
    QLocale locale;
};

QString entryPrefix(const SearchRequest& request, const QString& folder)
{
    if (request.base.isEmpty())
        return folder;
    const QString relative = QDir(request.base).relativeFilePath(folder);
    return relative.isEmpty() || relative == QLatin1String(".") ? QString() : AddBackslash(relative);
}

int attributeBits(const QFileInfo& info)
{
    int bits = 32; // an ordinary file
    if (!info.permissions().testFlag(QFileDevice::WriteOwner))
        bits |= 1;
    if (info.fileName().startsWith(QLatin1Char('.')))
        bits |= 2;
    return bits;
}

qint64 searchFolder(SearchRequest& request, const QString& folderPath)
{
    const QString folder = AddBackslash(folderPath);
    const QString prefix = entryPrefix(request, folder);
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        const bool dotName = name.startsWith(QLatin1Char('.'));
        if (dotName && !request.hidden)
            continue;
        if (info.isSymLink()) {
            // Followed only to a file that stays inside the searched folder.
            if (!info.isFile() || !info.canonicalFilePath().startsWith(request.root))
                continue;
        } else if (info.isDir()) {
            if (request.recurse && !dotName)
                total += searchFolder(request, folder + name);
            continue;
        }
        // Sockets, pipes and devices are no files to list.
        if (!info.isFile())
            continue;
        if (!MatchWildcard(LowerCaseNordic(name), request.lowerMask, true))
            continue;
        const qint64 size = info.size();
        total += size;
        if (request.separator.isNull()) {
            request.list.append(prefix + name);
        } else {
            const QString sep(request.separator);
            const double written = DateTimeToDays(info.lastModified());
            request.list.append(prefix + name + sep + request.locale.toString(written, 'g', 15) + sep
                                + QString::number(size) + sep + QString::number(attributeBits(info)) + sep);
        }
        if (request.stopAtFirst)
            break;
    }
    return total;
}

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QDir::separator()))
        path.chop(1);
    return path;
}

bool entryExists(const QFileInfo& info)
{
    // A dangling link does not "exist" to Qt but is still an entry.
    return info.exists() || info.isSymLink();
}

// The path a copy or move lands on: into `target` when that is a folder.
QString landingPath(const QFileInfo& source, const QString& target)
{
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return AddBackslash(target) + source.fileName();
    return target;
}

// A complete copy of `source` in a hidden temporary file beside `target`,
// with the source's permissions and modification time, already on the disk.
// The name carries the target's and this process's, so the next copy to
// the same target removes what a killed copy left.
std::unique_ptr<QTemporaryFile> copyBeside(const QFileInfo& source, const QString& target)
{
    QFile in(source.filePath());
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    RemoveAbandonedTemporaries(target);
    const QFileInfo targetInfo(target);
    auto out = std::make_unique<QTemporaryFile>(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                                                + u'.' + ProcessTag() + QStringLiteral(".XXXXXX.tmp"));
    if (!out->open() || !CopyFileContents(in, *out))
        return nullptr;
    // The time is set last: any later write would move it again.
    if (!out->flush() || !out->setPermissions(source.permissions())
        || !out->setFileTime(source.lastModified(), QFileDevice::FileModificationTime)
        || !FlushFileToStorage(out->handle()))
        return nullptr;
    out->close();
    return out;
}

// "name (2).ext", "name (3).ext", ...: the first that is free. The rename
// refuses to replace, so a name taken meanwhile by someone else is skipped.
bool renameToFreeName(QTemporaryFile& temp, const QString& wanted)
{
    const QFileInfo info(wanted);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString folder = AddBackslash(info.path());
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = folder + stem + QStringLiteral(" (%1)").arg(n) + extension;
        if (entryExists(QFileInfo(candidate)))
            continue;
        if (temp.rename(candidate)) {
            temp.setAutoRemove(false);
            return true;
        }
        if (!entryExists(QFileInfo(candidate)))
            return false;
    }
    return false;
}

// Puts `replacement` in place of `target` in one step; with undo the file
// it replaces goes to the trash first.
bool replaceEntry(const QString& replacement, const QString& target, bool allowUndo, std::error_code& error)
{
    if (allowUndo && entryExists(QFileInfo(target)) && !MoveToTrash(target)) {
        error = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    std::filesystem::rename(nativePath(replacement), nativePath(target), error);
    return !error;
}

bool copyOver(const QFileInfo& source, const QString& target, bool allowUndo, bool renameOnCollision)
{
    const QFileInfo targetInfo(target);
    const bool taken = entryExists(targetInfo);
    if (taken && targetInfo.isDir())
        return false;
    // A file copied onto itself cannot be replaced by its own copy.
    if (taken && !renameOnCollision && targetInfo.canonicalFilePath() == source.canonicalFilePath())
        return false;
    std::unique_ptr<QTemporaryFile> copy = copyBeside(source, target);
    if (!copy)
        return false;
    if (taken && renameOnCollision)
        return renameToFreeName(*copy, target);
    std::error_code error;
    if (!replaceEntry(copy->fileName(), target, allowUndo, error))
        return false;
    copy->setAutoRemove(false);
    return true;
}

} // namespace

qint64 FindFiles(QStringList& list, const QString& folder, const QString& mask, const QString& base, bool recurse,
                 bool hidden, QChar separator, bool stopAtFirst)
{
    const QFileInfo top(folder);
    if (folder.isEmpty() || !top.isDir())
        return 0;
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    SearchRequest request{list,
                          LowerCaseNordic(mask),
                          base.isEmpty() ? QString() : AddBackslash(base),
                          AddBackslash(top.canonicalFilePath()),
                          recurse,
                          hidden,
                          separator,
                          stopAtFirst,
                          locale};
    return searchFolder(request, folder);
}

bool ShellDeleteFolder(const QString& folder, bool showProgress, bool confirm, bool allowUndo)
{
    Q_UNUSED(showProgress)
    Q_UNUSED(confirm)
    const QString path = withoutTrailingSeparator(folder);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    if (allowUndo)
        return MoveToTrash(path);
    // A link to a folder goes, not what it points to.
    if (info.isSymLink())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

bool ShellCopyFiles(const QString& source, const QString& target, bool showProgress, bool confirm, bool allowUndo,
                    bool renameOnCollision)
{
    Q_UNUSED(showProgress)
    Q_UNUSED(confirm)
    const QFileInfo sourceInfo(source);
    if (source.isEmpty() || target.isEmpty() || !sourceInfo.isFile())
        return false;
    return copyOver(sourceInfo, landingPath(sourceInfo, target), allowUndo, renameOnCollision);
}

bool ShellMoveFiles(const QString& source, const QString& target, bool showProgress, bool confirm, bool allowUndo)
{
    Q_UNUSED(showProgress)
    Q_UNUSED(confirm)
    const QString from = withoutTrailingSeparator(source);
    const QFileInfo sourceInfo(from);
    if (from.isEmpty() || target.isEmpty() || !entryExists(sourceInfo))
        return false;
    const QString to = landingPath(sourceInfo, withoutTrailingSeparator(target));
    const QFileInfo targetInfo(to);
    if (entryExists(targetInfo)) {
        // Folders are not merged, and nothing is moved onto itself.
        if (targetInfo.isDir() || sourceInfo.isDir())
            return false;
        if (targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())
            return false;
    }
    std::error_code error;
    if (replaceEntry(from, to, allowUndo, error))
        return true;
    // Another file system: a file is copied there, then removed here.
    if (error != std::errc::cross_device_link || sourceInfo.isSymLink() || !sourceInfo.isFile())
        return false;
    if (!copyOver(sourceInfo, to, allowUndo, false))
        return false;
    return QFile::remove(from);
}

bool ShellDeleteFiles(const QString& file, bool showProgress, bool confirm, bool allowUndo)
{
    Q_UNUSED(showProgress)
    Q_UNUSED(confirm)
    const QFileInfo info(file);
    if (file.isEmpty() || !entryExists(info) || (info.isDir() && !info.isSymLink()))
        return false;
    return allowUndo ? MoveToTrash(file) : QFile::remove(file);
}

QString GetVolumeSerial(const QString& path)
{
    return path.isEmpty() ? QString() : FileSystemSerial(path);
}

bool IsLocalDrive(const QString& path)
{
    return FileSystemIsLocal(path);
}
