/*
 * Carries out the commands on the open project's revisions and releases: creating, changing,
 * deleting and extracting them, and exporting the history. A command that adds, changes or deletes
 * a record does its checks and asks the person first, and only then takes the project file's lock
 * through holdProject. That step also merges in what others saved, so afterwards records are found
 * by name and not by an earlier row. With automatic saving on, a new archive stays under a hidden
 * name until its record is saved, and a deleted one is set aside until the file has forgotten it.
 * The commands share m_core.project and the single m_core.zip, so settings left in the component
 * by one operation reach the next unless they are set again or cleared.
 */
#include "revisioncommands.h"

#include "model/filenames.h"

#include "app/prompt.h"
#include "app/userrules.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/pathutils.h"
#include "common/textfiles.h"
#include "common/textutils.h"
#include "common/zip/zipcomponent.h"
#include "platform/desktopservices.h"
#include "platform/filecopy.h"
#include "platform/filesysteminfo.h"
#include "platform/lockfiles.h"
#include "platform/stoppoints.h"
#include "revision/archivestaging.h"
#include "revision/backuplocations.h"
#include "revision/objectarchives.h"
#include "revision/revisionarchive.h"
#include "revision/revisiondialog.h"
#include "revision/revisionhistory.h"
#include "session/projectfilehold.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Only a regular file counts here; a folder of the same name does not. archiveExists is wider on
// purpose for folder locations, so the two cannot be swapped.
bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

// True when `path` is `folder` itself or lies below it.
// Clearing a folder that holds (or is) the backup location, the project
// file or the archive would throw into one user's trash what the whole
// team stores there.
bool holdsStoredWork(const QString& folder, const QStringList& stored)
{
    for (const QString& path : stored) {
        // An empty entry, such as the file name of a project that has no file yet, names nothing
        // and is passed over instead of being compared.
        if (!path.isEmpty() && FolderHoldsPath(folder, path))
            return true;
    }
    return false;
}

// Where archives for a store are written before they go; empty (the
// system's temporary folder) without a data folder.
QString spoolFolder(const tsettingsdata& settings)
{
    return settings.mainpath.isEmpty() ? QString() : AddBackslash(settings.mainpath) + QStringLiteral("spool");
}

// Work on a store's objects waits for the network: the window keeps
// painting meanwhile. Files are handled as they always were.
template <typename Work>
auto onItsStore(VellumCore& core, const QString& path, Work&& work)
{
    // Both branches give back the result of `work`, so a caller can test it the same way for a
    // folder and for a store. The callers capture their locals by reference, which relies on this
    // call coming back only when the work is done.
    return IsObjectStorePath(path) ? core.runLongWork(work) : work();
}

} // namespace

// Picks the way to the trash by the kind of path: the desktop's own delete for a folder location,
// the store's for an archive on a store. The result matters to the caller, because a false one
// makes deleteRevision ask whether the record should go without its archive.
bool RevisionCommands::trashArchive(const QString& path)
{
    if (!IsObjectStorePath(path))
        return ShellDeleteFiles(path, false, false, true);
    return m_core.runLongWork([&path] { return StoreFor(path)->moveToTrash(path); });
}

bool RevisionCommands::archiveExists(const QString& path)
{
    // Anything at the path of a folder location counts: a folder there is
    // in the way of the archive and is reported as such.
    if (!IsObjectStorePath(path))
        return QFileInfo::exists(path);
    return m_core.runLongWork([&path] { return StoreFor(path)->stat(path).exists; });
}

RevisionCommands::RevisionCommands(VellumCore& core)
    : m_core(core)
{
}

// ---------------------------------------------------------------------------
// Shared steps

bool RevisionCommands::ensureSaved(const QString& abortText, const QString& abortLog)
{
    // Brings the project file up to date before a command starts, or refuses. Without unsaved
    // changes there is nothing to do; with automatic saving off the person is told to save first;
    // otherwise the save is made here.
    tprojectrecord& p = m_core.project;
    if (!HasUnsavedChanges(p))
        return true;
    if (!m_core.settings.saveprojectonrevision) {
        m_core.prompt().warning(QStringLiteral("You have to save project first."));
        return false;
    }
    ProjectSession(m_core).saveProject();
    // Success is read from the project itself and not from what saveProject returned: as long as
    // changes are still unsaved the command must not go on, whatever the reason was.
    if (!HasUnsavedChanges(p))
        return true;
    m_core.prompt().error(QStringLiteral("Failed to save project file changes.\n") + abortText);
    // The log text is optional: release() passes an empty one and then gets the message on screen
    // but no log entry.
    if (!abortLog.isEmpty())
        m_core.addtolog(abortLog, LogType::Normal);
    return false;
}

// Stamps the project with the time and the user and then saves it if saving is automatic. The
// change to the records has to be in m_core.project before this call, because this is the save
// that writes it. A false result means a save was tried and failed.
bool RevisionCommands::markChanged()
{
    m_core.project.modified = Clock::now();
    m_core.project.modifier = m_core.settings.user;
    return saveIfAutomatic();
}

// True has two meanings: the save worked, or automatic saving is off and nothing was tried. In the
// second case the command goes on with its change only in the open project, so a caller that needs
// to know whether the file has it must ask HasUnsavedChanges.
bool RevisionCommands::saveIfAutomatic()
{
    return !m_core.settings.saveprojectonrevision || ProjectSession(m_core).saveProject();
}

// Takes the lock, merges in what others saved, then settles leftover archives, in that order. The
// hold is built inside the caller's optional, so it lasts for the rest of the command and not just
// for this call. After a true result indexes found earlier may be out of date, because the merge
// can add, move or remove records.
bool RevisionCommands::holdProject(std::optional<ProjectFileHold>& hold)
{
    // A project without a file has nothing to lock and nobody to share it with: the command may go
    // on, and `hold` stays empty.
    if (m_core.project.filename.isEmpty())
        return true;
    hold.emplace(m_core, m_core.project.filename);
    if (!hold->ok())
        return false;
    // What others saved meanwhile first: the command works on it, and the
    // leftovers are judged by the records the file holds now.
    if (!ProjectSession(m_core).catchUp())
        return false;
    SettleStagedArchives(m_core);
    return true;
}

// Closes the gap between the dialog and the lock. Callers pass whether the name is taken after
// holdProject, and only ask when it was free before. Example: "1.3" is free when the dialog
// closes, another user saves a "1.3", the merge brings it in, and the command stops here instead
// of overwriting it unasked.
bool RevisionCommands::stillFree(bool takenNow, const QString& kind, const QString& name)
{
    if (!takenNow)
        return true;
    const QString text = kind + quoted(name) + QStringLiteral(" was created by another user meanwhile.");
    m_core.prompt().error(text);
    m_core.addtolog(text, LogType::Failure);
    // The merge has already put the other user's record into the open project; the refresh lets
    // the person see what took the name.
    m_core.refresh();
    return false;
}

