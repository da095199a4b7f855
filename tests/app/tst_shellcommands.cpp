/*
 * Drives the commands behind the application's window and menus without a window: closing, first
 * activation, login, log settings, help and home page, about box and setting switches. A test
 * builds a VellumCore on a ScriptedPrompt, queues the answers a user would give, calls the
 * command, then checks its result, the settings it changed and the prompts it raised. Answers have
 * to be queued before the call, since the command asks while it runs. Desktop actions go to a
 * recorder that is installed as the shared DesktopServices instance before each test.
 */
#include "app/folders.h"
#include "app/settingswitches.h"
#include "app/vellumcore.h"
#include "buildinfo.h"
#include "common/clock.h"
#include "model/projectfile.h"
#include "platform/autostart.h"
#include "platform/desktopservices.h"
#include "scriptedprompt.h"
#include "shell/shellcommands.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The type name ScriptedPrompt records for a dialog request.
template <typename Request>
QString dialogName()
{
    // The request is built only so that typeid can name its type, so Request needs a default
    // constructor. The name differs between compilers, which is why expected lists are computed
    // with this helper instead of holding a literal.
    Request request;
    return QString::fromLatin1(typeid(request).name());
}

// A project that exists on disk, for the commands that reopen or save it.
QString writeProject(const QString& folder, const QString& name)
{
    tprojectrecord project;
    ResetProject(project);
    project.name = name;
    const QString file = folder + u'/' + name + QStringLiteral(".hrp");
    return WriteProjectFile(project, file) ? file : QString();
}

} // namespace

// The fixture holds what is rebuilt around each test. Core and prompt are local to the test
// functions, so settings, open project and queued answers do not leak from one to the next. Qt
// Test pairs a function with its _data function by name and runs it once per row.
class TestShellCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { DesktopServices::setInstance(nullptr); }

    void closeQuery_data();
    void closeQuery();
    void closingRemembersTheProject();
    void firstActivationOrder();
    void firstActivationOpensCommandLineProject();
    void firstActivationForgetsMissingLastProject();
    void login();
    void logSettings();
    void logBook();
    void homePage_data();
    void homePage();
    void helpPageIsInstalledAndOpened();
    void smallCommandsReportFailure();
    void aboutData();
    void noSourceBackupAsks();
    void monitoringSwitchRefreshes();
    void startWithSystemSwitch();

private:
    // The recorder that init installed for the current run. Tests set succeed to choose how
    // desktop actions end and read requests, which lists them in order as text such as "terminal"
    // or "url " plus the address.
    RecordingDesktopServices* m_desktop = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestShellCommands::initTestCase()
{
    // A fixed time keeps the unsaved mark in closeQuery repeatable: that test stores Clock::now()
    // as the time of the last change, and 0 is the value it uses for an unchanged project.
    Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 3, 1), QTime(12, 0))));
}

void TestShellCommands::init()
{
    m_desktop = new RecordingDesktopServices;
    DesktopServices::setInstance(m_desktop);
    m_dir = std::make_unique<QTemporaryDir>();
}

// Each row gives the state of project and settings, the answers to queue, and what must come of
// them. There are as many answers as questions, so one question too many counts as unexpected and
// one too few shows in the question list.
void TestShellCommands::closeQuery_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("user"); // empty: the automatic save is refused
    QTest::addColumn<bool>("shuttingDown");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");

    const QString exit = QStringLiteral("Are you sure to exit Vellum?");
    const QString notSaved = QStringLiteral("Last project is not saved, exit anyway?");
    QTest::newRow("saved: exit? yes") << false << true << "alice" << false << QList<bool>{true} << QStringList{exit}
                                      << true << false;
    QTest::newRow("saved: exit? no") << false << true << "alice" << false << QList<bool>{false} << QStringList{exit}
                                     << false << false;
    // The end of the session must not be held up by a question: with a saved project CloseQuery
    // agrees at once, although the same project asks in the rows above.
    QTest::newRow("session ends") << false << true << "alice" << true << QList<bool>{} << QStringList{} << true
                                  << false;
    QTest::newRow("unsaved, saving automatically")
        << true << true << "alice" << false << QList<bool>{} << QStringList{} << true << true;
    QTest::newRow("unsaved: exit anyway? yes")
        << true << false << "alice" << false << QList<bool>{true} << QStringList{notSaved} << true << false;
    QTest::newRow("unsaved: exit anyway? no")
        << true << false << "alice" << false << QList<bool>{false} << QStringList{notSaved} << false << false;
    // The automatic save is refused (nobody logged in): the changes are not dropped unasked.
    QTest::newRow("automatic save fails")
        << true << true << "" << false << QList<bool>{false} << QStringList{notSaved} << false << false;
}

