/*
 * Runs vellum-cli as a child that halts itself and steers it from outside. start() hands over the
 * data folder and the stop point as environment variables, and waitUntilStopped() polls the kernel
 * for the process state. The test then ends the child with kill(), or lets it go on and collects
 * its result with finish(). whyNotStopped() calls finish() itself, which reads the output away, so
 * use one or the other.
 */
#include "stoppedcli.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace {

// The state letter of /proc/<pid>/stat: "T" once the process stopped.
char processState(qint64 pid)
{
    // A file of the kernel's: its size says 0, so it is read, not measured.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray stat = file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
    // The program name stands in parentheses and may itself hold spaces or ')', so the last one
    // counts: in "12 (a) b) T 1" the state is two characters after it.
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : '?';
}

} // namespace

StoppedCli::~StoppedCli()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void StoppedCli::start(const QString& dataFolder, const QStringList& args, const QString& point, const QStringList& env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VELLUM_DATA_DIR"), dataFolder);
    e.insert(QStringLiteral("VELLUM_TEST_STOP_AT"), point);
    // Splits at the first '=' only, so "A=b=c" sets A to "b=c". Coming last, these pairs can
    // override the two variables above.
    for (const QString& pair : env)
        e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    m_process.setProcessEnvironment(e);
    m_process.start(cliPath(), args);
}

bool StoppedCli::waitUntilStopped(int timeoutMs)
{
    if (!m_process.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    // The 2 ms wait for the end in this loop is also the pause between two looks at the state.
    while (waited.elapsed() < timeoutMs) {
        if (processState(m_process.processId()) == 'T')
            return true;
        // Ended without reaching the point: nothing is left to wait for.
        if (m_process.waitForFinished(2))
            return false;
    }
    return false;
}

bool StoppedCli::kill()
{
    m_process.kill();
    // A kill signal ends even a stopped process; CrashExit tells that from an exit of its own.
    return m_process.waitForFinished() && m_process.exitStatus() == QProcess::CrashExit;
}

void StoppedCli::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

CliRun StoppedCli::finish()
{
    // A child still stopped would never end, and the wait below would run into its limit.
    resume();
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(120000)) {
        m_process.kill();
        m_process.waitForFinished();
        return {};
    }
    return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
            QString::fromLocal8Bit(m_process.readAllStandardOutput()),
            QString::fromLocal8Bit(m_process.readAllStandardError())};
}

QString StoppedCli::whyNotStopped()
{
    const bool started = m_process.state() != QProcess::NotRunning || m_process.exitStatus() == QProcess::NormalExit;
    const CliRun run = finish();
    return (started ? QStringLiteral("exit code %1").arg(run.exitCode) : QString()) + u' ' + m_process.errorString()
        + u'\n' + run.out + run.err;
}