// Looks ahead to the save at the end of the command. It answers true at once when no save will
// follow, either because automatic saving is off or because the project has no file yet.
bool RevisionCommands::saveCanFollow(const QString& abortText)
{
    const tsettingsdata& s = m_core.settings;
    const tprojectrecord& p = m_core.project;
    if (!s.saveprojectonrevision || p.filename.isEmpty())
        return true;
    // The save that records the work asks these; asked now, a refusal
    // costs no archive that would have to be taken back.
    if (!CheckUser(s, m_core.prompt(), UserRule::Always))
        return false;
    QString why;
    // A store answers that with the save itself; a folder is asked now.
    if (!IsObjectStorePath(p.filename) && !CanCreateFileIn(QFileInfo(p.filename).absolutePath(), &why)) {
        const QString text = QStringLiteral("Failed to save project file ") + quoted(fileNameOf(p.filename))
            + QStringLiteral(":\n") + why + QStringLiteral("\n") + abortText;
        m_core.prompt().error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }
    return true;
}

// True means that the command may go on, not that a copy exists: the person may have accepted to
// continue without one. The question defaults to No, so a hasty confirmation does not give up the
// backup. `doneLog` is written only for a copy that was really made.
bool RevisionCommands::backupArchive(const QString& archive, const QString& copy, const QString& doneLog, int doneType,
                                     const QString& question)
{
    // On a store the ".bak" copy is made by the store itself.
    const bool copied = IsObjectStorePath(archive)
        ? m_core.runLongWork([&archive, &copy] { return StoreFor(archive)->copy(archive, copy); })
        : ShellCopyFiles(archive, copy, false, false, false, false);
    if (copied) {
        m_core.addtolog(doneLog, doneType);
        return true;
    }
    m_core.addtolog(QStringLiteral("Failed to create backup of ") + quoted(archive) + QStringLiteral("."),
                    LogType::Failure);
    if (!m_core.prompt().question(question, DefaultButton::No))
        return false;
    m_core.addtolog(QStringLiteral("Accepted to continue anyway."), LogType::Normal);
    return true;
}

// Packs the source folder into the archive already set on `scope`, so setArchive has to come
// before this call. Failures are shown and logged here and the component's code is returned;
// callers only decide what to undo. Only a cancel passes silently, because what it left behind
// differs from command to command.
int RevisionCommands::addSourceFolder(ArchiveScope& scope, const QString& source, const QStringList& description,
                                      const QString& shownAs)
{
    ZipComponent& zip = scope.zip();
    zip.ZipComment = RevisionArchiveComment(Clock::now(), description);
    // Set anew for each add, since the component is shared and would otherwise keep the filter of
    // the project or operation before.
    zip.FSpecArgsExcl = CaretListToBar(m_core.project.excludefilter);
    zip.FSpecArgs = QStringLiteral("*.*");
    zip.RootDir = source;
    const int result = RunArchiveOperation(m_core, zip, &ZipComponent::Add);
    // A stop the person asked for is no failure to show; the command says what it left.
    if (result == ZipOk || result == ZipErrCancelled)
        return result;
    if (result == ZipErrRefused) {
        m_core.prompt().error(zip.ErrMessage());
        m_core.addtolog(zip.ErrMessage(), LogType::Failure);
        return result;
    }
    // The archive being written has a hidden name for now; the person knows it by its own.
    QString message = zip.ErrMessage();
    // The full path is swapped before the bare name. The other way round, the bare name would
    // already be changed inside the path, the path would no longer match, and a message about an
    // archive in the spool folder would go on showing that folder instead of the archive's own.
    if (!shownAs.isEmpty()) {
        message.replace(QDir::toNativeSeparators(zip.ZipFileName), QDir::toNativeSeparators(shownAs));
        message.replace(QFileInfo(zip.ZipFileName).fileName(), QFileInfo(shownAs).fileName());
    }
    m_core.prompt().warning(message);
    m_core.addtolog(message, LogType::Normal);
    return result;
}

// The checks shared by creating a revision and by the release commands, in the order user, open
// project, source folder, lock. Each refusal is shown before false comes back, so callers just
// return. `sourceNeeded` is false where no files are packed: for releases, and for a revision made
// without a source backup.
bool RevisionCommands::mayCreate(bool sourceNeeded)
{
    const tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();
    if (!CheckUser(s, prompt, UserRule::WhenLogFileEnabledLogin))
        return false;
    if (!IsProjectOpen(p)) {
        prompt.error(QStringLiteral("No project open."));
        return false;
    }
    if (sourceNeeded && p.location.isEmpty()) {
        prompt.error(QStringLiteral("No project location selected.\nProject location must be defined in project "
                                    "information\nto be able to create (backup) project files."));
        return false;
    }
    return CheckLock(p, s, prompt, LockRule::Revisions);
}

// Has to pass before an archive path is used for writing, extracting or deleting, because both
// names end up in that path. The first refusal found is the one shown, with the project's name
// judged before the revision's.
bool RevisionCommands::revisionNameUsable(const QString& name)
{
    // The project's name makes the folder part of the archive path; a
    // hand-edited project file must not lead it elsewhere either.
    QString refusal = ProjectNameRefusal(m_core.project.name);
    if (refusal.isEmpty())
        refusal = RevisionNameRefusal(name);
    if (refusal.isEmpty())
        return true;
    m_core.prompt().error(refusal);
    m_core.addtolog(refusal, LogType::Failure);
    return false;
}

// ---------------------------------------------------------------------------
// New Revision

