// Several copies of vellum-cli on one project in a bucket at once, and runs
// killed at random moments, against the Ceph gateway. No lock exists
// there: saves are compare-and-swap, names of new archives are claimed.
// Whatever happens, every command that exits 0 has its effect in the final
// project file, every record's archive exists and passes "unzip -t", and
// every archive under the naming rule has its record.

#include "../revision/revisiontesthelpers.h"
#include "model/projectfile.h"
#include "s3testgateway.h"
#include "storage/s3/s3client.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>

using namespace RevisionTest;

namespace {

// A project kept in a bucket, with its source files and the CLI's data folder on local disk.
// make() must come first, because setUp() builds the project's path from the bucket name.
// project() and keys() read the bucket through an S3Client of their own, so the tests judge what
// is stored and not what a command reported.
struct BucketProject
{
    S3Config config;
    QString bucket;
    QString file;
    // Holds data, source and the archive copies that checkInvariant() unpacks. It goes with the
    // struct, so the struct must outlive every command that uses these paths.
    QTemporaryDir dir;
    QString data;
    QString source;

    // The bucket; false (for QSKIP) without a gateway.
    bool make(QString& reason) { return S3TestGateway::prepare(config, bucket, reason); }

    // The project on it, made by vellum-cli: a failure here is the test's.
    bool setUp(int files, int size)
    {
        file = QStringLiteral("s3://%1/team/Tool.hrp").arg(bucket);
        data = dir.filePath(QStringLiteral("data"));
        source = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(data);
        // A fixed seed gives the same source bytes in every run. Random bytes hardly compress, so
        // an archive stays about as large as its source: 60 files of 40 KiB make roughly 2.4 MB to
        // upload.
        QRandomGenerator random(3);
        for (int i = 0; i < files; ++i) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.bounded(256));
            // Spreads the files over five folders, d0 to d4; file 7 becomes d2/f7.bin.
            writeFile(source + QStringLiteral("/d%1/f%2.bin").arg(i % 5).arg(i), bytes);
        }
        const QStringList alice{"--user", "alice"};
        // The order matters: the location is added before the project is made, and the project
        // must exist before its first revision. The chain stops at the first command that fails.
        // The revision "base" is the one all releases in the tests refer to, and allowdelete is
        // set because both tests delete revisions.
        return runCli(data, QStringList{"locations", "add", QStringLiteral("s3://%1/team").arg(bucket)} + alice)
                   .exitCode
            == 0
            && runCli(data,
                      QStringList{"project", "new", "--name", "Tool", "--source", source, "--set", "allowdelete=1"}
                          + alice)
                   .exitCode
            == 0
            && runCli(data, QStringList{"revision", "new", file, "--name", "base", "--tested-by", "tess"} + alice)
                   .exitCode
            == 0;
    }

    tprojectrecord project() const
    {
        // Fetches the project file afresh on each call, with a limit of 64 MiB, so a caller sees
        // the state at that moment and keeps its own copy.
        S3Client client(config);
        QByteArray bytes;
        client.get(bucket, QStringLiteral("team/Tool.hrp"), 64 << 20, bytes);
        tprojectrecord p;
        ReadProjectData(p, bytes);
        return p;
    }

    QStringList keys(const QString& prefix) const
    {
        S3Client client(config);
        QVector<S3ListedObject> objects;
        client.list(bucket, prefix, QString(), objects);
        QStringList names;
        // The prefix is cut off, so team/Tool/Tool2.5.zip comes back as Tool2.5.zip when the
        // prefix is team/Tool/.
        for (const S3ListedObject& o : objects)
            names << o.key.mid(prefix.size());
        return names;
    }

    // The invariant, checked with the tools anyone would use; the number
    // of archives checked.
    int checkInvariant(const tprojectrecord& p) const
    {
        // The archive names that the records call for: revision 2.5 must have Tool2.5.zip.
        QStringList recorded;
        for (const trevisionrecord& r : p.revision)
            recorded << QStringLiteral("Tool") + r.name + QStringLiteral(".zip");
        QStringList archives;
        QStringList hidden;
        // Sorts the stored names into two groups. A leading dot marks a hidden name, and none of
        // those may remain once the commands are done; a name that fits neither group is ignored.
        for (const QString& name : keys(QStringLiteral("team/Tool/"))) {
            if (name.startsWith(u'.'))
                hidden << name;
            else if (name.startsWith(QLatin1String("Tool")) && name.endsWith(QLatin1String(".zip")))
                archives << name;
        }
        // The records and the listing come in different orders, so both are sorted. Comparing
        // whole lists catches an archive without a record as well as a record without an archive.
        recorded.sort();
        archives.sort();
        // QCOMPARE and QVERIFY2 leave the function with a plain return, which does not compile in
        // one that returns int. Inside a lambda they only leave the lambda: the failure is
        // recorded for the test, and the remaining checks still run.
        [&] { QCOMPARE(archives, recorded); }();
        [&] { QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' '))); }();
        S3Client client(config);
        for (const QString& name : archives) {
            QByteArray bytes;
            client.get(bucket, QStringLiteral("team/Tool/") + name, qint64(1) << 30, bytes);
            // unzip needs a local file. Every archive is written to the same name in turn, so only
            // one copy takes up disk space.
            const QString local = dir.filePath(QStringLiteral("check.zip"));
            writeFile(local, bytes);
            const ToolResult tested = runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), local});
            [&] { QVERIFY2(tested.exitCode == 0, qPrintable(name + u' ' + tested.output)); }();
        }
        return int(archives.size());
    }
};

