// Every command on a backup location in a bucket, through the real
// vellum-cli against the Ceph gateway: the project file, its side files and
// the archives lie where a folder location keeps them, plain ZIP archives
// anyone can open; deleting moves an archive under .trash/; the ".bak"
// copies are the store's own copies; and no key is ever written anywhere.

#include "../revision/revisiontesthelpers.h"
#include "model/projectfile.h"
#include "s3testgateway.h"
#include "session/sidefiles.h"
#include "storage/backupstore.h"
#include "storage/s3/s3client.h"
#include "testenvironment.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace RevisionTest;

namespace {

// Appended to each command that S3Project::cli runs, so those commands act as alice. A test that
// needs another user calls runCli directly, as the bob save in changeNoticeByPolling does.
const QStringList kAlice{QStringLiteral("--user"), QStringLiteral("alice")};

// The fixture of one test: a bucket on the gateway, plus a temporary folder holding the CLI's data
// folder, the source tree and whatever the test extracts. cli() drives the real program, while
// object(), keys() and project() read the bucket through a client of their own, so a result is
// checked without trusting the program's own report. make() has to succeed before anything else is
// used.
class S3Project
{
public:
    S3Config config;
    QString bucket;
    QString location; // s3://bucket/team
    QString file;     // s3://bucket/team/Tool.hrp
    QTemporaryDir dir;
    // The data folder passed to the CLI. Every command of one test shares it, which is why a
    // location added by one command is known to the next.
    QString data;
    QString source;

    // Fills the fields and writes the source tree; on false, reason holds the text for the skip
    // message and no path has been set.
    bool make(QString& reason)
    {
        if (!S3TestGateway::prepare(config, bucket, reason))
            return false;
        location = QStringLiteral("s3://%1/team").arg(bucket);
        file = location + QStringLiteral("/Tool.hrp");
        data = dir.filePath(QStringLiteral("data"));
        source = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(data);
        // Six files of distinct size and letter, spread over two folders by parity. For i = 3 this
        // gives sub1/f3.txt with 500 + 3 * 300 = 1400 bytes of 'd'; later tests compare extracted
        // and distributed files against these figures.
        for (int i = 0; i < 6; ++i)
            writeFile(source + QStringLiteral("/sub%1/f%2.txt").arg(i % 2).arg(i),
                      QByteArray(500 + i * 300, char('a' + i)));
        return true;
    }

    CliRun cli(const QStringList& args) const { return runCli(data, args + kAlice); }

    // Returns the text "<missing>" when the get fails, so a comparison shows why it failed. A
    // check that something is not contained also passes on that text, so pair it with one that
    // proves the object exists.
    QByteArray object(const QString& key) const
    {
        S3Client client(config);
        QByteArray bytes;
        return client.get(bucket, key, qint64(1) << 30, bytes).ok() ? bytes : QByteArray("<missing>");
    }

    QStringList keys(const QString& prefix = QString()) const
    {
        S3Client client(config);
        QVector<S3ListedObject> objects;
        client.list(bucket, prefix, QString(), objects);
        QStringList names;
        for (const S3ListedObject& o : objects)
            names << o.key;
        return names;
    }

    // Parses the project file straight from the bucket at every call, so it shows what was stored
    // and not what a command printed.
    tprojectrecord project() const
    {
        tprojectrecord p;
        ReadProjectData(p, object(QStringLiteral("team/Tool.hrp")));
        return p;
    }

    // An archive downloaded and tested by unzip, as anyone with read access would.
    ToolResult unzipTest(const QString& key) const
    {
        // The same local file is overwritten on each call, so only the latest archive is on disk.
        const QString local = dir.filePath(QStringLiteral("check.zip"));
        writeFile(local, object(key));
        // With -t unzip reads each entry and compares its checksum without extracting; exit code 0
        // means that the whole archive is readable.
        return runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), local});
    }
};

// A macro and not a function because QSKIP returns from the function it stands in, which has to be
// the test itself. The fixture is declared outside the do block so that it stays in scope for the
// rest of the test.
#define S3_PROJECT(f)                                                                                                  \
    S3Project f;                                                                                                       \
    do {                                                                                                               \
        QString s3Reason;                                                                                              \
        if (!f.make(s3Reason))                                                                                         \
            QSKIP(qPrintable(s3Reason));                                                                               \
    } while (false)

