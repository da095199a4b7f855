/*
 * Runs the project commands on the one record the core holds, asking through its prompt and
 * logging the outcome. Commands that discard the record first pass askBeforeReplacing, which may
 * save it. An ordinary save takes a ProjectFileHold, lets confirmOverwrite compare the file with
 * the stamp noted earlier, then calls writeProject, which notes a fresh stamp. That stamp lives in
 * a child object of the core, so separate session objects on one core share it. It has to be
 * renewed whenever the record is read, written or reset, or later saves compare against the wrong
 * state.
 */
#include "projectsession.h"

#include "model/filenames.h"

#include "app/prompt.h"
#include "app/userrules.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/pathutils.h"
#include "model/projectfile.h"
#include "session/projectbrowser.h"
#include "session/projectfilehold.h"
#include "session/projectinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What the session remembers per core between commands. A child of the
// core, so every front end (window, command line, tests) gets its own.
class SessionState : public QObject
{
public:
    using QObject::QObject;
    // The project file as last read, written or accepted for overwriting; a default-built stamp is
    // put here when the record is reset.
    FileStamp stamp;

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
    return QFileInfo(path).fileName();
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

const QString kLockedByAnother = QStringLiteral("Project is locked by another user.");

} // namespace

ProjectSession::ProjectSession(VellumCore& core)
    : m_core(core)
{
}

FileStamp ProjectSession::projectFileStamp(VellumCore& core)
{
    return SessionState::of(core).stamp;
}

void ProjectSession::noteStamp(const FileStamp& stamp)
{
    SessionState::of(m_core).stamp = stamp;
}

QString ProjectSession::overwriteQuestion(const QString& fileName, const QString& modifier)
{
    const QString who = modifier.isEmpty() ? QStringLiteral("another user") : modifier;
    return QStringLiteral("Project file ") + quoted(bareName(fileName)) + QStringLiteral(" was changed by ") + who
        + QStringLiteral(" after you opened or saved it.\nSaving now overwrites those changes.\nOverwrite anyway?");
}

QString ProjectSession::reopenAfterConflictQuestion(bool unsavedChanges)
{
    return unsavedChanges ? QStringLiteral("Do you want to re-open project?\nYour unsaved changes will be lost.")
                          : QStringLiteral("Do you want to re-open project?");
}

