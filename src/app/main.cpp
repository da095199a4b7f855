// The program: one copy per session, the start-up with its splash, the
// main window, and the message loop.

#include "app/mainwindow.h"
#include "app/processlimit.h"
#include "app/splashwindow.h"
#include "app/startup.h"
#include "app/vellumcore.h"
#include "app/widgetprompt.h"
#include "buildinfo.h"
#include "components/trayicon.h"
#include "platform/endrequests.h"
#include "storage/backupstore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Watched from the start, so a request to end never kills the program
    // halfway: it ends as a closed window does once the window is there.
    std::unique_ptr<EndRequests> endRequests = EndRequests::create();
    endRequests->start();
    QApplication::setApplicationName(QStringLiteral("Vellum"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUM_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("vellum"));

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
        options.projectFile = QDir::toNativeSeparators(StorePath::absolute(parser.positionalArguments().constFirst()));

    // A second copy shows nothing: it hands its project (if any) to the
    // running copy, which comes to the front and opens it.
    TOrb_processlimit instance;
    instance.SetInstance(QStringLiteral("Vellum"));
    instance.Loaded();
    if (instance.Exists()) {
        const QStringList handed = options.projectFile.isEmpty() ? QStringList() : QStringList{options.projectFile};
        if (!TOrb_processlimit::SendToRunning(instance.Instance(), handed))
            qWarning("Vellum is already running but does not answer.");
        return 0;
    }
    // What later starts hand over before the window exists waits for it.
    QList<QStringList> handedOver;
    TFVellum* shown = nullptr;
    bool endRequested = false;
    QObject::connect(&instance, &TOrb_processlimit::OnMessage, &app, [&](const QStringList& arguments) {
        if (shown)
            shown->ShowFromAnotherStart(arguments.value(0));
        else
            handedOver.append(arguments);
    });
    if (!instance.Listen())
        qWarning("Vellum cannot listen for later starts; they will end without a word.");

    // Without a notification area a window started "in the tray" could not
    // be reached: it starts as a window then (the window logs why).
    const bool intoTray = options.startMinimized && TOrb_trayicon::TrayAvailable();
    TSplashWindow splash;
    if (!intoTray)
        splash.ShowCentered();

    WidgetPrompt prompt;
    QObject::connect(endRequests.get(), &EndRequests::requested, &app, [&]() {
        if (shown) {
            shown->EndUnattended();
            return;
        }
        // Before the window: nothing more is asked, and the window ends as soon as it is up.
        endRequested = true;
        prompt.setUnattended(true);
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    VellumCore core(prompt);
    const QScreen* screen = QGuiApplication::primaryScreen();
    options.startup = RunStartup(core, screen ? screen->availableGeometry() : QRect());

    TFVellum window(core, options);
    prompt.setParentWidget(&window);
    prompt.setRegistry(&window.Dialogs());
    prompt.setProgressDisplay(window.Progress());
    if (!intoTray)
        window.show();
    splash.close();
    // The first activation runs once the window is up, whether or not the
    // window manager makes it the active window.
    QTimer::singleShot(0, &window, [&window]() {
        if (window.FirstTime())
            window.FormActivate();
    });
    shown = &window;
    for (const QStringList& arguments : std::as_const(handedOver))
        window.ShowFromAnotherStart(arguments.value(0));
    if (endRequested)
        window.EndUnattended();
    return app.exec();
}
