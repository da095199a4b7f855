#include "session/dirmonitor.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

void append(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(data);
}

// Runs the event loop for `ms`, so the monitor's timer can tick.
void settle(int ms)
{
    QTest::qWait(ms);
}

} // namespace

class TestDirMonitor : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

private Q_SLOTS:
    void init()
    {
        m_folder = m_dir.path() + QStringLiteral("/watched");
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
    }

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
        monitor.SetActive(true);
        QVERIFY(monitor.Active());
        settle(150);

        // Many small writes and replacements, as a project save makes them.
        const QString file = m_folder + QStringLiteral("/Tool.hrp");
        for (int i = 0; i < 40; ++i) {
            append(file, QByteArray("key=value\n"));
            if (i % 10 == 0) {
                QFile::remove(file + QStringLiteral(".bak"));
                QFile::copy(file, file + QStringLiteral(".bak"));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
        settle(500);
        QCOMPARE(changes.count(), 1);

        // Nothing more happens, no more events.
        settle(300);
        QCOMPARE(changes.count(), 1);
        // A later write is a new event.
        append(file, QByteArray("more\n"));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 3000);
    }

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
        const QString file = m_folder + QStringLiteral("/a.hrp");
        append(file, "x");
        append(m_dir.path() + QStringLiteral("/outside.tmp"), "replacement");

        TOrb_DirMonitor monitor;
        monitor.SetFolder(m_folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::TOrb_NotifyOptions(options));
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Never);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        monitor.SetActive(true);
        settle(150);

        if (change == QLatin1String("write"))
            append(file, "y");
        else if (change == QLatin1String("rename"))
            QVERIFY(std::rename(QFile::encodeName(m_dir.path() + QStringLiteral("/outside.tmp")).constData(),
                                QFile::encodeName(file).constData())
                    == 0);
        else if (change == QLatin1String("mkdir"))
            QVERIFY(QDir().mkdir(m_folder + QStringLiteral("/sub")));
        else if (change == QLatin1String("delete"))
            QVERIFY(QFile::remove(file));

        if (reported) {
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
        } else {
            settle(600);
            QCOMPARE(changes.count(), 0);
        }
    }

    void subfolders()
    {
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/old/deep")));
        for (bool subs : {false, true}) {
            TOrb_DirMonitor monitor;
            monitor.SetFolder(m_folder);
            monitor.SetSubs(subs);
            monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
            monitor.setPollMode(TOrb_DirMonitor::PollMode::Never);
            QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
            monitor.SetActive(true);
            settle(150);
            append(m_folder + QStringLiteral("/old/deep/f.txt"), "x");
            if (!subs) {
                settle(600);
                QCOMPARE(changes.count(), 0);
                continue;
            }
            QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);
            // A folder made after the start is watched as well.
            const QString fresh = m_folder + QStringLiteral("/fresh%1").arg(changes.count());
            QVERIFY(QDir().mkpath(fresh + QStringLiteral("/inner")));
            settle(500);
            const int before = int(changes.count());
            append(fresh + QStringLiteral("/inner/g.txt"), "x");
            QTRY_COMPARE_WITH_TIMEOUT(int(changes.count()), before + 1, 3000);
        }
    }

    void pollingSeesWhatNotificationsMiss()
    {
        const QString file = m_folder + QStringLiteral("/Tool.hrp");
        append(file, "[project]\n");
        append(m_folder + QStringLiteral("/other.txt"), "x");

        TOrb_DirMonitor monitor;
        monitor.SetFolder(m_folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
        monitor.setPollMask(QStringLiteral("*.hrp"));
        monitor.setPollInterval(300);
        // Polling alone: what a copy sees of a share that another machine writes to.
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Only);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        monitor.SetActive(true);
        settle(500);
        QCOMPARE(changes.count(), 0);

        // Files outside the mask are not polled.
        append(m_folder + QStringLiteral("/other.txt"), "y");
        settle(900);
        QCOMPARE(changes.count(), 0);

        // Same size, new time.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
        f.close();
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 3000);

        // A new project file, and one taken away.
        append(m_folder + QStringLiteral("/New.hrp"), "x");
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 3000);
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
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 1);
        monitor.SetActive(true); // already active: nothing happens
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 1);

        QElapsedTimer clock;
        clock.start();
        monitor.SetActive(false);
        QVERIFY(clock.elapsed() < 50); // does not wait for the worker
        QVERIFY(!monitor.Active());
        QTRY_COMPARE_WITH_TIMEOUT(TOrb_DirMonitor::runningWorkers(), 0, 1000);
        append(file, "x");
        settle(700);
        QCOMPARE(changes.count(), 0);

        // Starting again watches again.
        monitor.SetActive(true);
        settle(150);
        append(file, "y");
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
        QCOMPARE(TOrb_DirMonitor::runningWorkers(), 0);
    }

    void aVanishedFolderDoesNotHang()
    {
        const QString folder = m_folder + QStringLiteral("/share");
        QVERIFY(QDir().mkpath(folder));
        TOrb_DirMonitor monitor;
        monitor.SetFolder(folder);
        monitor.SetSubs(false);
        monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
        monitor.setPollMode(TOrb_DirMonitor::PollMode::Always);
        monitor.setPollInterval(200);
        QSignalSpy changes(&monitor, &TOrb_DirMonitor::OnChange);
        monitor.SetActive(true);
        settle(150);
        QVERIFY(QDir(folder).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 1, 3000);
        QElapsedTimer clock;
        clock.start();
        monitor.SetActive(false);
        QVERIFY(clock.elapsed() < 50);
    }
};

VELLUM_TEST_MAIN(TestDirMonitor)
#include "tst_dirmonitor.moc"