// Adds the location first, since "project new" is given no path of its own. The path it prints has
// to equal f.file, which proves the project went to the bucket location and not to a local folder.
bool newProject(const S3Project& f)
{
    const CliRun added = f.cli({"locations", "add", f.location});
    const CliRun made = f.cli({"project", "new", "--name", "Tool", "--source", f.source, "--set", "allowdelete=1",
                               "--set", "allowdistrevisions=1"});
    if (added.exitCode != 0 || made.exitCode != 0) {
        qWarning().noquote() << added.err << made.err;
        return false;
    }
    return made.out.trimmed() == f.file;
}

// Accepts both shapes the commands print, an array or an object. Output that is not JSON becomes
// an empty object, so the caller's next comparison fails on a missing value or a size of 0.
QJsonValue json(const CliRun& run)
{
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace

// Each test builds its own S3Project, so none relies on what an earlier one left in its fields or
// folders.
class TestS3Commands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locationIsCheckedWhenAdded();
    void projectFileLivesInTheBucket();
    void revisionsAreArchivesInTheBucket();
    void updateKeepsBakAndDeleteKeepsTrash();
    void inspectionReadsFromTheBucket();
    void releasesHistoryAndDistribution();
    void sideFilesBesideTheProjectFile();
    void changeNoticeByPolling();
    void unreachableStoreFailsClearly();
    void noKeyIsWrittenAnywhere();
};

void TestS3Commands::locationIsCheckedWhenAdded()
{
    S3_PROJECT(f);
    // The name is well formed, so the refusal has to come from the store: NoSuchBucket is S3's own
    // error code, and the message must carry it together with the bucket.
    CliRun run = f.cli({"locations", "add", QStringLiteral("s3://no-such-bucket-44/team"), "--no"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("no-such-bucket-44")) && run.err.contains(QLatin1String("NoSuchBucket")),
             qPrintable(run.err));
    run = f.cli({"locations", "list"});
    QVERIFY2(!run.out.contains(QLatin1String("no-such-bucket-44")), qPrintable(run.out));
    // Capitals and underscores are not allowed in an S3 bucket name, so this one is refused for
    // its form, with a different message from the one above.
    run = f.cli({"locations", "add", QStringLiteral("s3://Not_A_Bucket/x")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("bucket name")), qPrintable(run.err));

    run = f.cli({"locations", "add", f.location});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(f.cli({"locations", "list"}).out.contains(f.location));
    // The check wrote nothing that stays.
    QVERIFY2(f.keys().isEmpty(), qPrintable(f.keys().join(u' ')));
}

