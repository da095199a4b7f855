// Copies of vellum-cli on what look like several machines sharing one
// project: containers with one host name (own process-id namespaces), a
// holder stopped longer than a lock lives, a waiter whose clock is an hour
// off, two users saving different records, and a true conflict. In each,
// every command that exits 0 has its effect in the final file, every
// record's archive passes `unzip -t` and every archive has its record.

#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "session/projectfilelock.h"
#include "stoppedcli.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace RevisionTest;

namespace {

bool toolRuns(const QStringList& command)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString projectFolder(const CliFolders& folders)
{
    return QFileInfo(folders.project).absolutePath() + QStringLiteral("/Tool");
}

// A project with one revision "base" to release from.
bool startProject(const CliFolders& folders, int sourceFiles, int fileSize)
{
    for (int i = 0; i < sourceFiles; ++i) {
        // Incompressible, so that writing an archive takes a moment to stop in.
        QByteArray data(fileSize, Qt::Uninitialized);
        QRandomGenerator random(quint32(i + 1));
        for (int b = 0; b + 4 <= fileSize; b += 4) {
            const quint32 word = random.generate();
            std::memcpy(data.data() + b, &word, 4);
        }
        if (!writeFile(folders.source + QStringLiteral("/f%1.bin").arg(i), data))
            return false;
    }
    CliRun run =
        runCli(folders.data,
               {"project", "new", folders.project, "--name", "Tool", "--source", folders.source, "--user", "alice"});
    if (run.exitCode != 0) {
        qWarning().noquote() << run.err;
        return false;
    }
    run = runCli(folders.data,
                 {"revision", "new", folders.project, "--name", "base", "--tested-by", "tess", "--user", "alice"});
    if (run.exitCode != 0)
        qWarning().noquote() << run.err;
    return run.exitCode == 0;
}

// A vellum-cli left running, to be stopped and let go on.
struct RunningCli
{
    QProcess process;

    void start(const QString& data, const QStringList& args, const QStringList& env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("VELLUM_DATA_DIR"), data);
        for (const QString& pair : env)
            e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(e);
        process.start(cliPath(), args);
    }
    CliRun finish()
    {
        // A process already seen to end is not waited for: QProcess says
        // false to that, which would read as a time-out.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        CliRun run{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                   QString::fromLocal8Bit(process.readAllStandardError())};
        // QProcess gives a signal's number as the exit code of a crash.
        if (process.exitStatus() == QProcess::CrashExit) {
            run.err += QStringLiteral("(ended by signal %1)").arg(run.exitCode);
            run.exitCode = -1;
        }
        return run;
    }
};

// The archive a running `revision new` is writing under its hidden name;
// false when the command ended first (it was quicker than the look).
bool stagedArchiveAppears(const QString& folder, const QString& archiveName, QProcess& writer)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        if (writer.state() == QProcess::NotRunning || writer.waitForFinished(0))
            return false;
        const QStringList hidden =
            QDir(folder).entryList({u'.' + archiveName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        if (!hidden.isEmpty())
            return true;
        QThread::usleep(500);
    }
    qWarning().noquote() << "no archive seen being written:" << writer.readAllStandardError()
                         << QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return false;
}

const QString kStale = QStringLiteral("VELLUM_LOCK_STALE_MS=1500");

} // namespace

class TestMachinesCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void containersWithOneHostNameLoseNothing();
    void stoppedHolderMergesAfterLosingItsLock();
    void trueConflictIsRefused();
    void stoppedUpdateWritesNothing_data();
    void stoppedUpdateWritesNothing();
    void waiterWithItsClockOffLeavesALiveLock_data();
    void waiterWithItsClockOffLeavesALiveLock();
    void twoUsersAddingRecordsAreNotAsked();
};

