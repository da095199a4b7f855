#pragma once

// The promises of archivestaging.h, kept on an object store by the store's
// own means, where no rename exists and a lock file would protect nothing:
//
// - a new archive goes up under its final name only if that name is free:
//   the name is claimed first with a write that succeeds only for an absent
//   object (If-None-Match: *), and the archive is then uploaded over the
//   claim while it is compressed. It counts only once the project file
//   naming it is saved; a failed or lost save deletes it again;
// - an archive that replaces another is uploaded under a hidden name
//   beside it; once the project file is saved, the store copies it over
//   the old one, whose copy waits under the location's ".trash/";
// - an archive whose revision is deleted is copied under ".trash/" first
//   and removed once the project file no longer names it.
//
// Every object written carries its writer ("vellum-writer": machine and
// process) and the writer keeps its presence fresh (objectpresence.h), so
// the next command can settle what an interrupted run left
// (SettleObjectArchives) without touching a live writer's work.

#include <QString>

#include <functional>
#include <memory>

class VellumCore;
class ZipOutputTap;
class S3SpoolUpload;
class ObjectStore;

class ObjectArchiveWrite
{
public:
    // The archive is written locally in a folder below `spoolBase`.
    ObjectArchiveWrite(const QString& archivePath, bool replacing, const QString& spoolBase);
    // Deletes what this write put on the store unless it took its place.
    ~ObjectArchiveWrite();
    ObjectArchiveWrite(const ObjectArchiveWrite&) = delete;
    ObjectArchiveWrite& operator=(const ObjectArchiveWrite&) = delete;

    // A new archive's name is claimed; false with the reason when another
    // copy holds it (or the store cannot be reached).
    bool prepare(QString* error);
    // The local file the archive component writes, and the tap that sends
    // it while it is written.
    QString spoolPath() const { return m_spool; }
    ZipOutputTap* tap();
    // After the add: sends what did not go through the tap.
    bool finishUpload(QString* error);
    // The uploaded archive is there (right before its record is saved).
    bool stillThere(QString* error);
    void setCancelFlag(const class CancelFlag* cancel);
    void setUploadProgress(std::function<void(qint64 sent, qint64 total)> progress);

    // Replacing: the old archive's copy under ".trash/"; it stays in place
    // until place().
    bool retireOld(QString* error = nullptr);
    // The copy under ".trash/" goes again (the record could not be saved).
    bool restoreOld();
    // The new archive is the revision's archive now; false with the reason
    // (a replacement then waits under its hidden name).
    bool place(QString* error);
    // Leaves what was uploaded where it is, for the next command to settle.
    void keep() { m_kept = true; }

private:
    std::shared_ptr<ObjectStore> m_store;
    QString m_archive;
    QString m_upload; // where the archive goes: its place, or the hidden name
    QString m_spool;
    QString m_retired;
    bool m_replacing = false;
    bool m_claimed = false;
    bool m_placed = false;
    bool m_kept = false;
    std::unique_ptr<S3SpoolUpload> m_sender;
};

// An archive on a store updated in place (Revision Update): it is read
// into a local file, updated there, and sent back whole over the old one,
// whose ".bak" copy the store makes just before.
class ObjectArchiveUpdate
{
public:
    ObjectArchiveUpdate(const QString& archivePath, const QString& spoolBase);
    ~ObjectArchiveUpdate();
    ObjectArchiveUpdate(const ObjectArchiveUpdate&) = delete;
    ObjectArchiveUpdate& operator=(const ObjectArchiveUpdate&) = delete;

    // The local copy the archive component updates.
    QString spoolPath() const { return m_spool; }
    // Reads the archive into the local copy; false with the reason. An
    // archive that is not there leaves no copy: the update writes a new one.
    bool fetch(QString* error);
    // The old archive as "<archive>.bak".
    bool backup(QString* error);
    // The updated copy takes the archive's place.
    bool send(QString* error, const class CancelFlag* cancel);

private:
    std::shared_ptr<ObjectStore> m_store;
    QString m_archive;
    QString m_spool;
};

class ObjectArchiveRemoval
{
public:
    explicit ObjectArchiveRemoval(const QString& archivePath);
    // Drops the copy under ".trash/" unless the archive went.
    ~ObjectArchiveRemoval();
    ObjectArchiveRemoval(const ObjectArchiveRemoval&) = delete;
    ObjectArchiveRemoval& operator=(const ObjectArchiveRemoval&) = delete;

    bool setAside();
    bool isSetAside() const { return !m_copy.isEmpty(); }
    bool trash();

private:
    std::shared_ptr<ObjectStore> m_store;
    QString m_archive;
    QString m_copy;
    bool m_done = false;
};

// What interrupted runs left in the open project's folder on a store:
// claims and archives under the naming rule that no record names, and
// hidden uploads, of writers that are gone. An unrecorded archive goes to
// ".trash/", a claim or hidden upload is removed. Each step is logged.
void SettleObjectArchives(VellumCore& core);

// The text of a write refused because another copy holds the name.
QString ObjectArchiveTakenText(const QString& archivePath);
