// The update window against the scripted update server: opening it runs the
// whole update, its log and progress bar show what happens, Close ends a
// stalled check at once, and the main window's two ways into it.

#include "app/folders.h"
#include "app/mainwindow.h"
#include "app/vellumcore.h"
#include "buildinfo.h"
#include "common/textutils.h"
#include "components/gradientbutton.h"
#include "components/memo.h"
#include "components/progressbar.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "minisignkey.h"
#include "platform/desktopservices.h"
#include "scriptedprompt.h"
#include "testfiles.h"
#include "update/updateclient.h"
#include "update/updatecommands.h"
#include "update/updatewindow.h"
#include "updateserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Part of every scripted route: the build is asked for with "GETBUILD VellumInstall.run", the file
// and its .minisig with "GETFILE".
const QString kInstaller = QStringLiteral("VellumInstall.run");

// Runs `act` once `ready` holds, polling from the event loop, which the
// update window's waits keep running; closes `window` if it never does.
void once(QDialog* window, std::function<bool()> ready, std::function<void()> act)
{
    // Owned by the window, so a poll whose condition never holds goes away with it. `ready` and
    // `act` are copied, but locals they capture by reference must live until Execute has returned.
    auto* poll = new QTimer(window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, window, [poll, ready, act]() {
        if (ready()) {
            // Stopped first, so that an `act` which turns the event loop cannot be entered a
            // second time.
            poll->stop();
            poll->deleteLater();
            act();
        }
    });
    poll->start();
    // Rejecting makes Execute return, so a missed condition ends in a failed check and not in a
    // hang. This limit is not cancelled when `act` has run: a window still visible 30 seconds
    // after the call is closed whatever it is doing.
    QTimer::singleShot(30000, window, [window]() {
        if (window->isVisible())
            window->reject();
    });
}

// Builds the server's answer to GETBUILD: a YES line, then the build number on a line of its own,
// so 7 is sent as "YES\r\n7\r\n".
QJsonArray buildReply(int build)
{
    return UpdateServer::send(QStringLiteral("YES\r\n%1\r\n").arg(build));
}

// Counts the paint events of one widget into a variable of the caller, which must outlive the
// counter. Qt drops the event filter when the counter is destroyed.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget* widget, int& count)
        : m_count(count)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        // False lets the event go on to the widget, so counting does not suppress the painting.
        return false;
    }

private:
    int& m_count;
};

} // namespace

class TestUpdateWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void captionAndParts();
    void everyOpeningRunsTheCheck();
    void closeEndsAStalledCheck();
    void withoutAServer();
    void downloadShowsProgressAndStartsTheInstaller();
    void closeStopsTheSignatureCheck();
    void firstActivationAsks();
    void firstActivationEndsForAnInstaller();
    void helpMenuCommand();

private:
    // Replaces the window as well as the file, so pointers taken from the old window are invalid
    // afterwards.
    void writeSettings(int replyTimeout);
    QString memoText() const { return m_window->Memo()->toPlainText(); }

    // The server and the key last for the whole run; the prompt, the core and the window are made
    // anew for each test.
    UpdateServer m_server;
    MinisignKey m_key;
    QTemporaryDir m_files;
    // Each of these three is built on the one before it, so this order also gives the right order
    // of destruction: window, core, prompt.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    std::unique_ptr<TF_Update> m_window;
};

void TestUpdateWindow::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_key.generate());
}

void TestUpdateWindow::init()
{
    // The server is shared by the tests, so leftover routes or requests would spoil the next
    // test's exact request counts.
    m_server.clearRoutes();
    m_server.clearRequests();
    DesktopServices::setInstance(new RecordingDesktopServices);
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    // Every test starts with a reply timeout of 1; closeEndsAStalledCheck writes a longer one
    // itself.
    writeSettings(1);
}

void TestUpdateWindow::cleanup()
{
    // The window refers to the core and has to go before it.
    m_window.reset();
    m_core.reset();
    DesktopServices::setInstance(nullptr);
}

