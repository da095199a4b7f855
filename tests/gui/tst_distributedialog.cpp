// The distribution dialog as a person uses it: the entry list and its
// stored selection, the destination pane, a run with its progress bars, and
// a window that keeps painting while a server keeps it waiting.

#include "../distribution/loopbackservers.h"
#include "../revision/revisiontesthelpers.h"
#include "app/longwork.h"
#include "common/inifile.h"
#include "common/textutils.h"
#include "components/progressbar.h"
#include "distribution/distributedialog.h"
#include "guitesthelpers.h"
#include "guitestmain.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

// Each test configures the fixture's project, hands whileShown a callback that plays the user, and
// then calls Execute, which stays inside the dialog until the callback closes it. What can only be
// seen during the run is copied into locals and checked after Execute returns.
class TestDistributeDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // The dialogs are built on the fixture's core, so they must be gone by now; each test owns its
    // dialog in a local, which ends before QtTest calls cleanup.
    void cleanup() { m_f.reset(); }
    void paneAndRun();
    void keepsPaintingWhileWaiting();
    void barsNameTheirUnits();
    void listWidthKept();
    void tabOrder();
    void closeStopsTheRun_data();
    void closeStopsTheRun();

private:
    // Relies on init() having made revision 1.0, the first one, hence index 0. closeStopsTheRun
    // builds its own request because it sends revision 2.0 at index 1.
    DistributeRequest request() const
    {
        DistributeRequest r;
        r.ProjectArchive = m_f->archive(QStringLiteral("1.0"));
        r.ProjectIndex = 0;
        return r;
    }

    // The only destination is `server`'s `folder`; `entry` is selected.
    void sendTo(const LoopbackServer& server, const QString& folder, const QString& entry)
    {
        // Filling in the host is what makes this an FTP destination; paneAndRun leaves the host
        // empty and gets a "[DIR]" destination instead.
        tdestinationrecord ftp;
        ftp.host = QStringLiteral("127.0.0.1");
        ftp.port = server.port();
        ftp.username = QStringLiteral("u");
        ftp.password = QStringLiteral("p");
        ftp.folder = folder;
        // Each list is stored beside a separate count, so the two must change together. Assigning
        // whole lists also drops whatever was there before.
        m_f->core.project.distrib.destination = {ftp};
        m_f->core.project.distrib.destinations = 1;
        m_f->core.project.distrib.filename = {entry};
        m_f->core.project.distrib.filenames = 1;
    }

    std::unique_ptr<Fixture> m_f;
};

// QtTest runs this before each test function and again before each data row, so no row sees
// another's revisions. Both files must be on disk before makeRevision archives them; one lies in a
// sub-folder so that the run can show the folder is recreated.
void TestDistributeDialog::init()
{
    m_f = std::make_unique<Fixture>();
    QVERIFY(writeFile(m_f->source + QStringLiteral("/readme.txt"), "read me\n"));
    QVERIFY(writeFile(m_f->source + QStringLiteral("/docs/index.html"), "<html/>\n"));
    QVERIFY(m_f->makeRevision(QStringLiteral("1.0")));
}

