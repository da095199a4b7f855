#include "platform/desktopservices.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

// The first of the candidate programs that is installed; an environment
// variable may name another (also how tests keep real programs from starting).
QStringList resolve(const char* variable, const QList<QStringList>& candidates)
{
    const QString chosen = qEnvironmentVariable(variable);
    if (!chosen.isEmpty())
        return QProcess::splitCommand(chosen);
    for (const QStringList& candidate : candidates) {
        if (!QStandardPaths::findExecutable(candidate.first()).isEmpty())
            return candidate;
    }
    return {};
}

bool startDetached(QStringList command, const QStringList& arguments = {})
{
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command + arguments);
}

// How long an opener has to say that it found nothing to open with. The
// desktop's opener reports that by its exit status ("no method available");
// one still running after this has started the program and may run as long
// as the program does.
constexpr int kVerdictMs = 1500;

bool runOpener(QStringList command, const QString& target)
{
    if (command.isEmpty())
        return false;
    auto* process = new QProcess;
    process->setProgram(command.takeFirst());
    process->setArguments(command << target);
    // Nobody reads the opener's output; a pipe nobody reads could stall it.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (process->waitForFinished(kVerdictMs)) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    // Still running: it is left to end in its own time, watched from the
    // main thread, which outlives this call.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (QCoreApplication* app = QCoreApplication::instance())
        process->moveToThread(app->thread());
    return true;
}

class XdgDesktopServices : public DesktopServices
{
public:
    bool openDocument(const QString& path) override { return runOpener(opener(), path); }
    bool openUrl(const QString& url) override { return runOpener(opener(), url); }
    bool exploreFolder(const QString& folder) override { return runOpener(opener(), folder); }
    bool startTerminal() override
    {
        return startDetached(resolve("VELLUM_TERMINAL_COMMAND",
                                     {{QStringLiteral("x-terminal-emulator")},
                                      {QStringLiteral("gnome-terminal")},
                                      {QStringLiteral("konsole")},
                                      {QStringLiteral("xfce4-terminal")},
                                      {QStringLiteral("xterm")}}));
    }
    bool startTextEditor() override
    {
        return startDetached(
            resolve("VELLUM_EDITOR_COMMAND",
                    {{QStringLiteral("gnome-text-editor")},
                     {QStringLiteral("gedit")},
                     {QStringLiteral("kate")},
                     {QStringLiteral("kwrite")},
                     {QStringLiteral("mousepad")},
                     {QStringLiteral("xed")},
                     {QStringLiteral("pluma")},
                     {QStringLiteral("featherpad")},
                     {QStringLiteral("x-terminal-emulator"), QStringLiteral("-e"), QStringLiteral("editor")}}));
    }

private:
    static QStringList opener() { return resolve("VELLUM_OPEN_COMMAND", {{QStringLiteral("xdg-open")}}); }
};

} // namespace

DesktopServices* CreatePlatformDesktopServices()
{
    return new XdgDesktopServices;
}