bool RevisionCommands::newRevision()
{
    // The order of the steps keeps record and archive together: ask for the name, take the lock,
    // write the archive under a hidden name, back up and retire the one it replaces, save the
    // record, and only then give the archive its real name. Each step that fails before the save
    // can still be undone; after it the record stands and the archive has to follow.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    // A project location is needed only when files will be packed; with source backup switched off
    // a revision is a record alone.
    if (!mayCreate(!s.nosourcebackup))
        return false;
    if (!ensureSaved(QStringLiteral("New revision creation aborted."),
                     QStringLiteral("New revision creation aborted.")))
        return false;

    RevisionDialogRequest request;
    // Ends with a free name, with a taken one the person agreed to overwrite, or by leaving the
    // command. Answering No to the overwrite question shows the dialog again, while an unusable
    // name or a ban on updates ends the command.
    for (;;) {
        // Every showing starts afresh: the proposal is the latest name, never incremented.
        request = RevisionDialogRequest();
        request.new_ = true;
        request.make_revision = true;
        request.revision.name = p.revision.isEmpty() ? QStringLiteral("0.0.0.0") : p.revision.last().name;
        request.revision.modifier = s.user;
        request.revision.date = Clock::now();
        prompt.showDialog(request);
        if (!request.execute)
            return false;
        const QString name = request.revision.name;
        if (!revisionNameUsable(name))
            return false;
        if (FindRevision(p, name) < 0)
            break;
        if (!p.allowupdate) {
            prompt.error(QStringLiteral("Existing revisions are not allowed to update."));
            return false;
        }
        if (prompt.question(QStringLiteral("Revision with same name exists already,\nContinue anyway?"),
                            DefaultButton::No)) {
            m_core.addtolog(QStringLiteral("Overwriting revision ") + quoted(name) + QStringLiteral("."),
                            LogType::Normal);
            break;
        }
    }
    // A reference into `request`, which therefore must not be filled again from here on.
    const trevisionrecord& revision = request.revision;

    const QString folder = ProjectBackupFolder(s, p.name);
    const QString archive = RevisionArchivePath(s, p.name, revision.name);
    if (!StoreFor(folder)->makeFolder(folder)) {
        const QString text = QStringLiteral("Failed to create folder ") + quoted(folder) + QStringLiteral(".");
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }
    // From before the archive is written until the project file records it.
    const bool nameWasTaken = FindRevision(p, revision.name) >= 0;
    // Declared before `staged` on purpose: locals are destroyed in reverse order, so on every
    // return the staged archive is tidied up while the lock is still held. Swapping the two would
    // let another user in before the cleanup.
    std::optional<ProjectFileHold> hold;
    if (!holdProject(hold) || !saveCanFollow(QStringLiteral("New revision creation aborted.")))
        return false;
    // A name that was taken when the dialog closed has already been agreed to as an overwrite, so
    // only a name that was free then is checked again after the merge.
    if (!nameWasTaken && !stillFree(FindRevision(p, revision.name) >= 0, QStringLiteral("Revision "), revision.name))
        return false;
    const QStringList description = SplitCaretList(revision.description);

    int entries = 0;
    qint64 archiveSize = 0;
    // Lives outside the block below because the archive is placed only after the project is saved.
    // It stays empty when no source is backed up, which is why the later steps first test
    // `staged`.
    std::optional<StagedArchive> staged;
    // Asked under the lock, so the answer is not overtaken by another user's command. It decides
    // whether there is an old archive to back up, to retire and, if the save fails, to put back.
    const bool replacing = !s.nosourcebackup && archiveExists(archive);
    if (!s.nosourcebackup) {
        // Ends with this block, so the component has let go of the temporary archive name before
        // the archive is given its final place further down.
        ArchiveScope scope(m_core.zip, s);
        // An archive for a store is written into the data folder first: the
        // system's temporary folder may be a small one in memory.
        staged.emplace(archive, replacing, spoolFolder(s));
        QString why;
        if (!onItsStore(m_core, archive, [&] { return staged->prepare(&why); })) {
            prompt.error(why);
            m_core.addtolog(why, LogType::Failure);
            return false;
        }
        // The archive is written complete under a hidden name; the one it
        // replaces, its ".bak" and its change notes stay as they are until
        // then, so a cancelled or failed add leaves the folder as it was.
        scope.setArchive(staged->temporaryPath());
        // A user's own project location counts only when the settings allow one; otherwise the
        // files come from the location stored for everybody.
        const QString source = s.allowcustomizelocation ? GetProjectLocationForUser(p, s.user) : p.location;
        // On a store the archive goes up while it is compressed.
        m_core.zip.OutputTap = staged->outputTap();
        staged->setCancelFlag(&m_core.cancelFlag());
        // The archive is complete before its last parts arrive: what is left shows as it goes.
        staged->setUploadProgress([&prompt, &archive](qint64 sent, qint64 total) {
            // The share is worked out in 64 bits and only then cut to an int: 3 MB sent of 12 MB
            // give 300 / 12 = 25. A total of zero shows as 100, which also avoids dividing by
            // zero.
            prompt.progressUpdate(total > 0 ? int(sent * 100 / total) : 100,
                                  QStringLiteral("Sending ") + StorePath::nameOf(archive), sent, total);
        });
        int added = addSourceFolder(scope, source, description, archive);
        // The tap belongs to `staged`, while the component outlives this command. It is taken off
        // as soon as the add returns, whatever the result, so that no later operation writes into
        // it.
        m_core.zip.OutputTap = nullptr;
        // Finishing is tried only after a complete add. Its failure is turned into a write error,
        // so that it leaves through the same check as a failed add, with its reason already shown
        // here.
        if (added == ZipOk && !onItsStore(m_core, archive, [&] { return staged->finishWriting(&why); })) {
            added = ZipErrWrite;
            prompt.warning(why);
            m_core.addtolog(why, LogType::Normal);
        }
        if (added == ZipErrCancelled) {
            m_core.addtolog(QStringLiteral("New revision ") + quoted(revision.name)
                                + QStringLiteral(" cancelled: nothing was stored."),
                            LogType::Normal);
            return false;
        }
        if (added != ZipOk)
            return false;
        StopPoint("archive-written");
        // The count and the size are read now, while the component still describes this add; the
        // log entry that needs them is written after the scope has ended.
        entries = m_core.zip.Count();
        archiveSize = m_core.zip.ZipFileSize();
        // The copy has to be made while the old archive is still at its place, so this comes
        // before retireOld. "Tool1.2.zip" is kept as "Tool1.2.zip.bak". If the copy fails and the
        // person does not want to go on, nothing has been replaced yet.
        if (replacing && !s.disablecreatingbaks
            && !backupArchive(archive, archive + QStringLiteral(".bak"),
                              QStringLiteral("Backed up file ") + quoted(archive) + QStringLiteral("."),
                              LogType::Normal,
                              QStringLiteral("Failed to create backup of existing file ") + quoted(archive)
                                  + QStringLiteral(".\nContinue anyway?")))
            return false;
        if (replacing && !staged->retireOld()) {
            prompt.error(QStringLiteral("Failed to delete existing file ") + quoted(archive)
                         + QStringLiteral(".\nUnable to create revision with this same name."));
            m_core.addtolog(QStringLiteral("Failed to delete existing file ") + quoted(archive) + QStringLiteral("."),
                            LogType::Failure);
            return false;
        }
    }

    if (staged) {
        QString why;
        // Asked once more right before the project records the revision: from here on a missing
        // archive would leave a record with nothing behind it.
        if (!onItsStore(m_core, archive, [&] { return staged->stillThere(&why); })) {
            prompt.error(why);
            m_core.addtolog(why, LogType::Failure);
            return false;
        }
    }
    if (s.exportchanges)
        ExportChangeNotes(m_core, archive, description);
    // The whole project is kept and not just the revision list, because markChanged also changes
    // the time and the user stored in it. Taken before AddRevision, it is what a failed save goes
    // back to.
    const tprojectrecord before = p;
    AddRevision(p, revision);
    if (s.nosourcebackup) {
        m_core.addtolog(QStringLiteral("New revision created ") + quoted(revision.name) + QStringLiteral("."),
                        LogType::Normal);
    } else {
        m_core.addtolog(QStringLiteral("New revision created ") + quoted(fileNameOf(archive)) + QStringLiteral(" (")
                            + QString::number(entries) + QStringLiteral(" files, ") + FormatByteSize(archiveSize)
                            + QStringLiteral(")."),
                        LogType::Normal);
    }
    if (!markChanged()) {
        // No record, so no archive: the project goes back to what it was,
        // and so does the archive folder.
        p = before;
        QString text = QStringLiteral("Revision ") + quoted(revision.name)
            + QStringLiteral(" was not created, because the project file could not be saved.");
        if (staged) {
            // The old archive is put back first and `staged` given up afterwards, since restoring
            // is its job. The three texts match what is left in the folder: nothing was there
            // before, the earlier archive is back, or it has to be fetched from the trash.
            const bool restored = staged->restoreOld();
            staged.reset();
            if (!replacing)
                text += QStringLiteral("\nIts archive was removed.");
            else if (restored)
                text += QStringLiteral("\nIts archive was removed and the previous one put back.");
            else
                text += QStringLiteral("\nIts archive was removed; the one it replaced is in the trash.");
        }
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        m_core.refresh();
        return false;
    }
    if (staged) {
        QString why;
        // Packing and sending can take long enough for the lock to pass to somebody else, so it is
        // checked again before the archive gets its final name, which others can see.
        bool lockKept = ProjectFileHold::stillHeld(m_core, p.filename, &why);
        if (!lockKept) {
            // Stopped longer than a lock lives: take the lock again, and
            // while the record is not saved yet, bring in what was saved
            // meanwhile before the archive goes in place.
            m_core.addtolog(QStringLiteral("Revision ") + quoted(revision.name) + QStringLiteral(": ") + why
                                + QStringLiteral(" while this copy was stopped."),
                            LogType::Failure);
            // Tells the two situations apart. A record already in the file cannot simply be
            // dropped, so then the archive is kept to be placed later. A record that exists only
            // in the open project, as with automatic saving off, can still be taken back together
            // with its archive.
            const bool unsaved = HasUnsavedChanges(p);
            // Catching up is needed only for an unsaved record, which must be merged with what
            // others stored in the meantime. A saved one is already part of the file, so having
            // the lock again is enough.
            lockKept = ProjectFileHold::retake(m_core, p.filename) && (!unsaved || ProjectSession(m_core).catchUp());
            if (!lockKept && unsaved) {
                p = before;
                staged->restoreOld();
                staged.reset();
                const QString text = QStringLiteral("Revision ") + quoted(revision.name)
                    + QStringLiteral(" was not created: ") + why + QStringLiteral(".\nIts archive was removed.");
                prompt.error(text);
                m_core.addtolog(text, LogType::Failure);
                m_core.refresh();
                return false;
            }
        }
        // The record is saved: an archive not placed now is placed by the
        // next command that holds the lock (see SettleStagedArchives).
        if (!lockKept)
            staged->keep();
        // Without the lock place() is not even tried, and `why` still holds the reason the lock
        // was lost; with it, `why` tells why placing failed. The command returns false here
        // although the revision exists, and the message says where its archive waits.
        if (!lockKept || !staged->place(&why)) {
            const QString text = QStringLiteral("The archive of revision ") + quoted(revision.name)
                + QStringLiteral(" was left as ") + quoted(staged->temporaryPath()) + QStringLiteral(": ") + why
                + QStringLiteral(".\nIt takes its place as ") + quoted(fileNameOf(archive))
                + QStringLiteral(" when the project is next changed.");
            prompt.error(text);
            m_core.addtolog(text, LogType::Failure);
            return false;
        }
    }
    // Comes last because the history should include the new revision. Its result is not looked at:
    // cancelling the export does not undo a revision that is already recorded.
    if (s.exportautomatically)
        exportHistory();
    m_core.refresh();
    m_core.showPage(Page::Revisions, 0);
    return true;
}

