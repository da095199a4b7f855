// The update client against a scripted update server on 127.0.0.1: every
// status, broken and silent replies, downloads, and installers signed with
// the real minisign tool.

#include "minisignkey.h"
#include "scriptedprompt.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "updateserver.h"

#include "app/folders.h"
#include "app/vellumcore.h"
#include "buildinfo.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/pathutils.h"
#include "common/textutils.h"
#include "platform/desktopservices.h"
#include "update/updateclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

namespace {

// Drives the update client inside the test process against a scripted server and checks results,
// log lines, saved files, prompts and desktop requests. A test sets routes that map a request such
// as "GETBUILD name" to a list of actions, calls the client and compares what came of it. init
// builds a new prompt, core and settings file before each test row, and client() makes the client
// on first use, so changed settings must be written before that. The client's log signals fill
// m_log, which log() returns without the times.
const QString kInstaller = QStringLiteral("VellumInstall.run");
const QString kNotes = QStringLiteral("VellumInstall.txt");
const QString kSignature = QStringLiteral("VellumInstall.run.minisig");
// Writes where it was started and how many arguments it got.
const QByteArray kInstallerScript = "#!/bin/sh\npwd > installer-ran.txt\necho \"$#\" >> installer-ran.txt\n";

// Status and value are two lines, both ended by CR LF: buildReply(7) sends YES and then 7.
QJsonArray buildReply(int build)
{
    return UpdateServer::send(QStringLiteral("YES\r\n%1\r\n").arg(build));
}

// Joins several scripts into one flat list in the given order. The inner loop is needed because
// appending a whole QJsonArray would nest it as one element. With a send of "YES\r\n7" followed by
// kClose, the server sends the unfinished line and then hangs up.
QJsonArray actions(std::initializer_list<QJsonArray> list)
{
    QJsonArray all;
    for (const QJsonArray& part : list) {
        for (const QJsonValue& action : part)
            all.append(action);
    }
    return all;
}

const QJsonArray kClose = UpdateServer::step({QStringLiteral("close")});

// To provoke a time-out, the seconds must exceed the client's ReplyTimeout: stall(4) does so
// against the 1 second that writeSettings sets.
QJsonArray stall(int seconds)
{
    return UpdateServer::step({QStringLiteral("stall"), seconds});
}

} // namespace

// The fixture for all tests here. m_core is built on m_prompt and m_client on m_core, and the
// members are declared in that order, so destruction runs from the client back to the prompt.
class TestUpdateClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void settingsAndDefaults();
    void oneRequestPerConnection();
    void retrieveBuild_data();
    void retrieveBuild();
    void refusedConnection();
    void downloadFile_data();
    void downloadFile();
    void downloadReportsProgress();
    void retrieveList();
    void updateIndividualFile();
    void silentCheckOnlyChecks();
    void fullUpdate_data();
    void fullUpdate();
    void cancelEndsAStalledCheck();
    void unusableSettings_data();
    void unusableSettings();

private:
    void writeSettings(const QString& extra = QString(), bool withKey = true);
    UpdateClient& client();
    // The log lines without their time.
    QStringList log() const;
    // File names are appended to this directly, so it has to end with a separator.
    QString mainpath() const { return m_core->settings.mainpath; }

    UpdateServer m_server;
    MinisignKey m_key;
    MinisignKey m_otherKey;
    QTemporaryDir m_files;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    std::unique_ptr<UpdateClient> m_client;
    // Handed to DesktopServices in init and taken out again in cleanup. The test itself never
    // deletes it and reads it only between those two calls.
    RecordingDesktopServices* m_desktop = nullptr;
    QStringList m_log;
};

// Sets up what is shared by all rows: a fixed time, a private temporary folder, the running server
// and two keys.
void TestUpdateClient::initTestCase()
{
    Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 3, 1), QTime(12, 0))));
    // A temporary folder of our own, to see that the notes leave nothing there.
    QVERIFY(QDir().mkpath(m_files.filePath(QStringLiteral("tmp"))));
    // QDir::tempPath() follows TMPDIR on Unix, so this must be set before anything creates a
    // temporary file. The folder is made first, since Qt does not create it.
    qputenv("TMPDIR", QFile::encodeName(m_files.filePath(QStringLiteral("tmp"))));
    QVERIFY(m_server.start());
    QVERIFY(m_key.generate());
    // The public half of this key never goes into the settings, so a file signed with it carries a
    // proper signature from the wrong signer.
    QVERIFY(m_otherKey.generate());
}

// The working folders must be set before writeSettings runs, because that writes below mainpath.
// Clearing the recorded requests lets a test compare the complete list of what it caused.
void TestUpdateClient::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_desktop = new RecordingDesktopServices;
    DesktopServices::setInstance(m_desktop);
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    m_log.clear();
    writeSettings();
}

// The client goes first, since it was built on the core. The saved installer, its signature and
// the marker are removed because a later row checks that they are absent or freshly made.
void TestUpdateClient::cleanup()
{
    m_client.reset();
    m_core.reset();
    DesktopServices::setInstance(nullptr);
    for (const QString& name : {kInstaller, kSignature, QStringLiteral("installer-ran.txt")})
        QFile::remove(TestEnvironment::instance()->dataDir() + u'/' + name);
}