// Half the copies each in a process-id namespace of their own, all with the
// host name of this machine: their process ids mean nothing to each other.
void TestMachinesCli::containersWithOneHostNameLoseNothing()
{
    if (::geteuid() != 0)
        QSKIP("process-id namespaces (unshare --pid) need root");
    const QStringList unshare{QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                              QStringLiteral("--mount-proc")};
    if (!toolRuns(unshare + QStringList{QStringLiteral("true")}))
        QSKIP("unshare --pid --fork --mount-proc does not work here");
    constexpr int kCopies = 8;
    constexpr int kRounds = 8;
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    QVERIFY(startProject(folders, 8, 4000));

    const QList<MixOutcome> outcomes = runCopiesAtOnce(kCopies, kRounds, [&](int c, int r) {
        const bool release = r % 3 == 2;
        const QString name = (release ? QStringLiteral("R%1.%2") : QStringLiteral("%1.%2")).arg(c).arg(r);
        return runMixCommand(folders.data, folders.project, release, name, QStringLiteral("user%1").arg(c),
                             c % 2 == 1 ? unshare : QStringList());
    });

    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, folders.project));
    int succeeded = 0;
    const QStringList lost = lostEffects(outcomes, p, &succeeded);
    const int archives = checkArchivesMatchRecords(p, projectFolder(folders));
    qInfo().noquote() << QStringLiteral("%1 copies (%2 in their own process-id namespace) x %3 rounds: %4 commands, %5 "
                                        "exited 0, %6 of those without their record; %7 records, %8 archives checked")
                             .arg(kCopies)
                             .arg(kCopies / 2)
                             .arg(kRounds)
                             .arg(outcomes.size())
                             .arg(succeeded)
                             .arg(lost.size())
                             .arg(p.revisions + p.releases)
                             .arg(archives);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u' ')));
    for (const MixOutcome& o : outcomes)
        QVERIFY2(o.run.exitCode == 0, qPrintable(o.name + u' ' + o.run.err));
    QVERIFY(!QFileInfo::exists(folders.project + QStringLiteral(".lock")));
}

// A holder frozen (a laptop closed) past the lock's bound while another user
// saves: the other breaks the lock and saves; the holder, let go on, finds
// its lock gone before it writes, takes it again and merges.
void TestMachinesCli::stoppedHolderMergesAfterLosingItsLock()
{
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    QVERIFY(startProject(folders, 24, 1 << 20));

    // Stopped while it writes its archive; a try that was quicker than the
    // look is repeated under a new name.
    RunningCli holder;
    QString name;
    for (int attempt = 1;; ++attempt) {
        QVERIFY2(attempt <= 6, "never caught writing its archive");
        name = QStringLiteral("big%1").arg(attempt);
        holder.start(
            folders.data,
            {"-v", "revision", "new", folders.project, "--name", name, "--tested-by", "tess", "--user", "alice"},
            {kStale});
        if (stagedArchiveAppears(projectFolder(folders), QStringLiteral("Tool") + name + QStringLiteral(".zip"),
                                 holder.process))
            break;
        QCOMPARE(holder.finish().exitCode, 0);
    }
    QVERIFY(::kill(pid_t(holder.process.processId()), SIGSTOP) == 0);

    QElapsedTimer waited;
    waited.start();
    const CliRun other = runCliWith(folders.data,
                                    {"-v", "release", "new", folders.project, "--revision", "base", "--name", "R-bob",
                                     "--user", "bob", "--wait", "30"},
                                    {}, {kStale});
    const qint64 otherTook = waited.elapsed();
    QVERIFY(::kill(pid_t(holder.process.processId()), SIGCONT) == 0);
    const CliRun held = holder.finish();

    QVERIFY2(other.exitCode == 0, qPrintable(other.err));
    // Broken only after the waiter itself watched it go unrefreshed.
    QVERIFY(otherTook >= 1500);
    QVERIFY2(held.exitCode == 0, qPrintable(held.err));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, folders.project));
    QVERIFY(FindRevision(p, name) >= 0);
    QVERIFY2(FindRelease(p, QStringLiteral("R-bob")) >= 0, qPrintable(held.err + other.err));
    const int archives = checkArchivesMatchRecords(p, projectFolder(folders));
    qInfo().noquote() << QStringLiteral("stopped holder: 2 commands, both exited 0 (the other after %1 ms), 0 effects "
                                        "lost; %2 records, %3 archives checked")
                             .arg(otherTook)
                             .arg(p.revisions + p.releases)
                             .arg(archives);
}