void TestUpdateWindow::writeSettings(int replyTimeout)
{
    m_window.reset();
    // The port is the one the server is listening on, and the public key belongs to m_key, so
    // files signed with m_key.sign() pass the window's signature check.
    QVERIFY(writeFile(m_core->settings.mainpath + QStringLiteral("InternetUpdate.ini"),
                      QStringLiteral("[UpdateSettings]\nHost=127.0.0.1\nPort=%1\nPublicKey=%2\nReplyTimeout=%3\n")
                          .arg(m_server.port())
                          .arg(m_key.publicKeyLine())
                          .arg(replyTimeout)
                          .toUtf8()));
    // Created after the file is written, so that the window works with these settings.
    m_window = std::make_unique<TF_Update>(*m_core);
}

void TestUpdateWindow::captionAndParts()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Internet Update [24092010]"));
    QVERIFY(m_window->Memo()->isReadOnly());
    QCOMPARE(m_window->CloseButton()->text(), QStringLiteral("Close"));
    QVERIFY(!m_window->isVisible());
    // Created hidden, it has not asked the server anything.
    QVERIFY(m_server.requests().isEmpty());
}

void TestUpdateWindow::everyOpeningRunsTheCheck()
{
    // Answering with the program's own build number means there is nothing newer.
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD));
    const QString upToDate = QStringLiteral("No update available (b%1).").arg(VELLUM_VERSION_BUILD);
    // `opening` is also the expected number of requests so far: 1 after the first round, 2 after
    // the second, on the same window.
    for (int opening = 1; opening <= 2; ++opening) {
        QString caption;
        double filled = 0;
        once(
            m_window.get(),
            [this, opening]() {
                // Both parts are needed. The request count is reached while the check may still be
                // running, and CheckingUpdates() alone is already false before it has begun.
                return m_server.requests().size() == opening && !m_window->Client().CheckingUpdates();
            },
            [this, &caption, &filled]() {
                // Read while the window is still open, since the click on Close ends Execute.
                caption = m_window->ProgressBar()->Caption();
                filled = m_window->ProgressBar()->FilledFraction();
                QTest::mouseClick(m_window->CloseButton(), Qt::LeftButton);
            });
        UpdateWindowRequest request;
        m_window->Execute(request);
        QVERIFY(!request.installerStarted);
        QCOMPARE(caption, upToDate);
        QCOMPARE(filled, 1.0);
        // One check per opening; the log starts afresh each time.
        QCOMPARE(m_server.requests().size(), opening);
        // If the log were kept between openings, this count would be 2 in the second round.
        QCOMPARE(memoText().count(QLatin1String("Checking updates on 127.0.0.1:")), 1);
        QVERIFY(memoText().contains(upToDate));
    }
}

void TestUpdateWindow::closeEndsAStalledCheck()
{
    // Raised from 1 so that the check does not give up by itself before Close is clicked.
    writeSettings(30);
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, UpdateServer::step({QStringLiteral("stall"), 20}));
    // The window paints while the server is silent.
    int paints = 0;
    // The memo's text is painted on its viewport, so paint events are counted there and not on the
    // memo itself.
    PaintCounter counter(m_window->Memo()->viewport(), paints);
    // -1 says that the first step has not run yet. Zero would not do, as it is a possible paint
    // count.
    int paintsBefore = -1;
    QElapsedTimer clock;
    // Two steps: during the check this one notes the paint count and asks for a repaint, and the
    // next one waits until the count has grown. With 3 paints noted, Close is clicked once there
    // are 4 or more.
    once(
        m_window.get(), [this]() { return m_window->Client().CheckingUpdates(); },
        [this, &paints, &paintsBefore]() {
            paintsBefore = paints;
            m_window->Memo()->viewport()->update();
        });
    once(
        m_window.get(), [&paints, &paintsBefore]() { return paintsBefore >= 0 && paints > paintsBefore; },
        [this, &clock]() {
            // In a lambda QVERIFY returns from the lambda only. The clock is then never started,
            // and the isValid() check after Execute fails as well.
            QVERIFY(m_window->Client().CheckingUpdates());
            clock.start();
            QTest::mouseClick(m_window->CloseButton(), Qt::LeftButton);
        });
    UpdateWindowRequest request;
    m_window->Execute(request);
    QVERIFY(clock.isValid());
    // Measured in milliseconds from the click to the return of Execute, so it covers ending the
    // check and closing the window.
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->Client().CheckingUpdates());
    QVERIFY(memoText().contains(QLatin1String("Failed to retrieve build number.")));
}

