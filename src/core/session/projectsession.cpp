#include "projectsession.h"

#include "model/filenames.h"

#include "app/prompt.h"
#include "app/userrules.h"
#include "app/vellumcore.h"
#include "common/boundedread.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/inifile.h"
#include "common/pathutils.h"
#include "model/projectfile.h"
#include "model/projectmerge.h"
#include "platform/stoppoints.h"
#include "session/mergeconflict.h"
#include "session/projectbrowser.h"
#include "session/projectfilehold.h"
#include "session/projectinfo.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

namespace {

// What the session remembers per core between commands. A child of the
// core, so every front end (window, command line, tests) gets its own.
class SessionState : public QObject
{
public:
    using QObject::QObject;
    // The bytes this copy last read from or wrote to the open project's
    // file, and the project they hold: the base of a three-way merge.
    FileStamp stamp;
    tprojectrecord base;
    // On an object store: those bytes (the next write keeps the keys this
    // version does not know) and the ETag they carried, or empty when the
    // object did not exist.
    QByteArray bytes;
    QString version;

    static SessionState& of(VellumCore& core)
    {
        // SessionState declares no Q_OBJECT, so the lookup by type accepts a plain QObject too.
        // The object name is what picks out this child and has to stay unique among the core's
        // direct children.
        auto* state = core.findChild<SessionState*>(QStringLiteral("vellum-session-state"), Qt::FindDirectChildrenOnly);
        if (!state) {
            // The core, as parent, deletes the state with itself, so nobody else may delete it.
            state = new SessionState(&core);
            state->setObjectName(QStringLiteral("vellum-session-state"));
        }
        return *state;
    }
};

QString bareName(const QString& path)
{
    return StorePath::nameOf(path);
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

const QString kLockedByAnother = QStringLiteral("Project is locked by another user.");

// Who saved the file a record was read from, as a question names them.
QString savedBy(const tprojectrecord& saved)
{
    return saved.modifier.isEmpty() ? QStringLiteral("another user") : saved.modifier;
}

} // namespace

ProjectSession::ProjectSession(VellumCore& core)
    : m_core(core)
{
}

void ProjectSession::noteBase(const FileStamp& stamp, const tprojectrecord& base, const QByteArray& bytes,
                              const QString& version)
{
    SessionState& state = SessionState::of(m_core);
    state.stamp = stamp;
    state.base = base;
    state.bytes = bytes;
    state.version = version;
}

StoreRead ProjectSession::readProjectBytes(const QString& file)
{
    const std::shared_ptr<BackupStore> store = StoreFor(file);
    // A store may be slow or gone: the window keeps painting meanwhile.
    if (store->isObjectStore())
        return m_core.runLongWork([&store, &file] { return store->read(file, IniFile::MaxFileSize); });
    return store->read(file, IniFile::MaxFileSize);
}

bool ProjectSession::fileExists(const QString& path)
{
    if (!IsObjectStorePath(path))
        return QFileInfo::exists(path);
    return m_core.runLongWork([&path] { return StoreFor(path)->stat(path).exists; });
}

bool ProjectSession::askBeforeReplacing(int logType)
{
    if (!HasUnsavedChanges(m_core.project))
        return true;
    // A save that did not happen (refused, failed, or declined over someone
    // else's changes) must not let the changes go unasked.
    if (m_core.settings.saveprojectonrevision && save())
        return true;
    if (!m_core.prompt().question(QStringLiteral("Last project is not saved, continue anyway?"), DefaultButton::No))
        return false;
    if (logType >= 0)
        m_core.addtolog(QStringLiteral("Project closed without saving."), logType);
    return true;
}

bool ProjectSession::newProject()
{
    if (!CheckUser(m_core.settings, m_core.prompt(), UserRule::WhenLogFileEnabled))
        return false;
    if (!askBeforeReplacing(LogType::Normal))
        return false;
    m_core.project.modified = 0;
    ResetProject(m_core.project);
    noteBase(FileStamp(), tprojectrecord());
    m_core.refresh();

    ProjectInfoRequest request;
    request.isNew = true;
    m_core.prompt().showDialog(request);
    if (!request.execute)
        return false;

    m_core.settings.projectpath = request.backuplocation;
    m_core.project = request.project;
    m_core.project.filename.clear();
    m_core.addtolog(QStringLiteral("New project created."), LogType::Normal);
    m_core.project.modified = Clock::now();
    m_core.project.modifier = m_core.settings.user;
    m_core.refresh();
    return true;
}

bool ProjectSession::openProject(const QString& knownFile)
{
    QString file = knownFile;
    if (file.isEmpty()) {
        BrowseProjectRequest request;
        m_core.prompt().showDialog(request);
        if (!request.execute || request.filename.isEmpty())
            return false;
        file = request.filename;
    }
    file = StorePath::absolute(file);
    const bool onStore = IsObjectStorePath(file);

    if (!askBeforeReplacing(LogType::Failure))
        return false;

    tsettingsdata& settings = m_core.settings;
    const QString previousPath = settings.projectpath;
    settings.projectpath = StorePath::universal(StorePath::folderOf(file));

    // Read into a copy: a file that cannot be read leaves the open project
    // (and its unsaved changes) as they were. The bytes read once are both
    // parsed and noted, so the base of a later merge is exactly what was read.
    const StoreRead read = readProjectBytes(file);
    tprojectrecord loaded = m_core.project;
    loaded.modified = 0;
    QString reason;
    if (read.ok())
        ReadProjectData(loaded, read.data);
    bool backupStandsIn = false;
    if (!read.ok() && onStore) {
        reason = read.reason;
        if (read.failure == BoundedRead::Failure::Missing) {
            // As for a file: the ".bak" copy beside a missing project file is loaded, the result is a failure.
            const StoreRead backup = readProjectBytes(file + QStringLiteral(".bak"));
            if (backup.ok()) {
                ReadProjectData(loaded, backup.data);
                backupStandsIn = true;
            }
            reason.clear();
        }
    }
    if (!read.ok() && (onStore || !ReadProjectFile(loaded, file, &reason))) {
        if (backupStandsIn
            || (!onStore && !QFileInfo::exists(file) && QFileInfo::exists(file + QStringLiteral(".bak")))) {
            // The backup copy beside a missing file stands in for it, so a
            // save can restore the file.
            m_core.project = loaded;
            noteBase(FileStamp(), tprojectrecord());
        } else {
            settings.projectpath = previousPath;
        }
        QString text = QStringLiteral("Failed to open project file \"") + bareName(file) + QStringLiteral("\".");
        if (!reason.isEmpty())
            text += u'\n' + reason + (reason.endsWith(u'.') ? QString() : QStringLiteral("."));
        m_core.prompt().error(text);
        return false;
    }
    m_core.project = loaded;
    noteBase(read.ok() ? StampOfBytes(file, read.data) : FileStamp(), loaded, read.data, read.version);
    tprojectrecord& project = m_core.project;
    m_core.addtolog(QStringLiteral("Project \"") + project.name + QStringLiteral("\" opened."), LogType::Normal);

    // A file without a project name has no project folder; its archives
    // would be "moved" onto themselves. A name that is a path would lead
    // outside the backup location.
    if (!project.name.isEmpty() && IsSafeNamePart(project.name)) {
        const QString target = StorePath::join(settings.projectpath, project.name);
        if (!onStore && !QFileInfo(target).isDir())
            QDir().mkpath(target);
        const int moved = moveProjectFiles(settings.projectpath, target, project.name);
        if (moved > 0) {
            m_core.addtolog(QStringLiteral("Project files moved to ") + target + u'.', LogType::Detail);
        } else if (moved < 0) {
            m_core.addtolog(QStringLiteral("Failed to move project files to ") + target + u'.', LogType::Failure);
            m_core.prompt().error(QStringLiteral("Failed to move project files to \n") + target);
        }
    }

    if (project.filename != file) {
        project.filename = StorePath::universal(file);
        m_core.addtolog(QStringLiteral("Project filename changed to match new location."), LogType::Normal);
    }
    // After the file name is settled, so the recent list gets the real path.
    m_core.refresh();
    if (!project.filename.isEmpty())
        settings.lastproject = project.filename;
    m_core.saveSettings();
    return true;
}

int ProjectSession::moveProjectFiles(const QString& source, const QString& target, const QString& name)
{
    if (IsObjectStorePath(source))
        return moveStoredProjectFiles(source, target, name);
    QStringList found;
    FindFiles(found, source, name + QStringLiteral("*.zip"), QString(), false, true, QChar(), false);
    QStringList archives;
    for (const QString& entry : found) {
        if (QFileInfo(entry).isFile())
            archives << entry;
    }
    if (archives.isEmpty())
        return 0;

    Prompt& prompt = m_core.prompt();
    prompt.information(
        QStringLiteral("Revision files will be moved to new location:\n") + target
        + QStringLiteral("\nMoving will be executed after this dialog.\nPlease wait until it's completed."));
    if (!QFileInfo(target).isDir())
        return -1;
    const QString into = AddBackslashAnsi(target);
    m_core.runLongWork([&archives, &into] {
        for (const QString& archive : archives) {
            const QString destination = into + bareName(archive);
            // Never over an archive already in the project folder: that one
            // stays, and this one stays where it is.
            if (QFileInfo::exists(destination))
                continue;
            // A rename keeps the file whole and its time; across file systems
            // QFile copies and then removes the original.
            QFile::rename(archive, destination);
        }
    });
    return int(archives.size());
}

// The same on a store, where a move is a copy by the server and a delete.
int ProjectSession::moveStoredProjectFiles(const QString& source, const QString& target, const QString& name)
{
    const std::shared_ptr<BackupStore> store = StoreFor(source);
    QVector<StoreEntry> found;
    QString error;
    if (!m_core.runLongWork([&] { return store->list(source, name + QStringLiteral("*.zip"), found, &error); })) {
        m_core.addtolog(error, LogType::Failure);
        return 0;
    }
    if (found.isEmpty())
        return 0;
    m_core.prompt().information(
        QStringLiteral("Revision files will be moved to new location:\n") + target
        + QStringLiteral("\nMoving will be executed after this dialog.\nPlease wait until it's completed."));
    const bool moved = m_core.runLongWork([&] {
        bool all = true;
        for (const StoreEntry& archive : found) {
            const QString destination = StorePath::join(target, archive.name);
            if (store->stat(destination).exists)
                continue;
            all = store->copy(archive.path, destination, &error) && store->remove(archive.path, &error) && all;
        }
        return all;
    });
    if (!moved)
        m_core.addtolog(error, LogType::Failure);
    return int(found.size());
}

bool ProjectSession::writeProject(const QString& fileName, QString* error, bool* lockLost)
{
    if (IsObjectStorePath(fileName))
        return writeObject(fileName, StoreCondition::absent(), error) == StoreWrite::Written;
    QByteArray written;
    bool lost = false;
    // The last moment before the file is replaced: a copy stopped longer
    // than a lock lives must not write over what the lock's new holder saved.
    const auto stillOurs = [&](QString* why) {
        lost = !ProjectFileHold::stillHeld(m_core, fileName, why);
        return !lost;
    };
    const bool ok = WriteProjectFile(m_core.project, fileName, error, &written, stillOurs);
    if (lockLost)
        *lockLost = lost;
    if (!ok)
        return false;
    StopPoint("project-saved");
    noteBase(StampOfBytes(fileName, written), m_core.project);
    return true;
}

StoreWrite ProjectSession::writeObject(const QString& file, const StoreCondition& condition, QString* error)
{
    const std::shared_ptr<BackupStore> store = StoreFor(file);
    const SessionState& state = SessionState::of(m_core);
    const QByteArray keep = state.stamp.path == file ? state.bytes : QByteArray();
    const QByteArray bytes = ProjectFileBytes(m_core.project, keep);
    QString version;
    const StoreWrite written = m_core.runLongWork([&] {
        // The previous version stays as ".bak", copied by the store; as for a
        // file, whether the copy worked does not stop the save.
        if (condition.kind == StoreCondition::Kind::Version)
            store->copy(file, file + QStringLiteral(".bak"));
        return store->write(file, bytes, condition, &version, error);
    });
    if (written == StoreWrite::Written) {
        MarkProjectWritten(m_core.project);
        noteBase(StampOfBytes(file, bytes), m_core.project, bytes, version);
    }
    return written;
}

bool ProjectSession::catchUp()
{
    const QString file = m_core.project.filename;
    SessionState& state = SessionState::of(m_core);
    const bool onStore = IsObjectStorePath(file);
    // On a store the write itself finds out whether someone came first, so
    // even a file this copy never read is caught up with once that happened.
    if (file.isEmpty() || (!onStore && (state.stamp.path != file || !state.stamp.valid())))
        return true;
    const StoreRead now = readProjectBytes(file);
    const bool known = state.stamp.path == file && state.stamp.valid();
    // Gone: nothing of anyone's to keep; the save puts it back.
    if (now.failure == BoundedRead::Failure::Missing) {
        if (onStore)
            noteBase(FileStamp{file, {}}, state.base, QByteArray(), QString());
        return true;
    }
    if (now.ok() && known && SameBytes(state.stamp, now.data)) {
        state.version = now.version;
        return true;
    }
    Prompt& prompt = m_core.prompt();
    if (!now.ok()) {
        const QString text = QStringLiteral("Project \"") + m_core.project.name
            + QStringLiteral("\" not saved: cannot read ") + quoted(bareName(file)) + QStringLiteral(": ") + now.reason
            + u'.';
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }

    tprojectrecord theirs;
    ReadProjectData(theirs, now.data);
    const QString who = savedBy(theirs);
    const tprojectrecord base = known ? state.base : tprojectrecord();
    ProjectMerge merge = MergeProjects(base, m_core.project, theirs, MergeKeep::Theirs);
    if (!settleConflicts(merge, base, m_core.project, theirs, who,
                         QStringLiteral("Project \"") + m_core.project.name + QStringLiteral("\" not saved: ")))
        return false;
    if (merge.theirsChanged)
        m_core.addtolog(QStringLiteral("Merged the changes ") + who + QStringLiteral(" saved in ")
                            + quoted(bareName(file)) + u'.',
                        LogType::Normal);
    m_core.project = merge.merged;
    noteBase(StampOfBytes(file, now.data), theirs, now.data, now.version);
    // The window shows what the other user saved as well.
    m_core.refresh();
    return true;
}

bool ProjectSession::settleConflicts(ProjectMerge& merge, const tprojectrecord& base, const tprojectrecord& mine,
                                     const tprojectrecord& theirs, const QString& who, const QString& refused)
{
    if (merge.conflicts.isEmpty())
        return true;
    const QString file = m_core.project.filename;
    MergeConflictRequest request;
    request.fileName = bareName(file);
    request.otherUser = who;
    request.conflicts = merge.conflicts;
    m_core.prompt().showDialog(request);
    if (!request.execute) {
        m_core.addtolog(refused + request.text(), LogType::Failure);
        return false;
    }
    if (request.keep == MergeKeep::Mine)
        merge = MergeProjects(base, mine, theirs, MergeKeep::Mine);
    m_core.addtolog(QStringLiteral("Kept ")
                        + (request.keep == MergeKeep::Mine ? QStringLiteral("your") : who + QStringLiteral("'s"))
                        + QStringLiteral(" values where both of you changed ") + quoted(bareName(file))
                        + QStringLiteral(":\n") + DescribeConflicts(merge.conflicts),
                    LogType::Failure);
    return true;
}

bool ProjectSession::applyEdit(const tprojectrecord& shown, const tprojectrecord& edited)
{
    tprojectrecord& now = m_core.project;
    const QString who = savedBy(SessionState::of(m_core).base);
    ProjectMerge merge = MergeProjects(shown, edited, now, MergeKeep::Theirs);
    if (!settleConflicts(merge, shown, edited, now, who,
                         QStringLiteral("Project \"") + now.name + QStringLiteral("\" not changed: ")))
        return false;
    // Where this copy found the file and what it has not saved yet are the
    // project's as it is now, not as the dialog found it.
    TakeUnstoredFields(merge.merged, now);
    now = merge.merged;
    return true;
}

bool ProjectSession::saveProject()
{
    return save();
}

bool ProjectSession::save()
{
    tsettingsdata& settings = m_core.settings;
    Prompt& prompt = m_core.prompt();
    if (!CheckUser(settings, prompt, UserRule::Always))
        return false;
    if (!IsProjectOpen(m_core.project))
        return false;
    if (LockedByAnother(m_core.project, settings.user)) {
        prompt.warning(kLockedByAnother);
        return false;
    }
    if (m_core.project.filename.isEmpty())
        return saveProjectAs();

    const QString file = m_core.project.filename;
    if (IsObjectStorePath(file))
        return saveToStore(file);
    const QString failed = QStringLiteral("Failed to save project file \"") + bareName(file) + QStringLiteral("\".");
    int lostLocks = 0;
    for (;;) {
        {
            // Reading what others saved, merging and writing are one step
            // for every copy: all happen under the file's lock.
            const ProjectFileHold hold(m_core, file);
            if (hold.ok()) {
                if (!catchUp())
                    return false;
                QString why;
                bool lockLost = false;
                const bool written = writeProject(file, &why, &lockLost);
                if (lockLost) {
                    // Stopped longer than a lock lives (a laptop closed):
                    // whoever took the lock over may have saved; merge again.
                    const QString text = QStringLiteral("Project file ") + quoted(bareName(file))
                        + QStringLiteral(" was not written: ") + why + QStringLiteral(" while this copy was stopped.");
                    m_core.addtolog(text, LogType::Failure);
                    if (++lostLocks <= 3 && ProjectFileHold::retake(m_core, file))
                        continue;
                    prompt.error(text);
                    return false;
                }
                if (written) {
                    m_core.addtolog(QStringLiteral("Project \"") + m_core.project.name + QStringLiteral("\" saved."),
                                    LogType::Normal);
                    m_core.saveSettings();
                    return true;
                }
            }
        }
        if (!prompt.question(failed + QStringLiteral("\nRetry save?"))) {
            m_core.addtolog(failed, LogType::Failure);
            return false;
        }
    }
}

// A save on an object store is a compare-and-swap: the write happens only
// while the object still carries the ETag this copy read. Whoever saved
// first wins the race; the other reads the new file, merges, and tries
// again, as a save under a folder's lock merges.
bool ProjectSession::saveToStore(const QString& file)
{
    Prompt& prompt = m_core.prompt();
    const QString failed = QStringLiteral("Failed to save project file \"") + bareName(file) + QStringLiteral("\".");
    constexpr int kRaces = 20;
    for (int lost = 0;;) {
        if (!catchUp())
            return false;
        const SessionState& state = SessionState::of(m_core);
        const StoreCondition condition =
            state.version.isEmpty() ? StoreCondition::absent() : StoreCondition::matching(state.version);
        QString error;
        const StoreWrite written = writeObject(file, condition, &error);
        if (written == StoreWrite::Written) {
            m_core.addtolog(QStringLiteral("Project \"") + m_core.project.name + QStringLiteral("\" saved."),
                            LogType::Normal);
            m_core.saveSettings();
            return true;
        }
        if (written == StoreWrite::Lost && ++lost < kRaces) {
            // Someone saved in between: their save is read and merged next round.
            QThread::msleep(QRandomGenerator::global()->bounded(20u, 120u));
            continue;
        }
        if (written == StoreWrite::Lost)
            error = QStringLiteral("other copies kept saving it first (%1 times)").arg(lost);
        m_core.addtolog(failed + u' ' + error, LogType::Failure);
        if (!prompt.question(failed + QStringLiteral("\nRetry save?"))) {
            m_core.addtolog(failed, LogType::Failure);
            return false;
        }
        lost = 0;
    }
}

bool ProjectSession::saveProjectAs()
{
    tsettingsdata& settings = m_core.settings;
    tprojectrecord& project = m_core.project;
    Prompt& prompt = m_core.prompt();
    if (!CheckUser(settings, prompt, UserRule::Always))
        return false;
    if (!IsProjectOpen(project)) {
        prompt.error(QStringLiteral("No project open."));
        return false;
    }
    if (LockedByAnother(project, settings.user)) {
        prompt.warning(kLockedByAnother);
        return false;
    }

    QString proposed = project.name + QStringLiteral(".hrp");
    if (!project.filename.isEmpty() && fileExists(project.filename)) {
        if (!prompt.question(QStringLiteral("Current project is already saved as\n\"") + project.filename
                             + QStringLiteral("\", are you sure to continue?")))
            return false;
        m_core.addtolog(QStringLiteral("Project file \"") + project.filename
                            + QStringLiteral("\" will be saved as different name."),
                        LogType::Failure);
        proposed = bareName(project.filename);
    }

    FileDialogRequest request;
    request.title = QStringLiteral("Save Project As");
    request.startFolder = settings.projectpath;
    request.proposedName = proposed;
    request.filter = QStringLiteral("Revision Projects (*.hrp)|*.hrp");
    QString chosen = prompt.saveFileName(request);
    if (chosen.isEmpty())
        return false;
    chosen = StorePath::universal(StorePath::absolute(chosen));
    const StoreEntry existing = m_core.runLongWork([&chosen] { return StoreFor(chosen)->stat(chosen); });
    if (existing.exists) {
        if (!prompt.question(QStringLiteral("File \"") + chosen
                                 + QStringLiteral("\" already exists.\nOverwrite existing file?"),
                             DefaultButton::No))
            return false;
        m_core.addtolog(QStringLiteral("Overwriting \"") + chosen + QStringLiteral("\"."), LogType::Normal);
    }

    const ProjectFileHold hold(m_core, chosen);
    if (!hold.ok())
        return false;
    project.filename = chosen;
    settings.projectpath = StorePath::folderOf(chosen);
    QString error;
    // On a store the file is written only as it was when asked about: one
    // that appeared or changed since is not overwritten unseen.
    const bool written = IsObjectStorePath(chosen)
        ? writeObject(chosen, existing.exists ? StoreCondition::matching(existing.version) : StoreCondition::absent(),
                      &error)
            == StoreWrite::Written
        : writeProject(chosen, nullptr);
    if (!error.isEmpty())
        m_core.addtolog(error, LogType::Failure);
    if (written) {
        m_core.addtolog(QStringLiteral("Project saved as \"") + bareName(chosen) + QStringLiteral("\"."),
                        LogType::Normal);
        m_core.saveSettings();
        return true;
    }
    const QString failed = QStringLiteral("Failed to save project file \"") + bareName(chosen) + QStringLiteral("\".");
    prompt.error(failed);
    m_core.addtolog(failed, LogType::Failure);
    return false;
}

bool ProjectSession::closeProject()
{
    if (!askBeforeReplacing(-1))
        return false;
    if (IsProjectOpen(m_core.project)) {
        ResetProject(m_core.project);
        noteBase(FileStamp(), tprojectrecord());
        m_core.refresh();
        return true;
    }
    m_core.project.filename.clear();
    m_core.prompt().error(QStringLiteral("No project open."));
    return false;
}

QString ProjectSession::recentFile(const tsettingsdata& settings, int index)
{
    switch (index) {
    case 0: return settings.recent0;
    case 1: return settings.recent1;
    case 2: return settings.recent2;
    case 3: return settings.recent3;
    default: return QString();
    }
}

QStringList ProjectSession::recentCaptions(const tsettingsdata& settings)
{
    QStringList captions;
    for (int i = 0; i < 4; ++i) {
        const QString file = recentFile(settings, i);
        captions << (file.isEmpty() ? QStringLiteral("[no project]") : file);
    }
    return captions;
}

bool ProjectSession::openRecent(int index)
{
    const QString file = recentFile(m_core.settings, index);
    if (file.isEmpty() || !fileExists(file))
        return false;
    return openProject(file);
}

// Moves to the front, shifting from the back so that no entry is overwritten before it is copied.
// With A, B, C, D in the list, C gives C, A, B, D. The last branch serves both D, giving D, A, B,
// C, and a new X, giving X, A, B, C with D dropped.
void ProjectSession::updateRecentList()
{
    tsettingsdata& s = m_core.settings;
    const QString f = m_core.project.filename;
    if (!IsProjectOpen(m_core.project) || f.isEmpty() || f == s.recent0)
        return;
    if (f == s.recent1) {
        s.recent1 = s.recent0;
    } else if (f == s.recent2) {
        s.recent2 = s.recent1;
        s.recent1 = s.recent0;
    } else {
        s.recent3 = s.recent2;
        s.recent2 = s.recent1;
        s.recent1 = s.recent0;
    }
    s.recent0 = f;
}

void ProjectSession::resetProjectLocation()
{
    if (!IsProjectOpen(m_core.project))
        return;
    RemoveCustomLocation(m_core.project, m_core.settings.user);
    m_core.refresh();
}

bool ProjectSession::projectInformation()
{
    tsettingsdata& settings = m_core.settings;
    tprojectrecord& project = m_core.project;
    Prompt& prompt = m_core.prompt();
    if (!IsProjectOpen(project)) {
        prompt.error(QStringLiteral("No project open."));
        return false;
    }
    ProjectInfoRequest request;
    request.isNew = false;
    request.project = project;
    request.nameEnabled = false;
    prompt.showDialog(request);
    if (!request.execute)
        return false;
    if (!CheckUser(settings, prompt, UserRule::WhenLogFileEnabled))
        return false;
    if (LockedByAnother(project, settings.user)) {
        prompt.warning(kLockedByAnother);
        return false;
    }

    const tprojectrecord& edited = request.project;
    CopyProjectInfoFields(edited, project, false);

    const QString folder = edited.location;
    if (!settings.allowcustomizelocation) {
        project.location = folder;
    } else if (folder != GetProjectLocationForUser(project, settings.user)) {
        if (project.creator != settings.user) {
            SetCustomLocation(project, settings.user, folder);
        } else if (prompt.question(QStringLiteral("Do you want to change project's source location to\n") + folder
                                   + u'?')) {
            project.location = folder;
        } else {
            SetCustomLocation(project, settings.user, folder);
        }
    }

    m_core.refresh();
    m_core.addtolog(QStringLiteral("Project \"") + project.name + QStringLiteral("\" information updated."),
                    LogType::Normal);
    project.modified = Clock::now();
    project.modifier = settings.user;
    if (settings.saveprojectonrevision)
        saveProject();
    return true;
}
