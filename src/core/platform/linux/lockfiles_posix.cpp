#include "platform/lockfiles.h"

#include "common/boundedread.h"
#include "platform/safefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <map>
#include <mutex>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Opens a new file at `name` exclusively, writes `content` and flushes it:
// the descriptor, or -errno. A file made but not written is removed.
int createWritten(const QByteArray& name, const QByteArray& content)
{
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -errno;
    const char* data = content.constData();
    qsizetype left = content.size();
    int failure = 0;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        data += written;
        left -= written;
    }
    if (failure == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        failure = errno;
    if (failure != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return -failure;
    }
    return fd;
}

std::mutex g_probeMutex;
std::map<QString, bool> g_hardLinks;

} // namespace

bool FolderMakesHardLinks(const QString& folder)
{
    const QString key = QFileInfo(folder).absoluteFilePath();
    {
        const std::lock_guard<std::mutex> lock(g_probeMutex);
        const auto found = g_hardLinks.find(key);
        if (found != g_hardLinks.end())
            return found->second;
    }
    // A link made, and the file then counting two names: some file systems
    // answer a link with success but keep one name only.
    const QString base = key + QStringLiteral("/.vellum-link-probe");
    // A copy killed between the probe's create and its unlink leaves a name
    // that carries its tag: the next probe settles it as any temporary.
    RemoveAbandonedTemporaries(base);
    const QByteArray first = QFile::encodeName(TemporaryNameFor(base));
    const QByteArray second = QFile::encodeName(TemporaryNameFor(base));
    const int fd = ::open(first.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // nothing can be made here: the create itself will say why
    ::close(fd);
    bool links = ::link(first.constData(), second.constData()) == 0;
    struct stat st
    {
    };
    links = links && ::stat(first.constData(), &st) == 0 && st.st_nlink == 2;
    ::unlink(second.constData());
    ::unlink(first.constData());
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    g_hardLinks[key] = links;
    return links;
}

namespace {

void forgetHardLinks(const QString& folder)
{
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    g_hardLinks[QFileInfo(folder).absoluteFilePath()] = false;
}

} // namespace

ExclusiveCreate CreateFileExclusively(const QString& path, const QByteArray& content, QString* error, OpenFile* keep)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [error](int err) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return ExclusiveCreate::Failed;
    };
    const auto created = [keep](int fd) {
        if (keep)
            keep->handle = fd;
        else
            ::close(fd);
        return ExclusiveCreate::Created;
    };
    RemoveAbandonedTemporaries(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (FolderMakesHardLinks(folder)) {
        // Written whole under another name first, then linked to its own
        // name (a link never replaces a file): nobody ever sees it half
        // written, and a copy killed at any moment leaves either no file or
        // a whole one.
        const QByteArray temporary = QFile::encodeName(TemporaryNameFor(path));
        const int fd = createWritten(temporary, content);
        if (fd < 0)
            return failed(-fd);
        const int linked = ::link(temporary.constData(), name.constData());
        const int err = linked == 0 ? 0 : errno;
        ::unlink(temporary.constData());
        if (linked == 0)
            return created(fd);
        ::close(fd);
        if (err == EEXIST)
            return ExclusiveCreate::Exists;
        // The probe was answered, the real link not (a share that changed
        // its mind): this folder goes the other way from now on.
        forgetHardLinks(folder);
    }
    // An exclusive create, then the content: readers may see it empty for a
    // moment, and wait for it.
    const int fd = createWritten(name, content);
    if (fd >= 0)
        return created(fd);
    if (fd == -EEXIST)
        return ExclusiveCreate::Exists;
    // SFTP servers answer an exclusive create of an existing file with a
    // bare failure, which sshfs passes on as EPERM.
    struct stat st
    {
    };
    if ((fd == -EPERM || fd == -EACCES || fd == -EIO) && ::lstat(name.constData(), &st) == 0)
        return ExclusiveCreate::Exists;
    return failed(-fd);
}

