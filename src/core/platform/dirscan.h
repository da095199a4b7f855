#pragma once

// Listing a folder with each entry's type, size, time and mode in one pass:
// the archive component walks large trees, and one status call an entry
// costs a fraction of what the general file-information classes spend.

#include <QString>
#include <QVector>

struct DirScanEntry
{
    QString name;
    bool isDir = false;
    bool isFile = false; // a regular file
    bool isLink = false; // a symbolic link (its own status, not its target's)
    qint64 size = 0;
    qint64 mtime = 0; // seconds since 1970, UTC
    quint32 mode = 0; // permission bits (octal 7777)
};

// The entries of a folder (without "." and ".."), links not followed.
// False with a message when the folder cannot be read.
bool ScanDirectory(const QString& folder, QVector<DirScanEntry>& entries, QString& error);

// The status of one path, following links; false when it does not exist.
bool StatPath(const QString& path, DirScanEntry& entry);