// Both create revision "1.1" with different descriptions while the first is
// stopped: a true conflict. The first is refused (exit 1), writes nothing and
// removes its new archive; --yes does not settle it.
void TestMachinesCli::trueConflictIsRefused()
{
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    QVERIFY(startProject(folders, 24, 1 << 20));

    // The first must be stopped before it saved its record; a try that
    // stopped it later is let go on and repeated under a new name.
    QString name;
    RunningCli holder;
    for (int attempt = 1;; ++attempt) {
        QVERIFY2(attempt <= 6, "never stopped before the save");
        name = QStringLiteral("1.%1").arg(attempt);
        holder.start(folders.data,
                     {"revision", "new", folders.project, "--name", name, "--description", "alice's", "--tested-by",
                      "tess", "--user", "alice", "--yes"},
                     {kStale});
        if (!stagedArchiveAppears(projectFolder(folders), QStringLiteral("Tool") + name + QStringLiteral(".zip"),
                                  holder.process)) {
            QCOMPARE(holder.finish().exitCode, 0);
            continue;
        }
        QVERIFY(::kill(pid_t(holder.process.processId()), SIGSTOP) == 0);
        if (!readFile(folders.project).contains(QByteArray(QByteArray("name=") + name.toUtf8())))
            break;
        QVERIFY(::kill(pid_t(holder.process.processId()), SIGCONT) == 0);
        QCOMPARE(holder.finish().exitCode, 0);
    }
    const CliRun other = runCliWith(folders.data,
                                    {"revision", "new", folders.project, "--name", name, "--description", "bob's",
                                     "--tested-by", "tess", "--user", "bob", "--wait", "30"},
                                    {}, {kStale});
    QVERIFY2(other.exitCode == 0, qPrintable(other.err));
    const QByteArray bobs = readFile(folders.project);
    const QString archive = projectFolder(folders) + QStringLiteral("/Tool") + name + QStringLiteral(".zip");
    const QByteArray bobsArchive = readFile(archive);
    QVERIFY(::kill(pid_t(holder.process.processId()), SIGCONT) == 0);
    const CliRun held = holder.finish();

    QVERIFY2(held.exitCode == 1, qPrintable(QString::number(held.exitCode) + u' ' + held.out + held.err));
    const QString conflict =
        QStringLiteral("revision \"%1\", description: \"alice's\" here, \"bob's\" in the file").arg(name);
    QVERIFY2(held.err.contains(conflict), qPrintable(held.out + held.err));
    QVERIFY2(held.err.contains(QLatin1String("--keep")), qPrintable(held.err));
    QCOMPARE(readFile(folders.project), bobs);
    QCOMPARE(readFile(archive), bobsArchive);
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, folders.project));
    QCOMPARE(p.revision.value(FindRevision(p, name)).modifier, QStringLiteral("bob"));
    const int archives = checkArchivesMatchRecords(p, projectFolder(folders));
    qInfo().noquote() << QStringLiteral("true conflict: the stopped copy exited 1 with nothing written, the other 0; "
                                        "%1 records, %2 archives checked")
                             .arg(p.revisions + p.releases)
                             .arg(archives);
}

void TestMachinesCli::stoppedUpdateWritesNothing_data()
{
    QTest::addColumn<QStringList>("other");
    QTest::addColumn<bool>("revisionStays");
    QTest::newRow("another user releases")
        << QStringList{"release", "new", "--revision", "1.0", "--name", "R-bob"} << true;
    QTest::newRow("another user deletes the revision")
        << QStringList{"revision", "delete", "--revision", "1.0"} << false;
}

