// vellum-cli killed at random moments, at each named moment of its work on
// the archives and the project file, and on a disk that runs full: each
// record's archive exists and passes "unzip -t", each archive that follows
// the naming rule has its record, and what a killed run left is cleaned up
// by the next one.

#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "smalldisk.h"
#include "stoppedcli.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

using namespace RevisionTest;

namespace {

// Archives lie in a folder beside the project file, named after the project: /b/Tool.hrp gives
// /b/Tool. The name is fixed because each test here creates its project with --name Tool.
QString projectFolder(const QString& projectFile)
{
    return QFileInfo(projectFile).absolutePath() + QStringLiteral("/Tool");
}

// The invariant; a failure names what breaks it.
void checkInvariant(const QString& projectFile)
{
    tprojectrecord p;
    // A failed check returns from this helper only: QtTest marks the test as failed, but the
    // caller runs on.
    QVERIFY(ReadProjectFile(p, projectFile));
    const QString folder = projectFolder(projectFile);
    QStringList recorded;
    for (const trevisionrecord& r : p.revision)
        recorded << QStringLiteral("Tool") + r.name + QStringLiteral(".zip");
    // Visible files only; hidden ones are the business of leftovers().
    QStringList archives = QDir(folder).entryList({QStringLiteral("Tool*.zip")}, QDir::Files);
    recorded.sort();
    archives.sort();
    // Comparing whole sorted lists works both ways: a record without its archive and an archive
    // without its record both fail. Two records of one name fail too, as they would share a single
    // file.
    QCOMPARE(archives, recorded);
    for (const QString& name : archives) {
        // -t reads every entry and checks its CRC without unpacking, so an archive that was cut
        // short fails although its name is right.
        const ToolResult tested = runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), folder + u'/' + name});
        QVERIFY2(tested.exitCode == 0, qPrintable(name + u' ' + tested.output));
    }
}

// Nothing hidden is left beside the project file or among its archives.
QStringList leftovers(const QString& projectFile)
{
    const QString backup = QFileInfo(projectFile).absolutePath();
    QStringList left;
    for (const QString& folder : {backup, projectFolder(projectFile)}) {
        // QDir leaves out dot files unless Hidden is given, and those are what is looked for.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (name.startsWith(u'.') || name.endsWith(QLatin1String(".lock")))
                left << name;
        }
    }
    return left;
}

// Fills the source with random bytes, which hardly compress, so an archive is about files x size:
// 160 x 16 KB gives some 2.5 MB. The files are spread over d0 to d6; number 8 becomes d1/f8.bin.
void makeTree(const QString& source, int files, int size)
{
    // A fixed seed gives the same tree on each run, unlike the seed of the random test.
    QRandomGenerator random(7);
    for (int i = 0; i < files; ++i) {
        QByteArray data(size, Qt::Uninitialized);
        for (char& c : data)
            c = char(random.bounded(256));
        QVERIFY(writeFile(source + QStringLiteral("/d%1/f%2.bin").arg(i % 7).arg(i), data));
    }
}

} // namespace

// Stops vellum-cli in the middle of its work and checks the state on disk afterwards. Each test
// sets up a project named "Tool" with at least one revision, then interrupts commands by a timed
// kill, by a kill at a named point, or by a disk without room. checkInvariant and leftovers judge
// the result. After kills they do so only once a further command has run to its end, since that
// command does the settling.
class TestInterruptedCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomMoments();
    void killedAtNamedPoints_data();
    void killedAtNamedPoints();
    void fullDisk();
};

