#include "platform/safefile.h"

#include "platform/lockfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SafeFileTesting::FaultHook& faultHook()
{
    static SafeFileTesting::FaultHook hook;
    return hook;
}

int g_renameAttempts = 10;
int g_renameDelayMs = 100;

bool injected(SafeFileTesting::Stage stage, const QString& target)
{
    const auto& hook = faultHook();
    return hook && hook(stage, target);
}

QString describe(const QString& path, int err)
{
    return QStringLiteral("Unable to write to %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
}

bool fail(QString* error, const QString& path, int err)
{
    if (error)
        *error = describe(path, err);
    return false;
}

} // namespace

// A name no other writer can share: hidden, with our machine, process and a
// random part, so two copies saving the same file at once never collide.
QString TemporaryNameFor(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + ProcessTag() + u'.'
        + QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral(".tmp");
}

// A temporary file of another machine's writer is taken for abandoned once
// this process has watched it stay unchanged this long; a save takes moments.
constexpr qint64 kForeignTemporaryAgeMs = 10 * 60 * 1000;

void RemoveAbandonedTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QString prefix = u'.' + info.fileName() + u'.';
    const QDir folder = info.absoluteDir();
    for (const QFileInfo& temp : folder.entryInfoList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        // Exactly "<tag>.<random>": a longer middle belongs to another
        // target whose name starts with this one's (".Tool.hrp.lock.…").
        const QString middle = temp.fileName().mid(prefix.size()).chopped(4);
        if (middle.count(u'.') != 1)
            continue;
        if (TaggedWriterGone(middle.section(u'.', 0, 0), temp.absoluteFilePath(), kForeignTemporaryAgeMs))
            QFile::remove(temp.absoluteFilePath());
    }
}

namespace {

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error, bool ownerOnly,
                         const BeforeReplace& beforeReplace)
{
    using SafeFileTesting::Stage;
    const QByteArray target = QFile::encodeName(path);
    const QString tempPath = TemporaryNameFor(path);
    const QByteArray temp = QFile::encodeName(tempPath);

    struct stat existing
    {
    };
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return fail(error, path, EISDIR);

    RemoveAbandonedTemporaries(path);
    if (injected(Stage::Create, path))
        return fail(error, path, EACCES);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return fail(error, path, errno);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, path, err);
    };

    // Keep the mode of the file being replaced (a shared project stays
    // readable by the group); a new file gets the umask's default.
    if (exists && !ownerOnly)
        ::fchmod(fd, existing.st_mode & 07777);

    if (injected(Stage::Write, path))
        return abandon(EIO);
    if (!writeAll(fd, data.constData(), data.size()))
        return abandon(errno);

    if (injected(Stage::Flush, path))
        return abandon(ENOSPC);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, path, err);
    }

    QString refusal;
    if (beforeReplace && !beforeReplace(&refusal)) {
        ::unlink(temp.constData());
        if (error)
            *error = refusal;
        return false;
    }
    int err = 0;
    for (int attempt = 0; attempt < qMax(1, g_renameAttempts); ++attempt) {
        if (attempt > 0)
            QThread::msleep(g_renameDelayMs);
        if (injected(Stage::Rename, path)) {
            err = EBUSY;
            continue;
        }
        if (::rename(temp.constData(), target.constData()) == 0) {
            err = 0;
            break;
        }
        err = errno;
        // Retrying cannot help when the folder itself is gone or read-only.
        if (err == ENOENT || err == EROFS || err == ENOSPC)
            break;
    }
    if (err != 0) {
        ::unlink(temp.constData());
        return fail(error, path, err);
    }

    // Make the rename itself durable; a failure here no longer risks the data.
    const int dirFd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

namespace SafeFileTesting {

void setFaultHook(FaultHook hook)
{
    faultHook() = std::move(hook);
}

void setRenameRetry(int attempts, int delayMs)
{
    g_renameAttempts = attempts;
    g_renameDelayMs = delayMs;
}

} // namespace SafeFileTesting
