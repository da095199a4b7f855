#include "archivestaging.h"

#include "app/applog.h"
#include "app/vellumcore.h"
#include "platform/lockfiles.h"
#include "platform/nativefile.h"
#include "platform/trash.h"
#include "revision/objectarchives.h"
#include "revision/revisionarchive.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kNew = QStringLiteral(".new");
const QString kAside = QStringLiteral(".del");

// parseLeftover takes this name apart again, so the two must change together. Staying in the
// archive's own folder lets a plain rename put the file in place.
QString hiddenName(const QString& archivePath, const QString& kind)
{
    const QFileInfo info(archivePath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + ProcessTag() + kind;
}

struct Leftover
{
    QString archiveName;   // the archive it belongs to
    QString kind;          // kNew or kAside
    bool complete = false; // exactly the name it is placed from (not a writer's own temporary file)
    QString tag;           // the writer's machine and process
};

// ".<archive>.<machine>-<pid>.del", ".<archive>.<machine>-<pid>.new", or
// the latter followed by the suffix of the writer's own temporary file.
bool parseLeftover(const QString& name, Leftover& out)
{
    qsizetype at;
    if (name.endsWith(kAside)) {
        out.kind = kAside;
        at = name.size() - kAside.size();
    } else {
        out.kind = kNew;
        // For ".A.zip.pc-7.new", `at` is 11. With no ".new" in the name it is -1, which the next
        // test refuses together with names that leave no room for an archive.
        at = name.lastIndexOf(kNew);
    }
    if (!name.startsWith(u'.') || at <= 1)
        return false;
    // In the 15-character example 11 + 4 == 15, so the name is complete; any suffix after ".new"
    // makes it longer and marks a file still being written.
    out.complete = at + out.kind.size() == name.size();
    const QString front = name.mid(1, at - 1); // archive name, ".", tag
    // The last dot splits "A.zip.pc-7" into "A.zip" and "pc-7". This relies on a tag without dots:
    // "A.zip.pc.lan-7" would give "A.zip.pc", which the ".zip" test refuses.
    const qsizetype dot = front.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    out.tag = front.mid(dot + 1);
    out.archiveName = front.left(dot);
    return out.archiveName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// Only the holder of the project file's lock writes archives, and that is
// the caller: another machine's leftover is no longer worked on (a holder
// that lost its lock while stopped finds out before it places anything). A
// process of this machine is asked directly.
bool ownerStillWorks(const QString& tag)
{
    return TagIsThisMachine(tag) && !TaggedWriterGone(tag, QString(), 0);
}

// ".<archive>.<tag>.<random>.tmp" and ".<archive>.delta.<tag>.<random>.tmp":
// what archive writing leaves when it is stopped midway.
bool parseWriterTemporary(const QString& name, QString& tag)
{
    if (!name.startsWith(u'.') || !name.endsWith(QLatin1String(".tmp")))
        return false;
    const QStringList parts = name.mid(1).split(u'.');
    if (parts.size() < 5)
        return false;
    tag = parts.at(parts.size() - 3);
    return tag.contains(u'-') && parts.contains(QLatin1String("zip"), Qt::CaseInsensitive);
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

StagedArchive::StagedArchive(const QString& archivePath, bool replacing, const QString& spoolBase)
    : m_archive(archivePath)
{
    if (IsObjectStorePath(archivePath)) {
        m_object = std::make_unique<ObjectArchiveWrite>(archivePath, replacing,
                                                        spoolBase.isEmpty() ? QDir::tempPath() : spoolBase);
        return;
    }
    m_temporary = hiddenName(archivePath, kNew);
    QFile::remove(m_temporary);
}

StagedArchive::~StagedArchive()
{
    if (!m_object && !m_placed && !m_kept)
        QFile::remove(m_temporary);
}

QString StagedArchive::temporaryPath() const
{
    return m_object ? m_object->spoolPath() : m_temporary;
}

bool StagedArchive::prepare(QString* error)
{
    return !m_object || m_object->prepare(error);
}

ZipOutputTap* StagedArchive::outputTap()
{
    return m_object ? m_object->tap() : nullptr;
}

void StagedArchive::setCancelFlag(const CancelFlag* cancel)
{
    if (m_object)
        m_object->setCancelFlag(cancel);
}

void StagedArchive::setUploadProgress(std::function<void(qint64 sent, qint64 total)> progress)
{
    if (m_object)
        m_object->setUploadProgress(std::move(progress));
}

bool StagedArchive::finishWriting(QString* error)
{
    return !m_object || m_object->finishUpload(error);
}

bool StagedArchive::stillThere(QString* error)
{
    return !m_object || m_object->stillThere(error);
}

bool StagedArchive::retireOld()
{
    if (m_object)
        return m_object->retireOld();
    const QFileInfo old(m_archive);
    if (!old.exists() && !old.isSymLink())
        return true;
    // Only an archive goes: a folder in its way is not thrown away.
    return old.isFile() && !old.isSymLink() && MoveToTrash(m_archive, &m_retired);
}

bool StagedArchive::restoreOld()
{
    if (m_object)
        return m_object->restoreOld();
    if (m_retired.isEmpty())
        return true;
    if (!RestoreFromTrash(m_retired, m_archive))
        return false;
    m_retired.clear();
    return true;
}

bool StagedArchive::place(QString* error)
{
    if (m_object) {
        m_placed = m_object->place(error);
        return m_placed;
    }
    QFile file(m_temporary);
    if (!file.rename(m_archive)) {
        if (error)
            *error = file.errorString();
        m_kept = true;
        return false;
    }
    m_placed = true;
    m_retired.clear();
    return true;
}

StagedRemoval::StagedRemoval(const QString& archivePath)
    : m_archive(archivePath)
    , m_aside(hiddenName(archivePath, kAside))
{
    if (IsObjectStorePath(archivePath))
        m_object = std::make_unique<ObjectArchiveRemoval>(archivePath);
}

StagedRemoval::~StagedRemoval()
{
    if (m_setAside && !m_object)
        RenameNoReplace(m_aside, m_archive);
}

bool StagedRemoval::setAside()
{
    if (m_object)
        return m_setAside = m_object->setAside();
    m_setAside = QFileInfo(m_archive).isFile() && RenameNoReplace(m_archive, m_aside);
    return m_setAside;
}

bool StagedRemoval::trash()
{
    if (m_object)
        return m_object->trash();
    if (!m_setAside)
        return MoveToTrash(m_archive);
    // Straight from the hidden name: back under its own name first, it
    // would be an archive without its record until it reached the trash.
    if (!MoveToTrash(m_aside, nullptr, m_archive))
        return false;
    m_setAside = false;
    return true;
}

StagedBackupCopy::StagedBackupCopy(const QString& archivePath)
    : m_target(archivePath + QStringLiteral(".bak"))
    // Read back as a writer's own temporary file of the archive, which the
    // next command removes once its writer is gone.
    , m_temporary(hiddenName(archivePath, kNew) + QStringLiteral(".bak"))
{
    QFile::remove(m_temporary);
}

StagedBackupCopy::~StagedBackupCopy()
{
    if (!m_placed)
        QFile::remove(m_temporary);
}

bool StagedBackupCopy::place()
{
    QString reason;
    m_placed = NativeRename(m_temporary, m_target, reason);
    // Two names of one file (the copy a second name of the archive, which
    // the ".bak" already was) rename as done and both stay.
    if (m_placed)
        QFile::remove(m_temporary);
    return m_placed;
}

void SettleStagedArchives(VellumCore& core)
{
    const tprojectrecord& p = core.project;
    if (p.name.isEmpty())
        return;
    if (IsObjectStorePath(core.settings.projectpath)) {
        SettleObjectArchives(core);
        return;
    }
    const QDir folder(ProjectBackupFolder(core.settings, p.name));
    const QStringList names =
        folder.entryList({u'.' + p.name + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    if (names.isEmpty())
        return;
    QSet<QString> recorded;
    for (const trevisionrecord& r : p.revision)
        recorded.insert(QFileInfo(RevisionArchivePath(core.settings, p.name, r.name)).fileName());

    for (const QString& name : names) {
        Leftover leftover;
        const QFileInfo file(folder.filePath(name));
        QString writer;
        if (!parseLeftover(name, leftover)) {
            if (parseWriterTemporary(name, writer) && !ownerStillWorks(writer) && QFile::remove(file.filePath()))
                core.addtolog(QStringLiteral("Removed ") + quoted(name)
                                  + QStringLiteral(" left by an interrupted run."),
                              LogType::Detail);
            continue;
        }
        if (ownerStillWorks(leftover.tag))
            continue;
        const QString archive = folder.filePath(leftover.archiveName);
        const bool isRecorded = recorded.contains(leftover.archiveName);
        const bool placeFree = !QFileInfo::exists(archive);
        if (leftover.kind == kNew && leftover.complete && isRecorded && placeFree
            && RenameNoReplace(file.filePath(), archive)) {
            core.addtolog(QStringLiteral("Revision archive ") + quoted(leftover.archiveName)
                              + QStringLiteral(" completed from an interrupted run."),
                          LogType::Normal);
            continue;
        }
        if (leftover.kind == kAside && isRecorded && placeFree && RenameNoReplace(file.filePath(), archive)) {
            core.addtolog(QStringLiteral("Revision archive ") + quoted(leftover.archiveName)
                              + QStringLiteral(" put back after an interrupted deletion."),
                          LogType::Normal);
            continue;
        }
        if (leftover.kind == kAside && !isRecorded) {
            // From the hidden name, as a deletion does: never under the
            // naming rule without its record, not even for a moment.
            if (MoveToTrash(file.filePath(), nullptr, archive)) {
                core.addtolog(QStringLiteral("Revision archive ") + quoted(leftover.archiveName)
                                  + QStringLiteral(" of a deleted revision moved to the trash."),
                              LogType::Normal);
            } else {
                core.addtolog(QStringLiteral("Revision archive ") + quoted(leftover.archiveName)
                                  + QStringLiteral(" of a deleted revision could not be moved to the trash."),
                              LogType::Failure);
            }
            continue;
        }
        if (leftover.kind == kAside)
            continue; // an archive is never removed for good
        if (QFile::remove(file.filePath()))
            core.addtolog(QStringLiteral("Removed ") + quoted(name) + QStringLiteral(" left by an interrupted run."),
                          LogType::Detail);
    }
}
