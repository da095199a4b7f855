#pragma once

// The main window's watch on the backup location of the open project: the
// monitoring control its refresh runs, and the handler that reports which
// project files changed and offers to reopen the open one when another
// user rewrote it. One per core, for the whole run.

#include "session/dirmonitor.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <thread>

class VellumCore;

class FolderMonitoring : public QObject
{
    Q_OBJECT

public:
    explicit FolderMonitoring(VellumCore& core);
    ~FolderMonitoring() override;

    // The core's instance, created at first use.
    static FolderMonitoring& of(VellumCore& core);

    // Step 10 of the main window's refresh: start, move or stop the monitor
    // as settings `disablemonitoring` and `projectpath` say.
    void apply();

    // The monitor's OnChange handler; while long work runs the report waits
    // for its end.
    void handleChange();

    TOrb_DirMonitor& monitor() { return m_monitor; }
    // Watching now: the folder's monitor runs, or a store is polled.
    bool watching() const;
    // A backup location on an object store sends no notifications: its
    // project files' ETags are compared every this many milliseconds.
    void setStorePollInterval(int milliseconds);

    static QString reopenQuestion(const QString& modifier);

Q_SIGNALS:
    // The alert wants the main window restored and in front of others.
    void bringToFrontRequested();

private:
    // A project file of a store whose ETag changed since the last poll.
    struct StoredChange
    {
        QString name;
        QString path;
        QString modifier;
        double written = 0; // local day count
    };

    // Reports the project files written around `now` (a day count).
    void report(double now);
    void pollStore();
    void reportStored(const QVector<StoredChange>& changes);
    void stopPolling();

    VellumCore& m_core;
    TOrb_DirMonitor m_monitor;
    double m_deferredAt = 0; // when a change waiting for long work was seen

    QTimer m_storeTimer;
    QString m_storeFolder;
    QHash<QString, QString> m_storeVersions; // project file name -> ETag at the last poll
    bool m_storeKnown = false;               // a first poll has noted the versions
    QVector<StoredChange> m_storeDeferred;
    std::atomic<bool> m_polling{false};
    std::thread m_poll;
};
