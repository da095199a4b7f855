#include "platform/filetypes.h"

#include "common/boundedread.h"
#include "desktopentry.h"
#include "platform/safefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

// A type lives in the user's data folder as a shared-mime-info package
// (mime/packages/vellum-<type>.xml, glob "*.<extension>") and desktop
// entries that name it (applications/vellum-<type>.desktop for the
// program that opens it, vellum-<type>-<caption>.desktop for each further
// command). The desktop's caches are rebuilt after each change.

namespace {

// Desktop entries and the list of default applications hold a few lines
// each; the shared MIME database's glob list a few thousand.
constexpr qint64 kMaxDesktopFileSize = 4 * 1024 * 1024;
constexpr qint64 kMaxGlobsSize = 16 * 1024 * 1024;

// Package and entry names start with this, which keeps them apart from the files other programs
// put in the same folders.
const QString kPrefix = QStringLiteral("vellum-");

// Extensions are plain names: letters, digits and a few marks, no path.
QString plainExtension(QString extension)
{
    // Only one leading dot goes, so ".tar.gz" becomes "tar.gz" and inner dots stay. An empty
    // result means the extension was refused, and callers stop there.
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    if (extension.isEmpty())
        return QString();
    for (const QChar c : extension) {
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'+' || c == u'.'))
            return QString();
    }
    return extension;
}

QString mimeFolder()
{
    return DesktopEntry::dataHome() + QStringLiteral("/mime");
}

QString applicationsFolder()
{
    return DesktopEntry::dataHome() + QStringLiteral("/applications");
}

// Lower case makes "JPG" and "jpg" share one type, "jpgfile", and so the same package and entry
// files.
QString typeName(const QString& extension)
{
    return extension.toLower() + QStringLiteral("file");
}

QString mimeType(const QString& type)
{
    return QStringLiteral("application/x-") + type;
}

QString packageFile(const QString& type)
{
    return mimeFolder() + QStringLiteral("/packages/") + kPrefix + type + QStringLiteral(".xml");
}

QString mainEntryFile(const QString& type)
{
    return applicationsFolder() + u'/' + kPrefix + type + QStringLiteral(".desktop");
}

// Uses only the part after the slash of the MIME type: text/plain with the caption "Open here"
// gives vellum-plain-Open_here.desktop. Captions that differ only in replaced characters share one
// file. Registering and unregistering must both build the name here, or a command could not be
// found again.
QString commandEntryFile(const QString& mime, const QString& caption)
{
    return applicationsFolder() + u'/' + kPrefix + DesktopEntry::fileNamePart(mime.section(u'/', 1)) + u'-'
        + DesktopEntry::fileNamePart(caption) + QStringLiteral(".desktop");
}

// Creates the parent folders first, since a fresh account may have neither mime/packages nor
// applications.
bool writeText(const QString& file, const QString& text)
{
    return QDir().mkpath(QFileInfo(file).absolutePath()) && WriteFileAtomically(file, text.toUtf8());
}

// A file that is already gone counts as removed, so taking a registration back twice still
// succeeds.
bool removeFile(const QString& file)
{
    return !QFileInfo::exists(file) || QFile::remove(file);
}

// The program is quoted as an Exec argument and then escaped as a value. The %f is added after
// both steps, because execArgument would double its percent sign and the launcher would then pass
// a literal %f instead of the file. NoDisplay keeps the entry out of the menus while it can still
// open files.
QString desktopEntryText(const QString& name, const QString& program, const QString& mime)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + DesktopEntry::value(name)
        + QStringLiteral("\nExec=") + DesktopEntry::value(DesktopEntry::execArgument(program))
        + QStringLiteral(" %f\nMimeType=") + mime + QStringLiteral(";\nNoDisplay=true\nTerminal=false\n");
}

// Does nothing when the tool is not installed or the folder does not exist. The result is not
// reported: the registration files are already written, and only the caches built from them would
// be stale.
void runTool(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {folder});
    // Blocks the caller for at most 30 seconds, then kills the tool.
    if (!process.waitForFinished(30000))
        process.kill();
}

