/*
 * Takes, keeps alive and gives back a lock file beside the project file. tryAcquire() creates the
 * file exclusively; when one exists, it reads the holder, judges by process and age whether it is
 * stale, and either reports Busy or breaks it and tries again. Once the lock is held, a background
 * thread renews the file's time stamp so that other copies do not judge it stale. The exact bytes
 * written, with their random token, serve as proof of ownership, and both breaking and releasing
 * compare them before removing anything.
 */
#include "projectfilelock.h"

#include "common/daycount.h"
#include "common/localeformat.h"
#include "platform/lockfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Atomic because refresher threads read the interval while setTimings() may be storing a new one.
// With the defaults a holder refreshes ten times within the 5 minutes after which its lock counts
// as stale, so a few missed refreshes do not cost it the lock.
std::atomic<int> g_staleAfterMs{5 * 60 * 1000};
std::atomic<int> g_refreshEveryMs{30 * 1000};

// A lock file is written right after it is created; one found empty is
// only taken for abandoned once it stayed so for this long.
constexpr qint64 kUnwrittenGraceMs = 10 * 1000;

// parseHolder() reads one field per line, so a line break inside a value would start a field of
// its own.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

QByteArray describeSelf(const QString& user, const QString& token)
{
    QString text = QStringLiteral("user=") + oneLine(user) + QStringLiteral("\nhost=")
        + oneLine(QSysInfo::machineHostName()) + QStringLiteral("\npid=") + QString::number(CurrentProcessId())
        + QStringLiteral("\nsince=") + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)
        + QStringLiteral("\ntoken=") + token + u'\n';
    return text.toUtf8();
}

// Splits at the first '=', so a value may contain further ones. Lines without a key and unknown
// keys are skipped; an empty or half-written file therefore gives a holder whose valid() is false.
ProjectLockHolder parseHolder(const QByteArray& content)
{
    ProjectLockHolder holder;
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "user")
            holder.user = value;
        else if (key == "host")
            holder.host = value;
        else if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "since")
            holder.since = QDateTime::fromString(value, Qt::ISODateWithMs);
        else if (key == "token")
            holder.token = value;
    }
    return holder;
}

// False also covers a file that vanished, which tryAcquire() takes as released. At most 4096 bytes
// are read, so lock contents must stay below that for the comparisons with m_content to match.
bool readSmallFile(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    content = file.read(4096);
    return true;
}

} // namespace

QString ProjectLockHolder::describe() const
{
    QString text = user.isEmpty() ? QStringLiteral("an unnamed user") : user;
    if (!host.isEmpty())
        text += QStringLiteral(" on ") + host;
    if (pid > 0)
        text += QStringLiteral(" (process ") + QString::number(pid) + u')';
    if (since.isValid())
        text += QStringLiteral(" since ") + LocaleFormat::DateTimeToStr(DateTimeToDays(since.toLocalTime()));
    return text;
}

// The mutex guards `stop`; the thread holds it except while it waits on `wake`.
struct ProjectFileLock::Refresher
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

ProjectFileLock::ProjectFileLock(const QString& projectFile)
    : m_projectFile(projectFile)
    , m_lockFile(lockFileName(projectFile))
{
}

ProjectFileLock::~ProjectFileLock()
{
    release();
}

QString ProjectFileLock::lockFileName(const QString& projectFile)
{
    return projectFile + QStringLiteral(".lock");
}

void ProjectFileLock::setTimings(int staleAfterMs, int refreshEveryMs)
{
    g_staleAfterMs = staleAfterMs;
    g_refreshEveryMs = refreshEveryMs;
}

int ProjectFileLock::staleAfterMs()
{
    return g_staleAfterMs;
}

bool ProjectFileLock::isStale(const ProjectLockHolder& holder, qint64 ageMs) const
{
    // No usable holder, perhaps a file still being written: the shorter bound applies, by default
    // min(10 s, 300 s) = 10 s.
    if (!holder.valid())
        return ageMs > qMin<qint64>(kUnwrittenGraceMs, g_staleAfterMs);
    // A process number means something only on its own machine. When the process does run, the age
    // below still decides.
    if (holder.host == QSysInfo::machineHostName() && !ProcessIsRunning(holder.pid))
        return true;
    return ageMs > g_staleAfterMs;
}