void TestInterruptedCli::killedAtRandomMoments()
{
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    const auto& [data, source, project] = folders;
    // Large enough that making an archive takes a while, which gives the kills something to hit.
    makeTree(source, 160, 16 * 1024);
    const QStringList as{QStringLiteral("--user"), QStringLiteral("alice")};
    CliRun run = runCli(data, QStringList{"project", "new", project, "--name", "Tool", "--source", source} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = runCli(data, QStringList{"project", "info", project, "--set", "allowdelete=1"} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QElapsedTimer timer;
    // Times just the one revision; the result sets the range of the kill delays.
    timer.start();
    run = runCli(data, QStringList{"revision", "new", project, "--name", "base", "--tested-by", "tess"} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Kills land anywhere from the start to a little past a whole run.
    const int span = int(timer.elapsed() * 3 / 2) + 20;

    // Names, victims and delays all come from this seed, and the summary prints it. The same seed
    // repeats those choices, though not the exact moment a kill hits, which also depends on the
    // machine.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    constexpr int kRuns = 30;
    int killed = 0, succeeded = 0, failed = 0, leftBehind = 0, settled = 0;
    // Counts words in the log for the summary only; no check depends on them. The commands run
    // with -v so that the messages are there to count.
    const auto countSettled = [&settled](const QString& log) {
        settled += int(log.count(QStringLiteral("interrupted")) + log.count(QStringLiteral("left behind")));
    };
    for (int i = 0; i < kRuns; ++i) {
        QStringList args;
        // Thirty runs make five rounds of six: 20 revisions named K0 to K2, five deletions and
        // five releases.
        switch (i % 6) {
        case 0:
        case 1:
        case 2:
        case 3: // mostly the same few names again: the archive is replaced
            args = QStringList{"revision",
                               "new",
                               project,
                               "--name",
                               QStringLiteral("K%1").arg(random.bounded(3)),
                               "--description",
                               QString::number(i),
                               "--yes"};
            break;
        case 4: {
            tprojectrecord p;
            ReadProjectFile(p, project);
            // Index 0 is "base", the first revision made, and is never picked: with 4 revisions,
            // bounded(3) gives 0 to 2 and so index 1 to 3. With only "base" there, its name stands
            // for "nothing to delete".
            const QString victim =
                p.revisions > 1 ? p.revision[1 + int(random.bounded(p.revisions - 1))].name : QStringLiteral("base");
            args = QStringList{"revision", "delete", project, "--revision", victim, "--yes"};
            // "base" has to survive, as the release runs refer to it, so a new revision is made
            // instead.
            if (victim == QLatin1String("base"))
                args = QStringList{"revision", "new", project, "--name", QStringLiteral("N%1").arg(i), "--yes"};
            break;
        }
        default:
            args = QStringList{"release", "new", project, "--revision", "base", "--name", QStringLiteral("R%1").arg(i),
                               "--yes"};
        }
        // Started by hand and not through runCli, because the process must still be within reach
        // while it works.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLUM_DATA_DIR"), data);
        p.setProcessEnvironment(env);
        p.start(cliProgram(), QStringList{QStringLiteral("-v")} + args + as);
        QVERIFY(p.waitForStarted());
        // False means the time ran out first. If the timed revision took 400 ms, span is 620 and
        // the wait lasts 0 to 619 ms, so some runs finish on their own.
        if (!p.waitForFinished(int(random.bounded(span)))) {
            // On Unix this is SIGKILL, which a process cannot catch, so it gets no chance to clean
            // up. The wait after it makes sure the process is gone before its files are looked at.
            p.kill();
            p.waitForFinished();
            ++killed;
            leftBehind += leftovers(project).isEmpty() ? 0 : 1;
        } else if (p.exitCode() == 0) {
            ++succeeded;
        } else {
            // A refusal does not fail the test; it is counted, and its log printed below.
            ++failed;
        }
        const QString log = QString::fromLocal8Bit(p.readAllStandardError());
        countSettled(log);
        // The exit code means something only after a normal exit, so killed runs are kept out.
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0)
            qInfo().noquote() << args.join(u' ') << "->" << log;
    }

    // The next command settles what the killed ones left.
    run = runCli(data, QStringList{"-v", "revision", "new", project, "--name", "final", "--yes"} + as);
    // Must succeed: a lock or half-done work from a killed run may not block later commands.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    countSettled(run.err);
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, project));
    qInfo().noquote() << QStringLiteral("seed %1: %2 runs, %3 killed, %4 finished (%5 exit 0, %6 refused); %7 killed "
                                        "runs left files or their lock, later runs settled %8 leftovers; "
                                        "%9 revisions, %10 releases")
                             .arg(seed)
                             .arg(kRuns)
                             .arg(killed)
                             .arg(succeeded + failed)
                             .arg(succeeded)
                             .arg(failed)
                             .arg(leftBehind)
                             .arg(settled)
                             .arg(p.revisions)
                             .arg(p.releases);
    // Checked here and not in the loop, because right after a kill the records and archives may
    // disagree until the next command has run.
    checkInvariant(project);
    QVERIFY2(leftovers(project).isEmpty(), qPrintable(leftovers(project).join(u' ')));
}

