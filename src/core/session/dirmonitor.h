#pragma once

// Watches one folder and raises OnChange on the user-interface thread after
// changes of the chosen kinds. A worker thread waits for the platform's
// change notifications and only sets an atomic flag; a 100 ms timer on the
// owner's thread turns the flag into events, one per burst of changes.
//
// Notifications do not cross the network: a change another machine makes
// on a shared folder is invisible to them. So the worker also compares the
// size and time of the folder's PollMask files every PollInterval ms, on
// network folders (PollMode Auto), always, never, or instead of the
// notifications (Only: what a copy on another machine sees of a share).

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class TOrb_DirMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString Folder READ Folder WRITE SetFolder)
    Q_PROPERTY(bool Subs READ Subs WRITE SetSubs)
    Q_PROPERTY(TOrb_NotifyOptions Options READ Options WRITE SetOptions)

public:
    enum TOrb_NotifyOption {
        fmFilename = 0x01,
        fmDirname = 0x02,
        fmAttributes = 0x04,
        fmSize = 0x08,
        fmLastWrite = 0x10,
        fmSecurity = 0x20,
    };
    Q_DECLARE_FLAGS(TOrb_NotifyOptions, TOrb_NotifyOption)
    Q_FLAG(TOrb_NotifyOptions)

    enum class PollMode { Auto, Always, Never, Only };

    explicit TOrb_DirMonitor(QObject* parent = nullptr);
    ~TOrb_DirMonitor() override;

    bool Active() const { return m_active; }
    // Activating does nothing (and the monitor stays inactive) when Folder
    // is not an existing folder or Options select nothing.
    void SetActive(bool value);
    QString Folder() const { return m_folder; }
    void SetFolder(const QString& value) { m_folder = value; }
    bool Subs() const { return m_subs; }
    void SetSubs(bool value) { m_subs = value; }
    TOrb_NotifyOptions Options() const { return m_options; }
    void SetOptions(TOrb_NotifyOptions value) { m_options = value; }

    // Read when the monitor is activated.
    PollMode pollMode() const { return m_pollMode; }
    void setPollMode(PollMode mode) { m_pollMode = mode; }
    int pollInterval() const { return m_pollInterval; }
    void setPollInterval(int ms) { m_pollInterval = qMax(100, ms); }
    QString pollMask() const { return m_pollMask; }
    void setPollMask(const QString& mask) { m_pollMask = mask; }

    // The change-notification filter bits the options stand for.
    static unsigned NotifyFilter(TOrb_NotifyOptions options);

    void DoChangedEvent();

    // Workers not yet ended, across all monitors (a worker outlives a
    // deactivation by up to one wait slice).
    static int runningWorkers();

Q_SIGNALS:
    void OnChange();
    // Once per activation, when changes from now on are seen (the worker
    // has set up its watch and taken its first look at the folder).
    void watching();

private:
    struct Worker;

    void activate();
    void deactivate();
    void tick();

    bool m_active = false;
    QString m_folder;
    bool m_subs = true;
    TOrb_NotifyOptions m_options = TOrb_NotifyOptions(fmFilename) | fmDirname | fmLastWrite;
    PollMode m_pollMode = PollMode::Auto;
    int m_pollInterval = 2000;
    QString m_pollMask = QStringLiteral("*");

    QTimer m_timer;
    std::shared_ptr<Worker> m_worker;
    // Ticks since the first change of a burst that has not been reported yet.
    int m_pendingTicks = 0;
    bool m_pending = false;
    bool m_watchingReported = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOrb_DirMonitor::TOrb_NotifyOptions)