// ---------------------------------------------------------------------------
// View / Modify

// Revision Update on a store: the archive comes down, is updated here and
// goes back whole; its ".bak" copy is made by the store just before.
bool RevisionCommands::updateStoredArchive(ArchiveScope& scope, const QString& source, const QStringList& description,
                                           const QString& archive)
{
    // Works on a local copy and leaves the stored archive alone until the final send, so a failure
    // or cancel before that changes nothing on the store but, at most, the ".bak". On false the
    // caller puts the revision's record back.
    Prompt& prompt = m_core.prompt();
    ObjectArchiveUpdate update(archive, spoolFolder(m_core.settings));
    QString why;
    // Shows and logs a reason and gives back false, so a failing step can end the method in a
    // single return.
    const auto failed = [&](const QString& text) {
        prompt.warning(text);
        m_core.addtolog(text, LogType::Normal);
        return false;
    };
    if (!m_core.runLongWork([&] { return update.fetch(&why); }))
        return failed(why);
    // The component updates the copy in the spool folder; the real archive path is passed to
    // addSourceFolder only so that its messages name the archive the person knows.
    scope.setArchive(update.spoolPath());
    const int added = addSourceFolder(scope, source, description, archive);
    if (added == ZipErrCancelled) {
        m_core.addtolog(QStringLiteral("Update of revision archive ") + quoted(fileNameOf(archive))
                            + QStringLiteral(" cancelled: the revision and its archive are as they were."),
                        LogType::Normal);
        return false;
    }
    if (added != ZipOk)
        return false;
    // Made only after the update has succeeded, so a cancelled or failed one leaves the earlier
    // ".bak" untouched, and before the send, which replaces the archive the copy is taken from.
    if (m_core.runLongWork([&] { return update.backup(&why); }))
        m_core.addtolog(QStringLiteral("Existing file ") + quoted(archive) + QStringLiteral(" backed up."),
                        LogType::Detail);
    else if (!prompt.question(QStringLiteral("Failed to create backup of existing file\n") + quoted(archive)
                                  + QStringLiteral(".\nContinue anyway?"),
                              DefaultButton::No))
        return false;
    // The cancel flag goes along because sending a large archive is long work too, and the person
    // must be able to stop it.
    if (!m_core.runLongWork([&] { return update.send(&why, &m_core.cancelFlag()); }))
        return failed(why);
    return true;
}

bool RevisionCommands::viewModify()
{
    // The active page decides which kind of record the command means, so a selection left on the
    // other page is never changed by mistake.
    switch (m_core.view.activePage) {
    case Page::Releases: return viewModifyRelease();
    case Page::Revisions: return viewModifyRevision();
    default:
        m_core.prompt().error(QStringLiteral("Revisions or releases tab must be active to view/modify."));
        return false;
    }
}

