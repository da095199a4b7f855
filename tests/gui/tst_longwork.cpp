// Long work off the user-interface thread: the window keeps turning its
// event loop, input meanwhile is dropped rather than run afterwards, and
// what the work tells the person still reaches it on the right thread.

#include "app/applog.h"
#include "app/folders.h"
#include "app/longwork.h"
#include "app/mainwindow.h"
#include "app/progressdisplay.h"
#include "app/projectpages.h"
#include "app/vellumcore.h"
#include "app/widgetprompt.h"
#include "common/clock.h"
#include "components/progressbar.h"
#include "components/stringgrid.h"
#include "guitestmain.h"
#include "platform/desktopservices.h"
#include "revision/revisionarchive.h"
#include "revision/revisiondialog.h"
#include "testfiles.h"
#include "windowproject.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Waits on the calling thread until `flag` is set (the UI thread did
// something) or five seconds have passed.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 500 && !flag; ++i)
        QThread::msleep(10);
    return flag;
}

// A window with a button and a shortcut, counting what reaches them.
struct Window
{
    QMainWindow window;
    QPushButton* button = nullptr;
    QAction* shortcut = nullptr;
    int clicks = 0;
    int shortcuts = 0;
    int paints = 0;

    Window()
    {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        button = new QPushButton(QStringLiteral("Releases"), central);
        layout->addWidget(button);
        window.setCentralWidget(central);
        shortcut = new QAction(&window);
        shortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        window.addAction(shortcut);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(shortcut, &QAction::triggered, [this] { ++shortcuts; });
        window.resize(300, 200);
        window.show();
    }
};

// The window's own prompt, with the revision dialog answered by script:
// a new revision named `name`.
class RevisionPrompt : public WidgetPrompt
{
public:
    QString name;
    void showDialog(DialogRequest& request) override
    {
        auto* revision = dynamic_cast<RevisionDialogRequest*>(&request);
        QVERIFY(revision);
        RevisionFormFields boxes = RevisionFormOnShow(*revision, QStringLiteral("alice"), Clock::now());
        boxes.values.name = name;
        RevisionFormApply(*revision, boxes, Clock::now());
        RevisionFormOnClose(*revision);
    }
};

} // namespace

class TestLongWork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workRunsOffTheUiThreadWhileTheLoopTurns();
    void inputIsDroppedNotQueued();
    void questionsFromTheWorkReachThePerson();
    void progressFromTheWorkReachesTheDisplay();
    void newRevisionKeepsTheWindowAlive();
    void cancelStopsTheRevision_data();
    void cancelStopsTheRevision();
};

void TestLongWork::workRunsOffTheUiThreadWhileTheLoopTurns()
{
    WidgetPrompt prompt;
    VellumCore core(prompt);
    std::atomic<bool> ticked{false};
    QThread* workThread = nullptr;
    bool runningSeenByTimer = false;
    QTimer::singleShot(0, [&] {
        runningSeenByTimer = core.longWorkRunning();
        ticked = true;
    });
    const int result = core.runLongWork([&] {
        workThread = QThread::currentThread();
        // Only a turning event loop fires the timer.
        return waitFor(ticked) ? 42 : -1;
    });
    QCOMPARE(result, 42);
    QVERIFY(workThread && workThread != QThread::currentThread());
    QVERIFY(runningSeenByTimer);
    QVERIFY(!core.longWorkRunning());
}

void TestLongWork::inputIsDroppedNotQueued()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    WidgetPrompt prompt;
    VellumCore core(prompt);
    std::atomic<bool> tried{false};
    bool closedDuringWork = true;
    int paintsDuringWork = 0;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(w.button, Qt::LeftButton);
        QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(w.button, Qt::Key_Space);
        closedDuringWork = w.window.close();
        w.window.repaint();
        paintsDuringWork = 1;
        tried = true;
    });
    core.runLongWork([&] { waitFor(tried); });
    QCoreApplication::processEvents();
    QVERIFY(tried);
    QCOMPARE(paintsDuringWork, 1);
    QCOMPARE(w.clicks, 0);
    QCOMPARE(w.shortcuts, 0);
    QVERIFY(!closedDuringWork);
    QVERIFY(w.window.isVisible());

    // Afterwards the window takes input again.
    QTest::mouseClick(w.button, Qt::LeftButton);
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.clicks, 1);
    QCOMPARE(w.shortcuts, 1);
}

void TestLongWork::questionsFromTheWorkReachThePerson()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    WidgetPrompt prompt;
    prompt.setParentWidget(&w.window);
    VellumCore core(prompt);
    QThread* boxThread = nullptr;
    QString shownText;
    // The box takes its click although the rest of the program holds input off.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxThread = box->thread();
        shownText = box->text();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    answer.start();
    const bool yes = core.runLongWork([&] { return prompt.question(QStringLiteral("Continue anyway?")); });
    answer.stop();
    QVERIFY(yes);
    QCOMPARE(shownText, QStringLiteral("Continue anyway?"));
    QCOMPARE(boxThread, QThread::currentThread());
    QCOMPARE(w.clicks, 0);
}

