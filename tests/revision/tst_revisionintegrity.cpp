// Verify Revisions and File History on real archives: damage the tests make
// themselves is found and named, nothing is changed, and one file is
// followed through the revisions from the central directories.

#include "common/zip/zipcentraldir.h"
#include "common/zip/zipformat.h"
#include "revision/filehistory.h"
#include "revision/revisionverify.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <csignal>

using namespace RevisionTest;

namespace {

// Flips one byte in the middle of an entry's stored data.
bool flipDataByte(const QString& archive, const QString& entry)
{
    // Returns false when the archive can't be read, the entry isn't found or a seek or write
    // fails, so callers wrap it in QVERIFY and never go on with an archive that isn't damaged.
    ZipCentralDirectory dir;
    QString error;
    if (!ReadZipCentralDirectory(archive, dir, error))
        return false;
    for (const ZipCentralEntry& e : dir.entries) {
        // An entry without stored bytes has nothing to flip. Passing over it ends in the false at
        // the bottom.
        if (e.name != entry || e.compressedSize == 0)
            continue;
        QFile file(archive);
        // ReadWrite keeps the existing bytes, where WriteOnly alone would empty the archive on
        // opening.
        if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(e.localOffset)))
            return false;
        const QByteArray local = file.read(ZipFormat::Local::FixedSize);
        // The name and extra lengths come from the local header, because a zip's extra field there
        // may differ in length from the one in the central directory. With zip's 30-byte fixed
        // header, a 7-byte name such as pic.png and no extra field, the data starts 37 bytes after
        // localOffset.
        const qint64 data = qint64(e.localOffset) + ZipFormat::Local::FixedSize
            + ZipFormat::le16(local.constData() + ZipFormat::Local::NameLength)
            + ZipFormat::le16(local.constData() + ZipFormat::Local::ExtraLength);
        // Half the size rounds down, so the position stays inside the data: 6000 stored bytes give
        // offset 3000, a single byte gives offset 0.
        const qint64 at = data + qint64(e.compressedSize) / 2;
        if (!file.seek(at))
            return false;
        // Reading moves the position on by one, hence the second seek before writing. XOR with
        // 0x20 changes exactly one bit whatever the byte was, and the length stays the same, so
        // the headers and the central directory still fit and only the entry's content is wrong.
        const char byte = file.read(1).at(0);
        return file.seek(at) && file.write(QByteArray(1, char(byte ^ 0x20))) == 1;
    }
    return false;
}

// The fixed seed gives the same bytes on every run. The size has to be a multiple of 4, as the
// generator fills whole 32-bit words: 6000 bytes are 1500 words.
QByteArray randomBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator rng(17);
    rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

// Each line carries its number, so a different line count gives a different size as well as
// different content. The command line test relies on that to see text(50) turn into text(60).
QByteArray text(int lines)
{
    QByteArray data;
    for (int i = 0; i < lines; ++i)
        data += "line " + QByteArray::number(i) + " of the source file, long enough to compress\n";
    return data;
}

// Runs the verifier the command hands over, as the window does, with
// `cancelled` as its Cancel button.
void answerVerify(ScriptedPrompt& prompt, bool cancelled = false)
{
    // The lambda runs later, when the command asks its question, so it takes `cancelled` by value:
    // the parameter is gone by then.
    prompt.answerDialog([cancelled](DialogRequest& request) {
        auto* verify = dynamic_cast<VerifyRevisionsRequest*>(&request);
        QVERIFY(verify);
        CancelFlag cancel;
        // Requested before the run starts, so the outcome doesn't depend on how fast the archives
        // are read.
        if (cancelled)
            cancel.request();
        QList<int> archives;
        // Progress may come many times for one archive. A number is noted only when it differs
        // from the last one, so 0, 0, 1, 1, 1 becomes 0, 1.
        verify->report = verify->verifier->run(cancel, [&archives](const VerifyProgress& p) {
            if (archives.isEmpty() || archives.last() != p.archive)
                archives << p.archive;
        });
        // Each archive has to report progress at least once and in one stretch. A cancelled run
        // may stop before any of them, so nothing is counted there.
        if (!cancelled)
            QCOMPARE(archives.size(), verify->verifier->archiveCount());
        // Set after a cancelled run too, so the cancel reaches the command through the report and
        // not through a refused dialog.
        verify->execute = true;
    });
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own fixture or
// temporary folders, so damage done in one can't reach another.
class TestRevisionIntegrity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verifyNamesEveryKindOfDamage();
    void verifyChosenRevisionsAndCancel();
    void fileHistoryFollowsOneFile();
    void commandLine();
    void interruptStopsTheCheck();
};