// True means the caller may drop the record; nothing is cleared here. When saving on revision is
// enabled a save is tried first, with false passed so that a conflict does not offer to reopen the
// file in the middle of another command. If it does not succeed, the person decides.
bool ProjectSession::askBeforeReplacing(int logType)
{
    if (!HasUnsavedChanges(m_core.project))
        return true;
    // A save that did not happen (refused, failed, or declined over someone
    // else's changes) must not let the changes go unasked.
    if (m_core.settings.saveprojectonrevision && save(false))
        return true;
    if (!m_core.prompt().question(QStringLiteral("Last project is not saved, continue anyway?")))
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
    // The old project is given up before the dialog opens, so a cancelled dialog returns false
    // with the record already reset.
    m_core.project.modified = 0;
    ResetProject(m_core.project);
    noteStamp(FileStamp());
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
    // The time marks the new project as changed, where zero stands for nothing to lose.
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
    file = QFileInfo(file).absoluteFilePath();

    if (!askBeforeReplacing(LogType::Failure))
        return false;

    tsettingsdata& settings = m_core.settings;
    // Needed to undo the next line when reading fails and no backup stands in.
    const QString previousPath = settings.projectpath;
    settings.projectpath = GetUniversalName(QFileInfo(file).absolutePath());

    // Read into a copy: a file that cannot be read leaves the open project
    // (and its unsaved changes) as they were.
    const FileStamp stamp = TakeFileStamp(file);
    tprojectrecord loaded = m_core.project;
    loaded.modified = 0;
    QString reason;
    if (!ReadProjectFile(loaded, file, &reason)) {
        if (!QFileInfo::exists(file) && QFileInfo::exists(file + QStringLiteral(".bak"))) {
            // The backup copy beside a missing file stands in for it, so a
            // save can restore the file.
            m_core.project = loaded;
            // There is no file to compare with, so confirmOverwrite must not find a stamp for it
            // and ask about someone else's changes.
            noteStamp(FileStamp());
        } else {
            settings.projectpath = previousPath;
        }
        // Both failure cases end here. In the backup case the record has been replaced although
        // the result is false, so false does not mean that nothing changed.
        QString text = QStringLiteral("Failed to open project file \"") + bareName(file) + QStringLiteral("\".");
        if (!reason.isEmpty())
            text += u'\n' + reason + u'.';
        m_core.prompt().error(text);
        return false;
    }
    m_core.project = loaded;
    // The stamp was taken before the read. If another copy writes the file in between, the stamp
    // is the older one and the next save asks; one taken after the read would hide that change.
    noteStamp(stamp);
    tprojectrecord& project = m_core.project;
    m_core.addtolog(QStringLiteral("Project \"") + project.name + QStringLiteral("\" opened."), LogType::Normal);

    // A file without a project name has no project folder; its archives
    // would be "moved" onto themselves. A name that is a path would lead
    // outside the backup location.
    if (!project.name.isEmpty() && IsSafeNamePart(project.name)) {
        const QString target = AddBackslash(settings.projectpath) + project.name;
        // The result of mkpath is not looked at, because moveProjectFiles tests the folder itself
        // and returns -1 if it is missing while archives wait to be moved.
        if (!QFileInfo(target).isDir())
            QDir().mkpath(target);
        const int moved = moveProjectFiles(settings.projectpath, target, project.name);
        if (moved > 0) {
            m_core.addtolog(QStringLiteral("Project files moved to ") + target + u'.', LogType::Detail);
        } else if (moved < 0) {
            m_core.addtolog(QStringLiteral("Failed to move project files to ") + target + u'.', LogType::Failure);
            m_core.prompt().error(QStringLiteral("Failed to move project files to \n") + target);
        }
    }

    // The name in the record can differ from the file just opened, for example after the file was
    // moved. The opened file wins, so later saves go there.
    if (project.filename != file) {
        project.filename = GetUniversalName(file);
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
    // The work holds references to the two locals above, so runLongWork must have finished it
    // before it returns.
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
    // Counts what was found, not what was renamed: with three archives, one of them already in the
    // target, the result is 3.
    return int(archives.size());
}

// Notes the new stamp right after writing, so that this copy's own write is not taken for someone
// else's. Callers hold the file's lock across both steps; otherwise a write by another copy in
// between would be noted as ours. A failed write leaves the old stamp.
bool ProjectSession::writeProject(const QString& fileName, QString* error)
{
    if (!WriteProjectFile(m_core.project, fileName, error))
        return false;
    noteStamp(TakeFileStamp(fileName));
    return true;
}

// A write may go ahead when the noted stamp belongs to another path, when the file still matches
// it, or when the person agrees to overwrite.
bool ProjectSession::confirmOverwrite(bool offerReopen)
{
    const FileStamp noted = SessionState::of(m_core).stamp;
    const QString file = m_core.project.filename;
    if (noted.path != file || FileUnchangedSince(noted))
        return true;

    // The name is read from the file, because the record in memory does not know who saved over
    // it.
    const QString modifier = ReadProjectModifier(file);
    const QString who = modifier.isEmpty() ? QStringLiteral("another user") : modifier;
    Prompt& prompt = m_core.prompt();
    if (prompt.warningQuestion(overwriteQuestion(file, modifier))) {
        m_core.addtolog(QStringLiteral("Overwriting changes by ") + who + QStringLiteral(" in \"") + bareName(file)
                            + QStringLiteral("\"."),
                        LogType::Failure);
        // What is there now may be overwritten; a later change by someone else is asked about again.
        noteStamp(TakeFileStamp(file));
        return true;
    }
    m_core.addtolog(QStringLiteral("Project \"") + m_core.project.name + QStringLiteral("\" not saved: ")
                        + quoted(bareName(file)) + QStringLiteral(" was changed by ") + who + u'.',
                    LogType::Failure);
    if (offerReopen && prompt.question(reopenAfterConflictQuestion(HasUnsavedChanges(m_core.project)))) {
        // The person chose the file's content over the changes held here.
        m_core.project.modified = 0;
        // With modified at zero, askBeforeReplacing should raise no second question. The result is
        // ignored, since the save did not happen whether or not reopening works.
        openProject(file);
    }
    return false;
}

// A yes also notes the file's current stamp, so a save that follows does not repeat the question
// unless the file changes again.
bool ProjectSession::mayOverwrite()
{
    return confirmOverwrite(true);
}

bool ProjectSession::saveProject()
{
    return save(true);
}

bool ProjectSession::save(bool offerReopen)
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
    const QString failed = QStringLiteral("Failed to save project file \"") + bareName(file) + QStringLiteral("\".");
    // Each round takes a new hold and compares the stamp again, because the file may have changed
    // while the retry question was open.
    for (;;) {
        {
            // Checking for someone else's changes and writing are one step
            // for every copy: both happen under the file's lock.
            const ProjectFileHold hold(m_core, file);
            if (hold.ok()) {
                // Declining is a decision and not a failure, so it skips the retry question.
                if (!confirmOverwrite(offerReopen))
                    return false;
                if (writeProject(file, nullptr)) {
                    m_core.addtolog(QStringLiteral("Project \"") + m_core.project.name + QStringLiteral("\" saved."),
                                    LogType::Normal);
                    m_core.saveSettings();
                    return true;
                }
            }
        }
        // The hold ended with the block above, so other copies are not kept waiting while this
        // question is open.
        if (!prompt.question(failed + QStringLiteral("\nRetry save?"))) {
            m_core.addtolog(failed, LogType::Failure);
            return false;
        }
    }
}

