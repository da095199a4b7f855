/*
 * Runs the program's startup in throwaway folders and checks what it makes of the settings it
 * finds there: none, old, stored, unreadable, or a window placed off the screen. init builds a
 * program and a data folder, setFolders points a VellumCore at them, writeSettings puts a
 * settings.ini into the data folder, and RunStartupInFolders does the work. The settings file
 * therefore has to be in place before the run. Results are read from the returned StartupResult,
 * from the core's settings and layout, and from the prompts that ScriptedPrompt recorded.
 */
#include "app/startup.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "common/inifile.h"
#include "platform/autostart.h"
#include "scriptedprompt.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstRunWelcomesAndUsesDefaults();
    void storedSettingsAreRead();
    void oldSettingsMoveFromProgramFolder();
    void unreadableSettingsAreKeptAside_data();
    void unreadableSettingsAreKeptAside();
    void windowIsPulledOntoScreen_data();
    void windowIsPulledOntoScreen();
    void unreachableBackupLocationWarns();
    void startEntryIsNoticed();

private:
    // Folders of one simulated installation: program, data and temporary folder.
    void setFolders(VellumCore& core);
    void writeSettings(const QString& text);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkpath(QStringLiteral("program"));
    QDir(m_dir->path()).mkpath(QStringLiteral("data"));
    // The start entry does not live in the temporary folders, so it is removed here;
    // startEntryIsNoticed leaves one behind that a later test would otherwise find.
    Autostart::instance().disable();
}

// The paths end in a slash because file names are appended to them directly, as in mainpath +
// "log.txt" below. Program and data folder differ, which lets a test place an old settings file in
// the one and watch it move to the other.
void TestStartup::setFolders(VellumCore& core)
{
    core.settings.appfolder = m_dir->filePath(QStringLiteral("program")) + u'/';
    core.settings.mainpath = m_dir->filePath(QStringLiteral("data")) + u'/';
    core.settings.tempfolder = QDir::tempPath() + u'/';
}

void TestStartup::writeSettings(const QString& text)
{
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("data/settings.ini")), text.toUtf8()));
}

void TestStartup::firstRunWelcomesAndUsesDefaults()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    const StartupResult result = RunStartupInFolders(core, QRect(0, 0, 1920, 1080));

    QVERIFY(result.firstRun);
    QCOMPARE(prompt.texts(), QStringList{QStringLiteral("Wellcome to Vellum!")});
    QVERIFY(prompt.entries().constFirst().kind == ScriptedPrompt::Kind::Information);
    QVERIFY(core.settings.disablemonitoring);
    QVERIFY(core.settings.saveprojectonrevision);
    QVERIFY(core.settings.rememberusername);
    QVERIFY(core.settings.openlastproject);
    QVERIFY(core.settings.clearonextract);
    QVERIFY(core.settings.firstafterinstall);
    QCOMPARE(core.settings.logfile, core.settings.mainpath + QStringLiteral("log.txt"));
    QVERIFY(!IsProjectOpen(core.project));
}

void TestStartup::storedSettingsAreRead()
{
    // A user who is not to be remembered, no font checked for the memos,
    // one old-style backup location, monitoring switched on.
    writeSettings(QStringLiteral("[common]\nlastuser=bob\nrememberuser=0\nfont1size8=0\nfont1size10=0\n"
                                 "font1size12=0\nmonitoring=0\nprojectpath=%1\nbackuplocations=0\nactivepage=2\n")
                      .arg(m_dir->path()));
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    const StartupResult result = RunStartupInFolders(core, QRect(0, 0, 1920, 1080));

    QVERIFY(!result.firstRun);
    QVERIFY(prompt.entries().isEmpty());
    QVERIFY(core.settings.user.isEmpty());
    QVERIFY(core.layout.font1size8);
    QVERIFY(!core.settings.disablemonitoring);
    QCOMPARE(core.settings.backuplocation, QVector<QString>{m_dir->path()});
    QCOMPARE(core.view.activePage, Page::Notes);
}

