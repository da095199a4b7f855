#pragma once

// What a copy knows of a project file it last read or wrote: a hash of the
// very bytes it parsed or wrote, so that a save can tell whether someone
// else rewrote the file in the meantime. Only the content decides: network
// and FUSE file systems (sshfs, rclone mounts) report sizes and times that
// lag behind or jump, and two saves within one tick of a file system's
// clock leave the same time.

#include <QByteArray>
#include <QString>

struct FileStamp
{
    QString path;
    QByteArray hash;
    bool valid() const { return !hash.isEmpty(); }
};

FileStamp StampOfBytes(const QString& path, const QByteArray& bytes);
// True when `bytes` are what `noted` was taken of.
bool SameBytes(const FileStamp& noted, const QByteArray& bytes);
