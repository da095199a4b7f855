// The program: one copy per session, the start-up with its splash, the
// main window, and the message loop.

#include "app/mainwindow.h"
#include "app/processlimit.h"
#include "app/splashwindow.h"
#include "app/startup.h"
#include "app/vellumcore.h"
#include "app/widgetprompt.h"
#include "buildinfo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellum"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellum"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUM_VERSION_STRING));

    // A second copy ends before it shows anything; the first is not disturbed.
    TOrb_processlimit instance;
    instance.SetInstance(QStringLiteral("Vellum"));
    instance.Loaded();
    if (instance.Exists())
        return 0;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vellum, the revision manager."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption minimized(QStringLiteral("minimized"),
                                       QStringLiteral("Start in the notification area (used by the log-on start)."));
    parser.addOption(minimized);
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A project file (.hrp) to open."),
                                 QStringLiteral("[project]"));
    parser.process(app);

    TFVellumOptions options;
    options.startMinimized = parser.isSet(minimized);
    if (!parser.positionalArguments().isEmpty())
        options.projectFile =
            QDir::toNativeSeparators(QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath());

    TSplashWindow splash;
    if (!options.startMinimized)
        splash.ShowCentered();

    WidgetPrompt prompt;
    VellumCore core(prompt);
    const QScreen* screen = QGuiApplication::primaryScreen();
    options.startup = RunStartup(core, screen ? screen->availableGeometry() : QRect());

    TFVellum window(core, options);
    prompt.setParentWidget(&window);
    prompt.setRegistry(&window.Dialogs());
    prompt.setProgressDisplay(window.Progress());
    if (!options.startMinimized)
        window.show();
    splash.close();
    // The first activation runs once the window is up, whether or not the
    // window manager makes it the active window.
    QTimer::singleShot(0, &window, [&window]() {
        if (window.FirstTime())
            window.FormActivate();
    });
    return app.exec();
}