void TestShellCommands::closeQuery()
{
    QFETCH(bool, unsaved);
    QFETCH(bool, autoSave);
    QFETCH(QString, user);
    QFETCH(bool, shuttingDown);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, closes);
    QFETCH(bool, saved);

    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.user = user;
    core.settings.saveprojectonrevision = autoSave;
    core.settings.projectpath = m_dir->path();
    const QString file = writeProject(m_dir->path(), QStringLiteral("Tool"));
    QVERIFY(ReadProjectFile(core.project, file));
    core.project.filename = file;
    // A nonzero change time is what marks the project as unsaved here. It is set after the file
    // was read into the record, so reading cannot replace it.
    core.project.modified = unsaved ? Clock::now() : 0;
    for (bool answer : answers)
        prompt.answer(answer);
    QSignalSpy log(&core.log(), &AppLog::lineAdded);

    QCOMPARE(CloseQuery(core, shuttingDown), closes);
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Question), questions);
    QCOMPARE(prompt.unexpected(), 0);
    QCOMPARE(!HasUnsavedChanges(core.project) && unsaved, saved);
    // Changes are dropped when the window closes on an unsaved project that was not written: "exit
    // anyway? yes" gives true && true && !false, hence true, while "exit anyway? no" has closes
    // false. The log line searched for below must be there in exactly the first case.
    const bool dropped = unsaved && closes && !saved;
    bool loggedDrop = false;
    for (const auto& args : log) {
        const LogLine line = args.at(0).value<LogLine>();
        if (line.message == QStringLiteral("Project Tool Exit without saving the changes.")) {
            QCOMPARE(line.type, LogType::Normal);
            loggedDrop = true;
        }
    }
    QCOMPARE(loggedDrop, dropped);
}

void TestShellCommands::closingRemembersTheProject()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    core.settings.lastproject = QStringLiteral("/old.hrp");
    core.project.name = QStringLiteral("New");
    // A project with a name but no file has no path to reopen, so closing it keeps the earlier
    // lastproject. Once filename is set, the second call replaces it.
    WindowClosed(core);
    QCOMPARE(core.settings.lastproject, QStringLiteral("/old.hrp"));
    core.project.filename = QStringLiteral("/projects/Tool.hrp");
    WindowClosed(core);
    QCOMPARE(core.settings.lastproject, QStringLiteral("/projects/Tool.hrp"));
}

// The conditions of a first run all hold at once here, so the recorded steps show their order:
// maximise, backup locations, login, open the last project, tray. Each callback appends to steps;
// the opened project is seen through the name that the tray step records.
void TestShellCommands::firstActivationOrder()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.maximizeonstartup = true;
    core.settings.firstafterinstall = true;
    core.settings.projectpath.clear();
    core.settings.user.clear();
    core.settings.openlastproject = true;
    core.settings.lastproject = writeProject(m_dir->path(), QStringLiteral("Last"));

    QStringList steps;
    prompt.answerDialog([&steps](DialogRequest& request) {
        steps << QStringLiteral("login");
        auto& login = dynamic_cast<LoginRequest&>(request);
        QVERIFY(login.user.isEmpty());
        login.user = QStringLiteral("alice");
        login.execute = true;
    });
    FirstActivation first;
    first.startMinimized = true;
    first.maximize = [&steps]() { steps << QStringLiteral("maximize"); };
    first.backupLocations = [&steps]() { steps << QStringLiteral("backup locations"); };
    // The project's name is read when the callback runs, so "tray:Last" proves that the last
    // project was already open when the window went to the tray. With the two swapped the text
    // would lack the name.
    first.minimizeToTray = [&steps, &core]() { steps << QStringLiteral("tray:") + core.project.name; };
    RunFirstActivation(core, first);

    QCOMPARE(steps,
             (QStringList{QStringLiteral("maximize"), QStringLiteral("backup locations"), QStringLiteral("login"),
                          QStringLiteral("tray:Last")}));
    QVERIFY(!core.settings.firstafterinstall);
    QCOMPARE(core.settings.user, QStringLiteral("alice"));
    QCOMPARE(core.project.name, QStringLiteral("Last"));
    QCOMPARE(prompt.unexpected(), 0);

    // The second start: nothing of the first run is asked again.
    ScriptedPrompt again;
    VellumCore second(again);
    // The second core takes over the settings the first run left, with the user set and
    // firstafterinstall cleared, so neither login nor backup locations come up. Opening the last
    // project is switched off, which leaves maximising as the single step.
    second.settings = core.settings;
    second.settings.openlastproject = false;
    steps.clear();
    first.startMinimized = false;
    RunFirstActivation(second, first);
    QCOMPARE(steps, QStringList{QStringLiteral("maximize")});
    QVERIFY(again.entries().isEmpty());
}