void TestRevisionIntegrity::verifyNamesEveryKindOfDamage()
{
    Fixture f;
    f.connectLog();
    QVERIFY(writeFile(f.source + QStringLiteral("/keep.txt"), "kept\n"));
    QVERIFY(writeFile(f.source + QStringLiteral("/pic.png"), randomBytes(6000))); // stored
    QVERIFY(writeFile(f.source + QStringLiteral("/sub/code.cpp"), text(2000)));   // deflated
    // Five revisions of the same source, so the archives start out with the same three entries.
    // 1.0 stays whole as the control, and the other four each get one kind of damage.
    for (const char* name : {"1.0", "1.1", "1.2", "1.3", "1.4"})
        QVERIFY(f.makeRevision(QLatin1String(name)));
    // A stored entry has no compressed stream that could fail to decode, so only its checksum
    // gives the damage away. The next line damages a deflated entry, where inflating may fail
    // first.
    QVERIFY(flipDataByte(f.archive(QStringLiteral("1.1")), QStringLiteral("pic.png")));
    QVERIFY(flipDataByte(f.archive(QStringLiteral("1.2")), QStringLiteral("sub/code.cpp")));
    // A zip keeps its central directory at the end, so cutting off the second half leaves no list
    // of entries. That is why 1.3 is expected as Unreadable and not as Broken with a named entry.
    QFile truncated(f.archive(QStringLiteral("1.3")));
    QVERIFY(truncated.resize(truncated.size() / 2));
    QVERIFY(QFile::remove(f.archive(QStringLiteral("1.4"))));
    // A whole archive under a name that no record has: the missing record alone must make it an
    // orphan.
    QVERIFY(QFile::copy(f.archive(QStringLiteral("1.0")), f.archive(QStringLiteral("Old"))));
    // unzip agrees about the damage
    QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), f.archive(QStringLiteral("1.0"))}).exitCode == 0);
    QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), f.archive(QStringLiteral("1.1"))}).exitCode != 0);

    // Taken after the damage was done, so the comparison at the end shows that the check repairs
    // or moves nothing either.
    QMap<QString, QByteArray> before;
    for (const QString& file : QDir(f.folder()).entryList(QDir::Files))
        before.insert(file, readFile(f.folder() + QLatin1Char('/') + file));

    answerVerify(f.prompt);
    VerifyReport report;
    // True although four revisions are bad: the return value says that the check was carried out,
    // and allGood() says what it found.
    QVERIFY(VerifyRevisions(f.core, {}, report));
    QVERIFY(!report.allGood());
    QCOMPARE(report.revisions.size(), 5);
    using S = RevisionVerdict::State;
    QCOMPARE(report.revisions[0].state, S::Ok);
    QCOMPARE(report.revisions[0].entries, 3);
    QCOMPARE(report.revisions[1].state, S::Broken);
    QCOMPARE(report.revisions[1].problems.size(), 1);
    QCOMPARE(report.revisions[1].problems[0].entry, QStringLiteral("pic.png"));
    QCOMPARE(report.revisions[2].state, S::Broken);
    QCOMPARE(report.revisions[2].problems[0].entry, QStringLiteral("sub/code.cpp"));
    QCOMPARE(report.revisions[3].state, S::Unreadable);
    QCOMPARE(report.revisions[4].state, S::Missing);
    QCOMPARE(report.orphans, QStringList{f.archive(QStringLiteral("Old"))});

    const QString lines = VerifyReportLines(report).join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("Revision \"1.0\": OK (3 entries).")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("    pic.png: ")), qPrintable(lines));
    QVERIFY2(lines.contains(QStringLiteral("ToolOld.zip\" has no revision record.")), qPrintable(lines));
    // The four are 1.1 to 1.4. The archive without a record is counted apart and doesn't raise the
    // five.
    QVERIFY(f.logged(QStringLiteral("Revisions of \"Tool\" verified: 4 of 5 with problems, 1 archive(s) without a "
                                    "record."),
                     LogType::Failure));
    // Nothing was changed.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(readFile(f.folder() + QLatin1Char('/') + it.key()) == it.value(), qPrintable(it.key()));
    // Hidden files are listed here but weren't in the first listing, so a temporary file left
    // behind by the check would show up as an extra name.
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden), before.keys());
}