void TestDistributeDialog::paneAndRun()
{
    const QString target = m_f->root + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(target));
    // Stored before the dialog is built, so the single selected entry seen below comes from the
    // project and not from a click.
    m_f->core.project.distrib.filename = {QStringLiteral("readme.txt")};
    m_f->core.project.distrib.filenames = 1;
    // Held by pointer because the test must destroy the dialog before it saves the settings and
    // reads them back.
    auto dialog = std::make_unique<Tf_distribute>(m_f->core);
    DistributeRequest shown = request();
    // A failing check leaves just this lambda, since the QtTest macros return from the function
    // they stand in. The checks after Execute still run.
    whileShown(dialog.get(), [&] {
        Tf_distribute* d = dialog.get();
        QCOMPARE(d->windowTitle(), QStringLiteral("Distribute from Release"));
        QCOMPARE(child<QLabel>(d, "lbFilename")->text(), shown.ProjectArchive);
        QCOMPARE(child<QLabel>(d, "lbSummary")->text(), QStringLiteral("Never distributed"));
        auto* entries = child<QListWidget>(d, "lbEntries");
        QCOMPARE(entries->count(), 2);
        QCOMPARE(entries->selectedItems().size(), 1);
        QCOMPARE(entries->selectedItems().first()->text(), QStringLiteral("readme.txt"));
        QCOMPARE(child<QLabel>(d, "lbStatus")->text(), QStringLiteral("1 file(s) selected to 0 destination(s)"));
        QCOMPARE(child<QPlainTextEdit>(d, "meSelected")->toPlainText(), QStringLiteral("readme.txt"));

        // The FTP fields follow the host; the password never shows.
        auto* host = child<QLineEdit>(d, "edHost");
        auto* browse = child<QPushButton>(d, "btBrowse");
        QVERIFY(browse->isVisible());
        QVERIFY(!child<QLineEdit>(d, "edPort")->isEnabled());
        QTest::keyClicks(host, QStringLiteral("ftp.example.org"));
        QVERIFY(!browse->isVisible());
        QVERIFY(child<QLineEdit>(d, "edPassword")->isEnabled());
        QCOMPARE(child<QLineEdit>(d, "edPassword")->echoMode(), QLineEdit::Password);
        // Emptying the host again leaves both host and folder blank, which is the case Add must
        // refuse in the next step.
        host->clear();

        // Add refuses empty fields, then takes a folder.
        QTest::mouseClick(child<QPushButton>(d, "btAdd"), Qt::LeftButton);
        QCOMPARE(m_f->prompt.lastText(),
                 QStringLiteral("Invalid definition for destination\nHost or Folder must be defined."));
        child<QLineEdit>(d, "edFolder")->setText(target);
        QTest::mouseClick(child<QPushButton>(d, "btAdd"), Qt::LeftButton);
        auto* destinations = child<QListWidget>(d, "lbDestinations");
        QCOMPARE(destinations->count(), 1);
        QCOMPARE(destinations->item(0)->text(), QStringLiteral("[DIR] ") + target);
        QVERIFY(child<QLineEdit>(d, "edFolder")->text().isEmpty());
        // After a successful Add the fields are ready for another destination: the folder is blank
        // and the port shows 21, the standard FTP control port.
        QCOMPARE(child<QLineEdit>(d, "edPort")->text(), QStringLiteral("21"));
        // Clicking the line fills the fields.
        QTest::mouseClick(destinations->viewport(), Qt::LeftButton, {},
                          destinations->visualItemRect(destinations->item(0)).center());
        QCOMPARE(child<QLineEdit>(d, "edFolder")->text(), target);

        // Both entries, with sub-folders, then the run.
        entries->item(0)->setSelected(true);
        // The entry selected from the start stays selected, so the status goes from 1 to 2 files,
        // and from 0 to 1 destinations after the Add.
        entries->item(1)->setSelected(true);
        QCOMPARE(child<QLabel>(d, "lbStatus")->text(), QStringLiteral("2 file(s) selected to 1 destination(s)"));
        child<QAbstractButton>(d, "cbIncludeSubFolders")->setChecked(true);
        // The answer has to be queued before the click: the question, the transfers and the
        // closing message all happen inside mouseClick, as the check right after it shows.
        m_f->prompt.answer(true);
        QTest::mouseClick(child<QPushButton>(d, "btDistribute"), Qt::LeftButton);
        QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 2 files succesfully."));
        QVERIFY(!child<TOrb_progressbar>(d, "pbDestinations")->isVisible());
        // The start of the summary is left unchecked because it differs from run to run; the end
        // must name the user and the distributed revision.
        QVERIFY(child<QLabel>(d, "lbSummary")->text().endsWith(QStringLiteral(", alice (1.0)")));
        QTest::mouseClick(child<QPushButton>(d, "btClose"), Qt::LeftButton);
    });
    dialog->Execute(shown);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(readFile(target + QStringLiteral("/docs/index.html")), QByteArray("<html/>\n"));
    QCOMPARE(readFile(target + QStringLiteral("/readme.txt")), QByteArray("read me\n"));
    // The run stored the new selection over the single "readme.txt" set at the top, in list order
    // and with the sub-folder as part of the name.
    QCOMPARE(m_f->core.project.distrib.filename,
             QVector<QString>({QStringLiteral("docs/index.html"), QStringLiteral("readme.txt")}));

    // The switches and the layout are kept for the next start.
    dialog.reset();
    QVERIFY(m_f->core.windows().save());
    // Opens the saved file through an object of its own, so the values come from disk. Each
    // default is the opposite of what is expected: a missing "includechangenotes" would read as
    // true and fail.
    const IniFile ini(SettingsFileName(m_f->core.settings));
    QVERIFY(ini.readBool(QStringLiteral("distribute"), QStringLiteral("includesubfolders"), false));
    QVERIFY(!ini.readBool(QStringLiteral("distribute"), QStringLiteral("includechangenotes"), true));
    QVERIFY(ini.readInteger(QStringLiteral("distribute"), QStringLiteral("listwidth"), 0) > 0);
    QVERIFY(ini.valueExists(QStringLiteral("distribute"), QStringLiteral("width")));
}

