/*
 * Runs TOrb_DirMonitor against a real temporary folder and counts its OnChange signals. The
 * monitor works through a worker beside the test, so a change is made only after startWatching()
 * has confirmed that it is being watched for. Where a report is expected, the test waits for the
 * count with a time limit. Where silence is expected, a Witness on the same folder must report the
 * change before the first monitor's count is compared. init() supplies an empty folder for each
 * test and data row, and cleanup() requires that no worker is left running.
 */
#include "session/dirmonitor.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Activates the monitor and waits until it sees changes.
bool startWatching(TOrb_DirMonitor& monitor)
{
    // Created before the activation, so a signal sent during SetActive() is recorded too.
    QSignalSpy watching(&monitor, &TOrb_DirMonitor::watching);
    monitor.SetActive(true);
    // A refused activation fails at once instead of using up the five seconds. The count is looked
    // at first because wait() just notices signals that arrive while it waits.
    return monitor.Active() && (watching.count() > 0 || watching.wait(5000));
}

// A second monitor on the same folder that reports what the one under test
// must not. Waiting for two of its events, each after a change, gives the
// monitor under test time for more than one report of its own, so "nothing
// reported" is a finding rather than a guess about how long to wait.
class Witness
{
public:
    // Applies every setting before it starts, then blocks until the monitor is watching or five
    // seconds have passed. A constructor has no result, so callers must check ready() before they
    // rely on sees().
    Witness(const QString& folder, bool subs, TOrb_DirMonitor::TOrb_NotifyOptions options,
            TOrb_DirMonitor::PollMode mode = TOrb_DirMonitor::PollMode::Never,
            const QString& mask = QStringLiteral("*"))
    {
        m_monitor.SetFolder(folder);
        m_monitor.SetSubs(subs);
        m_monitor.SetOptions(options);
        m_monitor.setPollMode(mode);
        m_monitor.setPollMask(mask);
        m_monitor.setPollInterval(100);
        m_ready = startWatching(m_monitor);
    }

    bool ready() const { return m_ready; }

    // Makes the change twice (`change(0)`, `change(1)`), each time until
    // the witness reports it.
    bool sees(const std::function<void(int)>& change)
    {
        QSignalSpy changes(&m_monitor, &TOrb_DirMonitor::OnChange);
        for (int round = 0; round < 2; ++round) {
            change(round);
            // Each round needs a report of its own within five seconds. A missing one ends the
            // attempt, because silence from the other monitor would then prove nothing.
            if (!changes.wait(5000))
                return false;
        }
        return true;
    }

private:
    TOrb_DirMonitor m_monitor;
    bool m_ready = false;
};

} // namespace

class TestDirMonitor : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object. The watched folder is a subfolder of it, which leaves room
    // beside it for files the monitor must not see yet.
    QTemporaryDir m_dir;
    QString m_folder;