// No server answers: one plain line says so, the bar stays empty.
void TestUpdateWindow::withoutAServer()
{
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it finds nobody answering.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    m_window.reset();
    // Written by hand because writeSettings() puts in the port of the running server. The public
    // key and the timeout are left out too.
    QVERIFY(writeFile(m_core->settings.mainpath + QStringLiteral("InternetUpdate.ini"),
                      QStringLiteral("[UpdateSettings]\nHost=127.0.0.1\nPort=%1\n").arg(port).toUtf8()));
    m_window = std::make_unique<TF_Update>(*m_core);
    QString caption;
    // Starts at a value the bar is not expected to give, so that the 0.0 below must have been read
    // from it.
    double filled = -1;
    // The memo must have text because CheckingUpdates() is false before the check starts as well;
    // without that part the poll could fire too early.
    once(
        m_window.get(),
        [this]() { return !m_window->Memo()->toPlainText().isEmpty() && !m_window->Client().CheckingUpdates(); },
        [this, &caption, &filled]() {
            caption = m_window->ProgressBar()->Caption();
            filled = m_window->ProgressBar()->FilledFraction();
            QTest::mouseClick(m_window->CloseButton(), Qt::LeftButton);
        });
    UpdateWindowRequest request;
    m_window->Execute(request);
    const QString unreached = QStringLiteral("The update server 127.0.0.1:%1 could not be reached.").arg(port);
    QCOMPARE(caption, unreached);
    QCOMPARE(filled, 0.0);
    const QStringList lines = memoText().split(u'\n');
    // Exactly two lines: the start of the check and its failure. Only their ends are compared, as
    // other text stands before the '>'.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).endsWith(QStringLiteral("> Checking updates on 127.0.0.1:%1..").arg(port)),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(u'>' + QLatin1Char(' ') + unreached), qPrintable(lines.at(1)));
}

void TestUpdateWindow::downloadShowsProgressAndStartsTheInstaller()
{
    // A large installer sent slowly, so the window can be seen mid-download.
    QByteArray installer("#!/bin/sh\ntouch installer-ran.txt\nexit 0\n");
    // Padded to exactly 600 * 1024 = 614400 bytes. The script exits before the padding, so the
    // shell never runs into it.
    installer.append(QByteArray(600 * 1024 - installer.size(), '#'));
    const QString program = m_files.filePath(kInstaller);
    QVERIFY(writeFile(program, installer));
    // Signed after the last byte is written, since the signature covers the content. The result
    // lies beside the program with .minisig added, where the route below picks it up.
    QVERIFY(m_key.sign(program));
    // One above the running build is enough to count as an update.
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD + 1));
    m_server.route(QStringLiteral("GETFILE ") + kInstaller,
                   UpdateServer::step({QStringLiteral("trickle"), program, 16 * 1024, 0.05}));
    m_server.route(QStringLiteral("GETFILE ") + kInstaller + QStringLiteral(".minisig"),
                   UpdateServer::file(program + QStringLiteral(".minisig")));

    QString midway;
    double filled = 0;
    bool saved = false;
    TOrb_progressbar* bar = m_window->ProgressBar();
    // The maximum shows that the bar is measuring the installer. A position above 200 * 1024 of
    // 600 * 1024 is more than a third, well away from both ends of the range checked below.
    once(
        m_window.get(), [bar]() { return bar->Max() == 600 * 1024 && bar->Position() > 200 * 1024; },
        [this, bar, &midway, &filled, &saved]() {
            midway = bar->Caption();
            filled = bar->FilledFraction();
            // The picture is left beside the test program, so it can be looked at after the run.
            const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/update-window-download.png");
            saved = m_window->grab().save(shot);
        });
    UpdateWindowRequest request;
    // Nothing here clicks Close. Execute returns because the window closes itself, or after the 30
    // second limit in once(), and then installerStarted is false.
    m_window->Execute(request);
    // The installer started and the window closed by itself.
    QVERIFY(request.installerStarted);
    QVERIFY(saved);
    QVERIFY(filled > 0 && filled < 1);
    QVERIFY2(midway.endsWith(QStringLiteral(" of ") + FormatByteSize(600 * 1024)), qPrintable(midway));
    const QString log = memoText();
    QVERIFY(log.contains(QLatin1String("Downloading VellumInstall.run..")));
    QVERIFY(log.contains(QLatin1String("Installer signature verified.")));
    // The installer is a process of its own and may still be running when the window is closed, so
    // its file is waited for. `touch` is given a bare name, so finding the file here also shows
    // which folder the installer was started in.
    QTRY_VERIFY(QFile::exists(m_core->settings.mainpath + QStringLiteral("installer-ran.txt")));
    // Removed because closeStopsTheSignatureCheck takes the absence of this file as proof that
    // nothing was started.
    QFile::remove(m_core->settings.mainpath + QStringLiteral("installer-ran.txt"));
}