bool RevisionCommands::viewModifyRevision()
{
    // The dialog opens before any right to update is checked and before the lock is taken. A
    // person can therefore look at a revision they may not change, and nobody is locked out while
    // it is open. In return everything found before the lock has to be looked up again after it.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    const int selected = m_core.selectedRevisionIndex();
    // Remembered now because refreshing may move the selection; the same row is shown again at the
    // end.
    const int row = m_core.view.revisionRow;
    if (p.revision.isEmpty() || selected < 0) {
        prompt.error(QStringLiteral("No revision selected."));
        return false;
    }
    const QString name = p.revision[selected].name;
    int index = FindRevision(p, name);
    if (index < 0) {
        const QString text = QStringLiteral("Failed to locate revision ") + quoted(name) + QStringLiteral(".");
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }

    // What the dialog shows: the edit is what the person changed of it, so
    // what another user saves meanwhile is merged, not written over.
    const tprojectrecord shown = p;
    const int shownIndex = index;
    RevisionDialogRequest request;
    request.new_ = false;
    request.make_revision = true;
    request.revision = p.revision[index];
    request.revision.modifier = s.user;
    request.nameeditable = false;
    prompt.showDialog(request);
    if (!request.execute)
        return false;
    // The name cannot change, whatever a front end sends back.
    request.revision.name = name;

    if (!p.allowupdate) {
        prompt.warning(QStringLiteral("Updating is not allowed."));
        return false;
    }
    if (!CheckUser(s, prompt, UserRule::WhenLogFileEnabled) || !CheckLock(p, s, prompt, LockRule::Changes))
        return false;
    // Tested on what the dialog showed, so that an older revision is refused without taking the
    // lock. The same test is repeated after the merge, where a newer revision may have arrived.
    if (index != p.revision.size() - 1) {
        prompt.error(QStringLiteral("You can update only latest revision."));
        return false;
    }
    if (!revisionNameUsable(name))
        return false;
    std::optional<ProjectFileHold> hold;
    if (!holdProject(hold)
        || !saveCanFollow(QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" was not changed.")))
        return false;
    // Another user's save, merged in just now, may have moved it or added a later one.
    index = FindRevision(p, name);
    if (index < 0 || index != p.revision.size() - 1) {
        const QString text = index < 0 ? QStringLiteral("Failed to locate revision ") + quoted(name) + u'.'
                                       : QStringLiteral("You can update only latest revision.");
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }

    // The record as it is after the merge but before the edit. It goes back into the project when
    // the archive update is cancelled or refused, so that record and archive still tell the same
    // story.
    const trevisionrecord unchanged = p.revision[index];
    // The edit is laid on the copy the dialog showed and not on the current project, so that
    // comparing the two yields just what the person changed. If only the description was edited, a
    // tester's name that another user saved meanwhile is not part of the difference.
    tprojectrecord edited = shown;
    edited.revision[shownIndex] = request.revision;
    if (!ProjectSession(m_core).applyEdit(shown, edited))
        return false;
    // Looked up once more, since applying the edit works on the project's records and the index
    // from before it need not hold.
    index = FindRevision(p, name);

    const QString source = GetProjectLocationForUser(p, s.user);
    const QString folder = ProjectBackupFolder(s, p.name);
    const QString archive = RevisionArchivePath(s, p.name, name);
    // Read from the merged record and not from the dialog, so that the archive comment and the
    // change notes carry the text the project now has.
    const QStringList description = SplitCaretList(p.revision[index].description);

    // No, the default, changes the record alone and leaves the archive as it is. The question is
    // not asked at all when source backup is switched off.
    if (!s.nosourcebackup
        && prompt.question(QStringLiteral("Update files for revision from source\n") + source + QStringLiteral("?"),
                           DefaultButton::No)) {
        m_core.addtolog(QStringLiteral("Updating files in revision ") + quoted(name) + QStringLiteral(" backup."),
                        LogType::Normal);
        ArchiveScope scope(m_core.zip, s);
        if (IsObjectStorePath(archive)) {
            if (!updateStoredArchive(scope, source, description, archive)) {
                p.revision[index] = unchanged;
                return false;
            }
        } else {
            QDir().mkpath(folder);
            scope.setArchive(archive);
            // The copy takes the ".bak" name only once the update is complete:
            // a cancelled one leaves the earlier copy as it was.
            std::optional<StagedBackupCopy> bak;
            // Without an existing archive there is nothing to keep: `bak` stays empty and the add
            // creates the archive from scratch.
            if (QFileInfo::exists(archive)) {
                bak.emplace(archive);
                const QString backedUp =
                    QStringLiteral("Existing file ") + quoted(archive) + QStringLiteral(" backed up.");
                // The update writes a new archive and renames it over the old
                // one, whose bytes stay untouched: a second name for them is the
                // copy, made at once however large the archive.
                if (LinkFile(archive, bak->temporaryPath()))
                    m_core.addtolog(backedUp, LogType::Detail);
                else if (!backupArchive(archive, bak->temporaryPath(), backedUp, LogType::Detail,
                                        QStringLiteral("Failed to create backup of existing file\n") + quoted(archive)
                                            + QStringLiteral(".\nContinue anyway?")))
                    return false;
            }
            // The update replaces the archive in place: only while the lock is
            // still this copy's, or it would write over what the lock's new
            // holder did meanwhile (deleted the revision, updated it again).
            const auto lockStillOurs = ProjectFileHold::commitCheck(m_core, p.filename);
            // The check refers to locals of this block, while the component lives on. ArchiveScope
            // clears it when the block is left, so it cannot be called later with names that are
            // gone.
            m_core.zip.BeforeReplace = [&lockStillOurs, &name](QString* why) {
                StopPoint("archive-replace");
                QString lost;
                if (lockStillOurs(&lost))
                    return true;
                *why = QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" was not updated: ") + lost
                    + QStringLiteral(" while this copy was stopped.\nIts archive and its record are as they were.");
                return false;
            };
            const int added = addSourceFolder(scope, source, description);
            // The refusal text promises that archive and record are as they were. The archive was
            // not replaced, and this line keeps the promise for the record, whose edit is already
            // in the open project.
            if (added == ZipErrCancelled || added == ZipErrRefused)
                p.revision[index] = unchanged;
            if (added == ZipErrCancelled) {
                m_core.addtolog(QStringLiteral("Update of revision ") + quoted(name)
                                    + QStringLiteral(" cancelled: the revision and its archive are as they were."),
                                LogType::Normal);
                return false;
            }
            if (added != ZipOk)
                return false;
            // The copy gets its ".bak" name only now that the new archive is in place. A failure
            // here is logged and nothing more, because the update itself is complete and cannot be
            // taken back for want of a copy.
            if (bak && !bak->place())
                m_core.addtolog(QStringLiteral("Failed to create backup of ") + quoted(archive) + QStringLiteral("."),
                                LogType::Failure);
        }
    }
    // Runs whether or not files were updated, because a changed description alone already makes
    // the earlier notes out of date.
    if (s.exportchanges)
        ExportChangeNotes(m_core, archive, description);

    m_core.refresh();
    m_core.addtolog(QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" modified/updated."), LogType::Normal);
    if (!markChanged())
        return false;
    if (s.exportautomatically)
        exportHistory();
    m_core.showPage(Page::Revisions, row);
    return true;
}

// ---------------------------------------------------------------------------
// Releases