void TestShellCommands::firstActivationOpensCommandLineProject()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.firstafterinstall = false;
    core.settings.user = QStringLiteral("alice");
    // Both project files exist, so finding Given open shows that the file passed in is preferred
    // to the remembered one. It also becomes the new lastproject.
    core.settings.lastproject = writeProject(m_dir->path(), QStringLiteral("Last"));
    FirstActivation first;
    first.projectFile = writeProject(m_dir->path(), QStringLiteral("Given"));
    RunFirstActivation(core, first);
    QCOMPARE(core.project.name, QStringLiteral("Given"));
    QCOMPARE(core.settings.lastproject, first.projectFile);
}

void TestShellCommands::firstActivationForgetsMissingLastProject()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.firstafterinstall = false;
    core.settings.user = QStringLiteral("alice");
    core.settings.lastproject = m_dir->filePath(QStringLiteral("gone.hrp"));
    RunFirstActivation(core, FirstActivation());
    QVERIFY(core.settings.lastproject.isEmpty());
    QVERIFY(!IsProjectOpen(core.project));
    QVERIFY(prompt.entries().isEmpty());
}

void TestShellCommands::login()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    core.settings.user = QStringLiteral("alice");
    // Queues one answer for the login dialog. The inner callback runs later, when Login opens the
    // dialog, so it copies name and ok: the arguments of typed are gone by then.
    auto typed = [&prompt](const QString& name, bool ok) {
        prompt.answerDialog([name, ok](DialogRequest& request) {
            auto& login = dynamic_cast<LoginRequest&>(request);
            login.user = name;
            login.execute = ok;
        });
    };
    typed(QStringLiteral("bob"), false); // closed without Ok
    QVERIFY(!Login(core));
    QCOMPARE(core.settings.user, QStringLiteral("alice"));
    typed(QStringLiteral(" bob "), true); // taken as typed
    QVERIFY(Login(core));
    QCOMPARE(core.settings.user, QStringLiteral(" bob "));
    typed(QString(), true); // an empty name logs out
    QVERIFY(Login(core));
    QVERIFY(core.settings.user.isEmpty());
}

void TestShellCommands::logSettings()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.logfile = m_dir->filePath(QStringLiteral("logs/vellum.txt"));
    prompt.answerDialog([this](DialogRequest& request) {
        auto& dialog = dynamic_cast<LogSettingsRequest&>(request);
        QVERIFY(!dialog.enablelogfile);
        dialog.logfile = m_dir->filePath(QStringLiteral("other.txt"));
        dialog.enablelogfile = true;
        dialog.execute = true;
    });
    QVERIFY(ApplicationLogSettings(core));
    QCOMPARE(core.settings.logfile, m_dir->filePath(QStringLiteral("other.txt")));
    QVERIFY(core.settings.enablelogfile);

    // Cancelled: nothing changes.
    prompt.answerDialog(
        [](DialogRequest& request) { dynamic_cast<LogSettingsRequest&>(request).enablelogfile = false; });
    // The second answer edits the request without setting execute, which is how a cancelled dialog
    // is played. The edited false must not reach the settings, so enablelogfile is still true from
    // the first dialog.
    QVERIFY(!ApplicationLogSettings(core));
    QVERIFY(core.settings.enablelogfile);

    // Browse starts in the log file's folder with its name proposed.
    prompt.answerFile(QStringLiteral("/chosen/log.txt"));
    // The path handed in is split for the file dialog: logs/vellum.txt below the temporary folder
    // becomes that logs folder as startFolder and vellum.txt as proposedName. The path the dialog
    // answers comes back as the result.
    QCOMPARE(BrowseLogFile(core, m_dir->filePath(QStringLiteral("logs/vellum.txt"))),
             QStringLiteral("/chosen/log.txt"));
    QCOMPARE(prompt.lastFileRequest.filter, QStringLiteral("Log Files (*.txt)|*.txt"));
    QCOMPARE(prompt.lastFileRequest.startFolder, m_dir->filePath(QStringLiteral("logs")));
    QCOMPARE(prompt.lastFileRequest.proposedName, QStringLiteral("vellum.txt"));
    QCOMPARE(BrowseLogFile(core, QStringLiteral("/x/y.txt")), QString()); // cancelled
}