void TestS3Commands::projectFileLivesInTheBucket()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    QVERIFY(f.object(QStringLiteral("team/Tool.hrp")).contains("name=Tool"));

    CliRun run = f.cli({"project", "show", f.file});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(json(run).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Tool"));

    run = f.cli({"project", "info", f.file, "--set", "description=Shared in a bucket"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The description is read back with a closing "^" that was not on the command line; revision
    // and release descriptions in the tests below show the same.
    QCOMPARE(f.project().description, QStringLiteral("Shared in a bucket^"));
    // The previous version stays as the store's own copy.
    QVERIFY(f.object(QStringLiteral("team/Tool.hrp.bak")).contains("name=Tool"));
    QVERIFY(!f.object(QStringLiteral("team/Tool.hrp.bak")).contains("Shared in a bucket"));

    run = f.cli({"project", "browse"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QLatin1String("Tool.hrp")) && run.out.contains(f.location), qPrintable(run.out));

    // A missing project file: its ".bak" is shown, and the command says so.
    S3Client client(f.config);
    // Removed through the client, behind the program's back, so that the ".bak" left by the
    // "project info" save is all that remains. Showing it still counts as a failure, hence exit
    // code 1.
    QVERIFY(client.remove(f.bucket, QStringLiteral("team/Tool.hrp")).ok());
    run = f.cli({"project", "show", f.file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("showing its backup")), qPrintable(run.err));
}

void TestS3Commands::revisionsAreArchivesInTheBucket()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    CliRun run = f.cli({"revision", "new", f.file, "--name", "1.0", "--description", "first", "--tested-by", "tess"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(writeFile(f.source + QStringLiteral("/added.txt"), "new file"));
    run = f.cli({"revision", "new", f.file, "--name", "1.1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    // Listed before the replacement further down: that one fills team/.trash/, whose keys contain
    // "/." and would fail the check for hidden leftovers.
    QStringList keys = f.keys(QStringLiteral("team/"));
    QVERIFY2(keys.contains(QStringLiteral("team/Tool/Tool1.0.zip"))
                 && keys.contains(QStringLiteral("team/Tool/Tool1.1.zip")),
             qPrintable(keys.join(u' ')));
    for (const QString& key : {QStringLiteral("team/Tool/Tool1.0.zip"), QStringLiteral("team/Tool/Tool1.1.zip")}) {
        const ToolResult tested = f.unzipTest(key);
        QVERIFY2(tested.exitCode == 0, qPrintable(key + u' ' + tested.output));
    }
    // Nothing else is left: no claim, no hidden upload, no presence of a run that ended.
    for (const QString& key : keys)
        QVERIFY2(!key.contains(QLatin1String("/.")), qPrintable(key));
    QCOMPARE(f.project().revisions, 2);

    run = f.cli({"revision", "list", f.file});
    const QJsonArray list = json(run).toArray();
    QCOMPARE(list.size(), 2);
    // The list is in the order of creation, so index 1 is revision 1.1.
    QVERIFY(list[1].toObject().value(QStringLiteral("archiveExists")).toBool());
    QCOMPARE(list[1].toObject().value(QStringLiteral("archive")).toString(),
             f.location + QStringLiteral("/Tool/Tool1.1.zip"));

    // The same name again, replaced after "Continue anyway?": the old one keeps its ".bak" copy.
    QVERIFY(writeFile(f.source + QStringLiteral("/added.txt"), "changed file"));
    run = f.cli({"revision", "new", f.file, "--name", "1.1", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The replaced archive is expected twice: beside the new one as ".bak", and under .trash/ with
    // its path below the location kept, so team/Tool/Tool1.1.zip becomes
    // team/.trash/Tool/Tool1.1.zip.
    QVERIFY(f.keys(QStringLiteral("team/Tool/")).contains(QStringLiteral("team/Tool/Tool1.1.zip.bak")));
    QVERIFY2(f.keys(QStringLiteral("team/.trash/")).contains(QStringLiteral("team/.trash/Tool/Tool1.1.zip")),
             qPrintable(f.keys().join(u' ')));
    QVERIFY(f.unzipTest(QStringLiteral("team/Tool/Tool1.1.zip")).exitCode == 0);
    // Still 2: the replacement takes over the record of 1.1 and does not add a third.
    QCOMPARE(f.project().revisions, 2);

    const QString target = f.dir.filePath(QStringLiteral("extracted"));
    run = f.cli({"revision", "extract", f.file, "--revision", "1.1", "--to", target, "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(readFile(target + QStringLiteral("/added.txt")), QByteArray("changed file"));
    QCOMPARE(readFile(target + QStringLiteral("/sub1/f3.txt")), QByteArray(1400, 'd'));
}

void TestS3Commands::updateKeepsBakAndDeleteKeepsTrash()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    QVERIFY(f.cli({"revision", "new", f.file, "--name", "1.0"}).exitCode == 0);
    QVERIFY(f.cli({"revision", "new", f.file, "--name", "2.0"}).exitCode == 0);
    // Kept from before the update, so that the ".bak" can be compared byte for byte with the
    // archive it was copied from.
    const QByteArray before = f.object(QStringLiteral("team/Tool/Tool2.0.zip"));

    QVERIFY(writeFile(f.source + QStringLiteral("/late.txt"), "late"));
    CliRun run = f.cli({"revision", "update", f.file, "--revision", "2.0", "--description", "updated", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(f.object(QStringLiteral("team/Tool/Tool2.0.zip.bak")), before);
    QVERIFY(f.object(QStringLiteral("team/Tool/Tool2.0.zip")) != before);
    QVERIFY(f.unzipTest(QStringLiteral("team/Tool/Tool2.0.zip")).exitCode == 0);
    const QString target = f.dir.filePath(QStringLiteral("after-update"));
    QVERIFY(f.cli({"revision", "extract", f.file, "--revision", "2.0", "--to", target, "--yes"}).exitCode == 0);
    QCOMPARE(readFile(target + QStringLiteral("/late.txt")), QByteArray("late"));
    // Records count from 0, so index 1 is revision 2.0. This is read before the delete below,
    // while 1.0 still holds index 0.
    QCOMPARE(f.project().revision[1].description, QStringLiteral("updated^"));

    run = f.cli({"revision", "delete", f.file, "--revision", "1.0", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(f.project().revisions, 1);
    const QStringList keys = f.keys();
    QVERIFY2(!keys.contains(QStringLiteral("team/Tool/Tool1.0.zip")), qPrintable(keys.join(u' ')));
    // A person can copy it back from there.
    QVERIFY2(keys.contains(QStringLiteral("team/.trash/Tool/Tool1.0.zip")), qPrintable(keys.join(u' ')));
    QVERIFY(f.unzipTest(QStringLiteral("team/.trash/Tool/Tool1.0.zip")).exitCode == 0);
}

void TestS3Commands::inspectionReadsFromTheBucket()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    QVERIFY(f.cli({"revision", "new", f.file, "--name", "1.0"}).exitCode == 0);
    // The only difference between the two revisions: 500 bytes of 'a' become "rewritten". The
    // changes command must therefore name f0.txt and leave out f5.txt, which is the same in both.
    QVERIFY(writeFile(f.source + QStringLiteral("/sub0/f0.txt"), "rewritten"));
    QVERIFY(f.cli({"revision", "new", f.file, "--name", "1.1"}).exitCode == 0);

    CliRun run = f.cli({"revision", "files", f.file, "--revision", "1.1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QLatin1String("sub1/f5.txt")), qPrintable(run.out));

    run = f.cli({"revision", "changes", f.file, "--from", "1.0", "--to", "1.1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QLatin1String("sub0/f0.txt")) && !run.out.contains(QLatin1String("f5.txt")),
             qPrintable(run.out));

    run = f.cli({"file", "history", f.file, "sub0/f0.txt"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QLatin1String("1.0")) && run.out.contains(QLatin1String("1.1")), qPrintable(run.out));

    run = f.cli({"revision", "verify", f.file});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));

    // A damaged archive in the bucket: verify names the revision and exits 1.
    QByteArray archive = f.object(QStringLiteral("team/Tool/Tool1.0.zip"));
    // XOR with a value other than zero is sure to alter the byte, and the length stays the same,
    // so the size alone cannot give the damage away. Offset 40 lies beyond the 30 fixed bytes of
    // the first ZIP entry header.
    archive[40] = char(archive[40] ^ 0x77);
    S3Client client(f.config);
    QVERIFY(client.put(f.bucket, QStringLiteral("team/Tool/Tool1.0.zip"), archive).ok());
    run = f.cli({"revision", "verify", f.file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QLatin1String("1.0")), qPrintable(run.out));
    // And an archive without its record is found there too.
    QVERIFY(
        client.put(f.bucket, QStringLiteral("team/Tool/Tool9.zip"), f.object(QStringLiteral("team/Tool/Tool1.1.zip")))
            .ok());
    // Tool9.zip is a copy of the intact 1.1 archive, so only its lacking record can get it
    // reported. The exit code is not compared because 1.0 is still damaged.
    run = f.cli({"revision", "verify", f.file});
    QVERIFY2(run.out.contains(QLatin1String("Tool9.zip")), qPrintable(run.out));
}

void TestS3Commands::releasesHistoryAndDistribution()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    QVERIFY(f.cli({"revision", "new", f.file, "--name", "1.0", "--tested-by", "tess", "--description", "notes here"})
                .exitCode
            == 0);
    CliRun run = f.cli({"release", "new", f.file, "--revision", "1.0", "--name", "R1", "--accepted-by", "ann"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = f.cli({"release", "modify", f.file, "--release", "R1", "--description", "first release"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(f.project().releases, 1);
    QCOMPARE(f.project().release[0].description, QStringLiteral("first release^"));

    const QString history = f.dir.filePath(QStringLiteral("history.txt"));
    run = f.cli({"history", "export", f.file, "--output", history, "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(readFile(history).contains("1.0"));

    const QString out = f.dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // The destination is saved with the project, which is why the distribute command below names
    // no folder.
    run = f.cli({"destinations", "add", f.file, "--folder", out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = f.cli({"distribute", f.file, "--release", "R1", "--entry", "sub1/f3.txt", "--entry", "sub0/f2.txt", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Entries arrive by file name alone, without sub1/ or sub0/. The sizes follow from make(): 500
    // + 3 * 300 = 1400 for f3.txt and 500 + 2 * 300 = 1100 for f2.txt.
    QCOMPARE(readFile(out + QStringLiteral("/f3.txt")), QByteArray(1400, 'd'));
    QCOMPARE(readFile(out + QStringLiteral("/f2.txt")), QByteArray(1100, 'c'));
    QVERIFY(f.project().distrib.history.contains(QLatin1String("distributed by alice")));

    run = f.cli({"release", "delete", f.file, "--release", "R1", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(f.project().releases, 0);
}

// Calls SideFiles in this process instead of through the CLI. The core has loaded no project, so
// the user, the project name and the file name are set by hand.
void TestS3Commands::sideFilesBesideTheProjectFile()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    core.settings.user = QStringLiteral("alice");
    core.project.name = QStringLiteral("Tool");
    core.project.filename = f.file;
    QVERIFY(SideFiles::save(core, SideFiles::Kind::Notes, {QStringLiteral("a note"), QStringLiteral("ä second")}));
    // Each line ends in CR LF, the last one too, and the text is in the local 8-bit encoding, so
    // the expected bytes of "ä" depend on the system the test runs on.
    QCOMPARE(f.object(QStringLiteral("team/Tool.hrp.notes")),
             QByteArray("a note\r\n") + QStringLiteral("ä second").toLocal8Bit() + "\r\n");
    QStringList notes;
    QStringList todo;
    QVERIFY(SideFiles::load(core, notes, todo));
    QCOMPARE(notes, (QStringList{QStringLiteral("a note"), QStringLiteral("ä second")}));
    // Only notes were saved, so the load has to succeed without a to-do file and leave that list
    // empty.
    QVERIFY(todo.isEmpty());
}

// Another user's save reaches a copy that watches the project: the store
// sends no notices, so the copy compares the project file's ETag.
void TestS3Commands::changeNoticeByPolling()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    // Started as a process of its own because it has to keep running while bob's command saves; it
    // shares the data folder with that command.
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), f.data);
    watch.setProcessEnvironment(env);
    watch.start(cliProgram(), {"project", "watch", f.file, "--poll", "--seconds", "20", "--no", "--user", "alice"});
    QVERIFY(watch.waitForStarted());
    QByteArray seen;
    // The macro evaluates this expression again and again, and each read empties the pipe. Adding
    // to seen keeps the earlier pieces, so a message split over two reads is still found.
    QTRY_VERIFY_WITH_TIMEOUT((seen += watch.readAllStandardOutput()).contains("Monitoring folder"), 10000);
    // The first poll notes what is there; a save after it is a change.
    QTest::qWait(1500);
    const CliRun saved = runCli(f.data, {"project", "info", f.file, "--set", "state=Testing", "--user", "bob"});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    QTRY_VERIFY_WITH_TIMEOUT((seen += watch.readAllStandardOutput()).contains("Tool.hrp was updated"), 10000);
    QVERIFY2(seen.contains("by bob!"), seen.constData());
    // Ended here because destroying a QProcess that is still running prints a warning and kills it
    // anyway.
    watch.kill();
    watch.waitForFinished();
}

void TestS3Commands::unreachableStoreFailsClearly()
{
    S3_PROJECT(f);
    // Made while the gateway can still be reached. Only the process started below gets the dead
    // endpoint; f.config is untouched, so the final listing still asks the real store.
    QVERIFY(newProject(f));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess p;
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), f.data);
    // Nothing listens there.
    env.insert(QStringLiteral("AWS_ENDPOINT_URL"), QStringLiteral("http://127.0.0.1:9"));
    // Few attempts keep the retries, and with them the test, short.
    env.insert(QStringLiteral("AWS_MAX_ATTEMPTS"), QStringLiteral("2"));
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(cliProgram(), {"revision", "new", f.file, "--name", "1.0", "--user", "alice"});
    // The wait is twice the limit checked below: a command that needs 40 seconds fails there with
    // its time shown, and only one that runs past 60 seconds fails here.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(f.bucket) && err.contains(QLatin1String("127.0.0.1:9")), qPrintable(err));
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    // The failed command must leave no archive or partial upload under the project's folder.
    QVERIFY(f.keys(QStringLiteral("team/Tool/")).isEmpty());
}

void TestS3Commands::noKeyIsWrittenAnywhere()
{
    S3_PROJECT(f);
    QVERIFY(newProject(f));
    // Both commands talk to the store and save something, so whatever they leave behind is in
    // place before the scan starts.
    QVERIFY(f.cli({"-v", "revision", "new", f.file, "--name", "1.0"}).exitCode == 0);
    QVERIFY(f.cli({"project", "info", f.file, "--set", "state=Done"}).exitCode == 0);
    QStringList written;
    // Hidden files are asked for explicitly, as QDirIterator would otherwise pass over them.
    QDirIterator it(f.data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    // Proves that the scan looked in the right folder; with an empty list the loop below would
    // pass without checking anything.
    QVERIFY(written.contains(f.data + QStringLiteral("/settings.ini")));
    // The access key ID is searched for as well as the secret, so neither half may appear in a
    // file or an object.
    const QList<QByteArray> keys{f.config.secretAccessKey.toUtf8(), f.config.accessKeyId.toUtf8()};
    for (const QString& path : written) {
        for (const QByteArray& key : keys)
            QVERIFY2(!readFile(path).contains(key), qPrintable(path));
    }
    // The same search over the whole bucket, which by now holds the project file, its ".bak" and
    // the archive of 1.0.
    for (const QString& key : f.keys()) {
        for (const QByteArray& secret : keys)
            QVERIFY2(!f.object(key).contains(secret), qPrintable(key));
    }
}

VELLUM_TEST_MAIN(TestS3Commands)
#include "tst_s3commands.moc"
