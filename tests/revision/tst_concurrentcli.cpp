// Copies of vellum-cli working on one project at once, as a team sharing a
// backup location does: every command that reports success has its record
// in the project file afterwards, and every record its archive.

#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

#include <algorithm>

using namespace RevisionTest;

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
    const QList<MixOutcome> outcomes = runCopiesAtOnce(kCopies, kRounds, [&](int c, int r) {
        const bool release = r % 3 == 2;
        const QString name = (release ? QStringLiteral("R%1.%2") : QStringLiteral("%1.%2")).arg(c).arg(r);
        return runMixCommand(data, project, release, name, QStringLiteral("user%1").arg(c));
    });

    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, project));
    int succeeded = 0;
    const QStringList lost = lostEffects(outcomes, p, &succeeded);
    const int releases =
        int(std::count_if(outcomes.cbegin(), outcomes.cend(), [](const MixOutcome& o) { return o.release; }));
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
    for (const MixOutcome& o : outcomes)
        QVERIFY2(o.run.exitCode == 0, qPrintable(o.name + u' ' + o.run.err));
    QCOMPARE(p.revisions, 1 + outcomes.size() - releases);
    QCOMPARE(p.releases, releases);
    QVERIFY(!QFileInfo::exists(project + QStringLiteral(".lock")));
}

VELLUM_TEST_MAIN(TestConcurrentCli)
#include "tst_concurrentcli.moc"