void TestShellCommands::logBook()
{
    QCOMPARE(LogBookText(m_dir->filePath(QStringLiteral("none.txt"))), QStringLiteral("No log file defined."));
    QCOMPARE(LogBookText(QString()), QStringLiteral("No log file defined."));
    const QString log = m_dir->filePath(QStringLiteral("log.txt"));
    QVERIFY(writeFile(log, "first\r\nsecond\r\n"));
    QCOMPARE(LogBookText(log), QStringLiteral("first\nsecond\n"));

    ScriptedPrompt prompt;
    VellumCore core(prompt);
    core.settings.logfile = log;
    QString shown;
    prompt.answerDialog([&shown](DialogRequest& request) { shown = dynamic_cast<LogBookRequest&>(request).logfile; });
    ShowLogBook(core);
    QCOMPARE(shown, log);
}

// The rows with something other than a web address keep desktopSucceeds true, so the failure they
// expect can come from the check of the address alone and not from the desktop.
void TestShellCommands::homePage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("desktopSucceeds");
    QTest::addColumn<bool>("opened");
    QTest::newRow("opens") << QStringLiteral("https://vellum.example.org/") << true << true;
    QTest::newRow("desktop fails") << QStringLiteral("https://vellum.example.org/") << false << false;
    // Only web addresses reach the desktop's opener.
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << true << false;
    QTest::newRow("no scheme") << QStringLiteral("/usr/bin/xterm") << true << false;
}

void TestShellCommands::homePage()
{
    QFETCH(QString, address);
    QFETCH(bool, desktopSucceeds);
    QFETCH(bool, opened);
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    m_desktop->succeed = desktopSucceeds;
    QSignalSpy log(&core.log(), &AppLog::lineAdded);
    QCOMPARE(OpenHomePage(core, address), opened);
    if (opened) {
        QCOMPARE(m_desktop->requests, QStringList{QStringLiteral("url ") + address});
        QVERIFY(prompt.entries().isEmpty());
        QCOMPARE(log.count(), 0);
    } else {
        QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Error),
                 QStringList{QStringLiteral("Failed to open product home page.")});
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).value<LogLine>().message, QStringLiteral("Failed to open product home page."));
        QCOMPARE(log.at(0).at(0).value<LogLine>().type, LogType::Failure);
    }
    QCOMPARE(QStringLiteral(VELLUM_HOME_PAGE).startsWith(QLatin1String("http")), true);
}

void TestShellCommands::helpPageIsInstalledAndOpened()
{
    QFile page(m_dir->filePath(QStringLiteral("bundled.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html>help</html>");
    page.close();
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    // OpenHelp copies the bundled page to vellum.html in the data folder, whatever the source is
    // called, and opens that copy. mainpath ends in a separator, so the name is appended to it
    // directly.
    QVERIFY(OpenHelp(core, page.fileName()));
    const QString installed = core.settings.mainpath + QStringLiteral("vellum.html");
    QCOMPARE(m_desktop->requests, QStringList{QStringLiteral("open ") + installed});
    QFile copy(installed);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("<html>help</html>"));

    // A page missing from the program is reported, not silently ignored.
    QVERIFY(!OpenHelp(core, m_dir->filePath(QStringLiteral("missing.html"))));
    // The copy from the first call is still in the data folder, yet a missing source is an error.
    // The count covers both calls, so the successful one raised none.
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Error).size(), 1);
}

void TestShellCommands::smallCommandsReportFailure()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    QVERIFY(StartCommandPrompt(core));
    QVERIFY(StartNotepad(core));
    QVERIFY(ExploreAppDataFolder(core));
    // While the desktop succeeds, the three commands leave one request each, in call order, and no
    // prompt. The same calls then run with succeed off and must return false with one error each.
    QCOMPARE(m_desktop->requests,
             (QStringList{QStringLiteral("terminal"), QStringLiteral("editor"),
                          QStringLiteral("explore ") + core.settings.mainpath}));
    QVERIFY(prompt.entries().isEmpty());
    m_desktop->succeed = false;
    QVERIFY(!StartCommandPrompt(core));
    QVERIFY(!StartNotepad(core));
    QVERIFY(!ExploreAppDataFolder(core));
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Error).size(), 3);
}

