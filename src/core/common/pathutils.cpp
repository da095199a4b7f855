/*
 * Builds folder paths, finds files by name or mask and reads what is known about them.
 * GetAppDataFolder picks a base folder through GetSpecialFolder and extends it with AddBackslash
 * and ChangeFileExtension; GetFileDateTime resolves its path through FindFirstMatchingFile, so it
 * takes masks too. Failures are reported by an empty string, 0 or false, which callers have to
 * test.
 */
#include "pathutils.h"

#include "buildinfo.h"
#include "common/daycount.h"
#include "common/textutils.h"
#include "platform/filesysteminfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

QString AddBackslash(const QString& path)
{
    const QChar separator = QDir::separator();
    if (path.isEmpty() || path.endsWith(separator))
        return path;
    return path + separator;
}

// Characters the system's encoding cannot hold come back as replacements, so the result can differ
// from `path` by more than the separator.
QString AddBackslashAnsi(const QString& path)
{
    QStringEncoder encode(QStringConverter::System);
    QStringDecoder decode(QStringConverter::System);
    const QByteArray local = encode(path);
    const QString back = decode(local);
    return AddBackslash(back);
}

QString GetSpecialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::UserAppData: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case SpecialFolder::UserDocuments: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case SpecialFolder::CommonAppData: return CommonAppDataLocation();
    }
    return QString();
}

namespace {

QString withoutTrailingSeparators(QString path)
{
    const QChar separator = QDir::separator();
    // The length test keeps the root: "/data//" becomes "/data", but "/" stays.
    while (path.size() > 1 && path.endsWith(separator))
        path.chop(1);
    return path;
}

} // namespace

QString GetAppDataFolder(const QString& name, const QString& subfolder, bool perUser, bool create)
{
    QString folder;
    bool appendName = true;
    if (perUser) {
        folder = GetSpecialFolder(SpecialFolder::UserAppData);
        if (folder.isEmpty())
            folder = GetSpecialFolder(SpecialFolder::UserDocuments);
    } else {
        const QString configured = qEnvironmentVariable("VELLUM_DATA_DIR");
        if (!configured.isEmpty()) {
            folder = configured;
            appendName = false;
        } else {
            folder = GetSpecialFolder(SpecialFolder::CommonAppData);
        }
    }
    if (!subfolder.isEmpty())
        folder = AddBackslash(folder) + subfolder;
    if (appendName && !name.isEmpty()) {
        // The folder is cut off first, so that a dot in a folder name cannot be taken for the
        // extension. A name like ".exe" leaves nothing, and then no level is added.
        const QString program = ChangeFileExtension(QFileInfo(name).fileName(), QString());
        if (!program.isEmpty())
            folder = AddBackslash(folder) + program;
    }
    folder = withoutTrailingSeparators(folder);
    // The path is returned even when mkpath fails; a caller that needs the folder has to check for
    // it.
    if (create && !folder.isEmpty() && !QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

// "a.txt" with "bak" or ".bak" gives "a.bak", and an empty extension just removes the old one.
// With a dot only in the folder, "/a.b/file" and "txt" give "/a.txt".
QString ChangeFileExtension(const QString& name, const QString& extension)
{
    // The last dot anywhere counts, even in a folder name: callers rely on it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString result = dot < 0 ? name : name.left(dot);
    if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
        result += QLatin1Char('.');
    return result + extension;
}

QString FindFirstMatchingFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    // Tested before the mask, so an existing file whose name really contains "*" is found as
    // itself.
    if (info.isFile())
        return path;
    const QString mask = info.fileName();
    if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?')))
        return QString();
    const QString lowerMask = LowerCaseNordic(mask);
    // The iterator does not sort, so with several matches the one returned depends on the file
    // system's order.
    QDirIterator it(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (MatchWildcard(LowerCaseNordic(it.fileName()), lowerMask, true))
            return it.filePath();
    }
    return QString();
}

double GetFileDateTime(const QString& path)
{
    const QString file = FindFirstMatchingFile(path);
    if (file.isEmpty())
        return 0;
    const QDateTime written = QFileInfo(file).lastModified();
    if (!written.isValid())
        return 0;
    // Whole even seconds, as the two-second file times the program grew up with.
    const QTime t = written.time();
    // Clearing the lowest bit rounds down to an even second, 37 to 36; milliseconds are dropped.
    return DateTimeToDays(QDateTime(written.date(), QTime(t.hour(), t.minute(), t.second() & ~1)));
}

bool GetFileVersionNumbers(const QString& fileName, int& major, int& minor, int& release, int& build)
{
    major = minor = release = build = 0;
    // Files carry no version resource here; only the program knows its own.
    if (!QCoreApplication::instance() || fileName.isEmpty())
        return false;
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // Canonical paths resolve links, so the program is recognised through a symlink as well. A
    // missing file gives an empty path, which is refused before the comparison.
    const QString asked = QFileInfo(fileName).canonicalFilePath();
    if (asked.isEmpty() || asked != own)
        return false;
    major = VELLUM_VERSION_MAJOR;
    minor = VELLUM_VERSION_MINOR;
    release = VELLUM_VERSION_RELEASE;
    build = VELLUM_VERSION_BUILD;
    return true;
}

QString MakeTempFileName()
{
    QTemporaryFile file(AddBackslash(QDir::tempPath()) + QStringLiteral("~XXXXXX"));
    // The file has to outlive this object, which would otherwise delete it on return; removing it
    // is up to the caller. open() is what creates it and settles the final name.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return QFileInfo(file.fileName()).absoluteFilePath();
}