bool RevisionCommands::release()
{
    // A release is a record that points to a revision by name; no archive is written for it. That
    // is why there is no staging here: the lock, the new record and the save are enough.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    if (!mayCreate(false))
        return false;
    const int selected = m_core.selectedRevisionIndex();
    if (p.revision.isEmpty() || selected < 0) {
        prompt.error(QStringLiteral("No revision selected."));
        return false;
    }
    const int index = FindRevision(p, p.revision[selected].name);
    if (index < 0) {
        prompt.error(QStringLiteral("Failed to locate selected revision!"));
        return false;
    }
    // A copy and not a reference: the record is still used while the dialog is open and must not
    // depend on the project's list staying as it is.
    const trevisionrecord revision = p.revision[index];
    // Both rules belong to the project and are judged on the revision being released, before the
    // dialog opens, so the person does not fill in a release that cannot be made.
    if (p.requiretestforrelease && revision.testedby.isEmpty()) {
        prompt.error(QStringLiteral("Releasing untested revision is not allowed."));
        return false;
    }
    if (p.requireacceptedforrelease && revision.acceptedby.isEmpty()) {
        prompt.error(QStringLiteral("Releasing unaccepted revision is not allowed."));
        return false;
    }
    if (!ensureSaved(QStringLiteral("New release creation aborted."), QString()))
        return false;

    RevisionDialogRequest request;
    for (;;) {
        request = RevisionDialogRequest();
        request.new_ = true;
        request.make_release = true;
        treleaserecord& r = request.release;
        r.revision = revision.name;
        // Proposes the latest release's name, or the revision's for the first release. With the
        // last release "1.0" and revision "1.2" selected, the dialog shows "1.0" as the name and
        // "1.2" as the revision; keeping "1.0" leads to the overwrite question.
        r.name = p.release.isEmpty() ? revision.name : p.release.last().name;
        r.modifier = s.user;
        r.date = Clock::now();
        // Notes are stored as a caret list, so even the single proposed line, such as "Revision
        // 1.2", goes through JoinCaretList.
        r.notes = JoinCaretList({QStringLiteral("Revision ") + revision.name});
        r.testedby = revision.testedby;
        r.acceptedby = revision.acceptedby;
        prompt.showDialog(request);
        if (!request.execute)
            return false;
        if (FindRelease(p, request.release.name) < 0)
            break;
        if (prompt.question(QStringLiteral("Release with same name exists already,\nContinue anyway?"),
                            DefaultButton::No)) {
            m_core.addtolog(QStringLiteral("Overwriting release ") + quoted(request.release.name) + QStringLiteral("."),
                            LogType::Normal);
            break;
        }
    }

    // Remembered before the merge, as for a new revision: only a name that was free at this point
    // can have been taken by another user in between. One the person chose to overwrite is not
    // questioned again.
    const bool nameWasTaken = FindRelease(p, request.release.name) >= 0;
    std::optional<ProjectFileHold> hold;
    if (!holdProject(hold))
        return false;
    if (!nameWasTaken
        && !stillFree(FindRelease(p, request.release.name) >= 0, QStringLiteral("Release "), request.release.name))
        return false;
    AddRelease(p, request.release);
    m_core.refresh();
    m_core.addtolog(QStringLiteral("New release created ") + quoted(request.release.name) + QStringLiteral("."),
                    LogType::Normal);
    if (!markChanged())
        return false;
    if (s.exportautomatically) {
        exportHistory();
        // exportHistory has to run first, since it moves lastexportlocation to the file just
        // written. The test for the file covers a location that is remembered but no longer there.
        if (!p.lastexportlocation.isEmpty() && fileExists(p.lastexportlocation))
            m_core.runLongWork([&] { return m_core.desktop().openDocument(p.lastexportlocation); });
    }
    // Row 0 is the newest release, as the rows run opposite to the stored order; canDeleteRelease
    // shows the conversion.
    m_core.showPage(Page::Releases, 0);
    return true;
}

bool RevisionCommands::viewModifyRelease()
{
    // Follows viewModifyRevision: show a snapshot, lock, merge, look up again, apply the
    // difference. It is shorter because a release has no archive that must stay in step with its
    // record.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    if (m_core.view.activePage != Page::Releases) {
        prompt.error(QStringLiteral("Releases tab must be active to view/modify."));
        return false;
    }
    if (!mayCreate(false))
        return false;
    const int selected = m_core.selectedReleaseIndex();
    const int row = m_core.view.releaseRow;
    if (selected < 0) {
        prompt.error(QStringLiteral("No release selected."));
        return false;
    }
    if (!ensureSaved(QStringLiteral("New release creation aborted."), QStringLiteral("New release creation aborted.")))
        return false;
    // Kept from before the dialog. Unlike a revision's, a release's name is not put back
    // afterwards, so the release has to be found after the merge by the name it had and not by the
    // one the person may have typed.
    const QString name = p.release[selected].name;
    int index = FindRelease(p, name);
    if (index < 0) {
        const QString text = QStringLiteral("Failed to locate release ") + name;
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }

    const tprojectrecord shown = p;
    const int shownIndex = index;
    RevisionDialogRequest request;
    request.new_ = false;
    request.make_release = true;
    request.release = p.release[index];
    request.release.modifier = s.user;
    prompt.showDialog(request);
    if (!request.execute)
        return false;
    // Comes after the dialog, so older releases can still be opened for viewing; only accepting a
    // change to one is refused.
    if (index != p.release.size() - 1) {
        prompt.error(QStringLiteral("You can update only latest release."));
        return false;
    }

    std::optional<ProjectFileHold> hold;
    if (!holdProject(hold))
        return false;
    index = FindRelease(p, name);
    // Judged again on the merged project: another user may have deleted this release or added a
    // later one while the dialog was open.
    if (index < 0 || index != p.release.size() - 1) {
        const QString text = index < 0 ? QStringLiteral("Failed to locate release ") + name
                                       : QStringLiteral("You can update only latest release.");
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }
    tprojectrecord edited = shown;
    // Uses the index that belongs to the snapshot. `index` now refers to the merged project and
    // may point at a different release in `edited`.
    edited.release[shownIndex] = request.release;
    if (!ProjectSession(m_core).applyEdit(shown, edited))
        return false;
    m_core.refresh();
    m_core.addtolog(QStringLiteral("Release ") + quoted(request.release.name) + QStringLiteral(" modified."),
                    LogType::Normal);
    if (!markChanged())
        return false;
    if (s.exportautomatically)
        exportHistory();
    m_core.showPage(Page::Releases, row);
    return true;
}

bool RevisionCommands::deleteRelease()
{
    tprojectrecord& p = m_core.project;
    Prompt& prompt = m_core.prompt();
    const int selected = m_core.selectedReleaseIndex();
    if (selected < 0)
        return false;
    const QString name = p.release[selected].name;
    if (!prompt.question(QStringLiteral("Are you sure to delete ") + quoted(name) + QStringLiteral("?"),
                         DefaultButton::No))
        return false;
    // Taken after the question, so the project file is not locked for others while the person is
    // still making up their mind.
    std::optional<ProjectFileHold> hold;
    if (!holdProject(hold))
        return false;
    // Deletes by name because the merge may have shifted the rows since the selection was read. It
    // also fails when another user has already deleted the release.
    if (!DeleteReleaseByName(p, name)) {
        prompt.error(QStringLiteral("Failed to delete release ") + quoted(name) + QStringLiteral("."));
        return false;
    }
    const bool saved = markChanged();
    // Refreshed before the result of the save is judged, so that the list matches the open project
    // in either case.
    m_core.refresh();
    if (!saved)
        return false;
    const QString text = QStringLiteral("Release ") + quoted(name) + QStringLiteral(" deleted.");
    prompt.information(text);
    m_core.addtolog(text, LogType::Normal);
    return true;
}

// Says whether the release in a displayed row may be deleted by the current user. A row outside
// the list gives false, which also covers an empty list, so the index below is always valid.
bool RevisionCommands::canDeleteRelease(const VellumCore& core, int row)
{
    const int count = int(core.project.release.size());
    if (row < 0 || row >= count)
        return false;
    const QString& user = core.settings.user;
    // Rows count from the newest, the list from the oldest: with 3 releases row 0 is index 2 and
    // row 2 is index 0. The release's modifier may delete it, and the project's creator may delete
    // any of them.
    return core.project.release[count - 1 - row].modifier == user || core.project.creator == user;
}