// Drops the client first, so that the next call of client() makes one with the new file in place;
// references and connections taken from the old client end here. The extra text is added at the
// end of the same section, and a key repeated there has to win over the earlier one:
// cancelEndsAStalledCheck overrides ReplyTimeout=1 with 20 that way.
void TestUpdateClient::writeSettings(const QString& extra, bool withKey)
{
    m_client.reset();
    const QString text = QStringLiteral("[UpdateSettings]\nHost=127.0.0.1\nPort=%1\nHeader=VELLUMUPDATES\n"
                                        "PublicKey=%2\nReplyTimeout=1\nConnectTimeout=2\n")
                             .arg(m_server.port())
                             .arg(withKey ? m_key.publicKeyLine() : QString())
        + extra;
    QVERIFY(writeFile(mainpath() + QStringLiteral("InternetUpdate.ini"), text.toUtf8()));
}

// Creates the client on first use, which gives a test time to change the settings. The connections
// belong to this one client, so they are made again whenever a new one is created. When the client
// reports its log cleared, m_log is emptied too and then holds only what followed.
UpdateClient& TestUpdateClient::client()
{
    if (!m_client) {
        m_client = std::make_unique<UpdateClient>(*m_core);
        connect(m_client.get(), &UpdateClient::logLine, this, [this](const QString& line) { m_log << line; });
        connect(m_client.get(), &UpdateClient::logCleared, this, [this]() { m_log.clear(); });
    }
    return *m_client;
}

// Cuts off everything up to and including the first "> ". The mark must be present: without it
// indexOf gives -1, and mid(1) would take away the first letter of the text.
QStringList TestUpdateClient::log() const
{
    QStringList texts;
    for (const QString& line : m_log)
        texts << line.mid(line.indexOf(QLatin1String("> ")) + 2);
    return texts;
}

