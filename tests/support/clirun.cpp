/*
 * Starts the command-line program as a child process and collects its result, and lays out the
 * folders such a run needs.
 */
#include "clirun.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

CliRun runCli(const QString& dataFolder, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), dataFolder);
    p.setProcessEnvironment(env);
    // VELLUM_CLI runs the same checks against another build.
    p.start(qEnvironmentVariable("VELLUM_CLI", QStringLiteral(VELLUM_CLI_PATH)), args);
    // This also fails if the program never started. Waiting again after the kill lets the process
    // end before p is destroyed; the empty result keeps exitCode at -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

bool makeCliFolders(const QString& root, CliFolders& folders)
{
    folders.data = root + QStringLiteral("/data");
    folders.source = root + QStringLiteral("/src");
    folders.project = root + QStringLiteral("/backup/Tool.hrp");
    return QDir().mkpath(folders.data) && QDir().mkpath(root + QStringLiteral("/backup"));
}