void TestInterruptedCli::killedAtNamedPoints_data()
{
    // Each kill is one command stopped at a point and killed there; the
    // next kill (or the last command) is the run that must settle it.
    QTest::addColumn<QList<QStringList>>("kills");
    // The commands leave out the project file, whose path is known only once the test has its
    // folder; cli puts it in.
    const QStringList newName{"revision", "new", "--name", "N1", "--description", "new"};
    const QStringList replacing{"revision", "new", "--name", "X", "--description", "again"};
    const QStringList deletion{"revision", "delete", "--revision", "X"};
    const QStringList update{"revision", "update", "--revision", "X", "--description", "updated"};
    const QStringList release{"release", "new", "--revision", "base", "--name", "R1"};
    // Puts the point in front, so the first element says where to stop and the rest is the
    // command.
    const auto at = [](const QString& point, QStringList command) { return QStringList{point} + command; };
    QTest::newRow("new archive written") << QList<QStringList>{at("archive-written", newName)};
    QTest::newRow("new revision saved") << QList<QStringList>{at("project-saved", newName)};
    QTest::newRow("replaced archive to the trash") << QList<QStringList>{at("trash", replacing)};
    QTest::newRow("replacing revision saved") << QList<QStringList>{at("project-saved", replacing)};
    QTest::newRow("deletion saved") << QList<QStringList>{at("project-saved", deletion)};
    QTest::newRow("deleted archive to the trash") << QList<QStringList>{at("trash", deletion)};
    // Two kills in a row: the release is stopped while it finishes the deletion that the first
    // kill cut short, so settling must itself survive being killed.
    QTest::newRow("settling a deletion, to the trash")
        << QList<QStringList>{at("project-saved", deletion), at("trash", release)};
    QTest::newRow("updated archive replaced") << QList<QStringList>{at("archive-replace", update)};
}