// Close while a large installer's signature is checked stops the check:
// nothing is started, and the log says why.
void TestUpdateWindow::closeStopsTheSignatureCheck()
{
    const QString program = m_files.filePath(kInstaller);
    {
        // The block closes the file, so all of it is on disk before it is signed.
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("#!/bin/sh\ntouch installer-ran.txt\nexit 0\n") > 0);
        // Grows the file to 128 << 20 = 134217728 bytes without writing them one by one, which
        // makes the signature check long enough to be interrupted.
        QVERIFY(file.resize(qint64(128) << 20));
    }
    QVERIFY(m_key.sign(program));
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD + 1));
    m_server.route(QStringLiteral("GETFILE ") + kInstaller, UpdateServer::file(program));
    m_server.route(QStringLiteral("GETFILE ") + kInstaller + QStringLiteral(".minisig"),
                   UpdateServer::file(program + QStringLiteral(".minisig")));

    // The installer is copied into a folder of its own just before the
    // check; a click posted then is taken at the first turn of the event
    // loop, which is the check's.
    const QString data = m_core->settings.mainpath;
    // Each `?` stands for exactly one character, so only folders named "update-" plus six
    // characters are listed.
    const auto copies = [data] {
        return QDir(data).entryList({QStringLiteral("update-??????")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // The copy an earlier test started its installer from is still there
    // until the window removes it: only a new one is this check's.
    const QStringList earlier = copies();
    // Set by the test's thread and read by the watcher, hence atomic.
    std::atomic<bool> done{false};
    // Polling runs in a second thread because a timer would need the event loop, which is not
    // turning between the copying and the check.
    std::thread watcher([&] {
        const QDeadlineTimer deadline(30000);
        const auto isNew = [&earlier](const QString& name) { return !earlier.contains(name); };
        while (!done && !deadline.hasExpired()) {
            const QStringList now = copies();
            if (std::any_of(now.cbegin(), now.cend(), isNew)) {
                // Widgets may be used only from the thread they live in, so the watcher does not
                // click itself: the queued call is run by the window's thread.
                QMetaObject::invokeMethod(
                    m_window.get(), [this] { QTest::mouseClick(m_window->CloseButton(), Qt::LeftButton); },
                    Qt::QueuedConnection);
                return;
            }
            // A short pause, to notice the new folder soon after it appears without keeping a
            // processor busy.
            QThread::msleep(1);
        }
    });
    UpdateWindowRequest request;
    m_window->Execute(request);
    // The watcher is ended and joined before the first QVERIFY. A failed check returns from the
    // function, and destroying a thread that is still joinable terminates the program. The watcher
    // also uses locals of this function.
    done = true;
    watcher.join();
    QVERIFY(!request.installerStarted);
    const QString log = memoText();
    QVERIFY2(log.contains(SignatureCheckText(SignatureCheck::Cancelled)), qPrintable(log));
    QVERIFY(!log.contains(SignatureCheckText(SignatureCheck::Verified)));
    // Covers the earlier copies as well as this one: by now the window has removed them all.
    QVERIFY(copies().isEmpty());
    QVERIFY(!QFile::exists(data + QStringLiteral("installer-ran.txt")));
}

void TestUpdateWindow::firstActivationAsks()
{
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD + 1));
    // With a user set, no login is asked, so the update question is the only text expected.
    m_core->settings.user = QStringLiteral("alice");
    m_core->settings.firstafterinstall = false;
    // A local, so it is destroyed at the end of the test, before cleanup() resets the core it was
    // built on.
    TFVellum main(*m_core);
    m_prompt->answer(false);
    main.FormActivate();
    QCOMPARE(m_prompt->texts(), QStringList{"Update available. Do you want to download it now?"});
    // The silent check wrote into the hidden window and downloaded nothing.
    QVERIFY(!main.findChild<TF_Update*>()->isVisible());
    QVERIFY(main.findChild<TF_Update*>()->Memo()->toPlainText().contains(QLatin1String("Update available (b")));
    // One GETBUILD and no GETFILE: after the answer no, nothing was fetched.
    QCOMPARE(m_server.requestNames(), QStringList{"GETBUILD " + kInstaller});

    // No question when the server has nothing newer.
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD));
    // A second main window is needed because the check belongs to a window's first activation, and
    // `main` has had its own.
    TFVellum again(*m_core);
    // Drops the question recorded above, so that an empty list means `again` asked nothing.
    m_prompt->clear();
    again.FormActivate();
    QVERIFY(m_prompt->texts().isEmpty());
}