// ---------------------------------------------------------------------------
// Extract To.. and Delete Revision

RevisionSelectionState RevisionCommands::selectionState(const VellumCore& core)
{
    RevisionSelectionState state;
    const int index = core.selectedRevisionIndex();
    // Without a selection the state goes back as it was constructed, and no archive path is built.
    if (index < 0)
        return state;
    // Depends on the selection alone. Whether the archive really exists is found out by extractTo,
    // which tells the person when it is missing.
    state.extractEnabled = true;
    const QString archive = RevisionArchivePath(core.settings, core.project.name, core.project.revision[index].name);
    // A store is not asked on every click: its file list says when the archive is missing.
    state.fileListIconVisible = IsObjectStorePath(archive) || fileExists(archive);
    return state;
}

bool RevisionCommands::extractTo()
{
    // Reads the archive and writes only to the chosen folder, so the project file's lock is not
    // taken. The archive is checked before the person is asked for a folder, and the folder is
    // cleared only after that.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    const int selected = m_core.selectedRevisionIndex();
    if (p.revision.isEmpty() || selected < 0) {
        prompt.error(QStringLiteral("No revision selected."));
        return false;
    }
    const QString name = p.revision[selected].name;
    if (!revisionNameUsable(name))
        return false;
    const QString archive = RevisionArchivePath(s, p.name, name);
    ArchiveScope scope(m_core.zip, s);
    // Stricter than archiveExists for a folder location: a folder with the archive's name is no
    // archive and is reported as not found. On a store it has to be asked for.
    if (IsObjectStorePath(archive) ? !archiveExists(archive) : !fileExists(archive)) {
        // With source backup switched off a missing archive is the normal case, so the person is
        // told the reason and nothing is logged.
        if (s.nosourcebackup) {
            prompt.error(QStringLiteral("Backing up project location is not enabled."));
        } else {
            const QString text =
                QStringLiteral("Revisions backup file ") + quoted(fileNameOf(archive)) + QStringLiteral(" not found.");
            prompt.error(text);
            m_core.addtolog(text, LogType::Normal);
        }
        return false;
    }
    if (!CheckUser(s, prompt, UserRule::WhenLogFileEnabled))
        return false;

    scope.setArchive(archive);
    const QString target = s.allowcustomizelocation ? GetProjectLocationForUser(p, s.user) : p.location;
    // Only prepares a starting point for the choice below. Declining, or a failure to create the
    // folder, does not end the command, as the person can still pick another folder.
    if (!QFileInfo(target).isDir()
        && prompt.question(
            QStringLiteral("Project's directory doesn't exist.\nWould you like to create new directory:\n")
            + quoted(target) + QStringLiteral("?"))) {
        if (!target.isEmpty() && QDir().mkpath(target)) {
            m_core.addtolog(QStringLiteral("Local project directory created ") + quoted(target) + QStringLiteral("."),
                            LogType::Detail);
        } else {
            prompt.error(QStringLiteral("Failed to create directory for project."));
            m_core.addtolog(QStringLiteral("Failed to create directory for project ") + quoted(target)
                                + QStringLiteral("."),
                            LogType::Failure);
        }
    }

    const QString chosen =
        BrowseForFolder(prompt, QStringLiteral("Extract ") + quoted(name) + QStringLiteral(" to.."), target, true);
    if (chosen.isEmpty())
        return false;
    if (s.allowcustomizelocation && chosen != target
        && prompt.question(QStringLiteral("Customize project location to\n") + chosen)) {
        // Changes the open project only. Nothing in this command saves it, so the project file
        // gets the new location with the next save.
        SetCustomLocation(p, s.user, chosen);
        m_core.refresh();
    }

    if (s.clearonextract && QFileInfo(chosen).isDir()) {
        // Guards the archive being extracted, the project file and the backup location. With the
        // archive at "/work/backup/Tool/Tool1.2.zip" and "/work" chosen, clearing would take the
        // archive along before it is read. The extraction still goes on, into the folder as it is.
        if (holdsStoredWork(chosen, {archive, p.filename, s.projectpath})) {
            const QString text = QStringLiteral("Folder ") + quoted(chosen)
                + QStringLiteral(" holds the backup location or the project file, so it is not cleared before "
                                 "extracting.");
            prompt.information(text);
            m_core.addtolog(text, LogType::Normal);
        } else if (!ShellDeleteFolder(chosen, true, false, true)
                   && !prompt.question(QStringLiteral("All files in previous folder couldn't be removed,\nContinue "
                                                      "extracting to specified location anyway?"),
                                       DefaultButton::No)) {
            return false;
        }
        // Clearing may have taken the folder itself, so it is made again; for one that is still
        // there mkpath does nothing.
        QDir().mkpath(chosen);
    }

    ZipComponent& zip = m_core.zip;
    zip.FSpecArgs = QStringLiteral("*.*");
    // The component is shared with addSourceFolder, which leaves the project's exclude filter in
    // it. Without this line files matching that filter would be left out of the extraction.
    zip.FSpecArgsExcl.clear();
    zip.ExtrBaseDir = chosen;
    zip.ExtrOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::Freshen
        | ZipExtrOption::Update | ZipExtrOption::ForceDirs | ZipExtrOption::NTFSTimes;
    const int extracted = RunArchiveOperation(m_core, zip, &ZipComponent::Extract);
    if (extracted == ZipErrCancelled) {
        // Files already written stay in the folder after a cancel, so the message gives Written(),
        // the number that got there, and not the archive's full count.
        const QString text = QStringLiteral("Extracting revision ") + quoted(name) + QStringLiteral(" to ")
            + quoted(chosen) + QStringLiteral(" was cancelled: ") + QString::number(zip.Written())
            + QStringLiteral(" files were written.");
        prompt.information(text);
        m_core.addtolog(text, LogType::Normal);
        return false;
    }
    if (extracted != ZipOk) {
        prompt.error(zip.ErrMessage());
        return false;
    }
    const QString text = QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" extracted to ") + quoted(chosen)
        + QStringLiteral(" succesfully (") + QString::number(zip.Count()) + QStringLiteral(" files).");
    prompt.information(text);
    m_core.addtolog(text, LogType::Normal);
    return true;
}