private Q_SLOTS:
    void init()
    {
        m_folder = m_dir.path() + QStringLiteral("/watched");
        // Clears what the previous test or data row left behind; the folder is then made anew.
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
    }

    // The worker count covers all monitors in the process. SetActive(false) returns before its
    // worker has ended, so the count is polled for up to two seconds and not compared once.
    void cleanup()
    {
        // Every worker of the test before has ended.
        QTRY_COMPARE_WITH_TIMEOUT(TOrb_DirMonitor::runningWorkers(), 0, 2000);
    }

    void defaultsAndRefusals()
    {
        TOrb_DirMonitor monitor;
        QVERIFY(!monitor.Active());
        QVERIFY(monitor.Subs());
        QCOMPARE(monitor.Options(),
                 TOrb_DirMonitor::TOrb_NotifyOptions(TOrb_DirMonitor::fmFilename) | TOrb_DirMonitor::fmDirname
                     | TOrb_DirMonitor::fmLastWrite);
        // The three default options give 0x001, 0x002 and 0x010, together 0x013. The other three
        // give 0x004, 0x008 and 0x100, together 0x10C. These are the values of the Windows
        // FILE_NOTIFY_CHANGE flags.
        QCOMPARE(TOrb_DirMonitor::NotifyFilter(monitor.Options()), 0x013u);
        QCOMPARE(TOrb_DirMonitor::NotifyFilter(TOrb_DirMonitor::fmAttributes | TOrb_DirMonitor::fmSize
                                               | TOrb_DirMonitor::fmSecurity),
                 0x10Cu);

        // No folder, a missing folder, nothing to watch for: stays inactive.
        monitor.SetActive(true);
        QVERIFY(!monitor.Active());
        monitor.SetFolder(m_folder + QStringLiteral("/missing"));
        monitor.SetActive(true);
        QVERIFY(!monitor.Active());
        monitor.SetFolder(m_folder);
        // The folder exists now, so the empty option set is the one reason left for the refusal.
        monitor.SetOptions({});
        monitor.SetActive(true);
        QVERIFY(!monitor.Active());
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 0);
    }

    void aBurstOfWritesGivesOneEvent()
    {
        TOrb_DirMonitor monitor;
        monitor.SetFolder(m_folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        QVERIFY(startWatching(monitor));
        // The two monitors watch for different things: the first for writes, the witness for
        // folder names. A new folder therefore wakes the witness and must leave the first one
        // silent.
        Witness witness(m_folder, false, TOrb_DirMonitor::fmDirname);
        QVERIFY(witness.ready());

        // Many small writes and replacements, as a project save makes them.
        const QString file = m_folder + QStringLiteral("/Tool.hrp");
        // Forty writes, and at i = 0, 10, 20 and 30 a new backup copy as well, all of which must
        // end up in a single event.
        for (int i = 0; i < 40; ++i) {
            QVERIFY(appendFile(file, QByteArray("key=value\n")));
            if (i % 10 == 0) {
                // QFile::copy() does not overwrite, so the old backup has to go first.
                QFile::remove(file + QStringLiteral(".bak"));
                QFile::copy(file, file + QStringLiteral(".bak"));
            }
        }
        // Passes as soon as the count is 1 and so cannot rule out a late second event. The
        // comparison after the witness has reported does that.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);

        // Nothing more happens, no more events.
        QVERIFY(witness.sees([this](int i) { QDir().mkdir(m_folder + QStringLiteral("/quiet%1").arg(i)); }));
        QCOMPARE(changes.count(), 1);
        // A later write is a new event.
        QVERIFY(appendFile(file, QByteArray("more\n")));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 3000);
    }

    // Each row pairs one option with one change. A file replaced by a rename counts as a write,
    // while a new folder or a deleted file is reported just to those who watch for names.
    void kindsOfChange_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reported");
        const int lastWrite = TOrb_DirMonitor::fmLastWrite;
        const int names = TOrb_DirMonitor::fmFilename;
        const int dirs = TOrb_DirMonitor::fmDirname;
        QTest::newRow("last write: write") << lastWrite << "write" << true;
        QTest::newRow("last write: replace by rename") << lastWrite << "rename" << true;
        QTest::newRow("last write: new folder") << lastWrite << "mkdir" << false;
        QTest::newRow("last write: delete") << lastWrite << "delete" << false;
        QTest::newRow("file names: delete") << names << "delete" << true;
        QTest::newRow("file names: new folder") << names << "mkdir" << false;
        QTest::newRow("folder names: new folder") << dirs << "mkdir" << true;
        QTest::newRow("folder names: write") << dirs << "write" << false;
    }

    void kindsOfChange()
    {
        QFETCH(int, options);
        QFETCH(QString, change);
        QFETCH(bool, reported);
        // Two of each, so that a change can be made twice (see Witness).
        const auto file = [this](int i) -> QString { return m_folder + QStringLiteral("/a%1.hrp").arg(i); };
        // Placed beside the watched folder in the same temporary folder, because std::rename()
        // replaces a file in one step but does not work across file systems.
        const auto outside = [this](int i) -> QString {
            return m_dir.path() + QStringLiteral("/outside%1.tmp").arg(i);
        };
        // All files exist before the monitor starts, so creating them is not taken for the change
        // under test.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(writeFile(file(i), "x"));
            QVERIFY(writeFile(outside(i), "replacement"));
        }
        // A QVERIFY that fails in here leaves the lambda, not the test function; the failure is
        // still recorded. The index picks a fresh file or folder each time, since the same one
        // cannot be deleted or created twice.
        const auto makeChange = [&](int i) {
            if (change == QLatin1String("write"))
                QVERIFY(appendFile(file(i), "y"));
            else if (change == QLatin1String("rename"))
                QVERIFY(std::rename(QFile::encodeName(outside(i)).constData(), QFile::encodeName(file(i)).constData())
                        == 0);
            else if (change == QLatin1String("mkdir"))
                QVERIFY(QDir().mkdir(m_folder + QStringLiteral("/sub%1").arg(i)));
            else if (change == QLatin1String("delete"))
                QVERIFY(QFile::remove(file(i)));
        };

        TOrb_DirMonitor monitor;
        monitor.SetFolder(m_folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::TOrb_NotifyOptions(options));
        // With polling off, a report can come from the file system's notifications alone.
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Never);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        QVERIFY(startWatching(monitor));

        if (reported) {
            makeChange(0);
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
        } else {
            // Watches for file names, folder names and writes together, so it notices every kind
            // of change in the table, including the one the first monitor must ignore.
            Witness witness(m_folder, false,
                            TOrb_DirMonitor::TOrb_NotifyOptions(TOrb_DirMonitor::fmFilename)
                                | TOrb_DirMonitor::fmDirname | TOrb_DirMonitor::fmLastWrite);
            QVERIFY(witness.ready());
            QVERIFY(witness.sees(makeChange));
            QCOMPARE(changes.count(), 0);
        }
    }

    void subfolders()
    {
        // Made before either monitor starts, so these folders belong to the tree found at the
        // start.
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/old/deep")));
        for (bool subs : {false, true}) {
            TOrb_DirMonitor monitor;
            monitor.SetFolder(m_folder);
            monitor.SetSubs(subs);
            monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
            monitor.setPollMode(TOrb_DirMonitor::PollMode::Never);
            QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
            QVERIFY(startWatching(monitor));
            const QString deep = m_folder + QStringLiteral("/old/deep/f.txt");
            if (!subs) {
                // Differs from the first monitor just in watching subfolders, so its reports show
                // that the writes could be seen and that the Subs setting kept them out.
                Witness witness(m_folder, true, TOrb_DirMonitor::fmLastWrite);
                QVERIFY(witness.ready());
                QVERIFY(witness.sees([&](int) { QVERIFY(appendFile(deep, "x")); }));
                QCOMPARE(changes.count(), 0);
                continue;
            }
            QVERIFY(appendFile(deep, "x"));
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
            // A folder made after the start is watched as well, once the
            // monitor has seen it appear: write into it until it reports.
            const QString fresh = m_folder + QStringLiteral("/fresh");
            QVERIFY(QDir().mkpath(fresh + QStringLiteral("/inner")));
            // Making the folders may already cause events, so the test looks for a count above
            // this one and not for an exact number.
            const int before = int(changes.count());
            // The macro evaluates its condition again and again. Each try appends another byte and
            // waits up to 300 ms, which covers a write made before the new folder was being
            // watched.
            QTRY_VERIFY_WITH_TIMEOUT(appendFile(fresh + QStringLiteral("/inner/g.txt"), "x") && changes.wait(300)
                                         && changes.count() > before,
                                     5000);
        }
    }

    void pollingSeesWhatNotificationsMiss()
    {
        const QString file = m_folder + QStringLiteral("/Tool.hrp");
        QVERIFY(writeFile(file, "[project]\n"));
        QVERIFY(writeFile(m_folder + QStringLiteral("/other.txt"), "x"));

        TOrb_DirMonitor monitor;
        monitor.SetFolder(m_folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
        // Limits polling to project files. The witness below keeps the mask "*" and therefore sees
        // other.txt.
        monitor.setPollMask(QStringLiteral("*.hrp"));
        monitor.setPollInterval(300);
        // Polling alone: what a copy sees of a share that another machine writes to.
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Only);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        QVERIFY(startWatching(monitor));

        // Files outside the mask are not polled.
        Witness witness(m_folder, false, TOrb_DirMonitor::fmLastWrite, TOrb_DirMonitor::PollMode::Only);
        QVERIFY(witness.ready());
        // The first round adds one byte and the second adds two, so the size goes from 1 to 2 to
        // 4. Every round changes the size, even if the file time is too coarse to differ.
        QVERIFY(witness.sees(
            [this](int i) { QVERIFY(appendFile(m_folder + QStringLiteral("/other.txt"), QByteArray(i + 1, 'y'))); }));
        QCOMPARE(changes.count(), 0);

        // Same size, new time.
        QVERIFY(setModified(file, QDateTime::currentDateTime().addSecs(-30)));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);

        // A new project file, and one taken away.
        QVERIFY(writeFile(m_folder + QStringLiteral("/New.hrp"), "x"));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 3000);
        // Polling reports a removed file although just fmLastWrite is set. With notifications, the
        // same option stays silent about a deletion, as kindsOfChange_data() shows.
        QVERIFY(QFile::remove(file));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 3, 3000);
    }

    void deactivatingStopsTheWorker()
    {
        const QString file = m_folder + QStringLiteral("/Tool.hrp");
        TOrb_DirMonitor monitor;
        monitor.SetFolder(m_folder);
        monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Always);
        monitor.setPollInterval(200);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        monitor.SetActive(true);
        // Compared without waiting: the worker is counted by the time SetActive() returns.
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 1);
        monitor.SetActive(true); // already active: nothing happens
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 1);

        QElapsedTimer clock;
        clock.start();
        monitor.SetActive(false);
        // Well below the poll interval of 200 ms, so a SetActive() that waited for the next poll
        // would be likely to fail here.
        QVERIFY(clock.elapsed() < 50); // does not wait for the worker
        QVERIFY(!monitor.Active());
        QTRY_COMPARE_WITH_TIMEOUT(TOrb_DirMonitor::runningWorkers(), 0, 1000);
        {
            // The block ends the witness before the monitor is started again. Its two reports show
            // that the file was changed while the first monitor was stopped.
            Witness witness(m_folder, true, TOrb_DirMonitor::fmLastWrite);
            QVERIFY(witness.ready());
            QVERIFY(witness.sees([&](int) { QVERIFY(appendFile(file, "x")); }));
        }
        QCOMPARE(changes.count(), 0);

        // Starting again watches again.
        QVERIFY(startWatching(monitor));
        QVERIFY(appendFile(file, "y"));
        // Exactly one event: the writes made while the monitor was inactive are not reported
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
    }

    void destroyingAnActiveMonitorEndsItsWorker()
    {
        {
            TOrb_DirMonitor monitor;
            monitor.SetFolder(m_folder);
            monitor.SetActive(true);
            QCOMPARE(TOrb_DirMonitor::runningWorkers(), 1);
        }
        // Compared at once, without a retry: unlike SetActive(false), the destructor must not
        // return before the worker has ended.
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 0);
    }

    void aVanishedFolderDoesNotHang()
    {
        // A folder below m_folder, so the one that vanishes is the watched folder itself while its
        // parent stays.
        const QString folder = m_folder + QStringLiteral("/share");
        QVERIFY(QDir().mkpath(folder));
        TOrb_DirMonitor monitor;
        monitor.SetFolder(folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Always);
        monitor.setPollInterval(200);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        QVERIFY(startWatching(monitor));
        QVERIFY(QDir(folder).removeRecursively());
        // Removing a folder may be reported more than once, so one event or more is accepted.
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 1, 3000);
        QElapsedTimer clock;
        clock.start();
        monitor.SetActive(false);
        // Stopping must be just as quick when the folder the worker watches no longer exists.
        QVERIFY(clock.elapsed() < 50);
    }
};

VELLUM_TEST_MAIN(TestDirMonitor)
#include "tst_dirmonitor.moc"