// The comparison in confirmOverwrite takes no part here: the question about an existing file
// replaces it, and writeProject then notes the stamp of the chosen file for later saves.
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
    if (!project.filename.isEmpty() && QFileInfo::exists(project.filename)) {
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
    chosen = GetUniversalName(QFileInfo(chosen).absoluteFilePath());
    if (QFileInfo::exists(chosen)) {
        if (!prompt.question(QStringLiteral("File \"") + chosen
                             + QStringLiteral("\" already exists.\nOverwrite existing file?")))
            return false;
        m_core.addtolog(QStringLiteral("Overwriting \"") + chosen + QStringLiteral("\"."), LogType::Normal);
    }

    const ProjectFileHold hold(m_core, chosen);
    if (!hold.ok())
        return false;
    project.filename = chosen;
    settings.projectpath = QFileInfo(chosen).absolutePath();
    if (writeProject(chosen, nullptr)) {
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
        // Without a file behind the record, the old stamp must not survive to be compared.
        noteStamp(FileStamp());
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
    // A missing file is refused here without a message, so the backup handling in openProject is
    // not reached from the recent list.
    if (file.isEmpty() || !QFileInfo::exists(file))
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
    // Checked after the dialog, so the information can be viewed without these rights; only
    // storing the edits is refused.
    if (!CheckUser(settings, prompt, UserRule::WhenLogFileEnabled))
        return false;
    if (LockedByAnother(project, settings.user)) {
        prompt.warning(kLockedByAnother);
        return false;
    }

    const tprojectrecord& edited = request.project;
    // Copied field by field, so what is not listed here, such as the file name, keeps its present
    // value in the record.
    project.name = edited.name;
    project.publisher = edited.publisher;
    project.creator = edited.creator;
    project.description = edited.description;
    project.shortdescr = edited.shortdescr;
    project.notes = edited.notes;
    project.emails = edited.emails;
    project.excludefilter = edited.excludefilter;
    project.state = edited.state;
    project.comments = edited.comments;
    project.allowdelete = edited.allowdelete;
    project.allowupdate = edited.allowupdate;
    project.allowdistrevisions = edited.allowdistrevisions;
    project.requiretestforrelease = edited.requiretestforrelease;
    project.requireacceptedforrelease = edited.requireacceptedforrelease;

    const QString folder = edited.location;
    // Without custom locations the folder holds for everyone. With them, it is stored only if it
    // differs from the user's present one: a user other than the creator gets it as a custom
    // location, while the creator may change the project's own location or, on a no, gets a custom
    // one too. The creator compared is the one just edited above.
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
    // Set before the optional save, so the record being written already names this user. A save
    // that fails does not change the result, since the edits are in the record.
    project.modified = Clock::now();
    project.modifier = settings.user;
    if (settings.saveprojectonrevision)
        saveProject();
    return true;
}