void TestStartup::oldSettingsMoveFromProgramFolder()
{
    QFile old(m_dir->filePath(QStringLiteral("program/settings.ini")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("[common]\nlastuser=carol\nfirsttime=0\n");
    old.close();
    // Both folders now hold a settings file, each with a different lastuser. Reading carol, with
    // the old file gone, shows that the one from the program folder wins.
    writeSettings(QStringLiteral("[common]\nlastuser=replaced\n"));

    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    const StartupResult result = RunStartupInFolders(core, QRect());

    QVERIFY(!QFile::exists(old.fileName()));
    QVERIFY(!result.firstRun);
    QVERIFY(prompt.entries().isEmpty());
    QCOMPARE(core.settings.user, QStringLiteral("carol"));
    QVERIFY(!core.settings.firstafterinstall);
}

void TestStartup::unreadableSettingsAreKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("too large") << "large"
                               << "it is larger than 32.00 MB";
    QTest::newRow("named pipe") << "pipe"
                                << "it is not a regular file";
    QTest::newRow("link to a device") << "device"
                                      << "it is not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is not a regular file";
}

// A settings file that cannot be read is said so, and kept under another
// name rather than replaced by the defaults the next save would write:
// the backup locations in it are not lost.
void TestStartup::unreadableSettingsAreKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString file = m_dir->filePath(QStringLiteral("data/settings.ini"));
    QByteArray content;
    if (kind == QLatin1String("large")) {
        content = "[common]\r\nbackuplocations=1\r\nbackuplocation0=/shared/backup\r\n;";
        // The filler alone is MaxFileSize bytes, so together with the lines before it the file is
        // over the limit.
        content += QByteArray(IniFile::MaxFileSize, 'x');
        QVERIFY(writeFile(file, content));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {file}), 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    } else {
        QVERIFY(QDir().mkpath(file));
    }
    // The fixed time fills the suffix of the kept file: year, month and day, then hour, minute and
    // second, each padded to two digits, so 3:02:01 becomes 030201. The clock is put back right
    // after the run.
    Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1))));
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    const StartupResult result = RunStartupInFolders(core, QRect());
    Clock::setInstance(nullptr);

    // An unreadable settings file does not make this a first run. The welcome is left out, and the
    // single prompt is the message about the file.
    QVERIFY(!result.firstRun);
    QCOMPARE(prompt.entries().size(), 1);
    const QString text = prompt.texts().constFirst();
    QVERIFY2(text.startsWith(QStringLiteral("Cannot read ") + file + QStringLiteral(": ") + reason), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("It was kept as \"settings.ini.unreadable-20260504-030201\"; Vellum starts "
                                          "with the default settings.")),
             qPrintable(text));
    QVERIFY(core.settings.backuplocation.isEmpty());

    const QString kept = file + QStringLiteral(".unreadable-20260504-030201");
    const QFileInfo keptInfo(kept);
    // exists() follows a link to its target, so isSymLink() is asked as well: a kept link counts
    // even if its target cannot be reached.
    QVERIFY(keptInfo.exists() || keptInfo.isSymLink());
    if (kind == QLatin1String("large"))
        QCOMPARE(readFile(kept), content);
    if (kind == QLatin1String("device"))
        QCOMPARE(keptInfo.symLinkTarget(), QStringLiteral("/dev/zero"));
    // The run's own settings go into a new file.
    core.settings.language = QStringLiteral("Deutsch");
    QVERIFY(core.saveSettings());
    QVERIFY(readFile(file).contains("language=Deutsch"));
}

void TestStartup::windowIsPulledOntoScreen_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("placed");
    // The window moves only as far as needed and keeps its size: 1920 - 980 = 940 for the left
    // edge here, and 1080 - 680 = 400 for the top in "below". On the offset screen the right end
    // is 64 + 1856 = 1920, so the left edge is 940 again and the top stops at 32.
    QTest::newRow("far right") << QRect(5000, 100, 980, 680) << QRect(0, 0, 1920, 1080) << QPoint(940, 100);
    QTest::newRow("negative") << QRect(-40, -10, 980, 680) << QRect(0, 0, 1920, 1080) << QPoint(0, 0);
    QTest::newRow("below") << QRect(100, 3000, 980, 680) << QRect(0, 0, 1920, 1080) << QPoint(100, 400);
    QTest::newRow("on screen") << QRect(100, 80, 980, 680) << QRect(0, 0, 1920, 1080) << QPoint(100, 80);
    // A panel at the top-left: the screen's usable area starts at 64,32.
    QTest::newRow("offset screen") << QRect(5000, -5, 980, 680) << QRect(64, 32, 1856, 1048) << QPoint(940, 32);
}

void TestStartup::windowIsPulledOntoScreen()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, screen);
    QFETCH(QPoint, placed);
    writeSettings(QStringLiteral("[form]\nleft=%1\ntop=%2\nwidth=%3\nheight=%4\n")
                      .arg(stored.left())
                      .arg(stored.top())
                      .arg(stored.width())
                      .arg(stored.height()));
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    RunStartupInFolders(core, screen);
    QCOMPARE(core.layout.geometry.topLeft(), placed);
    QCOMPARE(core.layout.geometry.size(), stored.size());
}

void TestStartup::unreachableBackupLocationWarns()
{
    // Without a backuplocations key it is projectpath that gets checked, so a folder that is never
    // created draws the warning with its path.
    const QString missing = m_dir->filePath(QStringLiteral("gone"));
    writeSettings(QStringLiteral("[common]\nprojectpath=%1\n").arg(missing));
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    RunStartupInFolders(core, QRect());
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Warning),
             QStringList{QStringLiteral("Backup location should be checked,\n") + missing
                         + QStringLiteral("\ndoes not exist or it cannot be accessed.")});

    // An existing location passes without a word.
    writeSettings(QStringLiteral("[common]\nprojectpath=%1\n").arg(m_dir->path()));
    ScriptedPrompt quiet;
    VellumCore second(quiet);
    setFolders(second);
    RunStartupInFolders(second, QRect());
    QVERIFY(quiet.entries().isEmpty());
}

void TestStartup::startEntryIsNoticed()
{
    writeSettings(QStringLiteral("[common]\n"));
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    setFolders(core);
    // The same core is started twice with the start entry made in between, so the change in
    // startWithSystem comes from the entry.
    QVERIFY(!RunStartupInFolders(core, QRect()).startWithSystem);
    QVERIFY(Autostart::instance().enable(QStringLiteral("/opt/vellum/vellum"), {QStringLiteral("--minimized")}));
    QVERIFY(RunStartupInFolders(core, QRect()).startWithSystem);
}

VELLUM_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