ProjectFileLock::Outcome ProjectFileLock::tryAcquire(const QString& user)
{
    if (m_held)
        return Outcome::Acquired;
    m_error.clear();
    m_holder = ProjectLockHolder();
    // Cleared once per attempt and not per round, so a lock broken in round one is still reported
    // when round two acquires.
    m_broken = ProjectLockHolder();
    m_brokeStale = false;
    // Makes the content unique even for two acquisitions by the same user and process.
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    const QByteArray content = describeSelf(user, token);
    // A few rounds: breaking a stale lock, or one released just now, frees the name.
    for (int round = 0; round < 4; ++round) {
        QString error;
        switch (CreateFileExclusively(m_lockFile, content, &error)) {
        case ExclusiveCreate::Created:
            m_held = true;
            m_content = content;
            m_holder = parseHolder(content);
            startRefreshing();
            return Outcome::Acquired;
        case ExclusiveCreate::Failed: m_error = error; return Outcome::Failed;
        case ExclusiveCreate::Exists: break;
        }
        QByteArray seen;
        if (!readSmallFile(m_lockFile, seen))
            continue; // released in between
        const QFileInfo info(m_lockFile);
        // A time stamp ahead of this machine's clock gives a negative age, which counts as fresh.
        const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
        m_holder = parseHolder(seen);
        if (!isStale(m_holder, age))
            return Outcome::Busy;
        // False when another copy is breaking the lock or has replaced it; the next round looks at
        // the file afresh.
        if (breakStale(seen)) {
            m_broken = m_holder;
            m_brokeStale = true;
        }
    }
    return Outcome::Busy;
}

// Copies that find the same stale lock at once take turns through a second
// lock file; whoever holds that one removes the stale lock only if it is
// still the one judged stale (another may have replaced it meanwhile).
bool ProjectFileLock::breakStale(const QByteArray& seen)
{
    const QString breaker = m_lockFile + QStringLiteral(".break");
    if (CreateFileExclusively(breaker, QByteArray()) != ExclusiveCreate::Created) {
        // Left by a copy that died while breaking: breaking takes a moment only.
        const QFileInfo info(breaker);
        // Even after clearing the leftover this attempt gives up; a later one can then create the
        // breaker file itself.
        if (info.exists() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnwrittenGraceMs)
            QFile::remove(breaker);
        return false;
    }
    QByteArray current;
    // Read again now that the breaker file is held: equal bytes, token included, mean it is still
    // the lock judged stale.
    const bool same = readSmallFile(m_lockFile, current) && current == seen;
    if (same)
        QFile::remove(m_lockFile);
    QFile::remove(breaker);
    return same;
}

void ProjectFileLock::release()
{
    if (!m_held)
        return;
    // The thread must be gone before the file is, or it could renew the time stamp of a lock that
    // another copy creates under the same name.
    stopRefreshing();
    m_held = false;
    // Someone who took this lock for stale owns the file now: leave theirs alone.
    QByteArray current;
    if (readSmallFile(m_lockFile, current) && current == m_content)
        QFile::remove(m_lockFile);
    m_content.clear();
}

void ProjectFileLock::startRefreshing()
{
    m_refresher = std::make_unique<Refresher>();
    Refresher* r = m_refresher.get();
    const QString path = m_lockFile;
    // The thread uses the Refresher through a plain pointer, which stays valid because
    // stopRefreshing() joins before it frees the object. The path is copied, so the thread does
    // not touch the lock object's members.
    r->thread = std::thread([r, path] {
        std::unique_lock<std::mutex> lock(r->mutex);
        while (!r->stop) {
            // True means `stop` was set; a timeout returns false and leads to a refresh. The
            // interval is loaded on each turn, so setTimings() takes effect from the next wait.
            if (r->wake.wait_for(lock, std::chrono::milliseconds(g_refreshEveryMs.load()), [r] { return r->stop; }))
                break;
            RefreshFileTime(path);
        }
    });
}

void ProjectFileLock::stopRefreshing()
{
    if (!m_refresher)
        return;
    {
        // Setting `stop` under the mutex keeps the wake-up from falling between the thread's check
        // and its sleep, which would delay the join by a whole interval.
        std::lock_guard<std::mutex> lock(m_refresher->mutex);
        m_refresher->stop = true;
    }
    m_refresher->wake.notify_all();
    m_refresher->thread.join();
    m_refresher.reset();
}