// The kills of the random test, each at exactly one moment.
void TestInterruptedCli::killedAtNamedPoints()
{
    QFETCH(QList<QStringList>, kills);
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    const auto& [data, source, project] = folders;
    makeTree(source, 20, 4096);
    const QStringList as{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--yes")};
    const auto cli = [&](const QStringList& command) {
        // The project goes after the two command words: "revision new --name N1" becomes "revision
        // new <project> --name N1 --user alice --yes". It uses folders.project because not every
        // compiler lets a lambda capture a structured binding.
        return QStringList{command.mid(0, 2)} + QStringList{folders.project} + command.mid(2) + as;
    };
    CliRun run = runCli(data, QStringList{"project", "new", project, "--name", "Tool", "--source", source} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = runCli(data, QStringList{"project", "info", project, "--set", "allowdelete=1"} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // "X" is the revision the kills replace, delete or update; "base" is there for the releases.
    for (const char* name : {"base", "X"}) {
        run = runCli(data, cli({"revision", "new", "--name", name, "--tested-by", "tess"}));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    const QByteArray before = readFile(projectFolder(project) + QStringLiteral("/ToolX.zip"));

    for (const QStringList& kill : kills) {
        StoppedCli stopped;
        stopped.start(data, QStringList{"-v"} + cli(kill.mid(1)), kill.first());
        // A command that ends without reaching its point fails the test, otherwise the row would
        // pass without having tested anything.
        if (!stopped.waitUntilStopped())
            QFAIL(qPrintable(kill.join(u' ') + u' ' + stopped.whyNotStopped()));
        QVERIFY(stopped.kill());
    }
    // A release of "base" has nothing to do with "X" or "N1", so whatever is put right there comes
    // from settling and not from the command's own work.
    run = runCli(data, QStringList{"-v"} + cli({"release", "new", "--revision", "base", "--name", "R-after"}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    checkInvariant(project);
    QVERIFY2(leftovers(project).isEmpty(), qPrintable(leftovers(project).join(u' ')));
    // An update stopped at this point counts as not done, so the old archive must be back byte for
    // byte. contains compares whole elements: the description "updated" does not match.
    if (kills.last().contains(QLatin1String("update")))
        QCOMPARE(readFile(projectFolder(project) + QStringLiteral("/ToolX.zip")), before);
}

void TestInterruptedCli::fullDisk()
{
    QTemporaryDir dir;
    // Mounted before the folders are made, so that what goes into "backup" lands on the small
    // disk.
    SmallDisk disk(dir.filePath(QStringLiteral("backup")), QStringLiteral("size=1200k"));
    if (!disk.mounted())
        QSKIP("mounting a small disk needs root");
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    const auto& [data, source, project] = folders;
    makeTree(source, 10, 30 * 1024); // ~300 KB that does not compress
    const QStringList as{QStringLiteral("--user"), QStringLiteral("alice")};
    CliRun run = runCli(data, QStringList{"project", "new", project, "--name", "Tool", "--source", source} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = runCli(data, QStringList{"project", "info", project, "--set", "allowdelete=1"} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    // Revisions until the disk is full: the one that does not fit leaves nothing.
    int made = 0;
    for (int i = 0; i < 6; ++i) {
        run = runCli(data, QStringList{"revision", "new", project, "--name", QString::number(i), "--yes"} + as);
        if (run.exitCode != 0) {
            // Only a full disk may end the loop; any other error is a failure.
            QVERIFY2(run.err.contains(QStringLiteral("No space left on device")), qPrintable(run.err));
            break;
        }
        ++made;
    }
    // At about 300 KB an archive, 1200 KB holds fewer than six. If all six fitted, the disk never
    // filled up and the checks below would prove nothing.
    QVERIFY(made >= 1 && made < 6);
    checkInvariant(project);
    QVERIFY2(leftovers(project).isEmpty(), qPrintable(leftovers(project).join(u' ')));

    // Replacing a revision on a full disk keeps the old archive.
    const QString first = projectFolder(project) + QStringLiteral("/Tool0.zip");
    const QByteArray before = readFile(first);
    // Changes the source, so an archive made from it now would differ from the old one and the
    // comparison below would notice.
    QVERIFY(writeFile(source + QStringLiteral("/more.txt"), "more"));
    run = runCli(data, QStringList{"revision", "new", project, "--name", "0", "--yes"} + as);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(readFile(first), before);

    // Fill what is left: the project file cannot even be locked now, so
    // nothing is changed at all.
    QFile filler(dir.filePath(QStringLiteral("backup/filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // QFile buffers, so write alone can report success for data that never reached the disk; flush
    // brings the error out and ends the loop.
    while (filler.write(block) == block.size() && filler.flush()) {}
    filler.close();
    run = runCli(data, QStringList{"revision", "delete", project, "--revision", "0", "--yes"} + as);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Cannot lock project file \"Tool.hrp\": No space left on device")),
             qPrintable(run.err));
    QCOMPARE(readFile(first), before);
    // Gives the space back, so the next deletion gets past the lock and fails at saving instead.
    QVERIFY(filler.remove());

    // A project file that cannot be replaced: Yes to "Retry save?" is given
    // a few times, a little later each time, not for ever.
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), project}), 0);
    QElapsedTimer timer;
    timer.start();
    run = runCli(data, QStringList{"revision", "delete", project, "--revision", "0", "--yes"} + as);
    const qint64 took = timer.elapsed();
    // Undone before the first check: a failing check leaves the function at once, and the
    // temporary folder could not be removed with an immutable file in it.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), project});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(took < 20000, qPrintable(QString::number(took)));
    // --yes answers the retry question three times, then the answer turns to no and the command
    // gives up.
    QCOMPARE(run.err.count(QStringLiteral("Retry save? -> yes")), 3);
    QVERIFY2(run.err.contains(QStringLiteral("Retry save? -> no (answered yes 3 times already)")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Revision \"0\" was not deleted")), qPrintable(run.err));
    QCOMPARE(readFile(first), before);
    checkInvariant(project);
    QVERIFY2(leftovers(project).isEmpty(), qPrintable(leftovers(project).join(u' ')));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, project));
    // Only the revisions that fitted are recorded: the refused ones added nothing, and the refused
    // deletions took nothing away.
    QCOMPARE(p.revisions, made);
    QCOMPARE(p.releases, 0);
    qInfo().noquote() << QStringLiteral("full disk: %1 revisions fitted; the next, a replacement, a deletion and a "
                                        "release were refused with nothing lost")
                             .arg(made);
}

VELLUM_TEST_MAIN(TestInterruptedCli)
#include "tst_interruptedcli.moc"