void TestRevisionIntegrity::verifyChosenRevisionsAndCancel()
{
    Fixture f;
    f.connectLog();
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), text(100)));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(f.makeRevision(QStringLiteral("2.0")));
    // 1.0 is damaged and only 2.0 is asked for, so a good report proves that the choice was
    // respected.
    QVERIFY(flipDataByte(f.archive(QStringLiteral("1.0")), QStringLiteral("a.txt")));

    answerVerify(f.prompt);
    VerifyReport report;
    QVERIFY(VerifyRevisions(f.core, {QStringLiteral("2.0")}, report));
    QVERIFY(report.allGood());
    QCOMPARE(report.revisions.size(), 1);
    QVERIFY(f.logged(QStringLiteral("Revisions of \"Tool\" verified: 1 OK."), LogType::Normal));

    // An unknown name is refused before anything is read.
    QVERIFY(!VerifyRevisions(f.core, {QStringLiteral("9.9")}, report));
    QCOMPARE(f.prompt.lastText(), QStringLiteral("Revision \"9.9\" not found."));

    answerVerify(f.prompt, true);
    // An empty list of names means all revisions. A check that was stopped must not pass for a
    // good one, hence both `cancelled` and the negated allGood() below.
    QVERIFY(!VerifyRevisions(f.core, {}, report));
    QVERIFY(report.cancelled);
    QVERIFY(!report.allGood());
    QVERIFY(f.logged(QStringLiteral("Verifying revisions of \"Tool\" cancelled."), LogType::Normal));

    f.core.project = tprojectrecord();
    QVERIFY(!VerifyRevisions(f.core, {}, report));
    QCOMPARE(f.prompt.lastText(), QStringLiteral("No project open."));
}

void TestRevisionIntegrity::fileHistoryFollowsOneFile()
{
    Fixture f;
    const QString a = f.source + QStringLiteral("/dir/a.txt");
    // This file is never touched, so revisions 5 and 6 still have something to archive once a.txt
    // is gone.
    QVERIFY(writeFile(f.source + QStringLiteral("/other.txt"), "other"));
    QVERIFY(writeFile(a, "first"));
    QVERIFY(f.makeRevision(QStringLiteral("1")));
    QVERIFY(f.makeRevision(QStringLiteral("2")));
    QVERIFY(writeFile(a, "second, longer"));
    QVERIFY(f.makeRevision(QStringLiteral("3")));
    QVERIFY(writeFile(a, "SECOND, LONGER")); // the same size: only the CRC tells
    QVERIFY(f.makeRevision(QStringLiteral("4")));
    QVERIFY(QFile::remove(a));
    QVERIFY(f.makeRevision(QStringLiteral("5")));
    QVERIFY(f.makeRevision(QStringLiteral("6")));
    QVERIFY(writeFile(a, "back"));
    QVERIFY(f.makeRevision(QStringLiteral("7")));
    QVERIFY(f.makeRevision(QStringLiteral("8")));
    QVERIFY(QFile::remove(f.archive(QStringLiteral("8"))));

    using C = FileVersion::Change;
    // Backslashes and a leading "./" must lead to the same entry as the plain path, so all three
    // spellings run through the same expectations.
    for (const QString& path :
         {QStringLiteral("dir/a.txt"), QStringLiteral("dir\\a.txt"), QStringLiteral("./dir/a.txt")}) {
        const QVector<FileVersion> history = ReadFileHistory(f.core.settings, f.core.project, path);
        QCOMPARE(history.size(), 8);
        // Revisions 1 to 8 in order. Only the first revision without the file counts as
        // Disappeared (5), the next one is Absent (6), and its return is Appeared again (7). The
        // record of 8 remains but its archive was deleted, which gives NoArchive.
        const QList<C> expected{C::Appeared,    C::Unchanged, C::Changed,  C::Changed,
                                C::Disappeared, C::Absent,    C::Appeared, C::NoArchive};
        for (int i = 0; i < history.size(); ++i)
            QVERIFY2(history[i].change == expected[i],
                     qPrintable(history[i].revision + QLatin1Char(' ') + FileVersionChangeText(history[i].change)));
        QCOMPARE(history[0].size, qint64(5));
        QCOMPARE(history[2].size, qint64(14));
        QCOMPARE(history[0].crc, history[1].crc);
        QCOMPARE(history[3].size, history[2].size);
        QVERIFY(history[2].crc != history[3].crc);
        QCOMPARE(history[0].entry, QStringLiteral("dir/a.txt"));
        QVERIFY(history[0].dateTime > 0);
    }
    // a damaged archive is named as such, and the file is followed across it
    QFile damaged(f.archive(QStringLiteral("4")));
    // Ten bytes are fewer than the 22 of a zip's end record, so no central directory can be found.
    QVERIFY(damaged.resize(10));
    const QVector<FileVersion> history = ReadFileHistory(f.core.settings, f.core.project, QStringLiteral("dir/a.txt"));
    QCOMPARE(history[3].change, C::Unreadable);
    QVERIFY(!history[3].error.isEmpty());
    // Revision 5 is compared with the last readable state, that of revision 3, which held the
    // file. Had the unreadable 4 counted as a revision without it, this would be Absent.
    QCOMPARE(history[4].change, C::Disappeared);
    // asked to stop, it reads no further archive
    CancelFlag cancel;
    cancel.request();
    QVERIFY(ReadFileHistory(f.core.settings, f.core.project, QStringLiteral("dir/a.txt"), &cancel).isEmpty());
}