// Checks the built-in values that stand in for a missing file, then a file that sets every key
// tested here.
void TestUpdateClient::settingsAndDefaults()
{
    const UpdateSettings defaults = ReadUpdateSettings(m_files.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(defaults.host, QStringLiteral(VELLUM_UPDATE_HOST));
    QCOMPARE(defaults.port, 4995);
    QCOMPARE(defaults.header.size(), 13);
    QCOMPARE(defaults.installer, kInstaller);
    QCOMPARE(defaults.appNotes, kNotes);
    // This is 2 to the power of 31, one more than a signed 32-bit number holds, so the limit has
    // to be kept in 64 bits. The 5000000000 read below needs that as well.
    QCOMPARE(defaults.maxFileSize, qint64(2147483648));
    QVERIFY(defaults.connectTimeout > 0 && defaults.replyTimeout > 0);

    const QString file = m_files.filePath(QStringLiteral("InternetUpdate.ini"));
    // The blanks around the public key must be trimmed, and the ConnectTimeout of 0 must give way
    // to the default. The text has ten line ends, which the last check counts again to see that
    // reading left the file alone.
    QVERIFY(writeFile(file,
                      "[UpdateSettings]\nHost=updates.example.net\nPort=5000\nHeader=ABCDEFGHIJKLM\n"
                      "Installer=Setup.run\nAppNotes=Setup.txt\nPublicKey= RWQkey \nConnectTimeout=0\n"
                      "ReplyTimeout=3\nMaxFileSize=5000000000\n"));
    const UpdateSettings read = ReadUpdateSettings(file);
    QCOMPARE(read.host, QStringLiteral("updates.example.net"));
    QCOMPARE(read.port, 5000);
    QCOMPARE(read.header, QStringLiteral("ABCDEFGHIJKLM"));
    QCOMPARE(read.installer, QStringLiteral("Setup.run"));
    QCOMPARE(read.appNotes, QStringLiteral("Setup.txt"));
    QCOMPARE(read.publicKey, QStringLiteral("RWQkey"));
    QCOMPARE(read.connectTimeout, defaults.connectTimeout); // 0 would fail every connection
    QCOMPARE(read.replyTimeout, 3);
    QCOMPARE(read.maxFileSize, qint64(5000000000));
    // Read, never written.
    QCOMPARE(readFile(file).count('\n'), 10);
}

// Sends two requests through the same client and looks at what the server recorded for each.
void TestUpdateClient::oneRequestPerConnection()
{
    m_server.route(QStringLiteral("GETBUILD Vell?m.run"), buildReply(3));
    m_server.route(QStringLiteral("GETDATE Vell?m.run"), UpdateServer::send(QStringLiteral("YES\r\n46000\r\n")));
    int build = 0;
    int day = 0;
    QVERIFY(client().RetrieveBuild(QStringLiteral("Vell\u00fcm.run"), build, false));
    QVERIFY(client().RetrieveDate(QStringLiteral("Vell\u00fcm.run"), day, false));
    QCOMPARE(build, 3);
    QCOMPARE(day, 46000);
    // Each request had a connection of its own: the server read each whole.
    const QList<QStringList> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    // A request is three lines: header, command and file name. The "\r" left on each shows that
    // the client ends its lines with CR LF.
    QCOMPARE(requests.at(0), (QStringList{"VELLUMUPDATES\r", "GETBUILD\r", "Vell?m.run\r"}));
    QCOMPARE(requests.at(1), (QStringList{"VELLUMUPDATES\r", "GETDATE\r", "Vell?m.run\r"}));
    QVERIFY(log().isEmpty());
}

// Each row is one scripted reply with the result and the single log line it must lead to; an empty
// text means that nothing is logged.
void TestUpdateClient::retrieveBuild_data()
{
    QTest::addColumn<QJsonArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("logged");
    QTest::newRow("accepted") << buildReply(7) << true << 7 << "";
    QTest::newRow("LF only") << UpdateServer::send(QStringLiteral("YES\n7\n")) << true << 7 << "";
    // The status decides about success. A value that is no number still counts as an answer and
    // reads as build 0.
    QTest::newRow("not a number") << UpdateServer::send(QStringLiteral("YES\r\nnew\r\n")) << true << 0 << "";
    QTest::newRow("HDR") << UpdateServer::send(QStringLiteral("HDR\r\n")) << false << 0 << "Header check failed";
    QTest::newRow("ERR") << UpdateServer::send(QStringLiteral("ERR\r\n")) << false << 0
                         << "Error occured while checking update";
    QTest::newRow("FNF") << UpdateServer::send(QStringLiteral("FNF\r\n")) << false << 0
                         << "File was not found on server";
    QTest::newRow("UCM") << UpdateServer::send(QStringLiteral("UCM\r\n")) << false << 0
                         << "Unknown command reply from server";
    // Status words are compared with their case: "yes" is not YES, and the 7 behind it is not
    // used.
    QTest::newRow("other") << UpdateServer::send(QStringLiteral("yes\r\n7\r\n")) << false << 0
                           << "Unknown response from server";
    QTest::newRow("closed at once") << kClose << false << 0 << "Connection closed by server.";
    // The digit arrives but its line end does not, so the 7 must not be taken for a complete
    // answer.
    QTest::newRow("closed before the build") << actions({UpdateServer::send(QStringLiteral("YES\r\n7")), kClose})
                                             << false << 0 << "Connection closed by server.";
    QTest::newRow("silent") << stall(4) << false << 0 << "No reply from server within 1 seconds.";
    // A server that never ends its line keeps sending, so the reply time-out alone would not stop
    // it; the length limit does.
    QTest::newRow("endless line") << UpdateServer::step({QStringLiteral("endless")}) << false << 0
                                  << "Reply line longer than 16384 characters.";
}

// Makes the same request twice, first with messages and then silently. The result must be the same
// and only the log may differ.
void TestUpdateClient::retrieveBuild()
{
    QFETCH(QJsonArray, reply);
    QFETCH(bool, ok);
    QFETCH(int, build);
    QFETCH(QString, logged);
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, reply);
    // Starts at -1 so that the row expecting build 0 proves the value was really written.
    int got = -1;
    QCOMPARE(client().RetrieveBuild(kInstaller, got, false), ok);
    if (ok)
        QCOMPARE(got, build);
    QCOMPARE(log(), logged.isEmpty() ? QStringList() : QStringList{logged});

    // Without messages the same failure logs nothing.
    m_log.clear();
    QCOMPARE(client().RetrieveBuild(kInstaller, got, true), ok);
    QVERIFY(log().isEmpty());
}

// Lets the system pick a free port by listening on it, then closes it, so that nothing answers
// there. The number has to be read before close(), after which serverPort() returns 0.
void TestUpdateClient::refusedConnection()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Replaces the host and port that the settings file gave, and the log line must name the
    // replacement.
    client().SetServer(QStringLiteral("127.0.0.1"), port);
    int build = 0;
    QVERIFY(!client().RetrieveBuild(kInstaller, build, false));
    QCOMPARE(log(), QStringList{QStringLiteral("The update server 127.0.0.1:%1 could not be reached.").arg(port)});
}

