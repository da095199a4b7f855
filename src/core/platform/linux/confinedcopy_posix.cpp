/*
 * Copies one file to a relative path below a root folder, refusing to pass through a symbolic link
 * in the folders between. The walk keeps an open descriptor for the folder reached so far and
 * opens or creates the next one relative to it, so a path swapped meanwhile cannot redirect a
 * later step. The bytes go into a temporary file in the last folder, which a rename then puts in
 * the target's place. On failure `where` names the folder the result is about.
 */
#include "platform/confinedcopy.h"

#include "platform/lockfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Sole owner of a descriptor. Copies are barred because two owners would close the same number
// twice, and the second close could hit an unrelated file opened since.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// One write may take only part of the data, so the rest is offered again; on failure errno is left
// for the caller.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

ConfinedCopy CopyConfined(const QString& source, const QString& root, const QString& relative, QString& where,
                          QString& error, const std::function<bool()>& cancelled)
{
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    // ".." would climb out of the root. Empty parts are dropped earlier, so "/a//b" means "a/b"
    // below the root.
    if (parts.isEmpty() || parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral(".."))) {
        where = root;
        error = systemError(EINVAL);
        return ConfinedCopy::CopyFailed;
    }
    Fd folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString reached = root;
    if (folder.get() < 0) {
        where = root;
        error = systemError(errno);
        return ConfinedCopy::FolderFailed;
    }
    // The last part is the file name: for "a/b/c.txt" only "a" and "b" are walked.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts.at(i));
        reached += u'/' + parts.at(i);
        int next = ::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is no failure: another process may have made the folder since the first try,
            // and the second open judges what is there.
            if (::mkdirat(folder.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
                where = reached;
                error = systemError(errno);
                return ConfinedCopy::FolderFailed;
            }
            next = ::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // Kept before fstatat can overwrite errno.
            const int err = errno;
            struct stat info = {};
            where = reached;
            if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
                error = QStringLiteral("it is a symbolic link");
                return ConfinedCopy::LinkRefused;
            }
            error = systemError(err);
            return ConfinedCopy::FolderFailed;
        }
        folder.reset(next);
    }

    where = reached;
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        error = systemError(errno);
        return ConfinedCopy::CopyFailed;
    }
    const QByteArray target = QFile::encodeName(parts.constLast());
    // In the target's own folder, because a rename cannot cross file systems.
    const QByteArray temporary =
        QFile::encodeName(u'.' + parts.constLast() + u'.' + ProcessTag() + u'.'
                          + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp"));
    Fd out(::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        error = systemError(errno);
        return ConfinedCopy::CopyFailed;
    }
    // Callers pass errno as an argument, so it is read before unlinkat can change it; 0 leaves the
    // error text empty.
    const auto abandon = [&](ConfinedCopy result, int err) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        error = err ? systemError(err) : QString();
        return result;
    };
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        if (cancelled && cancelled())
            return abandon(ConfinedCopy::Cancelled, 0);
        const ssize_t n = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(ConfinedCopy::CopyFailed, errno);
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer.constData(), n))
            return abandon(ConfinedCopy::CopyFailed, errno ? errno : ENOSPC);
    }
    // The copy keeps the file's time and mode, as the extraction set them.
    struct stat original = {};
    // Done after the last write, which would otherwise renew the modification time. The mask drops
    // the set-user-ID, set-group-ID and sticky bits.
    if (::fstat(in.get(), &original) == 0) {
        const struct timespec times[2] = {original.st_atim, original.st_mtim};
        ::futimens(out.get(), times);
        ::fchmod(out.get(), original.st_mode & 0777);
    }
    // Some file systems report a failed write only on close, so this is checked before the old
    // target is replaced.
    if (::close(out.release()) != 0)
        return abandon(ConfinedCopy::CopyFailed, errno);
    // Replaces a file, or a link, of that name; never what a link points to.
    if (::renameat(folder.get(), temporary.constData(), folder.get(), target.constData()) != 0)
        return abandon(ConfinedCopy::CopyFailed, errno);
    return ConfinedCopy::Copied;
}