bool RewriteOpenFile(OpenFile& file, const QByteArray& content)
{
    if (!file.isOpen())
        return false;
    const int fd = int(file.handle);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t written = ::pwrite(fd, content.constData() + done, size_t(content.size() - done), off_t(done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && st.st_size > content.size() && ::ftruncate(fd, off_t(content.size())) != 0)
        return false;
    return ::fsync(fd) == 0 || errno == EINVAL;
}

void CloseOpenFile(OpenFile& file)
{
    if (file.isOpen())
        ::close(int(file.handle));
    file.handle = -1;
}

qint64 CurrentProcessId()
{
    return qint64(::getpid());
}

bool ProcessIsRunning(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // EPERM: it runs, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

namespace {

QString firstLine(const QString& path)
{
    const BoundedRead read = readBounded(path, 4096);
    return read.ok() ? QString::fromUtf8(read.data).section(u'\n', 0, 0).trimmed() : QString();
}

QString computeIdentity()
{
    QString machineId = firstLine(QStringLiteral("/etc/machine-id"));
    if (machineId.isEmpty())
        machineId = firstLine(QStringLiteral("/var/lib/dbus/machine-id"));
    const QString bootId = firstLine(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    char link[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    const QString pidNamespace = n > 0 ? QString::fromLatin1(link, int(n)) : QString();
    QString host = QSysInfo::machineHostName();
    host.replace(u' ', u'_');
    return host + u' ' + machineId + u' ' + bootId + u' ' + pidNamespace;
}

QString computeTag(const QString& identity)
{
    QString host = QSysInfo::machineHostName().left(24);
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_')
            c = u'_';
    }
    const QByteArray hash = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256);
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | quint8(hash.at(i));
    return (host.isEmpty() ? QStringLiteral("host") : host) + u'~' + QString::number(bits, 36);
}

struct Watched
{
    QByteArray state;
    qint64 since = 0;
};

std::mutex g_watchMutex;
std::map<QString, Watched> g_watched;

} // namespace

QString MachineIdentity()
{
    static const QString identity = computeIdentity();
    return identity;
}

QString MachineTag()
{
    static const QString tag = computeTag(MachineIdentity());
    return tag;
}

QString ProcessTag()
{
    return MachineTag() + u'-' + QString::number(CurrentProcessId());
}

qint64 MonotonicMs()
{
    // The system call itself: a wall clock faked for this process (by
    // preloading a library) leaves the kernel's own clock alone.
    struct timespec ts
    {
    };
    if (::syscall(SYS_clock_gettime, CLOCK_BOOTTIME, &ts) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint64 ObservedUnchangedMs(const QString& path)
{
    struct stat st
    {
    };
    QByteArray state;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        state = QByteArray::number(qint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
            + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
    }
    const qint64 now = MonotonicMs();
    const std::lock_guard<std::mutex> lock(g_watchMutex);
    Watched& watched = g_watched[path];
    if (watched.since == 0 || watched.state != state) {
        watched.state = state;
        watched.since = now;
        return 0;
    }
    return now - watched.since;
}

bool TagIsThisMachine(const QString& tag)
{
    const qsizetype dash = tag.lastIndexOf(u'-');
    return dash > 0 && tag.left(dash) == MachineTag();
}

bool TaggedWriterGone(const QString& tag, const QString& path, qint64 unchangedMs)
{
    const qsizetype dash = tag.lastIndexOf(u'-');
    bool ok = false;
    const qint64 pid = tag.mid(dash + 1).toLongLong(&ok);
    if (dash <= 0 || !ok)
        return true;
    if (TagIsThisMachine(tag))
        return pid != CurrentProcessId() && !ProcessIsRunning(pid);
    return ObservedUnchangedMs(path) >= unchangedMs;
}

bool RefreshFileTime(const QString& path)
{
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0;
}

bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link cannot replace either.
    if (FolderMakesHardLinks(QFileInfo(to).absolutePath())) {
        if (::link(source.constData(), target.constData()) != 0)
            return false;
        ::unlink(source.constData());
        return true;
    }
    struct stat st
    {
    };
    if (::lstat(target.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

bool CanCreateFileIn(const QString& folder, QString* error)
{
    const QString target = folder + QStringLiteral("/vellum-probe");
    RemoveAbandonedTemporaries(target);
    const QByteArray probe = QFile::encodeName(TemporaryNameFor(target));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}
