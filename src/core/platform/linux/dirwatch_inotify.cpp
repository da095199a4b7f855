#include "platform/dirwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr unsigned kAllKinds = DirWatchFilter::FileName | DirWatchFilter::DirName | DirWatchFilter::Attributes
    | DirWatchFilter::Size | DirWatchFilter::LastWrite | DirWatchFilter::Security;

uint32_t inotifyMask(unsigned filter, bool subfolders)
{
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (DirWatchFilter::FileName | DirWatchFilter::DirName))
        mask |= kNameEvents;
    if (filter & (DirWatchFilter::Attributes | DirWatchFilter::Security))
        mask |= IN_ATTRIB;
    if (filter & DirWatchFilter::Size)
        mask |= IN_MODIFY;
    // A file replaced by a rename, or given a new time stamp, has a new
    // last-write time as much as one written in place.
    if (filter & DirWatchFilter::LastWrite)
        mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO;
    // New subfolders must be seen to be watched in turn.
    if (subfolders)
        mask |= IN_CREATE | IN_MOVED_TO;
    return mask;
}

// The kinds of change one event stands for. inotify cannot tell a time
// stamp from a permission change, so IN_ATTRIB counts as all three; an
// extra event is harmless, a missed one is not.
unsigned kindsOf(uint32_t m)
{
    unsigned kinds = 0;
    const bool dir = (m & IN_ISDIR) != 0;
    if (m & kNameEvents)
        kinds |= dir ? DirWatchFilter::DirName : DirWatchFilter::FileName;
    if ((m & IN_MOVED_TO) && !dir)
        kinds |= DirWatchFilter::LastWrite;
    if (m & IN_MODIFY)
        kinds |= DirWatchFilter::Size | DirWatchFilter::LastWrite;
    if (m & IN_CLOSE_WRITE)
        kinds |= DirWatchFilter::LastWrite;
    if (m & IN_ATTRIB)
        kinds |= DirWatchFilter::Attributes | DirWatchFilter::Security | DirWatchFilter::LastWrite;
    if (m & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW))
        kinds |= kAllKinds;
    return kinds;
}

class InotifyWatch : public DirectoryWatch
{
public:
    ~InotifyWatch() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QString& folder, bool subfolders, unsigned filter) override
    {
        if (m_fd >= 0 || !QFileInfo(folder).isDir())
            return false;
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_filter = filter;
        m_subfolders = subfolders;
        m_mask = inotifyMask(filter, subfolders);
        if (!addWatch(folder, true)) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        return true;
    }

    Wait wait(int timeoutMs) override
    {
        if (m_fd < 0)
            return Wait::Failed;
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, qMax(0, timeoutMs));
        if (ready < 0)
            return errno == EINTR ? Wait::Timeout : Wait::Failed;
        if (ready == 0)
            return Wait::Timeout;
        return drain() ? Wait::Changed : Wait::Timeout;
    }

private:
    bool addWatch(const QString& folder, bool root)
    {
        const QByteArray path = QFile::encodeName(folder);
        // Below the root no link is followed, so a link cannot lead the
        // watch out of the folder or round in a loop.
        const uint32_t flags = m_mask | IN_ONLYDIR | (root ? 0u : uint32_t(IN_DONT_FOLLOW));
        const int wd = inotify_add_watch(m_fd, path.constData(), flags);
        if (wd < 0)
            return false;
        m_folders.insert(wd, folder);
        if (m_subfolders) {
            const QFileInfoList subs =
                QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
            for (const QFileInfo& sub : subs)
                addWatch(sub.filePath(), false);
        }
        return true;
    }

    // Reads every queued event; true when one of them is of a kind asked for.
    bool drain()
    {
        bool changed = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_IGNORED) {
                    m_folders.remove(event->wd);
                    continue;
                }
                if (m_subfolders && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))
                    && event->len > 0) {
                    const QString parent = m_folders.value(event->wd);
                    if (!parent.isEmpty())
                        addWatch(parent + QLatin1Char('/') + QFile::decodeName(event->name), false);
                }
                if (kindsOf(event->mask) & m_filter)
                    changed = true;
            }
        }
        return changed;
    }

    int m_fd = -1;
    unsigned m_filter = 0;
    bool m_subfolders = false;
    uint32_t m_mask = 0;
    QHash<int, QString> m_folders;
};

} // namespace

std::unique_ptr<DirectoryWatch> DirectoryWatch::create()
{
    return std::make_unique<InotifyWatch>();
}
