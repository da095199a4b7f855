#pragma once

// What a copy knows of a project file it last read or wrote, so that a save
// can tell whether someone else rewrote the file in the meantime. A new size
// is a change; otherwise the content hash settles it (a file touched but
// not changed is not a change; one changed within the same tick of the file
// system's clock is).

#include <QByteArray>
#include <QString>

struct FileStamp
{
    QString path;
    qint64 size = -1;
    QByteArray hash;
    bool valid() const { return size >= 0; }
};

// The file's stamp now; not valid when it cannot be read.
FileStamp TakeFileStamp(const QString& path);

// True when the file at `noted.path` still holds what it held when `noted`
// was taken. A file that is gone, or a stamp never taken, counts as
// unchanged: there is nothing of someone else's to overwrite.
bool FileUnchangedSince(const FileStamp& noted);
