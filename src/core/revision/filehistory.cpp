/*
 * Follows one file through the archives of a project's revisions and hands the result to the front
 * end. ShowFileHistory brings the path into the archives' form and puts a reading function into a
 * dialog request. When that function is called, ReadFileHistory looks the name up in one archive
 * directory after another and derives each state by comparing it with the last archive it could
 * read. The revisions are taken in the order the project record holds them, and the states are
 * only meaningful in that order.
 */
#include "revision/filehistory.h"

#include "app/vellumcore.h"
#include "common/utf8bytes.h"
#include "common/zip/zipcentraldir.h"
#include "model/projectrecords.h"
#include "revision/revisionarchive.h"

#include "storage/backupstore.h"

#include <QFileInfo>

QString FileHistoryEntryName(const QString& path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The separators are unified first, so a leading ".\" is stripped here as well: ".\src\a.txt"
    // becomes "./src/a.txt" and then "src/a.txt".
    while (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

QVector<FileVersion> ReadFileHistory(const tsettingsdata& settings, const tprojectrecord& project, const QString& path,
                                     const CancelFlag* cancel)
{
    const QString name = FileHistoryEntryName(path);
    // Archives written elsewhere may use either separator.
    QString backslashed = name;
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QList<QByteArray> wanted{EncodeUtf8Bytes(name), EncodeUtf8Bytes(backslashed)};

    QVector<FileVersion> history;
    history.reserve(project.revision.size());
    int before = -1; // the last version whose archive could be read
    for (const trevisionrecord& revision : project.revision) {
        // Checked before a version is begun, so a stopped run returns finished entries only.
        if (cancel && cancel->requested())
            break;
        FileVersion v;
        v.revision = revision.name;
        v.archive = RevisionArchivePath(settings, project.name, revision.name);
        ZipCentralDirectory dir;
        if (!StoredFileExists(v.archive)) {
            v.change = FileVersion::Change::NoArchive;
        } else if (!ReadZipCentralDirectory(v.archive, dir, v.error, wanted)) {
            v.change = FileVersion::Change::Unreadable;
        } else {
            const ZipCentralEntry* entry = nullptr;
            // There is no break: if an archive holds the name twice, the later entry counts.
            for (const ZipCentralEntry& e : dir.entries)
                if (!e.isDirectory() && (e.name == name || e.name == backslashed))
                    entry = &e;
            const bool wasThere = before >= 0 && history[before].present();
            if (entry) {
                v.entry = entry->name;
                v.size = qint64(entry->size);
                v.dateTime = entry->dayCount(true);
                v.crc = entry->crc;
                // The entry's date takes no part in the comparison: a file with a new date but the
                // same CRC and size is Unchanged.
                if (!wasThere)
                    v.change = FileVersion::Change::Appeared;
                else if (history[before].crc != v.crc || history[before].size != v.size)
                    v.change = FileVersion::Change::Changed;
                else
                    v.change = FileVersion::Change::Unchanged;
            } else {
                v.change = wasThere ? FileVersion::Change::Disappeared : FileVersion::Change::Absent;
            }
        }
        history.append(v);
        // A missing or unreadable archive says nothing about the file, so the comparison reaches
        // past it. Present in the first archive, unreadable in the second and gone from the third
        // gives Disappeared for the third.
        if (v.change != FileVersion::Change::NoArchive && v.change != FileVersion::Change::Unreadable)
            before = int(history.size()) - 1;
    }
    return history;
}

QString FileVersionChangeText(FileVersion::Change change)
{
    switch (change) {
    case FileVersion::Change::Appeared: return QStringLiteral("appeared");
    case FileVersion::Change::Changed: return QStringLiteral("changed");
    case FileVersion::Change::Unchanged: return QStringLiteral("unchanged");
    case FileVersion::Change::Disappeared: return QStringLiteral("disappeared");
    case FileVersion::Change::Absent: return QStringLiteral("absent");
    case FileVersion::Change::NoArchive: return QStringLiteral("no archive");
    case FileVersion::Change::Unreadable: return QStringLiteral("unreadable");
    }
    // Reached only by a value outside the enumeration; the switch names each enumerator and has no
    // default.
    return QString();
}

bool ShowFileHistory(VellumCore& core, const QString& path)
{
    if (core.project.name.isEmpty()) {
        core.prompt().error(QStringLiteral("No project open."));
        return false;
    }
    const QString name = FileHistoryEntryName(path);
    if (name.isEmpty())
        return false;
    FileHistoryRequest request;
    request.path = name;
    // Copies: the window reads on another thread while the records may change.
    request.read = [settings = core.settings, project = core.project, name](const CancelFlag& cancel) {
        return ReadFileHistory(settings, project, name, &cancel);
    };
    core.prompt().showDialog(request);
    // Set through the request while the dialog ran, so it is read only after showDialog returns.
    return request.execute;
}

bool CanCompareVersions(const FileVersion& older, const FileVersion& newer)
{
    return older.present() && newer.present() && older.archive != newer.archive;
}