void TestUpdateWindow::firstActivationEndsForAnInstaller()
{
    m_server.route(QStringLiteral("GETBUILD ") + kInstaller, buildReply(VELLUM_VERSION_BUILD + 1));
    // Without a user the first activation would go on to the login, so this makes a skipped login
    // visible.
    m_core->settings.user.clear();
    m_core->settings.firstafterinstall = false;
    TFVellum main(*m_core);
    main.show();
    m_prompt->answer(true);
    // Takes the place of the update window: it reports a started installer without any download,
    // which is all the main window looks at here.
    m_prompt->answerDialog([](DialogRequest& request) {
        auto* update = dynamic_cast<UpdateWindowRequest*>(&request);
        QVERIFY(update);
        update->installerStarted = true;
    });
    main.FormActivate();
    // The rest of the first activation (here the login) is skipped, and the
    // program closes without asking.
    QTRY_VERIFY(!main.isVisible());
    QVERIFY(m_prompt->allAnswersUsed());
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Question),
             QStringList{"Update available. Do you want to download it now?"});
    // The one dialog is the update window; a login would make it two.
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Dialog).size(), 1);
}

void TestUpdateWindow::helpMenuCommand()
{
    m_core->settings.user = QStringLiteral("alice");
    TFVellum main(*m_core);
    QStringList logged;
    // Connected before the command is triggered, so that its log line is caught.
    connect(&m_core->log(), &AppLog::lineAdded, this, [&logged](const LogLine& line) { logged << line.message; });
    QAction* item = main.Action(MainAction::InternetUpdate);
    QVERIFY(item && item->isEnabled());
    // The cast fails for any other kind of request, so this checks which dialog the menu item
    // opens.
    m_prompt->answerDialog([](DialogRequest& request) { QVERIFY(dynamic_cast<UpdateWindowRequest*>(&request)); });
    item->trigger();
    QVERIFY(m_prompt->allAnswersUsed());
    QVERIFY(logged.contains(QStringLiteral("Checking product updates..")));
}

VELLUM_GUI_TEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