void TestDistributeDialog::keepsPaintingWhileWaiting()
{
    // A server that never opens the data connection keeps the run waiting
    // for the accept time-out.
    const QString root = m_f->root + QStringLiteral("/server");
    QVERIFY(QDir().mkpath(root));
    // The server works in a folder of this test's fixture. The next check prints the server's own
    // error text, since a script that did not start would otherwise show up as a puzzling transfer
    // failure.
    LoopbackServer server(QStringLiteral("ftpserver.py"),
                          {QStringLiteral("nodata"), root, QStringLiteral("u"), QStringLiteral("p")});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    sendTo(server, QString(), QStringLiteral("readme.txt"));

    // As in the window, whose prompt runs the transfers off its thread.
    m_f->prompt.setLongWorkOffThread(true);
    Tf_distribute dialog(m_f->core);
    DistributeRequest shown = request();
    int ticks = 0;
    bool barsShown = false;
    bool inputHeld = false;
    whileShown(&dialog, [&] {
        // The wait must be short enough for a test yet long enough for the ticker: ten ticks of 50
        // ms need at least half a second.
        dialog.distribution()->timeouts = {2, 2, 2, 2};
        QTimer ticker;
        // The click below does not return until the run is over, so a tick can arrive only if the
        // window's event loop turns meanwhile. Both flags latch, because the bars hide and the
        // list is enabled again once the run ends.
        QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] {
            ++ticks;
            barsShown = barsShown || child<TOrb_progressbar>(&dialog, "pbFile")->isVisible();
            inputHeld = inputHeld || !child<QListWidget>(&dialog, "lbEntries")->isEnabled();
        });
        ticker.start(50);
        m_f->prompt.answer(true);
        QTest::mouseClick(child<QPushButton>(&dialog, "btDistribute"), Qt::LeftButton);
        ticker.stop();
        QVERIFY(dialog.isVisible());
        dialog.reject();
    });
    dialog.Execute(shown);
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(barsShown);
    QVERIFY(inputHeld);
    // The destination counts as dealt with although its one file did not arrive, hence 0/1 beside
    // 1/1.
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 0/1 files.\n1/1 destinations."));
}

// The file bar counts bytes: it must not read them as a percentage.
void TestDistributeDialog::barsNameTheirUnits()
{
    Tf_distribute dialog(m_f->core);
    DistributeRequest shown = request();
    whileShown(&dialog, [&] {
        // The progress callbacks are called directly, with no server and no run, so the numbers
        // are exact. 5876 of 3145728 bytes is about 0.0019 of the bar, whereas 5876 read as a
        // percentage would fill it.
        dialog.distribution()->onDestinationProgress(42);
        dialog.distribution()->onFileProgress(5876, 3 << 20);
        QCOMPARE(child<TOrb_progressbar>(&dialog, "pbDestinations")->ShownText(), QStringLiteral("42%"));
        auto* file = child<TOrb_progressbar>(&dialog, "pbFile");
        QCOMPARE(file->ShownText(), FormatByteSize(5876) + QStringLiteral(" of ") + FormatByteSize(3 << 20));
        QVERIFY(file->FilledFraction() > 0 && file->FilledFraction() < 0.01);
        dialog.reject();
    });
    dialog.Execute(shown);
}

