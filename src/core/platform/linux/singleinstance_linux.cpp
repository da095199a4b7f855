#include "platform/singleinstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The session's runtime folder, or without one a per-user temporary folder.
QStringList candidateFolders()
{
    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir(runtime).exists())
        folders << runtime;
    const QString fallback = QDir::tempPath() + QStringLiteral("/vellum-") + QString::number(::getuid());
    if (QDir().mkpath(fallback)) {
        QFile::setPermissions(fallback, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        folders << fallback;
    }
    return folders;
}

// Percent-encoding keeps a name with "/" or ".." inside the folder.
QString fileNameFor(const QString& name, const char* suffix)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name.isEmpty() ? QStringLiteral("SingleInstance") : name))
        + QLatin1String(suffix);
}

// flock() on a file in the session's runtime folder: the kernel releases it
// with the last descriptor, so there is no stale state to clean up.
class FlockInstanceLock final : public SingleInstanceLock
{
public:
    ~FlockInstanceLock() override { release(); }

    bool tryAcquire(const QString& name) override
    {
        release();
        const QString fileName = fileNameFor(name, ".lock");
        for (const QString& folder : candidateFolders()) {
            const QByteArray path = QFile::encodeName(folder + u'/' + fileName);
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_fd = fd;
                writeOwner();
                return true;
            }
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
        }
        return false;
    }

    void release() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    bool isHeld() const override { return m_fd >= 0; }

private:
    void writeOwner() const
    {
        // The holder's process id, for whoever looks at the file; the lock itself is the flock.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(m_fd, 0) != 0)
            return;
        const ssize_t written = ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
        Q_UNUSED(written);
    }

    int m_fd = -1;
};

} // namespace

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::create()
{
    return std::make_unique<FlockInstanceLock>();
}

QString SingleInstanceLock::messageAddress(const QString& name)
{
    const QStringList folders = candidateFolders();
    return folders.isEmpty() ? QString() : folders.first() + u'/' + fileNameFor(name, ".socket");
}
