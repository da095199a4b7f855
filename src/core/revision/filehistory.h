#pragma once

// "File History": one file of the source folder through the revisions of a
// project, oldest first: in which archives it is, with its size, entry date
// and CRC, and where it appeared, changed or disappeared. Only the central
// directories are read, and of those only the one name is decoded, so a
// long history of a large project answers at once.

#include "app/prompt.h"
#include "common/cancelflag.h"

#include <QString>
#include <QVector>

#include <functional>

class VellumCore;
struct tprojectrecord;
struct tsettingsdata;

struct FileVersion
{
    enum class Change {
        Appeared,    // in this archive, not in the one before (or the first)
        Changed,     // in both, with another CRC or size
        Unchanged,   // in both, the same
        Disappeared, // in the archive before, not in this one
        Absent,      // in neither
        NoArchive,   // the revision has no archive
        Unreadable,  // its archive cannot be read
    };
    QString revision;
    QString archive;
    Change change = Change::Absent;
    QString entry;       // the stored name, when present
    qint64 size = 0;     // uncompressed
    double dateTime = 0; // the entry's date as a local day count
    quint32 crc = 0;
    QString error; // Unreadable: why

    bool present() const
    {
        return change == Change::Appeared || change == Change::Changed || change == Change::Unchanged;
    }
};

// The path below the source folder, "/" or "\" separated, as the archives store it.
QString FileHistoryEntryName(const QString& path);

// Every revision of the project, oldest first, with the file's state in it;
// asked to stop, the revisions read so far.
QVector<FileVersion> ReadFileHistory(const tsettingsdata& settings, const tprojectrecord& project, const QString& path,
                                     const CancelFlag* cancel = nullptr);

// "appeared", "changed", ... for lists and JSON.
QString FileVersionChangeText(FileVersion::Change change);

// The front end calls request.read (off the window's thread: it reads every
// archive of the project), which stops early when `cancel` is requested, and
// shows the versions; from there one version is saved or two are compared
// through the file list's commands.
struct FileHistoryRequest : DialogRequest
{
    QString path; // as the archives store it
    std::function<QVector<FileVersion>(const CancelFlag& cancel)> read;
};

// The command behind "File History": a project must be open and the path
// not empty (an empty one does nothing).
bool ShowFileHistory(VellumCore& core, const QString& path);

// Whether two versions can be compared: both present, in different archives.
bool CanCompareVersions(const FileVersion& older, const FileVersion& newer);