// rmdir itself refuses a folder that still has something in it, so a file that appears after the
// check is not lost.
bool removeEmptyFolder(const QString& folder)
{
    return QDir(folder).exists() && QDir(folder).isEmpty() && QDir().rmdir(folder);
}

// Tells the desktop that types changed. Databases left without a single
// package or association go, with the folders that held only them, so a
// registration taken back leaves the folders as they were.
void refresh()
{
    const QString mime = mimeFolder();
    const QString packages = mime + QStringLiteral("/packages");
    if (QDir(packages).exists() && QDir(packages).isEmpty()) {
        // Everything but the packages is built from them.
        const QFileInfoList built = QDir(mime).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : built) {
            if (entry.fileName() == QLatin1String("packages"))
                continue;
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        removeEmptyFolder(packages);
        removeEmptyFolder(mime);
    } else {
        runTool(QStringLiteral("update-mime-database"), mime);
        // The database leaves the folder of a media type behind when its last type goes.
        for (const QFileInfo& entry : QDir(mime).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.fileName() != QLatin1String("packages"))
                removeEmptyFolder(entry.filePath());
        }
    }

    const QString apps = applicationsFolder();
    runTool(QStringLiteral("update-desktop-database"), apps);
    const QString cache = apps + QStringLiteral("/mimeinfo.cache");
    // Only the cache left without an entry goes.
    const BoundedRead cached = readBounded(cache, 1024);
    if (cached.ok() && cached.data.trimmed() == "[MIME Cache]") {
        QFile::remove(cache);
        removeEmptyFolder(apps);
    }
}

QString mimeAppsFile()
{
    return DesktopEntry::configHome() + QStringLiteral("/mimeapps.list");
}

// Sets (or, with an empty id, removes) the person's default application
// for the type in mimeapps.list, leaving every other line as it was. A
// file left without any association goes.
bool setDefaultApplication(const QString& mime, const QString& id, const QString& onlyIf = QString())
{
    const QString file = mimeAppsFile();
    QStringList lines;
    const BoundedRead read = readBounded(file, kMaxDesktopFileSize);
    // Rewritten from what could not be read, the person's other choices would be lost.
    if (!read.ok() && read.failure != BoundedRead::Failure::Missing)
        return false;
    if (read.ok())
        lines = QString::fromUtf8(read.data).split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    const QString group = QStringLiteral("[Default Applications]");
    qsizetype groupAt = -1;
    qsizetype keyAt = -1;
    qsizetype groupEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(u'[')) {
            if (groupAt >= 0 && groupEnd == lines.size() && i > groupAt)
                groupEnd = i;
            if (line == group && groupAt < 0)
                groupAt = i;
            continue;
        }
        if (groupAt >= 0 && groupEnd == lines.size() && line.section(u'=', 0, 0).trimmed() == mime)
            keyAt = i;
    }
    if (id.isEmpty()) {
        if (keyAt < 0 || (!onlyIf.isEmpty() && lines.at(keyAt).section(u'=', 1).trimmed() != onlyIf + u';'))
            return true;
        lines.removeAt(keyAt);
    } else if (keyAt >= 0) {
        lines[keyAt] = mime + u'=' + id + u';';
    } else if (groupAt >= 0) {
        lines.insert(groupEnd, mime + u'=' + id + u';');
    } else {
        lines << group << mime + u'=' + id + u';';
    }
    bool anyAssociation = false;
    for (const QString& line : std::as_const(lines)) {
        const QString t = line.trimmed();
        anyAssociation = anyAssociation || (!t.isEmpty() && !t.startsWith(u'[') && !t.startsWith(u'#'));
    }
    if (!anyAssociation)
        return removeFile(file);
    return writeText(file, lines.join(u'\n') + u'\n');
}

// The lines of one group of a desktop or mimeapps file, as key -> value.
QHash<QString, QString> readGroup(const QString& file, const QString& group)
{
    QHash<QString, QString> values;
    const BoundedRead read = readBounded(file, kMaxDesktopFileSize);
    if (!read.ok())
        return values;
    bool inside = false;
    for (const QByteArray& raw : read.data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inside = line == u'[' + group + u']';
            continue;
        }
        const qsizetype at = line.indexOf(u'=');
        if (inside && at > 0 && !line.startsWith(u'#'))
            values.insert(line.left(at).trimmed(), line.mid(at + 1).trimmed());
    }
    return values;
}

