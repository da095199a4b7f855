#pragma once

// The exclusive lock of a project file, shared by every copy of the program
// on every machine that uses the backup location: a file "<project
// file>.lock" beside it, created only when none exists. It names its holder
// (user, machine, process, time), so whoever waits can say who is busy.
// Whoever holds it may read the project file, check that nobody changed it,
// and write it as one step; archives of the project are written under it
// too.
//
// A lock whose holder is gone is broken: on the holder's own machine (the
// whole machine identity matches, see MachineIdentity) as soon as its
// process no longer runs; otherwise only once the waiter has itself watched
// the lock go unrefreshed for a bound, on its own monotonic clock. A live
// holder rewrites the lock's content regularly, so a refresh shows on any
// file system and no machine's clock is compared with another's. A holder
// stopped longer than the bound (a laptop closed) loses its lock, and finds
// that out by checking its token right before it writes (stillHeld).

#include "platform/lockfiles.h"

#include <QDateTime>
#include <QString>

#include <memory>

struct ProjectLockHolder
{
    QString user;
    QString host;
    QString machine; // MachineIdentity() of the holder; empty in locks of older versions
    qint64 pid = 0;
    QDateTime since;
    QString token; // tells one acquisition from another
    bool valid() const { return pid > 0 && !host.isEmpty(); }
    // "alice on build-7 (process 4242) since 10:31:02"
    QString describe() const;
};

class ProjectFileLock
{
public:
    enum class Outcome { Acquired, Busy, Failed };

    explicit ProjectFileLock(const QString& projectFile);
    ~ProjectFileLock();
    ProjectFileLock(const ProjectFileLock&) = delete;
    ProjectFileLock& operator=(const ProjectFileLock&) = delete;

    static QString lockFileName(const QString& projectFile);

    // One attempt; a stale lock in the way is broken first (see brokenHolder()).
    Outcome tryAcquire(const QString& user);
    bool held() const { return m_held; }
    // Removes the lock file when it is still this holder's.
    void release();
    // Whether the lock file still carries this holder's token; `why` says
    // what happened to it otherwise. Call right before committing anything.
    bool stillHeld(QString* why = nullptr);

    QString projectFile() const { return m_projectFile; }
    // After Busy: who holds it. After Failed: why not.
    ProjectLockHolder holder() const { return m_holder; }
    QString errorString() const { return m_error; }
    // The last attempt broke a stale lock; whose it was.
    bool brokeStale() const { return m_brokeStale; }
    ProjectLockHolder brokenHolder() const { return m_broken; }

    // How old an unrefreshed lock of another machine may get, and how often
    // a holder refreshes its own; tests shorten both.
    static void setTimings(int staleAfterMs, int refreshEveryMs);
    static int staleAfterMs();

private:
    bool isStale(const ProjectLockHolder& holder, const QByteArray& content);
    // How long this machine has watched the lock hold exactly `content`.
    qint64 watchedUnchangedMs(const QByteArray& content);
    QString seenFileName() const;
    void removeSeenFiles();
    bool breakStale(const QByteArray& seen);
    void startRefreshing(const OpenFile& file, const QString& user, const QString& since);
    void stopRefreshing();

    QString m_projectFile;
    QString m_lockFile;
    bool m_held = false;
    ProjectLockHolder m_holder;
    ProjectLockHolder m_broken;
    bool m_brokeStale = false;
    QString m_error;
    QByteArray m_content;
    QString m_token;
    QByteArray m_watchedHash;
    qint64 m_watchedSince = 0;
    struct Refresher;
    std::unique_ptr<Refresher> m_refresher;
};