// vellum-cli revision verify and file history: JSON out, exit 1 when anything is wrong.
void TestRevisionIntegrity::commandLine()
{
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    const auto& [data, source, project] = folders;
    QVERIFY(writeFile(source + QStringLiteral("/a.txt"), text(50)));
    CliRun run = runCli(data, {"project", "new", project, "--name", "Tool", "--source", source, "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(runCli(data, {"revision", "new", project, "--name", "1.0", "--user", "alice"}).exitCode, 0);
    // Both versions are written within moments of each other, so the second gets a time ten
    // seconds ahead to be clearly the newer one.
    QVERIFY(writeFile(source + QStringLiteral("/a.txt"), text(60), QDateTime::currentDateTime().addSecs(10)));
    QCOMPARE(runCli(data, {"revision", "new", project, "--name", "1.1", "--user", "alice"}).exitCode, 0);

    run = runCli(data, {"revision", "verify", project});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(report.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("revisions")).toArray().size(), 2);

    const QString archive = dir.filePath(QStringLiteral("backup/Tool/Tool1.0.zip"));
    QVERIFY(flipDataByte(archive, QStringLiteral("a.txt")));
    // Limited to 1.0, so the first element of the array is the damaged revision.
    run = runCli(data, {"revision", "verify", project, "--revision", "1.0"});
    QCOMPARE(run.exitCode, 1);
    report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonObject first = report.value(QStringLiteral("revisions")).toArray().at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("state")).toString(), QStringLiteral("broken"));
    QCOMPARE(first.value(QStringLiteral("broken")).toArray().at(0).toObject().value(QStringLiteral("entry")).toString(),
             QStringLiteral("a.txt"));
    QCOMPARE(runCli(data, {"revision", "verify", project, "--revision", "7"}).exitCode, 1);

    // The archive of 1.0 still has its flipped byte, yet the history succeeds: names, sizes and
    // checksums come from the central directory, and the entry's data isn't read.
    run = runCli(data, {"file", "history", project, "a.txt"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonArray versions =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("versions")).toArray();
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions.at(0).toObject().value(QStringLiteral("change")).toString(), QStringLiteral("appeared"));
    QCOMPARE(versions.at(1).toObject().value(QStringLiteral("change")).toString(), QStringLiteral("changed"));
    QCOMPARE(versions.at(1).toObject().value(QStringLiteral("size")).toInt(), text(60).size());
    run = runCli(data, {"file", "history", project, "nothing.txt"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("No revision of project \"Tool\" holds \"nothing.txt\".")),
             qPrintable(run.err));
}

// Ctrl+C while vellum-cli checks an archive stops the check as the window's
// Cancel does: the command ends refused and says so, with no report.
void TestRevisionIntegrity::interruptStopsTheCheck()
{
    QTemporaryDir dir;
    CliFolders folders;
    QVERIFY(makeCliFolders(dir.path(), folders));
    const auto& [data, source, project] = folders;
    QVERIFY(QDir().mkpath(source));
    // Sparse: no disk taken, yet a while to inflate and check.
    QFile sparse(source + QStringLiteral("/sparse.bin"));
    // 512 << 20 is 512 MiB of zeros.
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(512) << 20));
    sparse.close();
    CliRun run = runCli(data, {"project", "new", project, "--name", "Tool", "--source", source, "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(runCli(data, {"revision", "new", project, "--name", "1.0", "--user", "alice"}).exitCode, 0);
    const QString archive = dir.filePath(QStringLiteral("backup/Tool/Tool1.0.zip"));
    // Caught too late, the check completes; the next try is another chance.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const InterruptedRun run = runCliInterrupted(data, {"revision", "verify", project}, archive, SIGINT);
        // A check that finished before the signal could catch it must have succeeded as usual.
        // Anything else is a failure, not a reason to try again.
        if (!run.caught) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            continue;
        }
        // Not ended by the signal: stopped, refused, and no report.
        QVERIFY2(run.exitCode == 1 && run.err.contains(QStringLiteral("error: cancelled")), qPrintable(run.err));
        // Whoever reads the JSON must not get half a report.
        QVERIFY(run.out.isEmpty());
        return;
    }
    // Five checks that all ran to the end prove nothing about the interrupt, so this fails instead
    // of passing silently.
    QFAIL("the check was never caught while it read the archive");
}

VELLUM_TEST_MAIN(TestRevisionIntegrity)
#include "tst_revisionintegrity.moc"