QString findDesktopFile(const QString& id)
{
    // The user's folder comes first, so an entry there hides a system one with the same id.
    for (const QString& dir : QStringList{DesktopEntry::dataHome()} + DesktopEntry::dataDirs()) {
        const QString file = dir + QStringLiteral("/applications/") + id;
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

// The MIME type whose glob "*.<extension>" weighs most; the user's own
// database first.
QString mimeTypeOf(const QString& extension)
{
    const QString glob = QStringLiteral("*.") + extension;
    QString best;
    int bestWeight = -1;
    for (const QString& dir : QStringList{DesktopEntry::dataHome()} + DesktopEntry::dataDirs()) {
        const BoundedRead globs = readBounded(dir + QStringLiteral("/mime/globs2"), kMaxGlobsSize);
        if (!globs.ok())
            continue;
        for (const QByteArray& raw : globs.data.split('\n')) {
            const QStringList fields = QString::fromUtf8(raw).split(u':');
            if (raw.startsWith('#') || fields.size() < 3)
                continue;
            const bool caseSensitive = fields.size() > 3 && fields.at(3).split(u',').contains(QLatin1String("cs"));
            if (fields.at(2).compare(glob, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0)
                continue;
            const int weight = fields.at(0).toInt();
            if (weight > bestWeight) {
                best = fields.at(1);
                bestWeight = weight;
            }
        }
    }
    return best;
}

// The desktop entry that opens the type: the default the person chose,
// else the first one that names the type.
QString defaultApplication(const QString& mime)
{
    // The lists are read in order of precedence: configuration folders before data folders, and
    // the user's own before the system's in each pair.
    QStringList lists{DesktopEntry::configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString& dir : DesktopEntry::configDirs())
        lists << dir + QStringLiteral("/mimeapps.list");
    lists << DesktopEntry::dataHome() + QStringLiteral("/applications/mimeapps.list");
    for (const QString& dir : DesktopEntry::dataDirs())
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    for (const QString& list : std::as_const(lists)) {
        for (const QString& id : readGroup(list, QStringLiteral("Default Applications")).value(mime).split(u';')) {
            // Ids whose entry is not installed are passed over, so "gone.desktop;kate.desktop;"
            // gives the second one. The split also yields an empty id after the last semicolon, or
            // when the key is missing.
            if (const QString file = findDesktopFile(id.trimmed()); !id.trimmed().isEmpty() && !file.isEmpty())
                return file;
        }
    }
    for (const QString& dir : QStringList{DesktopEntry::dataHome()} + DesktopEntry::dataDirs()) {
        const QString apps = dir + QStringLiteral("/applications");
        for (const QString& id : readGroup(apps + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"))
                                     .value(mime)
                                     .split(u';', Qt::SkipEmptyParts)) {
            if (const QString file = findDesktopFile(id); !file.isEmpty())
                return file;
        }
        // Without a cache: the entries themselves.
        QDirIterator it(apps, {QStringLiteral("*.desktop")}, QDir::Files);
        // This also runs when a cache exists but gave no installed entry. Each folder is finished
        // before the next one, so an entry in the user's folder beats a cached one of the system.
        while (it.hasNext()) {
            const QString file = it.next();
            const QStringList types =
                readGroup(file, QStringLiteral("Desktop Entry")).value(QStringLiteral("MimeType")).split(u';');
            if (types.contains(mime))
                return file;
        }
    }
    return QString();
}

class XdgFileTypes final : public FileTypes
{
public:
    bool registerType(const QString& extensionName, const QString& program) override
    {
        const QString extension = plainExtension(extensionName);
        if (extension.isEmpty() || program.isEmpty())
            return false;
        const QString type = typeName(extension);
        // Each step runs only if the one before it succeeded, so the default is not pointed at an
        // entry that could not be written. For ".Foo" the steps produce vellum-foofile.xml,
        // vellum-foofile.desktop and a default for application/x-foofile.
        const bool written = writePackage(type, extension)
            && writeText(mainEntryFile(type), desktopEntryText(QFileInfo(program).fileName(), program, mimeType(type)))
            && setDefaultApplication(mimeType(type), QFileInfo(mainEntryFile(type)).fileName());
        // Runs even after a failed step, as the earlier files may already be in place.
        refresh();
        return written;
    }

    bool unregisterType(const QString& extensionName) override
    {
        const QString extension = plainExtension(extensionName);
        if (extension.isEmpty())
            return false;
        const QString type = typeName(extension);
        // The default is dropped first, and only while it still names this entry, so another
        // program chosen in the meantime stays the default. A failure stops the steps after it.
        bool removed = setDefaultApplication(mimeType(type), QString(), QFileInfo(mainEntryFile(type)).fileName())
            && removeFile(mainEntryFile(type)) && removeFile(packageFile(type));
        // The further commands of the type go with it.
        QDirIterator it(applicationsFolder(), {kPrefix + type + QStringLiteral("-*.desktop")}, QDir::Files);
        while (it.hasNext())
            removed = removeFile(it.next()) && removed;
        refresh();
        return removed;
    }

    bool registerCommand(const QString& extensionName, const QString& caption, const QString& program) override
    {
        const QString extension = plainExtension(extensionName);
        if (extension.isEmpty() || caption.isEmpty() || program.isEmpty())
            return false;
        // A command joins the type the desktop already knows for the extension, so it is offered
        // next to the existing programs. Only an unknown extension gets a package of its own. The
        // default application is not touched either way.
        QString mime = mimeTypeOf(extension);
        bool written = true;
        if (mime.isEmpty()) {
            mime = mimeType(typeName(extension));
            written = writePackage(typeName(extension), extension);
        }
        written = written && writeText(commandEntryFile(mime, caption), desktopEntryText(caption, program, mime));
        refresh();
        return written;
    }

    bool unregisterCommand(const QString& extensionName, const QString& caption) override
    {
        const QString extension = plainExtension(extensionName);
        if (extension.isEmpty())
            return false;
        QString mime = mimeTypeOf(extension);
        // The same fallback as in registerCommand, so the file name comes out the same even if the
        // database was never rebuilt after registering.
        if (mime.isEmpty())
            mime = mimeType(typeName(extension));
        const QString file = commandEntryFile(mime, caption);
        // Asked before the removal, because removeFile also succeeds for a missing file, and the
        // caller should get false when there was no such command.
        const bool existed = QFileInfo::exists(file);
        const bool removed = removeFile(file);
        refresh();
        return existed && removed;
    }

    QString programFor(const QString& extensionName) const override
    {
        const QString extension = plainExtension(extensionName);
        if (extension.isEmpty())
            return QString();
        const QString mime = mimeTypeOf(extension);
        if (mime.isEmpty())
            return QString();
        const QString entry = defaultApplication(mime);
        if (entry.isEmpty())
            return QString();
        // Returns the program as the entry writes it, which may be a bare name without a path. The
        // arguments and field codes after it are dropped.
        return DesktopEntry::execProgram(
            readGroup(entry, QStringLiteral("Desktop Entry")).value(QStringLiteral("Exec")));
    }

private:
    // The extension goes into the XML unescaped, so it must have passed plainExtension, which lets
    // no markup characters through. The glob keeps the case as given, while the type is in lower
    // case.
    static bool writePackage(const QString& type, const QString& extension)
    {
        return writeText(packageFile(type),
                         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                        "  <mime-type type=\"")
                             + mimeType(type) + QStringLiteral("\">\n    <comment>") + extension
                             + QStringLiteral(" file</comment>\n    <glob pattern=\"*.") + extension
                             + QStringLiteral("\"/>\n  </mime-type>\n</mime-info>\n"));
    }
};

} // namespace

// The caller gets a new object and has to delete it.
FileTypes* CreatePlatformFileTypes()
{
    return new XdgFileTypes;
}
