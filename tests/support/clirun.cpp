#include "clirun.h"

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
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
