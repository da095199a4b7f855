#include "projectfilelock.h"

#include "common/boundedread.h"
#include "common/daycount.h"
#include "common/localeformat.h"
#include "platform/lockfiles.h"
#include "platform/safefile.h"

#include <QCryptographicHash>
#include <QDir>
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

// VELLUM_LOCK_STALE_MS sets the bound for a team whose machines are often
// stopped for long (and for tests that stop a holder); the holder then
// refreshes ten times within it.
int configuredStaleMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VELLUM_LOCK_STALE_MS", &ok);
    return ok && ms >= 100 ? ms : 5 * 60 * 1000;
}

std::atomic<int> g_staleAfterMs{configuredStaleMs()};
std::atomic<int> g_refreshEveryMs{qMax(10, configuredStaleMs() / 10)};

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

// Everything but the refresh count stays as it was written; the count has
// a fixed width, so a rewrite never changes the length and a reader never
// sees the token torn.
QByteArray describeSelf(const QString& user, const QString& token, const QString& since, quint64 refresh)
{
    QString text = QStringLiteral("user=") + oneLine(user) + QStringLiteral("\nhost=")
        + oneLine(QSysInfo::machineHostName()) + QStringLiteral("\nmachine=") + oneLine(MachineIdentity())
        + QStringLiteral("\npid=") + QString::number(CurrentProcessId()) + QStringLiteral("\nsince=") + since
        + QStringLiteral("\ntoken=") + token + QStringLiteral("\nrefreshed=")
        + QStringLiteral("%1").arg(refresh, 12, 10, QLatin1Char('0')) + u'\n';
    return text.toUtf8();
}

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
        else if (key == "machine")
            holder.machine = value;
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

