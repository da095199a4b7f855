#pragma once

// The main window's watch on the backup location of the open project: the
// monitoring control its refresh runs, and the handler that reports which
// project files changed and offers to reopen the open one when another
// user rewrote it. One per core, for the whole run.

#include "session/dirmonitor.h"

#include <QObject>

class VellumCore;

class FolderMonitoring : public QObject
{
    Q_OBJECT

public:
    explicit FolderMonitoring(VellumCore& core);

    // The core's instance, created at first use.
    static FolderMonitoring& of(VellumCore& core);

    // Step 10 of the main window's refresh: start, move or stop the monitor
    // as settings `disablemonitoring` and `projectpath` say.
    void apply();

    // The monitor's OnChange handler; while long work runs the report waits
    // for its end.
    void handleChange();

    TOrb_DirMonitor& monitor() { return m_monitor; }

    static QString reopenQuestion(const QString& modifier);

Q_SIGNALS:
    // The alert wants the main window restored and in front of others.
    void bringToFrontRequested();

private:
    // Reports the project files written around `now` (a day count).
    void report(double now);

    VellumCore& m_core;
    TOrb_DirMonitor m_monitor;
    double m_deferredAt = 0; // when a change waiting for long work was seen
};