// Each row gives the server's whole reply, what is left on disk and the complete log. A null
// content means no file at all, whereas QByteArray("") is not null and means an empty file.
void TestUpdateClient::downloadFile_data()
{
    QTest::addColumn<QJsonArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("content"); // null: no file is left
    QTest::addColumn<QStringList>("logged");

    QByteArray binary;
    // As 7 and 256 share no factor, the values 0, 7, 14 and so on run through all 256 bytes. The
    // data thus holds NUL, CR and LF, which a download that treated it as text would damage.
    for (int i = 0; i < 300000; ++i)
        binary.append(char((i * 7) % 256));
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("binary")), binary));
    const QString size = FormatByteSize(binary.size());

    QTest::newRow("complete") << UpdateServer::file(m_files.filePath(QStringLiteral("binary"))) << true << binary
                              << QStringList{"Downloading data.bin..", "data.bin completed (" + size + ")"};
    QTest::newRow("no bytes") << UpdateServer::send(QStringLiteral("YES\r\n0\r\n")) << true << QByteArray("")
                              << QStringList{"Downloading data.bin..",
                                             "data.bin completed (" + FormatByteSize(0) + ")"};
    // The announced 5 bytes are a, CR, LF, LF and b. Line ends matter in the two reply lines only;
    // after the size, bytes are counted and kept as they are.
    QTest::newRow("LF only, line breaks in the data")
        << UpdateServer::send(QStringLiteral("YES\n5\na\r\n\nb")) << true << QByteArray("a\r\n\nb")
        << QStringList{"Downloading data.bin..", "data.bin completed (" + FormatByteSize(5) + ")"};
    // Ten bytes are announced and three come. The download fails, but the partial file stays, so a
    // caller has to go by the result and not by the file's existence.
    QTest::newRow("data ends early") << actions({UpdateServer::send(QStringLiteral("YES\r\n10\r\nabc")), kClose})
                                     << false << QByteArray("abc")
                                     << QStringList{"Downloading data.bin..", "Connection closed by server.",
                                                    "Error downloading data.bin"};
    QTest::newRow("data stalls") << actions({UpdateServer::send(QStringLiteral("YES\r\n10\r\nabc")), stall(4)}) << false
                                 << QByteArray("abc")
                                 << QStringList{"Downloading data.bin..", "No reply from server within 1 seconds.",
                                                "Error downloading data.bin"};
    // With an empty reply downloadFile sets no route, and the server answers by itself that the
    // file was not found.
    QTest::newRow("not on the server") << QJsonArray() << false << QByteArray()
                                       << QStringList{"File was not found on server", "Failed to download data.bin"};
    QTest::newRow("size ERR") << UpdateServer::send(QStringLiteral("YES\r\nERR\r\n")) << false << QByteArray()
                              << QStringList{"Failed to read data.bin filesize"};
    QTest::newRow("size empty") << UpdateServer::send(QStringLiteral("YES\r\n\r\n")) << false << QByteArray()
                                << QStringList{"Failed to read data.bin filesize"};
    // A size that is negative, empty or no number is refused before a file is made, even when data
    // follows it.
    QTest::newRow("size negative") << UpdateServer::send(QStringLiteral("YES\r\n-3\r\nabc")) << false << QByteArray()
                                   << QStringList{"Failed to read data.bin filesize"};
    QTest::newRow("size not a number") << UpdateServer::send(QStringLiteral("YES\r\nthree\r\nabc")) << false
                                       << QByteArray() << QStringList{"Failed to read data.bin filesize"};
    // The announced size alone is enough for the refusal: 3000000 is over the 2000000 that
    // downloadFile configures, and the script sends no data at all.
    QTest::newRow("size above the cap") << UpdateServer::send(QStringLiteral("YES\r\n3000000\r\n")) << false
                                        << QByteArray()
                                        << QStringList{"Failed to read data.bin filesize: " + FormatByteSize(3000000)
                                                       + " is more than the limit of " + FormatByteSize(2000000)};
}

void TestUpdateClient::downloadFile()
{
    QFETCH(QJsonArray, reply);
    QFETCH(bool, ok);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, logged);
    // Must come before the first client() call of the row. The cap leaves room for the 300000
    // bytes of the complete row and is exceeded by one row only.
    writeSettings(QStringLiteral("MaxFileSize=2000000\n"));
    if (!reply.isEmpty())
        m_server.route(QStringLiteral("GETFILE sub/data.bin"), reply);

    QTemporaryDir target;
    const QString expectedPath = target.filePath(QStringLiteral("data.bin"));
    QString path;
    QCOMPARE(client().DownloadFile(QStringLiteral("sub/data.bin"), target.path(), path, false, true, 0), ok);
    // The path is filled in on failure too, and it holds just the last part of the requested name:
    // "sub/data.bin" is saved as data.bin in the target folder.
    QCOMPARE(path, expectedPath);
    QCOMPARE(log(), logged);
    // isNull and not isEmpty, because the row without bytes expects an empty file to exist.
    QCOMPARE(QFileInfo::exists(path), !content.isNull());
    if (!content.isNull())
        QCOMPARE(readFile(path), content);
    QVERIFY(!client().Downloading());
}

// Downloads 200000 bytes without log messages and checks the signals, the joined path and the
// file's date.
void TestUpdateClient::downloadReportsProgress()
{
    QByteArray content(200000, 'v');
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("progress")), content));
    m_server.route(QStringLiteral("GETFILE notes/VellumInstall.txt"),
                   UpdateServer::file(m_files.filePath(QStringLiteral("progress"))));
    // The spies watch this one client object, so writeSettings must not be called after them: it
    // would replace the client.
    QSignalSpy progress(&client(), &UpdateClient::progressChanged);
    QSignalSpy captions(&client(), &UpdateClient::captionChanged);

    // Joined paths: the folder's tail that the name repeats appears once,
    // and a missing folder is made.
    QTemporaryDir target;
    QString path;
    QVERIFY(client().DownloadFile(QStringLiteral("notes/VellumInstall.txt"), target.filePath(QStringLiteral("notes")),
                                  path, true, false, 45000));
    QCOMPARE(QDir::cleanPath(path), target.filePath(QStringLiteral("notes/VellumInstall.txt")));
    QCOMPARE(readFile(path), content);
    // The last argument of DownloadFile is a day number that the saved file gets as its date. The
    // conversion to int drops any part of a day.
    QCOMPARE(int(GetFileDateTime(path)), 45000);
    QVERIFY(log().isEmpty()); // no comments

    // How many steps are reported in between depends on how the data arrives, so only the first
    // and last reports are fixed: 0 of 200000 and 200000 of 200000.
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.first(), (QVariantList{qint64(0), qint64(200000)}));
    QCOMPARE(progress.last(), (QVariantList{qint64(200000), qint64(200000)}));
    const QString last = FormatByteSize(200000);
    QCOMPARE(captions.last().first().toString(), last + QStringLiteral(" of ") + last);
}