struct ProjectFileLock::Refresher
{
    std::mutex mutex; // also keeps a rewrite away from stillHeld's read
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
    OpenFile file;
    QString user;
    QString token;
    QString since;
    quint64 count = 0;
    QByteArray* content = nullptr;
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

QString ProjectFileLock::seenFileName() const
{
    return m_lockFile + u'.' + MachineTag() + QStringLiteral(".seen");
}

void ProjectFileLock::removeSeenFiles()
{
    const QFileInfo lock(m_lockFile);
    QDir folder = lock.absoluteDir();
    for (const QString& name :
         folder.entryList({lock.fileName() + QStringLiteral(".*.seen")}, QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
    // A note half written by a copy of this machine that was killed meanwhile.
    RemoveAbandonedTemporaries(seenFileName());
}

// The first sight is noted beside the lock for the other processes of this
// machine (the clock is the machine's, and the tag names its boot), so that
// short commands waiting one after another add up to a long watch. Removing
// such a note only makes a watch start over: never a lock broken early.
qint64 ProjectFileLock::watchedUnchangedMs(const QByteArray& content)
{
    const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().left(32);
    const qint64 now = MonotonicMs();
    if (hash != m_watchedHash) {
        m_watchedHash = hash;
        m_watchedSince = now;
        const BoundedRead seen = readBounded(seenFileName(), 256);
        const QList<QByteArray> parts = seen.data.trimmed().split(' ');
        bool ok = false;
        const qint64 since = parts.size() == 2 && parts.at(0) == hash ? parts.at(1).toLongLong(&ok) : 0;
        if (ok && since > 0 && since <= now)
            m_watchedSince = since;
        else
            WriteFileAtomically(seenFileName(), hash + ' ' + QByteArray::number(now) + '\n');
    }
    return now - m_watchedSince;
}

bool ProjectFileLock::isStale(const ProjectLockHolder& holder, const QByteArray& content)
{
    const qint64 unchanged = watchedUnchangedMs(content);
    if (!holder.valid())
        return unchanged >= qMin<qint64>(kUnwrittenGraceMs, g_staleAfterMs);
    // A process id means something only where the whole identity matches:
    // another container or machine of the same host name has its own.
    if (holder.machine == MachineIdentity() && holder.pid != CurrentProcessId() && !ProcessIsRunning(holder.pid))
        return true;
    return unchanged >= g_staleAfterMs;
}

ProjectFileLock::Outcome ProjectFileLock::tryAcquire(const QString& user)
{
    if (m_held)
        return Outcome::Acquired;
    m_error.clear();
    m_holder = ProjectLockHolder();
    m_broken = ProjectLockHolder();
    m_brokeStale = false;
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
    const QString since = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray content = describeSelf(user, token, since, 0);
    // A few rounds: breaking a stale lock, or one released just now, frees the name.
    for (int round = 0; round < 4; ++round) {
        QString error;
        OpenFile file;
        switch (CreateFileExclusively(m_lockFile, content, &error, &file)) {
        case ExclusiveCreate::Created:
            m_held = true;
            m_content = content;
            m_token = token;
            m_holder = parseHolder(content);
            removeSeenFiles();
            startRefreshing(file, user, since);
            return Outcome::Acquired;
        case ExclusiveCreate::Failed: m_error = error; return Outcome::Failed;
        case ExclusiveCreate::Exists: break;
        }
        QByteArray seen;
        if (!readSmallFile(m_lockFile, seen))
            continue; // released in between
        m_holder = parseHolder(seen);
        if (!isStale(m_holder, seen))
            return Outcome::Busy;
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
        if (ObservedUnchangedMs(breaker) >= kUnwrittenGraceMs)
            QFile::remove(breaker);
        return false;
    }
    QByteArray current;
    const bool same = readSmallFile(m_lockFile, current) && current == seen;
    if (same)
        QFile::remove(m_lockFile);
    QFile::remove(breaker);
    return same;
}

bool ProjectFileLock::stillHeld(QString* why)
{
    if (!m_held) {
        if (why)
            *why = QStringLiteral("this copy does not hold the lock");
        return false;
    }
    std::unique_lock<std::mutex> guard;
    if (m_refresher)
        guard = std::unique_lock<std::mutex>(m_refresher->mutex);
    QByteArray current;
    if (!readSmallFile(m_lockFile, current)) {
        if (why)
            *why = QStringLiteral("its lock file was removed");
        return false;
    }
    const ProjectLockHolder now = parseHolder(current);
    if (now.token == m_token && !m_token.isEmpty())
        return true;
    if (why)
        *why = QStringLiteral("its lock was taken over by ") + now.describe();
    return false;
}

void ProjectFileLock::release()
{
    if (!m_held)
        return;
    stopRefreshing();
    m_held = false;
    // Someone who took this lock for stale owns the file now: leave theirs
    // alone. The token tells, not the whole content: a mount that shows a
    // refresh late must not make a lock outlive its holder.
    QByteArray current;
    if (readSmallFile(m_lockFile, current) && parseHolder(current).token == m_token && !m_token.isEmpty())
        QFile::remove(m_lockFile);
    m_content.clear();
    m_token.clear();
}

void ProjectFileLock::startRefreshing(const OpenFile& file, const QString& user, const QString& since)
{
    m_refresher = std::make_unique<Refresher>();
    Refresher* r = m_refresher.get();
    r->file = file;
    r->user = user;
    r->token = m_token;
    r->since = since;
    r->content = &m_content;
    r->thread = std::thread([r] {
        std::unique_lock<std::mutex> lock(r->mutex);
        while (!r->stop) {
            if (r->wake.wait_for(lock, std::chrono::milliseconds(g_refreshEveryMs.load()), [r] { return r->stop; }))
                break;
            // A new content, written into the file this holder created: if
            // someone broke the lock and made their own, theirs stays as it is.
            const QByteArray next = describeSelf(r->user, r->token, r->since, ++r->count);
            if (RewriteOpenFile(r->file, next))
                *r->content = next;
        }
    });
}

void ProjectFileLock::stopRefreshing()
{
    if (!m_refresher)
        return;
    {
        std::lock_guard<std::mutex> lock(m_refresher->mutex);
        m_refresher->stop = true;
    }
    m_refresher->wake.notify_all();
    m_refresher->thread.join();
    CloseOpenFile(m_refresher->file);
    m_refresher.reset();
}
