#pragma once

// The revision file list (Tf_filelist) without its widgets: the entries of a
// revision archive with a note on each against the person's working copy,
// or against another revision, and the lines the list shows.

#include "app/prompt.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct tprojectrecord;
struct tsettingsdata;
class VellumCore;

// The window's public field: the archive to list.
struct FileListRequest : DialogRequest
{
    QString filename;
};

// How an entry stands against the working copy or another revision.
enum class EntryState {
    Same,             // no note
    ArchiveOnly,      // "Exists in archive only."
    OlderInArchive,   // the working copy is 3 seconds or more newer
    LaterInArchive,   // the working copy is 3 seconds or more older
    NotInOther,       // this revision has it, the other one not
    DiffersFromOther, // both have it, with other contents
    WorkingCopyOnly   // "Exists in working copy only.": a file the archive lacks
};

struct FileListEntry
{
    QString name;        // the stored path, "/" separated
    qint64 size = 0;     // uncompressed
    double dateTime = 0; // local day count
    EntryState state = EntryState::Same;
    double workingDateTime = 0; // the working copy's time, for the two time notes
    bool onlyInOther = false;   // an entry of the other revision that this one lacks
};

struct FileListing
{
    QString archive;
    bool exists = false;
    qint64 archiveSize = 0;
    double archiveDateTime = 0;
    QString workingFolder;
    QVector<FileListEntry> entries;
    // Set by compareWith: the other revision's name and archive.
    QString otherName;
    QString otherArchive;
};

namespace RevisionFileList {

enum Column { Filename = 0, Size = 1, DateTime = 2, Notes = 3 };
constexpr int ColumnCount = 4;
QStringList headerCaptions();
QList<int> designedWidths();

// The work folder for single files: the data folder's "view" (created when missing).
QString workFolder(const tsettingsdata& settings);

// Reads the archive's entries (folder entries left out) with the progress
// display and notes each against the working copy of settings' user.
// False with an error box when the component cannot list it; a missing
// archive is no error (`exists` stays false).
bool read(VellumCore& core, const QString& archive, FileListing& listing);

// Replaces the notes with a comparison against another revision's archive
// (from both central directories: sizes and CRCs) and appends the entries
// only the other one holds. False with `error` when that archive cannot be read.
bool compareWith(FileListing& listing, const QString& otherName, const QString& otherArchive, QString& error);

// The working copy's files that the archive lacks, as a new revision would
// take them (the project's exclusion masks apply), in path order. False with
// `error` when a folder cannot be read.
bool readWorkingCopyOnly(const VellumCore& core, const FileListing& listing, QVector<FileListEntry>& entries,
                         QString& error);
// "Differences only": the entries with a note, then `workingCopyOnly` (when
// the notes are against the working copy).
FileListing differencesOnly(const FileListing& listing, const QVector<FileListEntry>& workingCopyOnly);

QString note(const FileListEntry& entry, const QString& otherName = QString());
// "name||size||date-time||notes||".
QString line(const FileListEntry& entry, const QString& otherName = QString());
// One line per entry, in the entries' order.
QStringList lines(const FileListing& listing);
// The single line shown for a missing archive.
QString missingArchiveLine();

} // namespace RevisionFileList
