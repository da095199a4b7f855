#pragma once

// File system work the rest of the program asks for instead of calling the
// platform: sizes and times, recursive search, and the copy, move and
// delete operations a desktop shell would offer. Every routine reports by
// its result only and never shows anything.

#include <QChar>
#include <QString>
#include <QStringList>

// Joins two path pieces so that a tail of `first` that `second` begins with
// (compared ignoring case) appears once; the overlap is spelt as in `second`.
QString JoinOverlapping(const QString& first, const QString& second);

// Size of the first file `path` names (wildcards allowed in its last part); -1 when none.
qint64 GetFileSize64(const QString& path);

// Sets the last-write time from a local day count; false when the day count
// is no valid date or the file cannot be opened for writing.
bool SetFileDateTime(const QString& fileName, double dateTime);

// Network paths have no other spelling here: the path comes back unchanged.
QString GetUniversalName(const QString& path);

// Adds the files below `folder` whose names match `mask` (ignoring case) to
// `list` and returns the sum of their sizes. An entry is the prefix (the
// folder with a trailing separator, or its path relative to `base` when a
// base is given) and the name; with a separator other than QChar() the
// entry goes on: separator, last-write day count, separator, size,
// separator, attribute bits (1 read-only, 2 hidden, 32 file), separator.
// Names beginning with "." are hidden; such folders are never searched.
// Symbolic links to folders are never followed (so no loop can catch the
// search and it never leaves the folder); a link to a file is listed as a
// file only when its target lies inside the searched folder.
qint64 FindFiles(QStringList& list, const QString& folder, const QString& mask, const QString& base, bool recurse,
                 bool hidden, QChar separator, bool stopAtFirst);

// The shell-style operations. `showProgress` and `confirm` exist for the
// callers' sake: nothing is shown and nothing is asked here. `allowUndo`
// sends deleted (and replaced) files to the desktop trash instead of
// removing them for good.
bool ShellDeleteFolder(const QString& folder, bool showProgress, bool confirm, bool allowUndo);
// Copies one file. `target` is the new file's path or an existing folder to
// copy into. A replaced target is swapped for the complete copy in one step,
// never left half written; `renameOnCollision` instead gives the copy a free
// name ("name (2).ext"). The copy keeps the original's modification time.
bool ShellCopyFiles(const QString& source, const QString& target, bool showProgress, bool confirm, bool allowUndo,
                    bool renameOnCollision);
// Moves a file or folder to `target` (a new path or an existing folder to
// move into); an existing file there is replaced. Across file systems a file
// is copied as ShellCopyFiles does and then removed; a folder cannot be.
bool ShellMoveFiles(const QString& source, const QString& target, bool showProgress, bool confirm, bool allowUndo);
bool ShellDeleteFiles(const QString& file, bool showProgress, bool confirm, bool allowUndo);

// An identifier of the file system holding `path`, as 8 upper-case hex
// digits; empty when it cannot be read (for example a missing path).
QString GetVolumeSerial(const QString& path);
// False on network file systems.
bool IsLocalDrive(const QString& path);