void TestLongWork::progressFromTheWorkReachesTheDisplay()
{
    QMainWindow window;
    auto* display = new ProgressDisplay(&window);
    window.setStatusBar(display);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetPrompt prompt;
    prompt.setProgressDisplay(display);
    VellumCore core(prompt);

    std::atomic<bool> seen{false};
    int shownDuringWork = -1;
    bool cancelDuringWork = false;
    prompt.progressShow();
    // Outside long work there is nothing Cancel could stop.
    QVERIFY(display->cancelButton()->isHidden());
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (shownDuringWork < 0 && display->bar()->Position() > 0) {
            shownDuringWork = int(display->bar()->Position());
            cancelDuringWork = display->cancelButton()->isVisible();
            seen = true;
        }
    });
    poll.start();
    core.runLongWork([&] {
        prompt.progressUpdate(10, QStringLiteral("src/a.cpp"), 512, 1024);
        waitFor(seen);
        // A burst from the work: the display ends with the last of them.
        for (int percent = 11; percent <= 60; ++percent)
            prompt.progressUpdate(percent, QStringLiteral("src/b.cpp"), percent * 1024, 100 * 1024);
    });
    poll.stop();
    QCOMPARE(shownDuringWork, 10);
    QVERIFY(cancelDuringWork);
    QVERIFY(display->cancelButton()->isHidden());
    QTRY_COMPARE(display->bar()->Position(), 60.0);
    QCOMPARE(display->text()->text(), ArchiveProgressText(QStringLiteral("src/b.cpp"), 60 * 1024, 100 * 1024));
    QVERIFY(display->isVisible());
    prompt.progressHide();
    QVERIFY(display->isHidden());
}

// The whole road: New Revision from the menu archives a folder while the
// window paints its progress; a click on the Releases tab meanwhile is
// dropped, and the new revision ends up selected with its commands usable.
void TestLongWork::newRevisionKeepsTheWindowAlive()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const QString backup = dir.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(backup));
    QVERIFY(writeFile(source + QStringLiteral("/noise.bin"), NoiseBytes(24 << 20, 5)));

    DesktopServices::setInstance(new RecordingDesktopServices);
    RevisionPrompt prompt;
    prompt.name = QStringLiteral("1.0");
    VellumCore core(prompt);
    OpenToolProject(core, source, backup);
    TFVellum window(core);
    WirePrompt(prompt, window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Action(MainAction::NewRevision)->trigger();
    QCOMPARE(core.project.revision.size(), 1);
    // Saved, and nothing selected now: the refresh selects the newest row.
    core.project.modified = 0;
    core.view.revisionRow = -1;
    window.RefreshView();
    QCOMPARE(core.view.revisionRow, 0);
    QVERIFY(window.Action(MainAction::ExtractTo)->isEnabled());
    prompt.name = QStringLiteral("1.1");

    bool duringWork = false;
    bool progressShown = false;
    QTimer click;
    click.setInterval(1);
    QObject::connect(&click, &QTimer::timeout, [&] {
        if (!core.longWorkRunning() || duringWork)
            return;
        duringWork = true;
        progressShown = window.ProgressStatusBar()->isVisible();
        QTabBar* tabs = window.Pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(Page::Releases)).center());
    });
    click.start();
    window.Action(MainAction::NewRevision)->trigger();
    click.stop();
    QCoreApplication::processEvents();

    QVERIFY(duringWork);
    QVERIFY(progressShown);
    QCOMPARE(core.project.revision.size(), 2);
    QVERIFY(QFileInfo(backup + QStringLiteral("/Tool/Tool1.1.zip")).isFile());
    QCOMPARE(window.Pages()->currentIndex(), int(Page::Revisions));
    QVERIFY(window.ProgressStatusBar()->isHidden());
    // The row selected by the command counts as selected.
    QCOMPARE(core.view.revisionRow, 0);
    QVERIFY(window.Action(MainAction::ExtractTo)->isEnabled());
    QVERIFY(window.ExtractButton()->isVisible());
    DesktopServices::setInstance(nullptr);
}

void TestLongWork::cancelStopsTheRevision_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape") << true;
}

// The Cancel button beside the progress bar takes its click while the rest
// of the window holds input off, and Escape does the same: the revision is
// not made and the backup folder holds nothing new.
void TestLongWork::cancelStopsTheRevision()
{
    QFETCH(bool, escape);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const QString backup = dir.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(backup + QStringLiteral("/Tool")));
    for (int i = 0; i < 8; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/noise%1.bin").arg(i), NoiseBytes(16 << 20, quint32(i))));

    DesktopServices::setInstance(new RecordingDesktopServices);
    RevisionPrompt prompt;
    prompt.name = QStringLiteral("1.0");
    VellumCore core(prompt);
    OpenToolProject(core, source, backup);
    QStringList log;
    QObject::connect(&core.log(), &AppLog::lineAdded, [&log](const LogLine& line) { log << line.message; });
    TFVellum window(core);
    WirePrompt(prompt, window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QPushButton* cancel = window.Progress()->cancelButton();
    bool cancelShown = false;
    bool asked = false;
    QTimer press;
    press.setInterval(1);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (asked || !core.longWorkRunning() || !window.ProgressStatusBar()->isVisible()
            || window.ProgressBar()->Position() < 1)
            return;
        asked = true;
        cancelShown = cancel->isVisible() && cancel->isEnabled()
            && cancel->geometry().left() >= window.ProgressBar()->geometry().right();
        if (escape)
            QTest::keyClick(window.RevisionGrid(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    press.start();
    window.Action(MainAction::NewRevision)->trigger();
    press.stop();

    QVERIFY(asked);
    QVERIFY(cancelShown);
    QVERIFY(core.longWorkCancelled());
    QVERIFY(core.project.revision.isEmpty());
    QCOMPARE(QDir(backup + QStringLiteral("/Tool")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(log.contains(QStringLiteral("New revision \"1.0\" cancelled: nothing was stored.")));
    QVERIFY(window.ProgressStatusBar()->isHidden());
    // Escape outside long work is the window's own again: it stops nothing.
    QTest::keyClick(window.RevisionGrid(), Qt::Key_Escape);
    window.Action(MainAction::NewRevision)->trigger();
    QCOMPARE(core.project.revision.size(), 1);
    DesktopServices::setInstance(nullptr);
}

VELLUM_GUI_TEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
