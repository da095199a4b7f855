#pragma once

// The revision lifecycle: creating a revision (an archive of the source
// folder plus its record), viewing and updating the latest one, releases,
// extracting and deleting revisions, the history export and the backup
// locations dialog. Each command works on the core's open project and
// settings, reaches the person only through the core's prompt and reports
// whether it did its work.

#include <QString>
#include <QStringList>

#include <optional>

class ArchiveScope;
class ProjectFileHold;
class VellumCore;

// What the revision table's selection makes available (the main window
// applies it to its menu items and icons).
struct RevisionSelectionState
{
    bool extractEnabled = false;      // "Extract To.." and "View File(s)", the extract icon
    bool fileListIconVisible = false; // only when the selected revision's archive exists
};

class RevisionCommands
{
public:
    explicit RevisionCommands(VellumCore& core);

    bool newRevision();
    // On the Releases tab this is View / Modify of the selected release.
    bool viewModify();
    bool release();
    bool viewModifyRelease();
    bool deleteRelease();
    bool extractTo();
    bool deleteRevision();
    bool exportHistory();
    bool setBackupLocations();

    // "Delete Release" is offered for a release table row only to whoever
    // made that release or created the project.
    static bool canDeleteRelease(const VellumCore& core, int row);
    static RevisionSelectionState selectionState(const VellumCore& core);

private:
    // The archive is there, asked of its store (off the window's thread for a store).
    bool archiveExists(const QString& path);
    // Into the desktop's trash, or a store's ".trash/".
    bool trashArchive(const QString& path);
    bool updateStoredArchive(class ArchiveScope& scope, const QString& source, const QStringList& description,
                             const QString& archive);
    bool viewModifyRevision();
    // The user, an open project (with a source folder when one is needed)
    // and the lock, as creating revisions and releases checks them.
    bool mayCreate(bool sourceNeeded);
    // Saves pending changes first (automatic saving) or refuses.
    bool ensureSaved(const QString& abortText, const QString& abortLog);
    // The project changed: stamp it and save when saving is automatic.
    // False when the save failed or was refused.
    bool markChanged();
    bool saveIfAutomatic();
    // Takes the project file's lock (when the project has a file) and
    // settles what interrupted runs left among its archives.
    bool holdProject(std::optional<ProjectFileHold>& hold);
    // After the hold merged in what others saved: false (and said) when a
    // name that was free when the person chose it is taken now.
    bool stillFree(bool takenNow, const QString& kind, const QString& name);
    // Before work that only a save can complete: the save will not be
    // refused for want of a user, over someone else's changes, or for a
    // folder that takes no file. `abortText` ends the message.
    bool saveCanFollow(const QString& abortText);
    // The ".bak" copy of an archive about to be replaced, written to `copy`.
    // False when it failed and the person chose to stop.
    bool backupArchive(const QString& archive, const QString& copy, const QString& doneLog, int doneType,
                       const QString& question);
    // Adds the source folder to the scope's archive with the progress display
    // and returns the component's result; a failure is shown and logged,
    // naming the archive as `shownAs` when the scope's archive is a temporary
    // one. A cancelled add (ZipErrCancelled) is left to the command to tell.
    int addSourceFolder(ArchiveScope& scope, const QString& source, const QStringList& description,
                        const QString& shownAs = QString());
    // A name the archive path cannot take is refused with a message.
    bool revisionNameUsable(const QString& name);

    VellumCore& m_core;
};
