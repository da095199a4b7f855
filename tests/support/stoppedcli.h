#pragma once

// vellum-cli started in the background to stop itself at one of the named
// points of platform/stoppoints.h: the test then kills it there, or lets
// another copy work meanwhile and lets it go on.

#include "clirun.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class StoppedCli
{
public:
    StoppedCli() = default;
    ~StoppedCli();
    StoppedCli(const StoppedCli&) = delete;
    StoppedCli& operator=(const StoppedCli&) = delete;

    // `env` as runCliWith takes it ("NAME=value").
    void start(const QString& dataFolder, const QStringList& args, const QString& point, const QStringList& env = {});
    // Until it stopped itself at the point; false when it ended without
    // reaching it (its output then says why) or did not get there in time.
    bool waitUntilStopped(int timeoutMs = 60000);
    // As a crash or a power cut would end it there; false when it had
    // ended already.
    bool kill();
    void resume();
    // Waits for it to end.
    CliRun finish();
    // After waitUntilStopped failed: how it ended, with its output.
    QString whyNotStopped();

private:
    QProcess m_process;
};
