/*
 * Lists a folder, or describes a single path, through the POSIX calls, with fill turning a stat
 * result into an entry for both. Names are converted between QString and the bytes of the file
 * system on the way in and out.
 */
#include "platform/dirscan.h"

#include "common/utf8bytes.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void fill(const struct stat& st, DirScanEntry& e)
{
    e.isDir = S_ISDIR(st.st_mode);
    e.isFile = S_ISREG(st.st_mode);
    e.isLink = S_ISLNK(st.st_mode);
    e.size = qint64(st.st_size);
    e.mtime = qint64(st.st_mtim.tv_sec);
    // Keeps the permission, set-id and sticky bits and drops the file type.
    e.mode = quint32(st.st_mode & 07777);
}

} // namespace

bool ScanDirectory(const QString& folder, QVector<DirScanEntry>& entries, QString& error)
{
    entries.clear();
    const QByteArray native = EncodeUtf8Bytes(folder);
    DIR* dir = opendir(native.constData());
    if (!dir) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int fd = dirfd(dir);
    // readdir returns null both at the end and on failure, and only errno tells them apart.
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        struct stat st;
        // Links are described themselves, not their targets.
        if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished since it was listed
        DirScanEntry e;
        e.name = DecodeUtf8Bytes(QByteArray(d->d_name));
        fill(st, e);
        entries.append(e);
        errno = 0;
    }
    // Saved first because closedir may change errno.
    const int readError = errno;
    closedir(dir);
    if (readError) {
        error = QString::fromLocal8Bit(std::strerror(readError));
        return false;
    }
    return true;
}

bool StatPath(const QString& path, DirScanEntry& entry)
{
    struct stat st;
    // Unlike the scan, this follows links, so the target is described.
    if (stat(EncodeUtf8Bytes(path).constData(), &st) != 0)
        return false;
    fill(st, entry);
    return true;
}
