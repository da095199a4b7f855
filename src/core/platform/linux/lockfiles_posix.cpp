#include "platform/lockfiles.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ExclusiveCreate CreateFileExclusively(const QString& path, const QByteArray& content, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return ExclusiveCreate::Exists;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return ExclusiveCreate::Failed;
    }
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
    if (failure != 0) {
        ::unlink(name.constData());
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failure));
        return ExclusiveCreate::Failed;
    }
    return ExclusiveCreate::Created;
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
    const QString probe = folder + QStringLiteral("/.vellum-probe-") + QString::number(CurrentProcessId());
    if (CreateFileExclusively(probe, QByteArray(), error) == ExclusiveCreate::Failed)
        return false;
    ::unlink(QFile::encodeName(probe).constData());
    return true;
}