// Asks for three masks in one text, of which the first is answered and the second is not found.
void TestUpdateClient::retrieveList()
{
    // Of the five announced lines only two are kept. b.zip does not fit the mask, C.TXT fits
    // because case is ignored, and the empty line ends the list, so d.txt is left out although it
    // would match.
    m_server.route(QStringLiteral("GETLIST dist/*.txt"),
                   UpdateServer::send(QStringLiteral("YES\r\n5\r\na.txt\r\nb.zip\r\nC.TXT\r\n\r\nd.txt\r\n")));
    m_server.route(QStringLiteral("GETLIST *.bin"), UpdateServer::send(QStringLiteral("FNF\r\n")));
    // The old entry must be gone afterwards: the list is replaced, not added to. The failure of
    // the second mask neither empties it nor turns the result into false.
    QStringList names{"old"};
    QVERIFY(client().RetrieveList(QStringLiteral("dist/*.txt|*.bin|*.zip"), names, u'|', false));
    // The last piece has no separator after it and is not asked for.
    QCOMPARE(m_server.requestNames(), (QStringList{"GETLIST dist/*.txt", "GETLIST *.bin"}));
    QCOMPARE(names, (QStringList{"a.txt", "C.TXT"}));
    QCOMPARE(log(),
             (QStringList{"File list request sent (dist/*.txt).", "List of files received (2).",
                          "File list request sent (*.bin).", "File was not found on server",
                          "Failed to retrieve files listing."}));
}

// Takes one file through three server dates: not later than the local one, later, and empty.
void TestUpdateClient::updateIndividualFile()
{
    QTemporaryDir target;
    const QString local = target.filePath(QStringLiteral("rules.txt"));
    QVERIFY(writeFile(local, "old"));
    // Day 46000 at noon. The server's 46000 is then no newer day and the old text stays, whereas
    // 46001 is newer and brings the download.
    QVERIFY(SetFileDateTime(local, 46000.5));
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("rules")), "new rules"));
    m_server.route(QStringLiteral("GETFILE rules.txt"), UpdateServer::file(m_files.filePath(QStringLiteral("rules"))));

    m_server.route(QStringLiteral("GETDATE rules.txt"), UpdateServer::send(QStringLiteral("YES\r\n46000\r\n")));
    QVERIFY(!client().UpdateIndividualFile(QStringLiteral("rules.txt"), target.path(), true));
    QCOMPARE(log().last(), QStringLiteral("No updates available."));
    QCOMPARE(readFile(local), QByteArray("old"));

    // Setting a route again under the same name replaces its answer, so the same client sees the
    // server's date move on.
    m_server.route(QStringLiteral("GETDATE rules.txt"), UpdateServer::send(QStringLiteral("YES\r\n46001\r\n")));
    QVERIFY(client().UpdateIndividualFile(QStringLiteral("rules.txt"), target.path(), true));
    QCOMPARE(readFile(local), QByteArray("new rules"));
    QCOMPARE(log().first(), QStringLiteral("Checking updates for rules.txt.."));
    QCOMPARE(log().last(), QStringLiteral("Update downloaded to ") + target.path() + u'.');

    // An empty date is a failure of its own with its own message, not a day 0 that would pass for
    // an old file.
    m_server.route(QStringLiteral("GETDATE rules.txt"), UpdateServer::send(QStringLiteral("YES\r\n\r\n")));
    QVERIFY(!client().UpdateIndividualFile(QStringLiteral("rules.txt"), target.path(), true));
    QCOMPARE(log().last(), QStringLiteral("Failed to retrieve date."));
}

// Checks that asking for an available update sends the build request and nothing else, and shows
// no prompt.
void TestUpdateClient::silentCheckOnlyChecks()
{
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD + 1));
    // A second check asked for while one runs does nothing.
    int nested = 0;
    // Calls back into the client from its own log signal, while the check is still running. Both
    // nested calls have to return at once; the request list below would show a second GETBUILD if
    // either went on. The counter limits this to the first line, as the handler would otherwise
    // run again for later ones.
    connect(&client(), &UpdateClient::logLine, this, [this, &nested]() {
        if (nested++ == 0) {
            QVERIFY(!client().UpdateAvailable());
            client().RunFullUpdate();
        }
    });
    QVERIFY(client().UpdateAvailable());
    QVERIFY(!client().CheckingUpdates());
    QCOMPARE(client().ServerBuild(), VELLUM_VERSION_BUILD + 1);
    QCOMPARE(m_server.requestNames(), QStringList{"GETBUILD " + kInstaller});
    QCOMPARE(log(),
             (QStringList{"Checking updates on 127.0.0.1:" + QString::number(m_server.port()) + "..",
                          "Update available (b" + QString::number(VELLUM_VERSION_BUILD + 1) + ")."}));
    QVERIFY(m_prompt->entries().isEmpty());
}

