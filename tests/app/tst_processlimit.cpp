/*
 * Checks that a named instance has one holder at a time, both inside a process and between
 * processes. For the second kind the test program starts itself again with a special argument;
 * main() then goes to runHolder(), which claims the name, prints the outcome and waits for the end
 * of its input. The parent has to read that line before it relies on the child's claim, and has to
 * wait for the child's exit before it expects the name to be free.
 */
#include "app/processlimit.h"
#include "platform/singleinstance.h"
#include "testenvironment.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

namespace {

// startHolder() passes this and main() looks for it, so both use the one constant.
const char kHolderArgument[] = "--hold-instance";

// Child mode: claim the instance, report the outcome on stdout, then keep
// whatever was claimed until stdin closes or the parent kills the process.
int runHolder(const QString& instance)
{
    // Lives until the function returns, so a successful claim lasts through the reading loop
    // below.
    TOrb_processlimit limit;
    limit.SetInstance(instance);
    // This call makes the claim, so the name has to be set before it.
    limit.Loaded();
    std::printf("%s\n", limit.Exists() ? "exists" : "holding");
    // Output to a pipe is buffered in blocks; without the flush the parent would wait in vain and
    // report "silent".
    std::fflush(stdout);
    char buffer[16];
    // What arrives is ignored. The loop ends when the parent closes its write channel.
    while (std::fgets(buffer, sizeof buffer, stdin)) {}
    return limit.Exists() ? 3 : 0;
}

} // namespace

class TestProcessLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void sameProcessSecondClaim();
    void secondProcessEnds();
    void crashedHolderDoesNotBlock();
    void firstCopyUnaffectedByASecondOne();
    void lockReleasedWithComponent();
    void namesWithPathCharacters();
    void probeDoesNotClaim();
    void unrelatedProgramHoldingTheName();

private:
    // The state is the child's own word, "holding" or "exists", or else "not started" or "silent",
    // so a failed start shows up in the caller's QCOMPARE.
    struct Holder
    {
        QProcess* process;
        QString state;
    };
    Holder startHolder(const QString& instance);
};

TestProcessLimit::Holder TestProcessLimit::startHolder(const QString& instance)
{
    // Owned by the test object, so the pointer stays good after the return and callers need not
    // delete it.
    auto* process = new QProcess(this);
    // Two arguments make argc 3 in the child, which is what main() tests for.
    process->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHolderArgument), instance});
    if (!process->waitForStarted(10000))
        return {process, QStringLiteral("not started")};
    // The line is printed after the claim is settled, so its arrival also tells the parent that it
    // may go on.
    if (!process->waitForReadyRead(10000))
        return {process, QStringLiteral("silent")};
    return {process, QString::fromUtf8(process->readLine()).trimmed()};
}

void TestProcessLimit::defaults()
{
    TOrb_processlimit limit;
    QCOMPARE(limit.Instance(), QStringLiteral("SingleInstance"));
    QVERIFY(!limit.Exists());
    QVERIFY(!limit.Version().isEmpty());
    limit.SetInstance(QString());
    QCOMPARE(limit.Instance(), QStringLiteral("SingleInstance"));
}

void TestProcessLimit::sameProcessSecondClaim()
{
    TOrb_processlimit first;
    first.SetInstance(QStringLiteral("Vellum"));
    QSignalSpy firstSpy(&first, &TOrb_processlimit::OnExists);
    first.Loaded();
    QVERIFY(!first.Exists());
    QCOMPARE(firstSpy.count(), 0);

    TOrb_processlimit second;
    second.SetInstance(QStringLiteral("Vellum"));
    QSignalSpy secondSpy(&second, &TOrb_processlimit::OnExists);
    // The event is raised inside Loaded(), which is why the spies are attached before it.
    second.Loaded();
    QVERIFY(second.Exists());
    QCOMPARE(secondSpy.count(), 1);
    // Loaded runs once; a second call neither claims again nor repeats the event.
    second.Loaded();
    QCOMPARE(secondSpy.count(), 1);

    // A different name is free even while first, still in scope, holds its own.
    TOrb_processlimit other;
    other.SetInstance(QStringLiteral("SomethingElse"));
    other.Loaded();
    QVERIFY(!other.Exists());
}

void TestProcessLimit::secondProcessEnds()
{
    TOrb_processlimit first;
    first.SetInstance(QStringLiteral("Vellum"));
    first.Loaded();
    QVERIFY(!first.Exists());

    Holder second = startHolder(QStringLiteral("Vellum"));
    QCOMPARE(second.state, QStringLiteral("exists"));
    // Ends the child's reading loop; its exit code 3 then confirms that it had found another copy.
    second.process->closeWriteChannel();
    QVERIFY(second.process->waitForFinished(10000));
    QCOMPARE(second.process->exitCode(), 3);
}

