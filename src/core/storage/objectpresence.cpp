/*
 * Keeps a small timestamp object fresh in each project folder this process works in, and judges
 * from such objects whether another writer has stopped. A single Presence holds the set of paths
 * and a background thread that rewrites them at a fixed interval. KeepStorePresence() adds a
 * folder and starts the thread when needed; EndStorePresence() stops the thread and then removes
 * the objects. StoreWriterGone() touches no store: its caller supplies the times it has seen.
 */
#include "objectpresence.h"

#include "platform/lockfiles.h"
#include "storage/backupstore.h"
#include "storage/objectstore.h"

#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString kPrefix = QStringLiteral(".vellum-alive.");

// Five minutes against a refresh every 30 seconds: about ten refreshes in a row must fail before a
// live writer looks stale. Both are atomic because the refresh thread reads the interval while
// another thread may set it.
std::atomic<int> g_staleAfterMs{5 * 60 * 1000};
std::atomic<int> g_refreshEveryMs{30 * 1000};

// The objects this process keeps fresh, and the thread that does it.
class Presence
{
public:
    static Presence& instance()
    {
        static Presence presence;
        return presence;
    }

    void keep(const QString& folder)
    {
        const QString path = StorePath::join(folder, StorePresenceName(ProcessTag()));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A folder already kept needs nothing more, so repeated calls cost no request.
            if (m_paths.contains(path))
                return;
            m_paths.insert(path);
            // True before the first start and again after end() has joined the thread.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        // The first write runs on the caller's thread, without waiting for the next interval, and
        // outside the lock so that a slow store does not block the others.
        touch(path);
    }

    void end()
    {
        QSet<QString> paths;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            paths = m_paths;
            m_paths.clear();
        }
        m_wake.notify_all();
        // Joined without the mutex, which run() needs in order to leave its wait. The removals
        // follow the join, or a late refresh could create an object again.
        if (m_thread.joinable())
            m_thread.join();
        // A run that ends does not wait long for a store that does not
        // answer: a presence left behind goes stale on its own.
        for (const QString& path : paths) {
            const S3Path where = ParseS3Path(path);
            ObjectStore::Client client = ObjectStore::forPath(path)->client();
            client->setPatience(3000, 1);
            client->remove(where.bucket, where.key);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Lets a later keep() start a new thread that does not stop at once.
        m_stop = false;
    }

    // At exit the stores may be gone already: only the thread is stopped;
    // EndStorePresence() removes the objects while everything still works.
    ~Presence()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static void touch(const QString& path)
    {
        // The content changes with every refresh, so the object is rewritten, not kept.
        const S3Path where = ParseS3Path(path);
        ObjectStore::Client client = ObjectStore::forPath(path)->client();
        client->setPatience(10000, 2);
        client->put(where.bucket, where.key, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8());
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            // True means stop was asked for; a timeout gives false and leads to a refresh. The
            // interval is read anew each round, so a change applies from the next wait.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(g_refreshEveryMs.load()), [this] { return m_stop; }))
                break;
            // Works on a copy so that the requests run with the mutex released.
            const QSet<QString> paths = m_paths;
            lock.unlock();
            for (const QString& path : paths)
                touch(path);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    QSet<QString> m_paths;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

void KeepStorePresence(const QString& projectFolder)
{
    Presence::instance().keep(projectFolder);
}

void EndStorePresence()
{
    Presence::instance().end();
}

QString StoreWriterKey()
{
    return QStringLiteral("vellum-writer");
}

QString StorePresenceName(const QString& tag)
{
    return kPrefix + tag;
}

QString StorePresenceTag(const QString& name)
{
    return name.startsWith(kPrefix) ? name.mid(kPrefix.size()) : QString();
}

bool StoreWriterGone(const QString& tag, const QHash<QString, QDateTime>& seen, const QDateTime& storeNow)
{
    if (tag.isEmpty())
        return true;
    if (TagIsThisMachine(tag))
        return TaggedWriterGone(tag, QString(), 0);
    const auto it = seen.constFind(tag);
    // Another machine's writer with no presence object, or one without a usable time, counts as
    // gone.
    if (it == seen.constEnd() || !it->isValid())
        return true;
    // With the default bound, a refresh at 12:00:00 still counts at 12:05:00 (exactly 300000 ms)
    // and no longer at 12:05:01.
    return it->msecsTo(storeNow) > g_staleAfterMs.load();
}

void SetStorePresenceTimings(int staleAfterMs, int refreshEveryMs)
{
    g_staleAfterMs = staleAfterMs;
    g_refreshEveryMs = refreshEveryMs;
}
