#include "platform/mailclient.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

// xdg-email takes every field as its own argument and builds the mailto
// address itself; no shell sees any of them. It turns each line break of
// the body into CR LF, so the body goes over with plain line feeds.
QStringList xdgEmailArguments(const MailMessage& message)
{
    QStringList args{QStringLiteral("--utf8")};
    const auto addAll = [&args](const QString& option, const QStringList& values) {
        for (const QString& value : values)
            args << option << value;
    };
    addAll(QStringLiteral("--to"), message.to);
    addAll(QStringLiteral("--cc"), message.cc);
    addAll(QStringLiteral("--bcc"), message.bcc);
    // xdg-email refuses an empty value after an option.
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    QString body = message.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    addAll(QStringLiteral("--attach"), message.attachments);
    return args;
}

class XdgMailClient final : public MailClient
{
public:
    MailHandOver handOver(const MailMessage& message, const QString& command, int waitMs) override
    {
        const QString program = command.isEmpty() ? QStringLiteral("xdg-email") : command;
        // Not owned by anything: a mail program that xdg-email runs in the
        // foreground must survive this program's end.
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(xdgEmailArguments(message));
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());

        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        process->start();
        // The window keeps painting while the command starts, but takes no input.
        if (process->state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);

        MailHandOver result;
        if (process->state() != QProcess::NotRunning) {
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            result.handedOver = true;
            return result;
        }
        if (process->error() == QProcess::FailedToStart) {
            result.code = -2;
            result.detail = program + QStringLiteral(" could not be started: ") + process->errorString();
        } else if (process->exitStatus() == QProcess::CrashExit) {
            result.code = -3;
            result.detail = program + QStringLiteral(" crashed.");
        } else if (process->exitCode() != 0) {
            result.code = process->exitCode();
            result.detail =
                program + QStringLiteral(" ended with exit code ") + QString::number(result.code) + QLatin1Char('.');
        } else {
            result.handedOver = true;
        }
        delete process;
        return result;
    }
};

} // namespace

MailClient* CreatePlatformMailClient()
{
    return new XdgMailClient;
}
