#pragma once

// What a backup location holds, the same way whether it is a folder or a
// prefix in a bucket of an object store ("s3://BUCKET/PREFIX"): project
// files with their side files and ".bak" copies, and below them the
// projects' folders with the revision archives and their change notes,
// all by the same names. Paths are whole texts, "/" separating their parts
// on a store; a store's "folder" is the prefix before a "/".
//
// Where the two differ is said at each call: a store has no lock files
// (a save is a compare-and-swap on the object's ETag), keeps what is
// deleted under PREFIX/.trash/ instead of the desktop's trash, copies on
// the server, and its times come from the store's clock.

#include "common/boundedread.h"
#include "storage/s3/s3path.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

struct StoreEntry
{
    QString path;
    QString name; // the last part of the path
    bool exists = false;
    bool isFolder = false;
    qint64 size = -1;
    // A file's last write (local time); an object's (the store's clock, UTC).
    QDateTime modified;
    // An object's ETag; empty for a file.
    QString version;
};

struct StoreRead
{
    QByteArray data;
    BoundedRead::Failure failure = BoundedRead::Failure::None;
    QString reason; // to follow "Cannot read <path>: "
    QString version;
    bool ok() const { return failure == BoundedRead::Failure::None; }
};

// A write that happens only while the path is as this copy last saw it.
struct StoreCondition
{
    enum class Kind { None, Absent, Version };
    Kind kind = Kind::None;
    QString version;
    static StoreCondition none() { return {}; }
    static StoreCondition absent() { return {Kind::Absent, QString()}; }
    static StoreCondition matching(const QString& version) { return {Kind::Version, version}; }
};

enum class StoreWrite { Written, Lost, Failed };

class BackupStore
{
public:
    virtual ~BackupStore() = default;

    virtual bool isObjectStore() const = 0;

    virtual StoreEntry stat(const QString& path) = 0;
    // What lies directly in `folder` (not below it) and matches `mask`
    // (wildcards, case ignored), hidden names left out; false with the
    // reason when the folder cannot be read (a missing one gives none).
    virtual bool list(const QString& folder, const QString& mask, QVector<StoreEntry>& entries,
                      QString* error = nullptr) = 0;
    virtual StoreRead read(const QString& path, qint64 cap) = 0;
    // Replaces the whole content in one step; `version` gets the new one.
    // Lost: the condition did not hold (another copy wrote first).
    virtual StoreWrite write(const QString& path, const QByteArray& data, const StoreCondition& condition,
                             QString* version = nullptr, QString* error = nullptr) = 0;
    // `to` becomes a copy of `from`, replacing what was there.
    virtual bool copy(const QString& from, const QString& to, QString* error = nullptr) = 0;
    // Into the desktop's trash, or under the location's ".trash/" on a
    // store; `landed` is where it went, for restore().
    virtual bool moveToTrash(const QString& path, QString* landed = nullptr, QString* error = nullptr) = 0;
    virtual bool restoreFromTrash(const QString& landed, const QString& original, QString* error = nullptr) = 0;
    // Gone for good; what is not there counts as removed.
    virtual bool remove(const QString& path, QString* error = nullptr) = 0;
    // A folder with all its parents; a store needs none.
    virtual bool makeFolder(const QString& path, QString* error = nullptr) = 0;
    // Whether this copy can list and write in `folder` now: a read-only
    // share, a missing bucket or refused keys cannot; `why` says what failed.
    virtual bool checkWritable(const QString& folder, QString* why = nullptr) = 0;
};

// The store `path` lies in: the file system, or the object store its
// "s3://" names, reached with the endpoint and keys the environment and
// the AWS profile files give (see storage/s3/s3config.h).
std::shared_ptr<BackupStore> StoreFor(const QString& path);

// A file (not a folder) is at `path`, in a folder or on a store; on a store
// this asks it (a request, so not on the window's thread).
bool StoredFileExists(const QString& path);

// Paths of both kinds, without touching either.
namespace StorePath {
// "/srv/b/Tool.hrp" and "s3://team/b/Tool.hrp" give "/srv/b" and "s3://team/b".
QString folderOf(const QString& path);
QString nameOf(const QString& path);
// The folder, one separator, the name.
QString join(const QString& folder, const QString& name);
// A file path made absolute (against the working folder); a store path unchanged.
QString absolute(const QString& path);
// The same path in the form commands compare and the settings keep.
QString universal(const QString& path);
} // namespace StorePath