// Tab walks the lists, the destination pane, the switches and the buttons.
void TestDistributeDialog::tabOrder()
{
    Tf_distribute dialog(m_f->core);
    QStringList order;
    // The focus chain is a ring, so the walk may start anywhere; starting at the entry list makes
    // the result comparable with a fixed list.
    QWidget* first = child<QListWidget>(&dialog, "lbEntries");
    QWidget* w = first;
    do {
        // Skips widgets that Tab does not stop at, unnamed ones, and names starting with "q", as
        // Qt gives its internal helper widgets. The cap of 40 names ends the walk should the chain
        // not lead back to the first widget.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && !w->objectName().startsWith(u'q'))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first && order.size() < 40);
    QCOMPARE(order,
             (QStringList{"lbEntries", "meSelected", "lbDestinations", "edHost", "edPort", "edUsername", "edPassword",
                          "edFolder", "btBrowse", "btAdd", "btModify", "btDelete", "btImport", "btExport",
                          "btDistributeSel", "cbIncludeNotes", "cbIncludeSubFolders", "btDistribute", "btClose"}));
}

// The entry list comes back as wide as it was left, start after start.
void TestDistributeDialog::listWidthKept()
{
    QList<int> widths;
    // Three starts rather than two, so that a width growing or shrinking a little each time is
    // caught. The inner scope destroys the dialog before the settings are saved, and the next
    // round starts from that saved width.
    for (int start = 0; start < 3; ++start) {
        {
            Tf_distribute dialog(m_f->core);
            DistributeRequest shown = request();
            whileShown(&dialog, [&] {
                QTest::qWait(50);
                dialog.reject();
            });
            dialog.Execute(shown);
        }
        QVERIFY(m_f->core.windows().save());
        widths << m_f->core.windows().readInteger(QStringLiteral("distribute"), QStringLiteral("listwidth"), 0);
    }
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths.at(1), widths.at(0));
    QCOMPARE(widths.at(2), widths.at(0));
}

// Each row repeats the whole test with a fresh fixture. The text is compared in closeStopsTheRun,
// where a row that is neither "Close" nor "Escape" closes the window directly.
void TestDistributeDialog::closeStopsTheRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close") << "Close";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("title bar") << "title bar";
}

// A server that keeps an upload waiting: the status line names what is being
// sent, and Close stops the run at once and takes the part off the server.
void TestDistributeDialog::closeStopsTheRun()
{
    QFETCH(QString, how);
    // 8 MiB, large enough that the upload is still under way when it is stopped. The loop
    // overwrites each uninitialised byte with a repeatable value: i = 1 gives 7919 >> 3 = 989,
    // stored as its low byte 221. The unsigned product may wrap without harm.
    QByteArray big(8 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((quint32(i) * 7919u) >> 3);
    QVERIFY(writeFile(m_f->source + QStringLiteral("/big.bin"), big));
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    const QString root = m_f->root + QStringLiteral("/server");
    QVERIFY(QDir().mkpath(root));
    LoopbackServer server(QStringLiteral("ftpserver.py"),
                          {QStringLiteral("stalldata"), root, QStringLiteral("u"), QStringLiteral("p")});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    sendTo(server, QStringLiteral("/pub"), QStringLiteral("big.bin"));

    m_f->prompt.setLongWorkOffThread(true);
    Tf_distribute dialog(m_f->core);
    DistributeRequest shown;
    shown.ProjectArchive = m_f->archive(QStringLiteral("2.0"));
    shown.ProjectIndex = 1;
    QString status;
    QElapsedTimer sinceClose;
    whileShown(&dialog, [&] {
        // The last two limits are far above the 1500 ms allowed below, so a run that merely waited
        // for a time-out would not pass as one that was stopped.
        dialog.distribution()->timeouts = {2, 2, 30, 30};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            const QFileInfoList files = QDir(root + QStringLiteral("/pub")).entryInfoList(QDir::Files | QDir::Hidden);
            // Waits until at least 65536 bytes have reached the server, so there is a part to
            // remove. The timer keeps firing while the dialog closes; the valid clock makes sure
            // the closing is done once.
            if (sinceClose.isValid() || files.isEmpty() || files.first().size() < 64 * 1024)
                return;
            status = child<QLabel>(&dialog, "lbStatus")->text();
            sinceClose.start();
            // As the window's long work holds the input, which the dialog's ways out pass.
            const InputHold hold;
            if (how == QLatin1String("Close"))
                QTest::mouseClick(child<QPushButton>(&dialog, "btClose"), Qt::LeftButton);
            else if (how == QLatin1String("Escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        poll.start(20);
        m_f->prompt.answer(true);
        QTest::mouseClick(child<QPushButton>(&dialog, "btDistribute"), Qt::LeftButton);
    });
    dialog.Execute(shown);
    QVERIFY(sinceClose.isValid());
    QVERIFY2(sinceClose.elapsed() < 1500, qPrintable(QString::number(sinceClose.elapsed())));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(status, QStringLiteral("Sending \"big.bin\" to 127.0.0.1 /pub"));
    // Hidden files are listed too, so a part stored under a dotted name would also be noticed.
    QVERIFY(QDir(root + QStringLiteral("/pub")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 0/1 files.\n1/1 destinations."));
}

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
VELLUM_GUI_TEST_MAIN(TestDistributeDialog)
#include "tst_distributedialog.moc"
