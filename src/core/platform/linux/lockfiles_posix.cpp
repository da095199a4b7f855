#include "platform/lockfiles.h"

#include "platform/safefile.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes `content` into a new file at `name` and flushes it: 0, errno when
// the file was made but not written, or -errno when it was not made.
int writeNewFile(const QByteArray& name, const QByteArray& content)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    return failure;
}

} // namespace

ExclusiveCreate CreateFileExclusively(const QString& path, const QByteArray& content, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const auto failed = [error](int err) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return ExclusiveCreate::Failed;
    };
    // Written whole under another name first, then linked to its own name
    // (a link never replaces a file): nobody ever sees it half written, and
    // a copy killed at any moment leaves either no file or a whole one.
    RemoveAbandonedTemporaries(path);
    const QByteArray temporary = QFile::encodeName(TemporaryNameFor(path));
    int err = writeNewFile(temporary, content);
    if (err != 0) {
        if (err > 0)
            ::unlink(temporary.constData());
        return failed(qAbs(err));
    }
    const int linked = ::link(temporary.constData(), name.constData());
    err = linked == 0 ? 0 : errno;
    ::unlink(temporary.constData());
    if (linked == 0)
        return ExclusiveCreate::Created;
    if (err == EEXIST)
        return ExclusiveCreate::Exists;
    if (err != EPERM && err != ENOTSUP && err != ENOSYS)
        return failed(err);

    // File systems without hard links: an exclusive create, then the content.
    err = writeNewFile(name, content);
    if (err == -EEXIST)
        return ExclusiveCreate::Exists;
    if (err > 0)
        ::unlink(name.constData());
    return err == 0 ? ExclusiveCreate::Created : failed(qAbs(err));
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

QString machineTag()
{
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-')
            c = u'_';
    }
    return host.isEmpty() ? QStringLiteral("host") : host;
}

} // namespace

QString ProcessTag()
{
    return machineTag() + u'-' + QString::number(CurrentProcessId());
}

bool TaggedWriterGone(const QString& tag, qint64 ageMs, qint64 foreignAgeMs)
{
    const qsizetype dash = tag.lastIndexOf(u'-');
    bool ok = false;
    const qint64 pid = tag.mid(dash + 1).toLongLong(&ok);
    if (dash <= 0 || !ok)
        return true;
    if (tag.left(dash) == machineTag())
        return pid != CurrentProcessId() && !ProcessIsRunning(pid);
    return ageMs > foreignAgeMs;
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
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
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