void TestShellCommands::aboutData()
{
    const AboutRequest about =
        MakeAboutRequest(QCoreApplication::applicationFilePath(), QStringLiteral("https://x.example/"));
    // The revision is three numbers joined by dots and the build in brackets: version 1, 2, 3 with
    // build 4 gives "1.2.3 (4)". It is put together from the build's macros, so a version change
    // needs no edit here.
    QCOMPARE(about.revision,
             QStringLiteral("%1.%2.%3 (%4)")
                 .arg(VELLUM_VERSION_MAJOR)
                 .arg(VELLUM_VERSION_MINOR)
                 .arg(VELLUM_VERSION_RELEASE)
                 .arg(VELLUM_VERSION_BUILD));
    QVERIFY(about.date.contains(QStringLiteral(", ")));
    QCOMPARE(about.homePage, QStringLiteral("https://x.example/"));

    ScriptedPrompt prompt;
    VellumCore core(prompt);
    prompt.answerDialog([](DialogRequest& request) { QVERIFY(dynamic_cast<AboutRequest*>(&request)); });
    ShowAbout(core, QStringLiteral("https://x.example/"));
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Dialog), QStringList{dialogName<AboutRequest>()});
}

void TestShellCommands::noSourceBackupAsks()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    const QString question = QStringLiteral("By checking this, Vellum will not create project archive file into "
                                            "backup location.\nAre you sure to continue?");
    prompt.answer(false);
    // The last argument is the switch's present mark and the result is its new one. False going in
    // with the answer no gives false back and leaves the record alone; the same call with yes
    // gives true and sets nosourcebackup.
    QVERIFY(!ToggleSettingSwitch(core, SettingSwitch::NoSourceBackup, false));
    QVERIFY(!core.settings.nosourcebackup);
    prompt.answer(true);
    QVERIFY(ToggleSettingSwitch(core, SettingSwitch::NoSourceBackup, false));
    QVERIFY(core.settings.nosourcebackup);
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::WarningQuestion), (QStringList{question, question}));
    // Switching it off asks nothing.
    QVERIFY(!ToggleSettingSwitch(core, SettingSwitch::NoSourceBackup, true));
    QVERIFY(!core.settings.nosourcebackup);
    QCOMPARE(prompt.entries().size(), 2);

    // The plain switches copy their mark into the record.
    QVERIFY(ToggleSettingSwitch(core, SettingSwitch::ExportChanges, false));
    QVERIFY(core.settings.exportchanges);
    QVERIFY(SettingSwitchState(core.settings, SettingSwitch::ExportChanges));
    QVERIFY(!ToggleSettingSwitch(core, SettingSwitch::RememberLastUser, true));
    QVERIFY(!core.settings.rememberusername);
}

void TestShellCommands::monitoringSwitchRefreshes()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    QSignalSpy refreshes(&core, &VellumCore::refreshRequested);
    // DisableMonitoring going from true to false turns monitoring on, and that has to request a
    // refresh. ClearOnExtract is the counterpart: toggled the same way, it leaves the count at 1.
    QVERIFY(!ToggleSettingSwitch(core, SettingSwitch::DisableMonitoring, true));
    QVERIFY(!core.settings.disablemonitoring);
    QCOMPARE(refreshes.count(), 1);
    QVERIFY(!ToggleSettingSwitch(core, SettingSwitch::ClearOnExtract, true));
    QCOMPARE(refreshes.count(), 1);
}

void TestShellCommands::startWithSystemSwitch()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    // The start entry is kept outside this test's own folder, so one left by an earlier run is
    // removed first and the switch starts from off.
    Autostart::instance().disable();
    QVERIFY(ToggleSettingSwitch(core, SettingSwitch::StartWithSystem, false));
    QVERIFY(SettingSwitchState(core.settings, SettingSwitch::StartWithSystem));
    // The entry is looked up under XDG_CONFIG_HOME, so the variable has to be set; unset, it reads
    // as an empty string and the path would begin at /autostart.
    QFile entry(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/vellum.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains(" --minimized\n"));
    QVERIFY(!ToggleSettingSwitch(core, SettingSwitch::StartWithSystem, true));
    QVERIFY(!QFile::exists(entry.fileName()));
}

VELLUM_TEST_MAIN(TestShellCommands)
#include "tst_shellcommands.moc"
