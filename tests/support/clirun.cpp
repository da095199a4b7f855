/*
 * Starts vellum-cli as a child process, with VELLUM_DATA_DIR pointing at the test's data folder,
 * and collects its exit code and output. runCli() is runCliWith() without a prefix or extra
 * variables. runCliInterrupted() instead watches the files the process holds open through /proc,
 * which ties it to Linux, and sends a signal at the chosen moment. The rest of the environment is
 * inherited, so variables a test has set in its own process reach the program too.
 */
#include "clirun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

QString cliPath()
{
    // VELLUM_CLI runs the same checks against another build.
    return qEnvironmentVariable("VELLUM_CLI", QStringLiteral(VELLUM_CLI_PATH));
}

CliRun runCli(const QString& dataFolder, const QStringList& args)
{
    return runCliWith(dataFolder, args, {});
}

CliRun runCliWith(const QString& dataFolder, const QStringList& args, const QStringList& prefix,
                  const QStringList& extraEnv)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), dataFolder);
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const QString& pair : extraEnv)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    p.setProcessEnvironment(env);
    if (prefix.isEmpty())
        p.start(cliPath(), args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{cliPath()} + args);
    // After two minutes the run is given up, and the default CliRun with exit code -1 is returned.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

InterruptedRun runCliInterrupted(const QString& dataFolder, const QStringList& args, const QString& file, int signal)
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), dataFolder);
    cli.setProcessEnvironment(env);
    cli.start(cliPath(), args);
    InterruptedRun run;
    if (!cli.waitForStarted())
        return run;
    // The links in /proc show resolved paths, so the file's path is resolved as well before
    // comparing.
    const QString target = QFileInfo(file).canonicalFilePath();
    const pid_t pid = pid_t(cli.processId());
    const auto holding = [&target, pid] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const QStringList open = QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        return std::any_of(open.cbegin(), open.cend(),
                           [&](const QString& fd) { return QFile::symLinkTarget(fds + u'/' + fd) == target; });
    };
    bool seen = false;
    bool ended = false;
    // Looks about once a millisecond until the file is open or the program has ended.
    for (int i = 0; i < 20000 && !seen && !ended; ++i)
        ended = !(seen = holding()) && cli.waitForFinished(1);
    if (seen && ::kill(pid, SIGSTOP) == 0) {
        // The file may have been closed between the look and the stop, so it is checked again
        // while the process stands still. A signal sent now takes effect on SIGCONT at the latest.
        run.caught = holding() && ::kill(pid, signal) == 0;
        ::kill(pid, SIGCONT);
    }
    if (!ended && !cli.waitForFinished(120000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    // After a death by signal exitCode() means nothing, hence -1.
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(cli.readAllStandardError());
    return run;
}

bool makeCliFolders(const QString& root, CliFolders& folders)
{
    folders.data = root + QStringLiteral("/data");
    folders.source = root + QStringLiteral("/src");
    folders.project = root + QStringLiteral("/backup/Tool.hrp");
    return QDir().mkpath(folders.data) && QDir().mkpath(root + QStringLiteral("/backup"));
}