void TestProcessLimit::crashedHolderDoesNotBlock()
{
    Holder holder = startHolder(QStringLiteral("Vellum"));
    QCOMPARE(holder.state, QStringLiteral("holding"));
    {
        // This refused claimant is gone before the kill, so only remains of the dead process could
        // hinder the next claim.
        TOrb_processlimit blocked;
        blocked.SetInstance(QStringLiteral("Vellum"));
        blocked.Loaded();
        QVERIFY(blocked.Exists());
    }
    // A killed copy leaves its lock file behind; it must not count.
    holder.process->kill();
    // kill() does not wait for the end, and until then the name may still be held.
    QVERIFY(holder.process->waitForFinished(10000));

    TOrb_processlimit next;
    next.SetInstance(QStringLiteral("Vellum"));
    next.Loaded();
    QVERIFY(!next.Exists());
}

void TestProcessLimit::firstCopyUnaffectedByASecondOne()
{
    Holder first = startHolder(QStringLiteral("Vellum"));
    QCOMPARE(first.state, QStringLiteral("holding"));
    Holder second = startHolder(QStringLiteral("Vellum"));
    QCOMPARE(second.state, QStringLiteral("exists"));
    second.process->closeWriteChannel();
    QVERIFY(second.process->waitForFinished(10000));

    // The first copy still holds the instance after the second one ended.
    TOrb_processlimit probe;
    probe.SetInstance(QStringLiteral("Vellum"));
    probe.Loaded();
    QVERIFY(probe.Exists());
    QCOMPARE(first.process->state(), QProcess::Running);
    first.process->closeWriteChannel();
    QVERIFY(first.process->waitForFinished(10000));
    QCOMPARE(first.process->exitCode(), 0);
}

void TestProcessLimit::lockReleasedWithComponent()
{
    {
        // The inner block destroys the component, which is what has to give the name back.
        TOrb_processlimit first;
        first.SetInstance(QStringLiteral("Vellum"));
        first.Loaded();
        QVERIFY(!first.Exists());
    }
    // Claiming from another process shows that the name is free outside this one as well.
    Holder after = startHolder(QStringLiteral("Vellum"));
    QCOMPARE(after.state, QStringLiteral("holding"));
    after.process->closeWriteChannel();
    QVERIFY(after.process->waitForFinished(10000));
}

void TestProcessLimit::namesWithPathCharacters()
{
    // A name is a name, never a path: these must neither fail nor collide.
    auto lock = SingleInstanceLock::create();
    QVERIFY(lock->tryAcquire(QStringLiteral("../a/b")));
    auto other = SingleInstanceLock::create();
    // Taken while the first name is still held, so the two names must lead to different locks.
    QVERIFY(other->tryAcquire(QStringLiteral("a_b")));
    auto same = SingleInstanceLock::create();
    QVERIFY(!same->tryAcquire(QStringLiteral("../a/b")));
    lock->release();
    QVERIFY(!lock->isHeld());
    // The object that was refused above can try again and succeeds once the holder has let go.
    QVERIFY(same->tryAcquire(QStringLiteral("../a/b")));
}

void TestProcessLimit::probeDoesNotClaim()
{
    QVERIFY(!TOrb_processlimit::AnotherCopyRunning(QStringLiteral("Vellum")));
    // The probe leaves nothing behind: the real claim still succeeds.
    TOrb_processlimit limit;
    limit.SetInstance(QStringLiteral("Vellum"));
    limit.Loaded();
    QVERIFY(!limit.Exists());

    Holder other = startHolder(QStringLiteral("Other"));
    QCOMPARE(other.state, QStringLiteral("holding"));
    QVERIFY(TOrb_processlimit::AnotherCopyRunning(QStringLiteral("Other")));
    other.process->closeWriteChannel();
    QVERIFY(other.process->waitForFinished(10000));
    QVERIFY(!TOrb_processlimit::AnotherCopyRunning(QStringLiteral("Other")));
}

void TestProcessLimit::unrelatedProgramHoldingTheName()
{
    // Another program that locks the same name (here the flock tool on the
    // session's lock file) counts as a running copy.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (tool.isEmpty())
        QSKIP("the flock tool is not installed");
    // The test relies on the lock for a plain name being a file of that name with ".lock" in the
    // runtime folder.
    const QString lockFile =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/Unrelated.lock");
    QProcess other;
    // With -n the tool gives up at once if the lock is taken. The echo tells that the lock is
    // held, and the read keeps it held until the input is closed.
    other.start(tool, {QStringLiteral("-n"), lockFile, QStringLiteral("-c"), QStringLiteral("echo locked; read x")});
    QVERIFY(other.waitForReadyRead(10000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("locked"));

    TOrb_processlimit limit;
    limit.SetInstance(QStringLiteral("Unrelated"));
    limit.Loaded();
    QVERIFY(limit.Exists());
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(10000));
    QVERIFY(!TOrb_processlimit::AnotherCopyRunning(QStringLiteral("Unrelated")));
}

int main(int argc, char** argv)
{
    // Has to be decided before TestEnvironment is built: a child with a runtime folder of its own
    // would not compete for the parent's locks.
    if (argc == 3 && qstrcmp(argv[1], kHolderArgument) == 0) {
        // The parent's environment (its private runtime folder) is inherited as is.
        QCoreApplication app(argc, argv);
        return runHolder(QString::fromLocal8Bit(argv[2]));
    }
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestProcessLimit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processlimit.moc"