// A macro and not a function, because QSKIP and QVERIFY return from the function they stand in,
// which has to be the test itself. The project is declared outside the do block so that it lives
// until the end of the test.
#define S3_FIXTURE(f, files, size)                                                                                     \
    BucketProject f;                                                                                                   \
    do {                                                                                                               \
        QString s3Reason;                                                                                              \
        if (!f.make(s3Reason))                                                                                         \
            QSKIP(qPrintable(s3Reason));                                                                               \
        QVERIFY(f.setUp(files, size));                                                                                 \
    } while (false)

// One finished command and what it was meant to do. For a deletion, name is the revision that was
// to go; otherwise it is the revision or release that was to appear.
struct Outcome
{
    enum Kind { Revision, Release, Deletion } kind = Revision;
    QString name;
    CliRun run;
};

} // namespace

// Each test makes its own bucket and project through S3_FIXTURE, so neither depends on the other
// having run.
class TestS3Concurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mixedCommandsLoseNothing();
    void killedAtRandomMoments();
};

// Four threads each run 20 commands, one after another, against the same project file, so up to
// four vellum-cli processes compete for it. The results are judged only when all 80 are done,
// since an effect could still be overwritten by a later save.
void TestS3Concurrency::mixedCommandsLoseNothing()
{
    S3_FIXTURE(f, 12, 3000);
    constexpr int kCopies = 4;
    constexpr int kRounds = 20;
    QMutex mutex;
    QList<Outcome> outcomes;
    QList<QThread*> copies;
    for (int c = 0; c < kCopies; ++c) {
        // c is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference, which holds because every thread is waited for before this
        // function goes on.
        copies << QThread::create([&, c] {
            QStringList mine; // revisions this copy made, to delete some of them again
            for (int r = 0; r < kRounds; ++r) {
                Outcome o;
                const QStringList as{"--user", QStringLiteral("user%1").arg(c)};
                // Of every four rounds, two make a revision, the third a release and the fourth
                // deletes a revision. If the copy has none of its own left, the fourth round makes
                // a revision instead.
                if (r % 4 == 2) {
                    o.kind = Outcome::Release;
                    o.name = QStringLiteral("R%1.%2").arg(c).arg(r);
                    o.run = runCli(f.data,
                                   QStringList{"release", "new", f.file, "--revision", "base", "--name", o.name} + as);
                } else if (r % 4 == 3 && !mine.isEmpty()) {
                    o.kind = Outcome::Deletion;
                    // Takes the oldest revision this copy made, so round 3 normally deletes the
                    // one from round 0. Copies delete only their own revisions, hence no two
                    // deletions aim at the same name and base stays for the releases.
                    o.name = mine.takeFirst();
                    o.run =
                        runCli(f.data, QStringList{"revision", "delete", f.file, "--revision", o.name, "--yes"} + as);
                } else {
                    // Copy and round make the name unique: copy 2 in round 5 makes 2.5, and its
                    // release in round 6 is R2.6.
                    o.name = QStringLiteral("%1.%2").arg(c).arg(r);
                    o.run = runCli(f.data, QStringList{"revision", "new", f.file, "--name", o.name} + as);
                    if (o.run.exitCode == 0)
                        mine << o.name;
                }
                // Held only while the outcome is appended. Holding it around runCli would run the
                // commands one at a time and leave nothing to compete.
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

    const tprojectrecord p = f.project();
    int succeeded = 0;
    QStringList lost;
    QStringList failed;
    for (const Outcome& o : outcomes) {
        // Only exit code 0 promises an effect, so a failed command is listed with its error and
        // not looked up in the project.
        if (o.run.exitCode != 0) {
            failed << o.name + u' ' + o.run.err;
            continue;
        }
        ++succeeded;
        // A revision or release must be found in the final project, a deleted revision must not.
        const bool effect = o.kind == Outcome::Release ? FindRelease(p, o.name) >= 0
            : o.kind == Outcome::Deletion              ? FindRevision(p, o.name) < 0
                                                       : FindRevision(p, o.name) >= 0;
        // A revision deleted later by its own copy is no loss.
        const bool deletedLater =
            o.kind == Outcome::Revision && std::any_of(outcomes.cbegin(), outcomes.cend(), [&o](const Outcome& d) {
                // Only a deletion that itself exited 0 excuses a missing revision; after a failed
                // one the revision still has to be there.
                return d.kind == Outcome::Deletion && d.name == o.name && d.run.exitCode == 0;
            });
        if (!effect && !deletedLater)
            lost << o.name;
    }
    const int archives = f.checkInvariant(p);
    // Printed before the checks below, so the totals are in the log even when one of them fails.
    qInfo().noquote() << QStringLiteral("%1 copies x %2 rounds on one project in a bucket: %3 commands, %4 exited 0, "
                                        "%5 of their effects lost; %6 revisions, %7 releases, %8 archives checked")
                             .arg(kCopies)
                             .arg(kRounds)
                             .arg(outcomes.size())
                             .arg(succeeded)
                             .arg(lost.size())
                             .arg(p.revisions)
                             .arg(p.releases)
                             .arg(archives);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u' ')));
    // Nothing refuses here: the copies never change the same value.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
}

// Starts 30 commands one after another and kills each that is still running after a random wait.
// The project must then be consistent again after one undisturbed command. An ordinary refusal is
// counted and logged but does not fail the test.
void TestS3Concurrency::killedAtRandomMoments()
{
    S3_FIXTURE(f, 60, 40 * 1024);
    const QStringList as{"--user", "alice"};
    QElapsedTimer timer;
    timer.start();
    CliRun run = runCli(f.data, QStringList{"revision", "new", f.file, "--name", "timed"} + as);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Half as long again as a full run just took, plus 20 ms. If that run took 400 ms, span is 620
    // and the waits fall between 0 and 619 ms, so kills can land anywhere in a run and some runs
    // still finish.
    const int span = int(timer.elapsed() * 3 / 2) + 20;

    // A new seed each time varies the moments; it is printed with the totals.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    constexpr int kRuns = 30;
    int killed = 0;
    int succeeded = 0;
    int refused = 0;
    int settled = 0;
    const auto countSettled = [&settled](const QString& log) {
        settled += int(log.count(QStringLiteral("interrupted run")));
    };
    for (int i = 0; i < kRuns; ++i) {
        QStringList args;
        switch (i % 5) {
        case 0:
        case 1:
        case 2: // mostly the same few names again: the archive is replaced
            args = QStringList{"revision",
                               "new",
                               f.file,
                               "--name",
                               QStringLiteral("K%1").arg(random.bounded(3)),
                               "--description",
                               QString::number(i),
                               "--yes"};
            break;
        case 3: {
            const tprojectrecord p = f.project();
            // The first two entries are never picked: with five revisions the index is 2, 3 or 4.
            // The release case below needs base, which setUp() made before any other. With two or
            // fewer a revision is made instead, which also keeps bounded() from being given zero.
            args = p.revisions > 2
                ? QStringList{"revision",
                              "delete",
                              f.file,
                              "--revision",
                              p.revision[2 + int(random.bounded(p.revisions - 2))].name,
                              "--yes"}
                : QStringList{"revision", "new", f.file, "--name", QStringLiteral("N%1").arg(i), "--yes"};
            break;
        }
        default:
            args = QStringList{"release", "new", f.file, "--revision", "base", "--name", QStringLiteral("R%1").arg(i),
                               "--yes"};
        }
        // Started by hand because runCli waits up to two minutes for the end, while this run has
        // to be cut short.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLUM_DATA_DIR"), f.data);
        p.setProcessEnvironment(env);
        p.start(cliProgram(), QStringList{QStringLiteral("-v")} + args + as);
        QVERIFY(p.waitForStarted());
        // False means the command was still running when the wait was over. kill() sends SIGKILL
        // on Unix, which leaves the program no chance to clean up, and the second wait makes sure
        // it is gone before the next command starts.
        if (!p.waitForFinished(int(random.bounded(span)))) {
            p.kill();
            p.waitForFinished();
            ++killed;
        } else if (p.exitCode() == 0) {
            ++succeeded;
        } else {
            ++refused;
            qInfo().noquote() << args.join(u' ') << "->" << p.readAllStandardError();
        }
        countSettled(QString::fromLocal8Bit(p.readAllStandardError()));
    }
    // The next command settles what the killed ones left.
    run = runCli(f.data, QStringList{"-v", "revision", "new", f.file, "--name", "final", "--yes"} + as);
    // Leftovers must not block later work: a command after all the kills has to succeed, not
    // merely report them.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    countSettled(run.err);
    const tprojectrecord p = f.project();
    const int archives = f.checkInvariant(p);
    // What the killed runs spooled locally went too (an archive may be gigabytes).
    const QStringList spooled = QDir(f.data + QStringLiteral("/spool")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY2(spooled.isEmpty(), qPrintable(spooled.join(u' ')));
    qInfo().noquote() << QStringLiteral("seed %1: %2 runs on a bucket, %3 killed, %4 exit 0, %5 refused; later runs "
                                        "settled %6 leftovers; %7 revisions, %8 releases, %9 archives checked")
                             .arg(seed)
                             .arg(kRuns)
                             .arg(killed)
                             .arg(succeeded)
                             .arg(refused)
                             .arg(settled)
                             .arg(p.revisions)
                             .arg(p.releases)
                             .arg(archives);
}

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file.
VELLUM_TEST_MAIN(TestS3Concurrency)
#include "tst_s3concurrency.moc"
