#include "clirun.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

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
    for (const QString& pair : extraEnv)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    p.setProcessEnvironment(env);
    if (prefix.isEmpty())
        p.start(cliPath(), args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{cliPath()} + args);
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