// Each row picks a build, the notes, a variant of the installer and whether a key is configured.
// The expected log is compared from its end, so a row lists only the lines that matter to it.
void TestUpdateClient::fullUpdate_data()
{
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("notes");     // "": none on the server
    QTest::addColumn<QString>("installer"); // good, tampered, other key, unsigned, short, bad signature
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QStringList>("logTail");

    const int newer = VELLUM_VERSION_BUILD + 1;
    const QString failed = QStringLiteral("Failed to execute installer. Update saved to ")
        + QDir::toNativeSeparators(TestEnvironment::instance()->dataDir());
    QTest::newRow("same build") << int(VELLUM_VERSION_BUILD) << "Notes\nmore"
                                << "good" << true << false
                                << QStringList{"No update available (b" + QString::number(VELLUM_VERSION_BUILD) + ")."};
    // The server's build has to be greater than the program's own; one that merely differs is not
    // offered.
    QTest::newRow("older build") << 0 << "Notes\nmore"
                                 << "good" << true << false << QStringList{"No update available (b0)."};
    // The signature's size is written as 0 here because fullUpdate puts the same 0 into the logged
    // line before it compares.
    QTest::newRow("good") << newer << "Notes\nmore"
                          << "good" << true << true
                          << QStringList{"Update Downloaded.", "Downloading VellumInstall.run.minisig..",
                                         "VellumInstall.run.minisig completed (" + FormatByteSize(0) + ")",
                                         "Installer signature verified.", "Installer started."};
    // Notes without a line break are not shown, and the update goes on as if there were none.
    QTest::newRow("one-line notes") << newer << "Just one line"
                                    << "good" << true << true << QStringList{"Installer started."};
    QTest::newRow("no notes") << newer << ""
                              << "good" << true << true << QStringList{"Installer started."};
    QTest::newRow("tampered") << newer << ""
                              << "tampered" << true << false
                              << QStringList{"The installer does not match its signature.", failed};
    // The signature fits the file but comes from m_otherKey, so it is told apart from a changed
    // file by a message of its own.
    QTest::newRow("other key") << newer << ""
                               << "other key" << true << false
                               << QStringList{"The installer was signed with another key.", failed};
    QTest::newRow("malformed signature") << newer << ""
                                         << "bad signature" << true << false
                                         << QStringList{"The installer's signature is malformed.", failed};
    QTest::newRow("legacy signature")
        << newer << ""
        << "legacy" << true << false
        << QStringList{"The installer's signature is of the legacy kind (minisign -l), which is not taken.", failed};
    // A good signature with padding behind it: only the size cap refuses it.
    QTest::newRow("oversized signature") << newer << ""
                                         << "oversized" << true << false
                                         << QStringList{"Failed to read VellumInstall.run.minisig filesize: "
                                                            + FormatByteSize(70000) + " is more than the limit of "
                                                            + FormatByteSize(64 * 1024),
                                                        "No signature for the installer.", failed};
    // What runs is what was verified, whatever is renamed over the saved file.
    QTest::newRow("replaced after the check")
        << newer << ""
        << "replaced" << true << true << QStringList{"Installer signature verified.", "Installer started."};
    QTest::newRow("no signature") << newer << ""
                                  << "unsigned" << true << false
                                  << QStringList{"File was not found on server",
                                                 "Failed to download VellumInstall.run.minisig",
                                                 "No signature for the installer.", failed};
    // Without a key the installer is downloaded and kept but not run: a missing key does not
    // switch the check off.
    QTest::newRow("no key configured") << newer << ""
                                       << "good" << false << false
                                       << QStringList{"No public key configured to verify the installer.", failed};
    // The server announces 500 bytes and closes after 10. The update ends there, before a
    // signature is asked for.
    QTest::newRow("installer cut short") << newer << ""
                                         << "short" << true << false
                                         << QStringList{"Connection closed by server.",
                                                        "Error downloading VellumInstall.run",
                                                        "Failed to download update."};
}

