#include "platform/filesysteminfo.h"

#include "common/boundedread.h"
#include "platform/linux/filesystemtypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

#include <cerrno>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// statfs f_type values of file systems that live on another machine.
constexpr quint64 kNetworkMagics[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x5346414F, // AFS
    0x6B414653, // kernel AFS
    0x01021997, // 9p
    0x73757245, // Coda
    0x564C,     // NCP
    0x00C36400, // Ceph
    0x0BD00BD0, // Lustre
};

constexpr quint64 kFuseMagic = 0x65735546;

// FUSE file systems whose data travels over the network.
const char* const kNetworkFuseTypes[] = {"sshfs",     "rclone", "s3fs",      "gcsfuse",    "glusterfs", "ceph",
                                         "ceph-fuse", "davfs",  "curlftpfs", "gvfsd-fuse", "smbnetfs",  "afpfs",
                                         "juicefs",   "mfs",    "moosefs",   "lizardfs",   "goofys",    "blobfuse"};

bool readStatfs(const QString& path, struct statfs& info)
{
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::statfs(native.constData(), &info) == 0;
}

// The mount table escapes blanks and backslashes in paths as octal.
QString unescapeMountPath(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// The type named in the mount table for the mount that holds `path`.
QString mountTypeOf(const QString& path)
{
    // A line per mount; thousands on a machine of containers.
    const BoundedRead table = readBounded(QStringLiteral("/proc/self/mountinfo"), 16 * 1024 * 1024);
    if (!table.ok())
        return QString();
    QString bestType;
    qsizetype bestLength = -1;
    for (const QByteArray& raw : table.data.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QList<QByteArray> head = line.left(dash).split(' ');
        const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
        if (head.size() < 5 || tail.isEmpty())
            continue;
        const QString mountPoint = unescapeMountPath(head[4]);
        const bool holds =
            mountPoint == QLatin1String("/") || path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
        // Later lines shadow earlier mounts on the same point.
        if (holds && mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            bestType = QString::fromUtf8(tail[0]);
        }
    }
    return bestType;
}

} // namespace

bool IsNetworkFileSystemType(quint64 magic, const QString& mountType)
{
    for (const quint64 network : kNetworkMagics) {
        if (magic == network)
            return true;
    }
    if (magic != kFuseMagic)
        return false;
    const QString subtype = mountType.startsWith(QLatin1String("fuse.")) ? mountType.mid(5) : mountType;
    for (const char* network : kNetworkFuseTypes) {
        if (subtype == QLatin1String(network))
            return true;
    }
    return false;
}

QString FileSystemSerial(const QString& path)
{
    struct statfs info = {};
    if (!readStatfs(path, info))
        return QString();
    // f_fsid has 64 bits; both halves are folded into the 32 a serial has.
    int halves[2] = {0, 0};
    static_assert(sizeof(halves) == sizeof(info.f_fsid));
    std::memcpy(halves, &info.f_fsid, sizeof(halves));
    const quint32 serial = quint32(halves[0]) ^ quint32(halves[1]);
    return QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
}

bool FileSystemIsLocal(const QString& path)
{
    if (path.isEmpty())
        return false;
    QFileInfo probe(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!probe.exists()) {
        const QString parent = probe.absolutePath();
        if (parent == probe.absoluteFilePath())
            return false;
        probe = QFileInfo(parent);
    }
    struct statfs info = {};
    if (!readStatfs(probe.absoluteFilePath(), info))
        return false;
    const quint64 magic = quint64(info.f_type) & 0xFFFFFFFFu;
    const QString mountType = magic == kFuseMagic ? mountTypeOf(probe.canonicalFilePath()) : QString();
    return !IsNetworkFileSystemType(magic, mountType);
}

QString CommonAppDataLocation()
{
    // There is no machine-wide folder an ordinary user may write to, so the
    // data shared by "all users" lives in the user's own data folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool FlushFileToStorage(int handle)
{
    if (handle < 0)
        return false;
    // Some file systems (pipes, a few FUSE ones) cannot sync and say so; the
    // data is then as safe as they can make it.
    return ::fsync(handle) == 0 || errno == EINVAL || errno == EROFS;
}

bool FolderHoldsPath(const QString& folder, const QString& path)
{
    struct stat outer
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &outer) != 0)
        return false;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        struct stat inner
        {
        };
        if (::stat(QFile::encodeName(current).constData(), &inner) == 0 && inner.st_dev == outer.st_dev
            && inner.st_ino == outer.st_ino)
            return true;
        // Walks the path as written and, separately, with links resolved:
        // a link in the path may point into a folder the text never names.
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || resolved == QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        return false;
    return FolderHoldsPath(folder, resolved);
}
