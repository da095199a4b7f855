// vellum-cli update check|download against the scripted update server.

#include "minisignkey.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "updateserver.h"

#include "buildinfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Runs the built command-line program as a separate process against a scripted server and checks
// its exit code, both output streams and whether the downloaded installer ran. initTestCase makes
// a signed installer script, notes and settings once for the whole run, and init clears routes and
// leftovers before a row starts. commands then turns a row's columns into server answers, starts
// the program and compares. The installer's effect is seen through a marker file in the data
// folder, which is also where the settings are written.
const QString kInstaller = QStringLiteral("VellumInstall.run");

// The -1 stays in place when the program did not finish, so such a run cannot match the exit codes
// 0, 1 and 2 that the rows expect.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends. A program that cannot be started, or that runs longer than 60
// seconds, gives a default Run with empty texts; in the second case the QProcess destructor kills
// it on return.
Run cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELLUM_CLI_PATH), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class TestUpdateCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void commands_data();
    void commands();
    void negativeServerBuild();

private:
    QString dataDir() const { return TestEnvironment::instance()->dataDir(); }

    UpdateServer m_server;
    MinisignKey m_key;
    QTemporaryDir m_files;
};

// The order matters: the key must exist before the installer can be signed and before its public
// line can go into the settings.
void TestUpdateCli::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_key.generate());
    const QString program = m_files.filePath(kInstaller);
    // The script creates its marker under a relative name, so the file shows up in the folder the
    // installer is started in. The tests look for it in the data folder.
    QVERIFY(writeFile(program, "#!/bin/sh\ntouch installer-ran.txt\n"));
    QVERIFY(m_key.sign(program));
    // Two lines here, yet the download rows expect the single output line "Version 2 Faster
    // archives": the program prints the notes with the line break folded.
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("notes")), "Version 2\nFaster archives\n"));
    // The server is named on the command line; the settings name no host.
    QVERIFY(writeFile(
        dataDir() + QStringLiteral("/InternetUpdate.ini"),
        QStringLiteral("[UpdateSettings]\nHost=\nPublicKey=%1\nReplyTimeout=2\n").arg(m_key.publicKeyLine()).toUtf8()));
}

// A marker left by an earlier row would let a later row pass, or fail, for the wrong reason, so it
// goes before the next one starts.
void TestUpdateCli::init()
{
    m_server.clearRoutes();
    QFile::remove(dataDir() + QStringLiteral("/installer-ran.txt"));
    QFile::remove(dataDir() + u'/' + kInstaller);
}

void TestUpdateCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("serverBuild"); // -1: the server refuses the header
    QTest::addColumn<bool>("tampered");
    QTest::addColumn<int>("exitCode");
    // Compared as the complete output without blank lines, while errPart needs only to occur
    // somewhere in the error output.
    QTest::addColumn<QStringList>("outLines");
    QTest::addColumn<QString>("errPart");
    QTest::addColumn<bool>("installerRan");

    // Builds are given relative to the program's own, so the rows hold for any version: own + 1 is
    // newer, own is the same.
    const int own = VELLUM_VERSION_BUILD;
    const QString buildLine = QStringLiteral("own build: %1").arg(own);
    QTest::newRow("check, newer") << QStringList{"update", "check"} << own + 1 << false << 0
                                  << QStringList{QStringLiteral("server build: %1").arg(own + 1), buildLine,
                                                 "update available: yes"}
                                  << "Update available (b" << false;
    QTest::newRow("check, same") << QStringList{"update", "check"} << own << false << 0
                                 << QStringList{QStringLiteral("server build: %1").arg(own), buildLine,
                                                "update available: no"}
                                 << "No update available (b" << false;
    QTest::newRow("check, refused") << QStringList{"update", "check"} << -1 << false << 1 << QStringList()
                                    << "Header check failed" << false;
    QTest::newRow("download") << QStringList{"update", "download"} << own + 1 << false << 0
                              << QStringList{"Version 2 Faster archives"} << "Installer started." << true;
    // Finding nothing newer is a success with exit code 0, and the notes are not printed although
    // the server would hand them out.
    QTest::newRow("download, nothing newer")
        << QStringList{"update", "download"} << own << false << 0 << QStringList() << "No update available (b" << false;
    // The notes still appear, because they are printed before the installer is refused. The file
    // stays saved, and the message names its folder.
    QTest::newRow("download, tampered") << QStringList{"update", "download"} << own + 1 << true << 1
                                        << QStringList{"Version 2 Faster archives"}
                                        << "error: Failed to execute installer. Update saved to "
            + QDir::toNativeSeparators(dataDir())
                                        << false;
    // 70000 is above 65535, the highest port. Wrong usage ends with 2, apart from the 1 of a
    // failed update.
    QTest::newRow("bad port") << QStringList{"update", "check", "--port", "70000"} << own << false << 2 << QStringList()
                              << "--port takes a number" << false;
}

void TestUpdateCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, serverBuild);
    QFETCH(bool, tampered);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outLines);
    QFETCH(QString, errPart);
    QFETCH(bool, installerRan);

    // A fresh copy for the row, so that tampering never touches the signed original the other rows
    // start from.
    QTemporaryDir served;
    const QString program = served.filePath(kInstaller);
    QVERIFY(QFile::copy(m_files.filePath(kInstaller), program));
    QVERIFY(
        QFile::copy(m_files.filePath(kInstaller) + QStringLiteral(".minisig"), program + QStringLiteral(".minisig")));
    // Overwrites the installer alone; the signature copied above still belongs to the old bytes
    // and no longer fits.
    if (tampered)
        QVERIFY(writeFile(program, "#!/bin/sh\ntouch installer-ran.txt\nrm -rf ~\n"));
    m_server.setHeader(serverBuild < 0 ? QStringLiteral("SOMEONEELSE") : QStringLiteral("VELLUMUPDATES"));
    if (serverBuild >= 0)
        m_server.route(QStringLiteral("GETBUILD ") + kInstaller,
                       UpdateServer::send(QStringLiteral("YES\r\n%1\r\n").arg(serverBuild)));
    m_server.route(QStringLiteral("GETFILE VellumInstall.txt"), UpdateServer::file(m_files.filePath("notes")));
    m_server.route(QStringLiteral("GETFILE ") + kInstaller, UpdateServer::file(program));
    m_server.route(QStringLiteral("GETFILE ") + kInstaller + QStringLiteral(".minisig"),
                   UpdateServer::file(program + QStringLiteral(".minisig")));

    // A row that brings its own --port goes through unchanged; otherwise the added pair would
    // compete with the bad value under test.
    if (!arguments.contains(QLatin1String("--port")))
        arguments << QStringLiteral("--host") << QStringLiteral("127.0.0.1") << QStringLiteral("--port")
                  << QString::number(m_server.port());
    const Run run = cli(arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts), outLines);
    QVERIFY2(run.err.contains(errPart), qPrintable(run.err));
    // The installer is a process of its own and may still be working when the program has
    // returned, so its marker is waited for.
    if (installerRan)
        QTRY_VERIFY(QFile::exists(dataDir() + QStringLiteral("/installer-ran.txt")));
    else
        QVERIFY(!QFile::exists(dataDir() + QStringLiteral("/installer-ran.txt")));
}

// Any build the server answers is an answer, -1 included: it is printed.
void TestUpdateCli::negativeServerBuild()
{
    m_server.setHeader(QStringLiteral("VELLUMUPDATES"));
    // This case cannot be a row of commands, where a negative serverBuild stands for a refused
    // header and sets no GETBUILD answer.
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, UpdateServer::send(QStringLiteral("YES\r\n-1\r\n")));
    const Run run = cli({QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("--host"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(m_server.port())});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("server build: -1"), QStringLiteral("own build: %1").arg(VELLUM_VERSION_BUILD),
                          QStringLiteral("update available: no")}));
}

VELLUM_TEST_MAIN(TestUpdateCli)
#include "tst_updatecli.moc"