// Prepares the served files for the row's variant, runs the whole update once and then checks log,
// requests, prompts, saved file and marker.
void TestUpdateClient::fullUpdate()
{
    QFETCH(int, build);
    QFETCH(QString, notes);
    QFETCH(QString, installer);
    QFETCH(bool, withKey);
    QFETCH(bool, started);
    QFETCH(QStringList, logTail);

    // Has to happen before client() is called for the first time in this row, as the client is
    // dropped here.
    if (!withKey)
        writeSettings(QString(), false);
    QTemporaryDir served;
    const QString program = served.filePath(kInstaller);
    QVERIFY(writeFile(program, kInstallerScript));
    // Signing comes before the changes below. Tampering, padding and the malformed signature are
    // all made on a file that was properly signed, so what a row changes is the one reason for its
    // refusal.
    QVERIFY((installer == QLatin1String("other key") ? m_otherKey : m_key)
                .sign(program, QStringLiteral("test build"), installer == QLatin1String("legacy")));
    if (installer == QLatin1String("oversized")) {
        QByteArray padded = readFile(program + QStringLiteral(".minisig"));
        // Fills the signature up to exactly 70000 bytes, more than the 65536 allowed, with line
        // feeds behind its unchanged text.
        padded.append(QByteArray(70000 - padded.size(), '\n'));
        QVERIFY(writeFile(program + QStringLiteral(".minisig"), padded));
    }
    if (installer == QLatin1String("replaced")) {
        const QString evil = served.filePath(QStringLiteral("evil"));
        QVERIFY(writeFile(evil, "#!/bin/sh\necho evil > installer-ran.txt\n"));
        // QFile::copy takes the permissions along, so the replacement could be run as well. If it
        // lacked the right to execute, the row would not show which of the two files was started.
        QVERIFY(QFile::setPermissions(evil, QFile::permissions(evil) | QFileDevice::ExeOwner));
        // The handler runs while the client reports the verified signature, which is after the
        // check and before the start. The marker must still hold the output of the signed script,
        // not "evil".
        connect(&client(), &UpdateClient::logLine, this, [this, evil](const QString& line) {
            if (line.endsWith(QLatin1String("Installer signature verified."))) {
                QFile::remove(mainpath() + kInstaller);
                QVERIFY(QFile::copy(evil, mainpath() + kInstaller));
            }
        });
    }
    // Changes one command of the script after it was signed; the text stays a runnable script, so
    // only the signature can stop it.
    if (installer == QLatin1String("tampered"))
        QVERIFY(writeFile(program, QByteArray(kInstallerScript).replace("pwd", "id")));
    if (installer == QLatin1String("bad signature"))
        QVERIFY(writeFile(program + QStringLiteral(".minisig"), "untrusted comment: x\nRWQ\n"));
    const QString notesFile = served.filePath(kNotes);
    QVERIFY(writeFile(notesFile, notes.toUtf8()));

    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(build));
    // Without a route the server reports the notes as not found, which must not stop the update.
    if (!notes.isEmpty())
        m_server.route(QStringLiteral("GETFILE ") + kNotes, UpdateServer::file(notesFile));
    if (installer == QLatin1String("short"))
        m_server.route(QStringLiteral("GETFILE ") + kInstaller,
                       actions({UpdateServer::send(QStringLiteral("YES\r\n500\r\n#!/bin/sh\n")), kClose}));
    else
        m_server.route(QStringLiteral("GETFILE ") + kInstaller, UpdateServer::file(program));
    if (installer != QLatin1String("unsigned"))
        m_server.route(QStringLiteral("GETFILE ") + kSignature,
                       UpdateServer::file(program + QStringLiteral(".minisig")));

    QSignalSpy progress(&client(), &UpdateClient::progressChanged);
    client().RunFullUpdate();
    QVERIFY(!client().CheckingUpdates());
    QCOMPARE(client().InstallerStarted(), started);
    // The progress ends on 100 of 100 whatever the outcome, also when nothing was newer or the
    // download failed.
    QCOMPARE(progress.last(), (QVariantList{qint64(100), qint64(100)}));

    QStringList lines = log();
    QCOMPARE(lines.first(),
             QStringLiteral("Checking updates on 127.0.0.1:") + QString::number(m_server.port())
                 + QStringLiteral(".."));
    // The signature's size is not known here; its line is compared without it.
    for (QString& line : lines) {
        if (line.startsWith(kSignature + QStringLiteral(" completed")))
            line = kSignature + QStringLiteral(" completed (") + FormatByteSize(0) + u')';
    }
    QCOMPARE(lines.mid(lines.size() - logTail.size()), logTail);

    const QString ran = mainpath() + QStringLiteral("installer-ran.txt");
    // With no newer build the update stops after its first request: neither notes nor installer
    // are asked for, and nothing is saved.
    if (build <= VELLUM_VERSION_BUILD) {
        QCOMPARE(m_server.requestNames(), QStringList{"GETBUILD " + kInstaller});
        QVERIFY(!QFileInfo::exists(mainpath() + kInstaller));
        return;
    }
    // The connection opened before the notes is the one they come through.
    QVERIFY(lines.contains(QStringLiteral("Already connected!")));
    // Notes reach the user as one information prompt, and only if they contain a line break. "Just
    // one line" leads to no prompt and no line about downloaded notes.
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Information),
             notes.contains(u'\n') ? QStringList{notes} : QStringList());
    QCOMPARE(lines.contains(QStringLiteral("Change notes downloaded.")), notes.contains(u'\n'));
    // The installer stays where the update put it, whatever came of it.
    QVERIFY(QFileInfo::exists(mainpath() + kInstaller));
    if (started) {
        // Started in the folder it was saved to, without arguments.
        QTRY_COMPARE(readFile(ran), QDir::cleanPath(mainpath()).toUtf8() + "\n0\n");
        QVERIFY(m_prompt->texts(ScriptedPrompt::Kind::Error).isEmpty());
        // The folder is opened for the user only when the installer could not be started.
        QVERIFY(m_desktop->requests.isEmpty());
    } else if (installer != QLatin1String("short")) {
        // A refused installer gives one error prompt naming the folder and one request to open
        // that folder, so that the user can find the saved file.
        QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList{"Failed to execute installer.\nUpdate saved to\n"
                             + QDir::toNativeSeparators(QDir::cleanPath(mainpath()))});
        QCOMPARE(m_desktop->requests, QStringList{"explore " + QDir::cleanPath(mainpath())});
        QVERIFY(!QFileInfo::exists(ran));
    } else {
        // The server may still be recording when the client has returned. Without the wait, a
        // missing signature request could merely be one not logged yet.
        m_server.waitUntilLogged();
        QVERIFY(!m_server.requestNames().contains("GETFILE " + kSignature));
        QVERIFY(m_prompt->texts(ScriptedPrompt::Kind::Error).isEmpty());
    }
    // The notes were only passing through.
    QVERIFY(QDir(QDir::tempPath()).entryList({QStringLiteral("vellum-update-*")}, QDir::AllEntries).isEmpty());
}