// An update of the latest revision's archive in place, stopped (a laptop
// closed) right before the new archive takes the old one's name, past the
// lock's bound, while another user takes the lock and saves. Let go on, the
// holder finds its lock gone: it writes nothing and says why, and the
// archive and the record are as the other user left them.
void TestMachinesCli::stoppedUpdateWritesNothing()
{
    QFETCH(QStringList, other);
    QFETCH(bool, revisionStays);
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    QVERIFY(startProject(folders, 4, 20000));
    CliRun run =
        runCli(folders.data, {"project", "info", folders.project, "--set", "allowdelete=1", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = runCli(folders.data,
                 {"revision", "new", folders.project, "--name", "1.0", "--description", "first", "--tested-by", "tess",
                  "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(writeFile(folders.source + QStringLiteral("/later.txt"), "changed since"));
    const QString archive = projectFolder(folders) + QStringLiteral("/Tool1.0.zip");
    const QByteArray before = readFile(archive);

    StoppedCli holder;
    holder.start(folders.data,
                 {"-v", "revision", "update", folders.project, "--revision", "1.0", "--description", "alice's update",
                  "--user", "alice", "--yes"},
                 QStringLiteral("archive-replace"), {kStale});
    if (!holder.waitUntilStopped())
        QFAIL(qPrintable(holder.whyNotStopped()));
    run = runCliWith(folders.data,
                     QStringList{other.mid(0, 2)} + QStringList{folders.project} + other.mid(2)
                         + QStringList{"--user", "bob", "--yes", "--wait", "30"},
                     {}, {kStale});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    holder.resume();
    const CliRun held = holder.finish();

    QCOMPARE(held.exitCode, 1);
    QVERIFY2(held.err.contains(QLatin1String("Revision \"1.0\" was not updated: its lock")), qPrintable(held.err));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, folders.project));
    const int index = FindRevision(p, QStringLiteral("1.0"));
    QCOMPARE(index >= 0, revisionStays);
    if (revisionStays) {
        QCOMPARE(p.revision[index].description, JoinCaretList({QStringLiteral("first")}));
        QCOMPARE(readFile(archive), before);
        QVERIFY(FindRelease(p, QStringLiteral("R-bob")) >= 0);
    }
    QVERIFY(!QFileInfo::exists(archive + QStringLiteral(".bak")));
    const QStringList hidden =
        QDir(projectFolder(folders)).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
    const int archives = checkArchivesMatchRecords(p, projectFolder(folders));
    qInfo().noquote() << QStringLiteral("stopped update: the other user's command exited 0, the stopped one 1 with "
                                        "nothing written; %1 records, %2 archives checked")
                             .arg(p.revisions + p.releases)
                             .arg(archives);
}

void TestMachinesCli::waiterWithItsClockOffLeavesALiveLock_data()
{
    QTest::addColumn<QString>("offset");
    QTest::newRow("an hour fast") << "+1h";
    QTest::newRow("an hour slow") << "-1h";
}

// The lock's holder is alive and refreshing; a waiter whose wall clock is an
// hour off waits, gives up at its limit, and leaves the lock alone; once
// the holder lets go, it gets through.
void TestMachinesCli::waiterWithItsClockOffLeavesALiveLock()
{
    QFETCH(QString, offset);
    if (!toolRuns({QStringLiteral("faketime"), QStringLiteral("-f"), offset, QStringLiteral("true")}))
        QSKIP("faketime is not installed (scripts/install-deps --test)");
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    QVERIFY(startProject(folders, 2, 1000));
    const QStringList faked{QStringLiteral("faketime"), QStringLiteral("-f"), offset};

    ProjectFileLock::setTimings(1500, 150);
    auto holder = std::make_unique<ProjectFileLock>(folders.project);
    QCOMPARE(holder->tryAcquire(QStringLiteral("carl")), ProjectFileLock::Outcome::Acquired);
    const CliRun refused = runCliWith(
        folders.data,
        {"release", "new", folders.project, "--revision", "base", "--name", "R1", "--user", "bob", "--wait", "4"},
        faked, {kStale});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QLatin1String("is in use by carl")), qPrintable(refused.err));
    QVERIFY(holder->stillHeld());

    QThread* releaser = QThread::create([&] {
        QThread::msleep(500);
        holder.reset();
    });
    releaser->start();
    const CliRun through = runCliWith(
        folders.data,
        {"release", "new", folders.project, "--revision", "base", "--name", "R2", "--user", "bob", "--wait", "20"},
        faked, {kStale});
    releaser->wait();
    delete releaser;
    QVERIFY2(through.exitCode == 0, qPrintable(through.err));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, folders.project));
    QCOMPARE(FindRelease(p, QStringLiteral("R1")), -1);
    QVERIFY(FindRelease(p, QStringLiteral("R2")) >= 0);
    const int archives = checkArchivesMatchRecords(p, projectFolder(folders));
    qInfo().noquote() << QStringLiteral("waiter %1: 2 commands, 1 refused while the lock lived, 1 exited 0 and is "
                                        "recorded; %2 archives checked")
                             .arg(offset)
                             .arg(archives);
}

// Without --yes: neither is asked anything, both are kept.
void TestMachinesCli::twoUsersAddingRecordsAreNotAsked()
{
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    QVERIFY(startProject(folders, 4, 20000));
    constexpr int kRounds = 6;
    QList<MixOutcome> outcomes;
    QMutex mutex;
    QThread* alice = QThread::create([&] {
        for (int r = 0; r < kRounds; ++r) {
            const MixOutcome o = runMixCommand(folders.data, folders.project, false, QStringLiteral("a%1").arg(r),
                                               QStringLiteral("alice"));
            const QMutexLocker lock(&mutex);
            outcomes << o;
        }
    });
    QThread* bob = QThread::create([&] {
        for (int r = 0; r < kRounds; ++r) {
            const MixOutcome o = runMixCommand(folders.data, folders.project, true, QStringLiteral("Rb%1").arg(r),
                                               QStringLiteral("bob"));
            const QMutexLocker lock(&mutex);
            outcomes << o;
        }
    });
    alice->start();
    bob->start();
    alice->wait();
    bob->wait();
    delete alice;
    delete bob;
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, folders.project));
    int succeeded = 0;
    const QStringList lost = lostEffects(outcomes, p, &succeeded);
    const int archives = checkArchivesMatchRecords(p, projectFolder(folders));
    qInfo().noquote() << QStringLiteral("two users: %1 commands, %2 exited 0, %3 lost; %4 records, %5 archives checked")
                             .arg(outcomes.size())
                             .arg(succeeded)
                             .arg(lost.size())
                             .arg(p.revisions + p.releases)
                             .arg(archives);
    for (const MixOutcome& o : outcomes) {
        QVERIFY2(o.run.exitCode == 0, qPrintable(o.name + u' ' + o.run.err));
        QVERIFY2(!o.run.err.contains(QLatin1String("question")), qPrintable(o.run.err));
    }
    QVERIFY(lost.isEmpty());
}

VELLUM_TEST_MAIN(TestMachinesCli)
#include "tst_machinescli.moc"
