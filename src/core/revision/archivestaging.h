#pragma once

// Changing a revision's archive without ever leaving a record without its
// archive or an archive without its record, whatever stops the command:
//
// - a new archive is written under a hidden temporary name beside its final
//   place ("." + archive name + "." + machine-process + ".new"); the archive
//   it replaces goes to the trash only once the new one is complete, the
//   project file records the revision, and then the new one takes its place;
// - an archive whose revision is deleted is first set aside under a hidden
//   name (".del"), the project file is saved without the record, and then
//   it goes to the trash from that name; a save that fails puts it back;
// - the ".bak" copy of an archive updated in place is written under a hidden
//   name (".new.bak") and replaces the earlier copy only once the update is
//   complete.
//
// The hidden names do not follow the archive naming rule, so nothing takes
// them for revisions. What a killed run leaves is settled by the next
// command that holds the project file's lock (SettleStagedArchives).

#include <QString>

#include <functional>
#include <memory>

class VellumCore;

class StagedArchive
{
public:
    // `replacing`: an archive is at the final place now (an object store
    // handles a new and a replacing archive differently, see objectarchives.h).
    // On a store the archive is written locally first, below `spoolBase`.
    explicit StagedArchive(const QString& archivePath, bool replacing = false, const QString& spoolBase = QString());
    // Removes the temporary archive unless it took its place.
    ~StagedArchive();
    StagedArchive(const StagedArchive&) = delete;
    StagedArchive& operator=(const StagedArchive&) = delete;

    QString archivePath() const { return m_archive; }
    // Where the archive component writes the new archive (on a store, a
    // local file sent on while it is written).
    QString temporaryPath() const;

    // Before the archive is written: on a store a new archive's name is
    // claimed; false with the reason when it cannot be.
    bool prepare(QString* error);
    // For ZipComponent::OutputTap: what follows the archive as it is
    // written (on a store); null for a folder.
    class ZipOutputTap* outputTap();
    void setCancelFlag(const class CancelFlag* cancel);
    // On a store: how much of the archive was sent, while the last parts go.
    void setUploadProgress(std::function<void(qint64 sent, qint64 total)> progress);
    // After the add: on a store, sends what did not go while it was written.
    bool finishWriting(QString* error);
    // Right before the record is saved: on a store, the uploaded archive is
    // still there (a copy that took this one for stopped may have cleared it).
    bool stillThere(QString* error);

    // The archive at the final place, if any, goes to the trash; false when
    // it is there and stays.
    bool retireOld();
    // Puts a retired archive back (the record could not be saved).
    bool restoreOld();
    // The new archive takes its place; `error` says why not, and the
    // temporary archive then stays for the next command to place.
    bool place(QString* error);
    // Leaves the temporary archive where it is, for the next command to place.
    void keep() { m_kept = true; }

private:
    QString m_archive;
    QString m_temporary;
    QString m_retired; // where the replaced archive is in the trash
    bool m_placed = false;
    bool m_kept = false;
    std::unique_ptr<class ObjectArchiveWrite> m_object;
};

class StagedRemoval
{
public:
    explicit StagedRemoval(const QString& archivePath);
    // Puts a set-aside archive back unless it went to the trash.
    ~StagedRemoval();
    StagedRemoval(const StagedRemoval&) = delete;
    StagedRemoval& operator=(const StagedRemoval&) = delete;

    // False when the archive could not be moved (it stays in place).
    bool setAside();
    bool isSetAside() const { return m_setAside; }
    // Into the trash from the hidden name, shown there under its own.
    // False leaves it set aside (the destructor puts it back).
    bool trash();

private:
    QString m_archive;
    QString m_aside;
    bool m_setAside = false;
    std::unique_ptr<class ObjectArchiveRemoval> m_object;
};

class StagedBackupCopy
{
public:
    explicit StagedBackupCopy(const QString& archivePath);
    // Removes the copy unless it took its place.
    ~StagedBackupCopy();
    StagedBackupCopy(const StagedBackupCopy&) = delete;
    StagedBackupCopy& operator=(const StagedBackupCopy&) = delete;

    // Where the copy is to be written.
    QString temporaryPath() const { return m_temporary; }
    // The copy becomes "<archive>.bak", replacing the earlier one.
    bool place();

private:
    QString m_target;
    QString m_temporary;
    bool m_placed = false;
};

// Settles the hidden archives of interrupted runs in the open project's
// folder; call only while holding the project file's lock. A complete new
// archive whose revision is recorded and whose place is empty takes its
// place; a set-aside archive whose revision is still recorded goes back and
// one whose revision is gone goes to the trash; the rest is removed. Work
// of a copy that still runs is left alone. Each step is logged.
void SettleStagedArchives(VellumCore& core);