bool RevisionCommands::deleteRevision()
{
    // There are two ways through, depending on automatic saving. With it off, the archive goes to
    // the trash and the record leaves the open project. With it on, the archive is set aside, the
    // file is saved without the record, and only then does the archive go to the trash.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    const int selected = m_core.selectedRevisionIndex();
    if (selected < 0) {
        prompt.error(QStringLiteral("No revision selected."));
        return false;
    }
    if (!CheckUser(s, prompt, UserRule::WhenLogFileEnabled) || !CheckLock(p, s, prompt, LockRule::Changes))
        return false;
    const QString name = p.revision[selected].name;
    if (!prompt.question(QStringLiteral("Are you sure to delete\n") + p.name + QStringLiteral(" revision ")
                             + quoted(name) + QStringLiteral("?"),
                         DefaultButton::No))
        return false;

    const QString refused = QStringLiteral("Failed to delete revision ") + quoted(name) + QStringLiteral(".");
    // Checked before the archive goes: a refused deletion must not leave a
    // record whose archive is already in the trash.
    if (!p.allowdelete || FindRevision(p, name) < 0) {
        prompt.error(refused);
        m_core.addtolog(refused, LogType::Failure);
        return false;
    }
    // Needed before the path is built: the name comes from the project file, and a bad one could
    // make the deletion reach outside the project folder.
    if (!revisionNameUsable(name))
        return false;
    const QString archive = RevisionArchivePath(s, p.name, name);
    std::optional<ProjectFileHold> hold;
    if (!holdProject(hold))
        return false;
    const QString trashRefusal =
        QStringLiteral("Revision backup file failed to delete, continue deleting revision anyway?");
    const QString trashFailed = QStringLiteral("Failed to delete revision, because failed to remove backup file.");

    // No save follows here, so there is none whose failure would call the archive back, and it can
    // go to the trash at once. If that fails, the person decides whether the record goes anyway.
    if (!s.saveprojectonrevision) {
        // The record leaves only the open project; the file keeps it until saved.
        if (archiveExists(archive) && !trashArchive(archive)) {
            if (!prompt.question(trashRefusal, DefaultButton::No)) {
                prompt.error(QStringLiteral("Failed to delete backup file."));
                m_core.addtolog(trashFailed, LogType::Failure);
                return false;
            }
        }
        DeleteRevisionByName(p, name);
        m_core.refresh();
        m_core.addtolog(QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" deleted."), LogType::Normal);
        return true;
    }

    // The project file forgets the record before the archive goes, so no
    // record is ever left without its archive. Meanwhile the archive waits
    // under a hidden name, back in place should the save fail.
    StagedRemoval removal(archive);
    // A revision may well have no archive, for instance one made with source backup off. Then
    // every archive step below is skipped and just the record is deleted.
    const bool hadArchive = archiveExists(archive);
    bool archiveStays = false;
    // The attempt is made on a store as well, but a failure there raises no question at this
    // point; the later move to the trash still shows whether the archive can go.
    if (hadArchive && !onItsStore(m_core, archive, [&removal] { return removal.setAside(); })
        && !IsObjectStorePath(archive)) {
        // An archive that cannot even be renamed cannot go to the trash:
        // asked now, before the record leaves the file, not after.
        if (!prompt.question(trashRefusal, DefaultButton::No)) {
            prompt.error(QStringLiteral("Failed to delete backup file."));
            m_core.addtolog(trashFailed, LogType::Failure);
            return false;
        }
        // The person accepted that the archive stays. The flag keeps the trash step from trying
        // again and asking a second time, and leads to the closing message about what is left.
        archiveStays = true;
    }
    const tprojectrecord before = p;
    DeleteRevisionByName(p, name);
    if (!ProjectSession(m_core).saveProject()) {
        // The record returns to the open project, and `removal`, which has not been told to trash
        // anything, is left to put the archive back as the method ends.
        p = before;
        m_core.refresh();
        const QString text = QStringLiteral("Revision ") + quoted(name)
            + QStringLiteral(" was not deleted, because the project file could not be saved.");
        prompt.error(text);
        m_core.addtolog(text, LogType::Failure);
        return false;
    }
    // Reached only once the file no longer holds the record. If the archive cannot go now, No
    // brings the record back with a second save, while Yes leaves an archive without a record,
    // which the message below reports.
    if (hadArchive && !archiveStays && !onItsStore(m_core, archive, [&removal] { return removal.trash(); })) {
        if (!prompt.question(trashRefusal, DefaultButton::No)) {
            // The person keeps the revision: its record goes back.
            p = before;
            // `before` carries the time from before the deletion, while the file has been saved
            // since; bringing the record back is a new change and gets a new time.
            p.modified = Clock::now();
            ProjectSession(m_core).saveProject();
            m_core.refresh();
            prompt.error(QStringLiteral("Failed to delete backup file."));
            m_core.addtolog(trashFailed, LogType::Failure);
            return false;
        }
        archiveStays = true;
    }
    if (archiveStays) {
        const QString text = QStringLiteral("The archive ") + quoted(archive) + QStringLiteral(" of deleted revision ")
            + quoted(name) + QStringLiteral(" could not be moved to the trash; it stays where it is.");
        prompt.information(text);
        m_core.addtolog(text, LogType::Failure);
    }
    m_core.refresh();
    m_core.addtolog(QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" deleted."), LogType::Normal);
    return true;
}

// ---------------------------------------------------------------------------
// Export Revision History

bool RevisionCommands::exportHistory()
{
    // Called as a command of its own and, with automatic export on, at the end of the commands
    // that create or change records. It asks for a file each time, so a false result may simply
    // mean that the person cancelled.
    tprojectrecord& p = m_core.project;
    const tsettingsdata& s = m_core.settings;
    Prompt& prompt = m_core.prompt();

    if (!CheckUser(s, prompt, UserRule::WhenLogFileEnabled))
        return false;
    FileDialogRequest dialog;
    dialog.title = QStringLiteral("Export Revision History");
    dialog.filter = QStringLiteral("Text Files (*.txt)|*.txt");
    const QFileInfo last(p.lastexportlocation);
    // The last location is proposed only while its folder still exists. Otherwise the dialog
    // starts in the backup location with a name made from the project's, so "Tool" gives
    // "Tool_History.TXT".
    if (!p.lastexportlocation.isEmpty() && last.absoluteDir().exists()) {
        dialog.startFolder = last.absolutePath();
        dialog.proposedName = last.fileName();
    } else {
        // The history is a local file: a location on a store is no place to start from.
        dialog.startFolder = IsObjectStorePath(s.projectpath) ? QDir::homePath() : s.projectpath;
        dialog.proposedName = p.name + QStringLiteral("_History.TXT");
    }
    const QString file = prompt.saveFileName(dialog);
    if (file.isEmpty())
        return false;
    if (QFileInfo::exists(file)
        && !prompt.question(QStringLiteral("Are you sure to overwrite existing file?"), DefaultButton::No))
        return false;

    if (!SaveStringsRetry(file, RevisionHistoryLines(p, s.user, Clock::now()), false)) {
        prompt.error(QStringLiteral("Error occured while trying to create ") + quoted(file) + QStringLiteral("."));
        m_core.addtolog(QStringLiteral("Failed to export revision history to ") + quoted(file) + QStringLiteral("."),
                        LogType::Failure);
        return false;
    }
    prompt.information(QStringLiteral("Revision history exported succesfully."));
    m_core.addtolog(QStringLiteral("Revision history of ") + quoted(p.name) + QStringLiteral(" exported."),
                    LogType::Normal);

    const QString universal = GetUniversalName(file);
    // Compared first, so exporting again to the same place does not mark the project as changed. A
    // new place is recorded and, with automatic saving on, saved at once; the result is not looked
    // at because the history is already written.
    if (universal != p.lastexportlocation) {
        p.lastexportlocation = universal;
        markChanged();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Backup locations

bool RevisionCommands::setBackupLocations()
{
    // The request carries nothing in and nothing is read from it afterwards, so the result is true
    // however the dialog was closed.
    BackupLocationsRequest request;
    m_core.prompt().showDialog(request);
    return true;
}
