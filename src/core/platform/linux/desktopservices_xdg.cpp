#include "platform/desktopservices.h"

#include <QProcess>
#include <QStandardPaths>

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

class XdgDesktopServices : public DesktopServices
{
public:
    bool openDocument(const QString& path) override { return startDetached(opener(), {path}); }
    bool openUrl(const QString& url) override { return startDetached(opener(), {url}); }
    bool exploreFolder(const QString& folder) override { return startDetached(opener(), {folder}); }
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
