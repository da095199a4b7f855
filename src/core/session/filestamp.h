#pragma once

// What a copy knows of a project file it last read or wrote, so that a save
// can tell whether someone else rewrote the file in the meantime. Size and
// modification time are the quick test; the content hash settles it when
// they differ (a file touched but not changed is not a change).

#include <QByteArray>
#include <QString>

struct FileStamp
{
    QString path;
    qint64 size = -1;
    qint64 written = 0; // modification time, ms since the epoch
    QByteArray hash;
    bool valid() const { return size >= 0; }
};

// The file's stamp now; not valid when it cannot be read.
FileStamp TakeFileStamp(const QString& path);

// True when the file at `noted.path` still holds what it held when `noted`
// was taken. A file that is gone, or a stamp never taken, counts as
// unchanged: there is nothing of someone else's to overwrite.
bool FileUnchangedSince(const FileStamp& noted);