// Cancels from a timer while RunFullUpdate is waiting for a reply. This works only because the
// client keeps handling events during that wait.
void TestUpdateClient::cancelEndsAStalledCheck()
{
    // With the usual 1 second the time-out would end the check soon by itself. Now the stall of 6
    // seconds and the time-out of 20 are both longer than the 5 seconds allowed below, so only the
    // cancel can meet the limit.
    writeSettings(QStringLiteral("ReplyTimeout=20\n"));
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, stall(6));
    // The client is the timer's context object, so the call is dropped if the client is gone by
    // then.
    QTimer::singleShot(300, &client(), [this]() { client().Cancel(); });
    QElapsedTimer clock;
    clock.start();
    client().RunFullUpdate();
    // Far sooner than the time-out would have ended it.
    QVERIFY(clock.elapsed() < 5000);
    // Skips the opening line that names the server. A cancelled wait is followed by the same
    // failure line as any other missing build.
    QCOMPARE(log().mid(1), (QStringList{"Cancelled.", "Failed to retrieve build number."}));
    QVERIFY(!client().CheckingUpdates());
}

// Each row puts something unusable in place of the settings file and gives the last log lines
// expected.
void TestUpdateClient::unusableSettings_data()
{
    QTest::addColumn<QByteArray>("settings"); // null: a folder in the file's place
    QTest::addColumn<QStringList>("logTail");
    const QString file =
        QDir::cleanPath(TestEnvironment::instance()->dataDir()) + QStringLiteral("/InternetUpdate.ini");
    QTest::newRow("a folder") << QByteArray()
                              << QStringList{"Cannot read " + file + ": it is not a regular file",
                                             "Failed to retrieve build number."};
    // 70 * 1024 is 71680 bytes, over the limit of 65536. The content is one long comment, so its
    // size is the only thing wrong with it.
    QTest::newRow("too large") << QByteArray(70 * 1024, ';')
                               << QStringList{"Cannot read " + file + ": it is larger than " + FormatByteSize(64 * 1024)
                                                  + ", the most this program reads there",
                                              "Failed to retrieve build number."};
    // A NUL would cut the saved file's name short: such a name is refused.
    QTest::newRow("NUL in the installer's name")
        << QByteArray("[UpdateSettings]\nHost=127.0.0.1\nHeader=VELLUMUPDATES\nInstaller=Vell")
               .append('\0')
               .append("um.run\n")
        << QStringList{"The file name \"Vell\\x00um.run\" cannot be used.", "Failed to retrieve build number."};
}

// A file that cannot be read is said so, and no server is asked: it may
// name another server or key than the defaults.
void TestUpdateClient::unusableSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, logTail);
    // The client goes before the file changes, so the one made below meets the unusable settings.
    // The file that init wrote must be removed as well, or no folder could be made under its name.
    m_client.reset();
    const QString file = mainpath() + QStringLiteral("InternetUpdate.ini");
    QVERIFY(QFile::remove(file));
    if (settings.isNull())
        QVERIFY(QDir().mkpath(file));
    else
        QVERIFY(writeFile(file, settings));
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD + 1));
    // Points the client at the running server, which has a newer build to offer. If the client did
    // ask despite its settings, the request would be recorded there and the check below would
    // fail.
    client().SetServer(QStringLiteral("127.0.0.1"), m_server.port());
    client().RunFullUpdate();
    // Clears away the folder of the first row, whose name the next init needs for a file. It
    // stands before the comparisons because a failed one leaves the function at once.
    QDir(file).removeRecursively();
    const QStringList lines = log();
    QCOMPARE(lines.mid(lines.size() - logTail.size()), logTail);
    // Not even a connection without a request.
    m_server.waitUntilLogged();
    QVERIFY2(m_server.requestNames().isEmpty(), qPrintable(m_server.requestNames().join(u',')));
    // No build may count as received, so the refusal cannot be mistaken for a server that answered
    // with build 0.
    QVERIFY(!client().ServerBuildReceived());
}

VELLUM_TEST_MAIN(TestUpdateClient)
#include "tst_updateclient.moc"
