#pragma once

// The revision lifecycle: creating a revision (an archive of the source
// folder plus its record), viewing and updating the latest one, releases,
// extracting and deleting revisions, the history export and the backup
// locations dialog. Each command works on the core's open project and
// settings, reaches the person only through the core's prompt and reports
// whether it did its work.

#include <QString>
#include <QStringList>

class ArchiveScope;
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
    bool viewModifyRevision();
    // The user, an open project (with a source folder when one is needed)
    // and the lock, as creating revisions and releases checks them.
    bool mayCreate(bool sourceNeeded);
    // Saves pending changes first (automatic saving) or refuses.
    bool ensureSaved(const QString& abortText, const QString& abortLog);
    // The project changed: stamp it and save when saving is automatic.
    void markChanged();
    void saveIfAutomatic();
    // The ".bak" copy of an archive about to be replaced. False when it
    // failed and the person chose to stop.
    bool backupArchive(const QString& archive, const QString& doneLog, int doneType, const QString& question);
    // Adds the source folder to the scope's archive with the progress display;
    // a failure is shown and logged.
    bool addSourceFolder(ArchiveScope& scope, const QString& source, const QStringList& description);
    // A name the archive path cannot take is refused with a message.
    bool revisionNameUsable(const QString& name);

    VellumCore& m_core;
};
