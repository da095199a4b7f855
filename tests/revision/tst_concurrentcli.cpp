// Copies of vellum-cli working on one project at once, as a team sharing a
// backup location does: every command that reports success has its record
// in the project file afterwards, and every record its archive.

#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

#include <QMutex>
#include <QThread>

using namespace RevisionTest;

namespace {

struct Outcome
{
    bool release = false;
    QString name;
    CliRun run;
};

} // namespace

class TestConcurrentCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parallelCommandsLoseNothing();
};

void TestConcurrentCli::parallelCommandsLoseNothing()
{
    constexpr int kCopies = 4;
    constexpr int kRounds = 20;
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    // References, not a structured binding: clang 14 cannot capture bindings in a lambda.
    const QString& data = folders.data;
    const QString& source = folders.source;
    const QString& project = folders.project;
    for (int i = 0; i < 8; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/f%1.txt").arg(i), QByteArray(2000 + i, char('a' + i))));
    CliRun run = runCli(data, {"project", "new", project, "--name", "Tool", "--source", source, "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = runCli(data, {"revision", "new", project, "--name", "base", "--tested-by", "tess", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    // Each copy runs its rounds one after another, all copies at once:
    // mostly revisions, every third command a release of "base".
    QMutex mutex;
    QList<Outcome> outcomes;
    QList<QThread*> copies;
    for (int c = 0; c < kCopies; ++c) {
        copies << QThread::create([&, c] {
            for (int r = 0; r < kRounds; ++r) {
                Outcome o;
                o.release = r % 3 == 2;
                o.name = QStringLiteral("%1.%2").arg(c).arg(r);
                const QString user = QStringLiteral("user%1").arg(c);
                o.run = o.release
                    ? runCli(data,
                             {"release", "new", project, "--revision", "base", "--name", QStringLiteral("R") + o.name,
                              "--user", user})
                    : runCli(data,
                             {"revision", "new", project, "--name", o.name, "--tested-by", "tess", "--user", user});
                const QMutexLocker lock(&mutex);
                outcomes << o;
            }
        });
        copies.last()->start();
    }
    for (QThread* copy : copies) {
        copy->wait();
        delete copy;
    }

    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, project));
    int succeeded = 0;
    int releases = 0;
    QStringList lost;
    for (const Outcome& o : outcomes) {
        releases += o.release ? 1 : 0;
        if (o.run.exitCode != 0)
            continue;
        ++succeeded;
        const bool recorded =
            o.release ? FindRelease(p, QStringLiteral("R") + o.name) >= 0 : FindRevision(p, o.name) >= 0;
        if (!recorded)
            lost << (o.release ? QStringLiteral("R") : QString()) + o.name;
    }
    const int archives = checkArchivesMatchRecords(p, QFileInfo(project).absolutePath() + QStringLiteral("/Tool"));
    qInfo().noquote() << QStringLiteral("%1 copies x %2 rounds: %3 commands (%4 revisions, %5 releases), %6 exited 0, "
                                        "%7 of those without their record; %8 records, %9 archives checked")
                             .arg(kCopies)
                             .arg(kRounds)
                             .arg(outcomes.size())
                             .arg(outcomes.size() - releases)
                             .arg(releases)
                             .arg(succeeded)
                             .arg(lost.size())
                             .arg(p.revisions + p.releases)
                             .arg(archives);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u' ')));
    // Nobody waits long enough to give up here: every command did its work.
    for (const Outcome& o : outcomes)
        QVERIFY2(o.run.exitCode == 0, qPrintable(o.name + u' ' + o.run.err));
    QCOMPARE(p.revisions, 1 + outcomes.size() - releases);
    QCOMPARE(p.releases, releases);
    QVERIFY(!QFileInfo::exists(project + QStringLiteral(".lock")));
}

VELLUM_TEST_MAIN(TestConcurrentCli)
#include "tst_concurrentcli.moc"
