// The lock file beside a project file: who holds it, when a lock is taken
// for abandoned, and how a command waits for it.

#include "endedprocess.h"
#include "platform/lockfiles.h"
#include "session/projectfilehold.h"
#include "session/projectfilelock.h"
#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <unistd.h>

namespace {

QByteArray lockContent(const QString& user, const QString& host, qint64 pid, const QString& machine = QString())
{
    QString text = QStringLiteral("user=%1\nhost=%2\n").arg(user, host);
    if (!machine.isEmpty())
        text += QStringLiteral("machine=") + machine + u'\n';
    return (text + QStringLiteral("pid=%1\nsince=2026-01-01T10:00:00.000Z\ntoken=t\n").arg(pid)).toUtf8();
}

void writeLock(const QString& path, const QByteArray& content, int ageMs)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    // The data must reach the file before its time is set. Bytes still buffered would be written
    // on closing and make the lock look new again.
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime));
}

QByteArray readLock(const QString& path)
{
    QFile f(path);
    // A missing file reads as empty, just like a lock file whose content has not been written yet.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestProjectFileLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_project;
    QString m_lockFile;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_project = m_dir->filePath(QStringLiteral("Tool.hrp"));
        m_lockFile = m_project + QStringLiteral(".lock");
        // The timings are shared by all locks of the process, and one test changes them, so they
        // are set again here. A lock counts as abandoned after 2000 ms without a refresh; its
        // holder refreshes it every 200 ms.
        ProjectFileLock::setTimings(2000, 200);
    }

    void holderIsNamedWhileBusy()
    {
        ProjectFileLock alice(m_project);
        QCOMPARE(alice.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Acquired);
        const QString content = QString::fromUtf8(readLock(m_lockFile));
        QVERIFY2(content.contains(QStringLiteral("user=alice\n")), qPrintable(content));
        QVERIFY(content.contains(QStringLiteral("host=") + QSysInfo::machineHostName() + u'\n'));
        QVERIFY(content.contains(QStringLiteral("pid=") + QString::number(::getpid()) + u'\n'));

        ProjectFileLock bob(m_project);
        // A failed attempt still reads the lock file, which is how bob can name the holder
        // afterwards.
        QCOMPARE(bob.tryAcquire(QStringLiteral("bob")), ProjectFileLock::Outcome::Busy);
        QCOMPARE(bob.holder().user, QStringLiteral("alice"));
        QCOMPARE(bob.holder().pid, qint64(::getpid()));
        QVERIFY(bob.holder().describe().startsWith(QStringLiteral("alice on ") + QSysInfo::machineHostName()
                                                   + QStringLiteral(" (process ")));
        // Being refused is not breaking: alice's process runs and her lock is fresh.
        QVERIFY(!bob.brokeStale());

        alice.release();
        // Releasing removes the file itself, and that is what lets bob succeed on his second
        // attempt.
        QVERIFY(!QFileInfo::exists(m_lockFile));
        QCOMPARE(bob.tryAcquire(QStringLiteral("bob")), ProjectFileLock::Outcome::Acquired);
    }

    // Nothing but this machine's own look at a lock decides: a process id
    // only where the whole machine identity matches, otherwise how long
    // the waiter itself watched the lock stay unrefreshed. `watched`: the
    // waiter keeps trying past the bound.
    void abandonedLocksAreBroken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("broken");
        const QString here = QSysInfo::machineHostName();
        const QString there = QStringLiteral("elsewhere-") + here;
        const QString me = MachineIdentity();
        // A container or machine with the same host name: another namespace's process ids.
        const QString twin = here + QStringLiteral(" other-machine-id other-boot pid:[1]");
        QTest::newRow("ended process here") << lockContent("carl", here, endedProcess(), me) << false << true;
        QTest::newRow("running process here") << lockContent("carl", here, ::getppid(), me) << false << false;
        QTest::newRow("running here, not refreshed") << lockContent("carl", here, ::getppid(), me) << true << true;
        QTest::newRow("same host name, process not running here")
            << lockContent("carl", here, endedProcess(), twin) << false << false;
        QTest::newRow("same host name, not refreshed")
            << lockContent("carl", here, endedProcess(), twin) << true << true;
        QTest::newRow("older version's lock, process not running here")
            << lockContent("carl", here, endedProcess()) << false << false;
        QTest::newRow("other machine, process not running here, recent")
            << lockContent("carl", there, endedProcess(), there + QStringLiteral(" id boot ns")) << false << false;
        QTest::newRow("other machine, not refreshed") << lockContent("carl", there, 1) << true << true;
        QTest::newRow("being written") << QByteArray() << false << false;
        QTest::newRow("never written") << QByteArray() << true << true;
        QTest::newRow("garbage, not changing") << QByteArray("\x01\x02zz") << true << true;
    }

    void abandonedLocksAreBroken()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, watched);
        QFETCH(bool, broken);
        constexpr int kBound = 300;
        ProjectFileLock::setTimings(kBound, 100);
        // A day old by its time stamp: another machine's clock says nothing.
        writeLock(m_lockFile, content, 24 * 3600 * 1000);
        ProjectFileLock lock(m_project);
        QElapsedTimer watch;
        watch.start();
        ProjectFileLock::Outcome outcome = lock.tryAcquire(QStringLiteral("alice"));
        if (watched) {
            QCOMPARE(outcome, ProjectFileLock::Outcome::Busy);
            QTRY_VERIFY_WITH_TIMEOUT(
                (outcome = lock.tryAcquire(QStringLiteral("alice"))) == ProjectFileLock::Outcome::Acquired, 5000);
            QVERIFY(watch.elapsed() >= kBound);
        }
        QCOMPARE(outcome == ProjectFileLock::Outcome::Acquired, broken);
        QCOMPARE(lock.brokeStale(), broken);
        QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
        if (broken) {
            QVERIFY(readLock(m_lockFile).contains("user=alice"));
            if (!content.isEmpty() && content.startsWith("user"))
                QCOMPARE(lock.brokenHolder().user, QStringLiteral("carl"));
        } else {
            QCOMPARE(readLock(m_lockFile), content);
            // What this machine saw of the lock, for its next command.
            QCOMPARE(left.filter(QStringLiteral(".seen")).size(), 1);
            left = left.filter(QRegularExpression(QStringLiteral("^Tool\\.hrp\\.lock$")));
        }
        // Nothing of the breaking is left beside the project.
        QCOMPARE(left, QStringList{QStringLiteral("Tool.hrp.lock")});
    }

    // Short commands waiting one after another on one machine add up: the
    // second breaks the lock the first saw unchanged long enough ago.
    void watchesOfThisMachineAddUp()
    {
        ProjectFileLock::setTimings(300, 100);
        writeLock(m_lockFile, lockContent("carl", QStringLiteral("far"), 1), 0);
        {
            ProjectFileLock first(m_project);
            QCOMPARE(first.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Busy);
        }
        QTest::qWait(400);
        ProjectFileLock second(m_project);
        QCOMPARE(second.tryAcquire(QStringLiteral("bob")), ProjectFileLock::Outcome::Acquired);
        QVERIFY(second.brokeStale());
        // Taking the lock removes the notes of the watch.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Tool.hrp.lock")});
    }

    // A live holder's refresh changes what the lock says, so no waiter
    // anywhere takes it for abandoned, however long it waits.
    void holderKeepsItsLockFresh()
    {
        ProjectFileLock::setTimings(300, 50);
        ProjectFileLock lock(m_project);
        QCOMPARE(lock.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Acquired);
        const QByteArray first = readLock(m_lockFile);
        QTRY_VERIFY(readLock(m_lockFile) != first);
        QCOMPARE(readLock(m_lockFile).size(), first.size());
        ProjectFileLock other(m_project);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1200) {
            QCOMPARE(other.tryAcquire(QStringLiteral("bob")), ProjectFileLock::Outcome::Busy);
            QTest::qWait(20);
        }
        QVERIFY(lock.stillHeld());
    }

    // A holder stopped past the bound finds out before it writes anything,
    // and its refreshes never touch the lock that replaced its own.
    void stoppedHolderLearnsItLostTheLock()
    {
        ProjectFileLock::setTimings(300, 50);
        ProjectFileLock alice(m_project);
        QCOMPARE(alice.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Acquired);
        QVERIFY(alice.stillHeld());
        // As if alice's refreshes had stopped and bob waited them out.
        QVERIFY(QFile::remove(m_lockFile));
        ProjectFileLock bob(m_project);
        QCOMPARE(bob.tryAcquire(QStringLiteral("bob")), ProjectFileLock::Outcome::Acquired);
        const QByteArray bobs = readLock(m_lockFile);
        QString why;
        QVERIFY(!alice.stillHeld(&why));
        QVERIFY2(why.startsWith(QStringLiteral("its lock was taken over by bob on ")), qPrintable(why));
        QTest::qWait(200);
        QVERIFY(bob.stillHeld());
        QVERIFY(readLock(m_lockFile).contains("user=bob"));
        alice.release();
        QVERIFY(bob.stillHeld());
        Q_UNUSED(bobs)
    }

    void releaseLeavesALockTakenOver()
    {
        ProjectFileLock lock(m_project);
        QCOMPARE(lock.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Acquired);
        // Someone took it for abandoned and holds it now.
        const QByteArray theirs = lockContent("bob", QStringLiteral("far"), 7);
        QVERIFY(QFile::remove(m_lockFile));
        writeLock(m_lockFile, theirs, 0);
        lock.release();
        QCOMPARE(readLock(m_lockFile), theirs);
    }

    // Copies that find the same abandoned lock at once: one of them gets it.
    void racingCopiesBreakOnce()
    {
        for (int round = 0; round < 20; ++round) {
            writeLock(m_lockFile, lockContent("gone", QSysInfo::machineHostName(), endedProcess(), MachineIdentity()),
                      0);
            constexpr int kCopies = 4;
            std::atomic<int> acquired{0};
            std::atomic<int> ready{0};
            QList<QThread*> threads;
            for (int i = 0; i < kCopies; ++i) {
                threads << QThread::create([&, i] {
                    ++ready;
                    while (ready < kCopies) {}
                    auto* lock = new ProjectFileLock(m_project);
                    if (lock->tryAcquire(QStringLiteral("copy%1").arg(i)) == ProjectFileLock::Outcome::Acquired)
                        ++acquired;
                    // Held until all have tried; released by the test below.
                    QThread::currentThread()->setProperty("lock", QVariant::fromValue<void*>(lock));
                });
                threads.last()->start();
            }
            for (QThread* t : threads)
                t->wait();
            QCOMPARE(acquired.load(), 1);
            for (QThread* t : threads) {
                delete static_cast<ProjectFileLock*>(t->property("lock").value<void*>());
                delete t;
            }
            QVERIFY(!QFileInfo::exists(m_lockFile));
        }
    }

    void holdWaitsAndThenNamesTheHolder()
    {
        SessionRig rig(QStringLiteral("bob"));
        ProjectFileLock alice(m_project);
        QCOMPARE(alice.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Acquired);

        // Released while the hold waits: it gets the lock.
        ProjectFileHold::setWaitLimit(rig.core, 5000);
        // The release has to come from another thread, because this one is busy inside the hold's
        // constructor until the lock is free or the limit has passed.
        QThread* releaser = QThread::create([&] {
            QThread::msleep(200);
            alice.release();
        });
        releaser->start();
        {
            const ProjectFileHold hold(rig.core, m_project);
            // Two separate facts: ok() says that the command may go on, held() that the lock is
            // really owned. The last test shows them differ.
            QVERIFY(hold.ok() && hold.held());
            QVERIFY(ProjectFileHold::isHeld(rig.core, m_project));
            // A save inside the command shares the lock.
            const ProjectFileHold inner(rig.core, m_project);
            QVERIFY(inner.ok());
        }
        releaser->wait();
        delete releaser;
        // Both holds have ended with the block, and with them the lock and its file.
        QVERIFY(!ProjectFileHold::isHeld(rig.core, m_project));
        QVERIFY(!QFileInfo::exists(m_lockFile));
        // Alice released her lock herself, so the log must not speak of one being removed.
        QVERIFY(!rig.loggedText(QStringLiteral("Removed")));

        // Never released: the hold gives up after the limit and says who is busy.
        QCOMPARE(alice.tryAcquire(QStringLiteral("alice")), ProjectFileLock::Outcome::Acquired);
        // A short limit, since this time the wait is meant to run out.
        ProjectFileHold::setWaitLimit(rig.core, 300);
        QElapsedTimer waited;
        waited.start();
        const ProjectFileHold refused(rig.core, m_project);
        QVERIFY(!refused.ok());
        // Just the lower bound is checked, as the time beyond the limit depends on how busy the
        // machine is.
        QVERIFY(waited.elapsed() >= 300);
        const QString error = rig.prompt.lastText();
        QVERIFY2(error.startsWith(QStringLiteral("Project file \"Tool.hrp\" is in use by alice on ")
                                  + QSysInfo::machineHostName() + QStringLiteral(" (process ")
                                  + QString::number(::getpid()) + QStringLiteral(") since ")),
                 qPrintable(error));
        // The same text goes to the person and to the log.
        QVERIFY(rig.loggedText(error));
    }

    void breakingIsLogged()
    {
        SessionRig rig;
        writeLock(m_lockFile, lockContent("carl", QSysInfo::machineHostName(), endedProcess(), MachineIdentity()), 0);
        const ProjectFileHold hold(rig.core, m_project);
        QVERIFY(hold.held());
        QVERIFY2(rig.log.size() == 1 && rig.log.first().type == LogType::Failure
                     && rig.log.first().text.startsWith(QStringLiteral("Removed the lock of carl on "))
                     && rig.log.first().text.endsWith(QStringLiteral(" from \"Tool.hrp\": it was left behind.")),
                 qPrintable(rig.logTexts().join(u'|')));
    }

    void folderWithoutWriteAccess()
    {
        SessionRig rig;
        // The folder "gone" is never made, so no lock file can be created in it. This also works
        // for a user whom folder permissions would not stop.
        const QString missing = m_dir->filePath(QStringLiteral("gone/Tool.hrp"));
        {
            const ProjectFileHold hold(rig.core, missing);
            QVERIFY(!hold.ok());
            QVERIFY2(rig.prompt.lastText().startsWith(QStringLiteral("Cannot lock project file \"Tool.hrp\":\n")),
                     qPrintable(rig.prompt.lastText()));
        }
        // A command that only perhaps writes goes on without a lock.
        const ProjectFileHold perhaps(rig.core, missing, ProjectFileHold::Need::IfPossible);
        QVERIFY(perhaps.ok() && !perhaps.held());
    }
};

VELLUM_TEST_MAIN(TestProjectFileLock)
#include "tst_projectfilelock.moc"
