// vellum-cli's revision, release and locations commands as a script uses
// them: questions answered only by --yes/--no, refusals as exit codes.

#include "common/inifile.h"
#include "model/projectfile.h"
#include "revisiontesthelpers.h"
#include "smalldisk.h"
#include "testenvironment.h"

#include <QProcess>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace RevisionTest;

class TestRevisionCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void questionsNeedAnAnswer();
    void releases();
    void usageErrors_data();
    void usageErrors();
    void locations();
    void linkEntryFailsTheExtraction();
    void interruptCancelsTheArchive();
    void readOnlyBackupLocationStillExtracts();

private:
    CliRun cli(const QStringList& args) { return runCli(m_data, args); }
    // Reads the file anew on every call, so the result reflects the latest command. A copy taken
    // earlier, like p in releases(), does not follow later changes.
    tprojectrecord stored() const
    {
        tprojectrecord p;
        ReadProjectFile(p, m_project);
        return p;
    }

    // Assigning a new folder in init() deletes the one of the previous test together with its
    // project and settings.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
    QString m_project;
};

void TestRevisionCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = m_dir->filePath(QStringLiteral("data"));
    const QString source = m_dir->filePath(QStringLiteral("src"));
    m_project = m_dir->filePath(QStringLiteral("backup/Tool.hrp"));
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(QDir().mkpath(QFileInfo(m_project).absolutePath()));
    QVERIFY(writeFile(source + QStringLiteral("/a.txt"), "a\n"));
    const CliRun made = cli({"project", "new", m_project, "--name", "Tool", "--source", source, "--user", "alice"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    // Made without --tested-by, which releases() relies on for its first refusal. It is the one
    // revision that the checks for a count of 1 refer to.
    QCOMPARE(cli({"revision", "new", m_project, "--name", "1.0", "--user", "alice"}).exitCode, 0);
}

void TestRevisionCli::questionsNeedAnAnswer()
{
    const QString archive = m_dir->filePath(QStringLiteral("backup/Tool/Tool1.0.zip"));
    const QByteArray before = readFile(archive);

    // The same name asks; without an answer the command is refused.
    CliRun run = cli({"revision", "new", m_project, "--name", "1.0", "--user", "alice"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("error: Revision with same name exists already, Continue anyway? "
                                             "(answer with --yes or --no)")),
             qPrintable(run.err));
    // --no asks the dialog again, which the options answer only once.
    run = cli({"revision", "new", m_project, "--name", "1.0", "--no", "--user", "alice"});
    QCOMPARE(run.exitCode, 1);
    // The transcript names the questions whose Yes replaces something.
    QVERIFY2(run.err.contains(QStringLiteral("question (default no): Revision with same name exists already, Continue "
                                             "anyway? -> no")),
             qPrintable(run.err));
    QCOMPARE(readFile(archive), before);
    QCOMPARE(stored().revisions, 1);

    run = cli({"revision", "new", m_project, "--name", "1.0", "--description", "again", "--yes", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(stored().revision[0].description, QStringLiteral("again^"));
    QCOMPARE(readFile(archive + QStringLiteral(".bak")), before);

    // A name that is a path is refused.
    run = cli({"revision", "new", m_project, "--name", "../../escape", "--user", "alice"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(QStringLiteral("cannot be used")));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("Toolescape.zip"))));

    // Deleting asks too.
    run = cli({"revision", "delete", m_project, "--revision", "1.0", "--user", "alice"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(stored().revisions, 1);

    // The list shows what is there.
    run = cli({"revision", "list", m_project});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("\"archiveExists\": true")));
    QVERIFY(run.out.contains(QStringLiteral("\"name\": \"1.0\"")));
}

void TestRevisionCli::releases()
{
    // A new project requires a tested revision.
    CliRun run = cli({"release", "new", m_project, "--revision", "1.0", "--user", "alice"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(QStringLiteral("Releasing untested revision is not allowed.")));
    // Marking the revision as tested is what lets the same release command succeed below. The
    // tester's name is also expected in the release record.
    run = cli({"revision", "update", m_project, "--revision", "1.0", "--tested-by", "tess", "--accepted-by", "andy",
               "--no", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = cli({"release", "new", m_project, "--revision", "1.0", "--name", "v1", "--description", "Shipped", "--user",
               "bob"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    tprojectrecord p = stored();
    QCOMPARE(p.releases, 1);
    QCOMPARE(p.release[0].name, QStringLiteral("v1"));
    QCOMPARE(p.release[0].revision, QStringLiteral("1.0"));
    // The release belongs to bob, who ran the command, although alice created the project and the
    // revision. The deletions below depend on this.
    QCOMPARE(p.release[0].modifier, QStringLiteral("bob"));
    // The command gave a description but no notes, so this text was filled in by the program from
    // the revision's name.
    QCOMPARE(p.release[0].notes, QStringLiteral("Revision 1.0^"));
    QCOMPARE(p.release[0].testedby, QStringLiteral("tess"));

    run = cli({"release", "modify", m_project, "--release", "v1", "--name", "v1.0", "--user", "bob"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(stored().release[0].name, QStringLiteral("v1.0"));
    // Only the name was given to "release modify", so the description has to come through
    // unchanged.
    QCOMPARE(stored().release[0].description, QStringLiteral("Shipped^"));

    // Only whoever made it, or the project's creator, may delete a release.
    run = cli({"release", "delete", m_project, "--release", "v1.0", "--yes", "--user", "carl"});
    // Carl neither made the release nor created the project. The --yes answers questions but does
    // not grant the right to delete.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(stored().releases, 1);
    run = cli({"release", "delete", m_project, "--release", "v1.0", "--yes", "--user", "bob"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(QStringLiteral("Release \"v1.0\" deleted.")));
    QCOMPARE(stored().releases, 0);
}

void TestRevisionCli::usageErrors_data()
{
    // Qt Test calls this function before init(), when the project's path is not yet known. The
    // word PROJECT holds its place until usageErrors() replaces it. Code 2 is expected for a
    // malformed command line, code 1 for a proper one that names something that does not exist.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("no project file") << QStringList{"revision", "new"} << 2;
    QTest::newRow("extract without --to") << QStringList{"revision", "extract", "PROJECT", "--revision", "1.0"} << 2;
    QTest::newRow("bad hours") << QStringList{"revision", "new", "PROJECT", "--hours", "many"} << 2;
    QTest::newRow("unknown revision") << QStringList{"revision", "delete", "PROJECT", "--revision", "9.9", "--yes"}
                                      << 1;
    QTest::newRow("missing project") << QStringList{"revision", "list", "/no/such/Tool.hrp"} << 1;
}

void TestRevisionCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    args.replaceInStrings(QStringLiteral("PROJECT"), m_project);
    QCOMPARE(cli(args).exitCode, code);
    // None of these commands may change the project, including the "revision new" with bad hours,
    // which would otherwise have added a second record.
    QCOMPARE(stored().revisions, 1);
}

void TestRevisionCli::locations()
{
    // Returns one entry per line of output. Skipping empty parts drops the one after the last
    // newline.
    const auto listed = [this] { return cli({"locations", "list"}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    // Opening the project made its backup folder the first location.
    const QStringList before = listed();
    const QString a = m_dir->filePath(QStringLiteral("a"));
    QCOMPARE(cli({"locations", "add", a}).exitCode, 0);
    QCOMPARE(cli({"locations", "add", a + QLatin1Char('/')}).exitCode, 0);
    const CliRun twice = cli({"locations", "add", a});
    QCOMPARE(twice.exitCode, 1);
    QVERIFY(twice.err.contains(QStringLiteral("Already listed as backup location.")));
    // Locations are compared as plain text: the same folder with a trailing slash counts as a
    // second entry, and just the exact repetition was refused.
    QCOMPARE(listed(), (before + QStringList{a, a + QLatin1Char('/')}));
    QCOMPARE(cli({"locations", "remove", a}).exitCode, 0);
    // The entry is already gone, and the one with the slash does not count as a match, so the
    // second removal fails.
    QCOMPARE(cli({"locations", "remove", a}).exitCode, 1);
    QCOMPARE(listed(), before + QStringList{a + QLatin1Char('/')});
    // Opened after the last command, so it reads the final state. The default of -1 makes a
    // missing key fail the comparison, as the expected count is at least 1.
    IniFile settings(m_data + QStringLiteral("/settings.ini"));
    QCOMPARE(settings.readInteger(QStringLiteral("common"), QStringLiteral("backuplocations"), -1),
             int(before.size()) + 1);
}

// An archive holding a symbolic link (written by another tool): the link is
// not made and is named, the other files are extracted, and the command
// does not claim success.
void TestRevisionCli::linkEntryFailsTheExtraction()
{
    QTemporaryDir fixtures;
    QCOMPARE(runTool(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VELLUM_TEST_DATA "/zip/make_hostile.py"), fixtures.path()})
                 .exitCode,
             0);
    const QString archive = m_dir->filePath(QStringLiteral("backup/Tool/Tool1.0.zip"));
    // QFile::copy() does not overwrite an existing file, so the real archive has to go first. The
    // replacement takes its name, so the record of revision 1.0 now leads to it.
    QVERIFY(QFile::remove(archive));
    QVERIFY(QFile::copy(fixtures.filePath(QStringLiteral("symlink.zip")), archive));
    const QString target = m_dir->filePath(QStringLiteral("out"));
    const CliRun run =
        cli({"revision", "extract", m_project, "--revision", "1.0", "--to", target, "--yes", "--user", "alice"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("\"link\"")), qPrintable(run.err));
    QVERIFY2(!run.out.contains(QStringLiteral("succesfully")), qPrintable(run.out));
    // isSymLink() looks at the entry itself and also reports a link whose target is missing, where
    // exists() would follow the link and answer false.
    QVERIFY(!QFileInfo(target + QStringLiteral("/link")).isSymLink());
    QCOMPARE(readFile(target + QStringLiteral("/plain.txt")), QByteArray("plain"));
}

// Ctrl+C while the archive is written stops it as the window's Cancel does:
// the project file and the backup folder are as they were.
void TestRevisionCli::interruptCancelsTheArchive()
{
    // A large sparse file: no disk taken, yet a while to read and compress.
    QFile sparse(m_dir->filePath(QStringLiteral("src/sparse.bin")));
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(768) << 20));
    sparse.close();
    const QString folder = m_dir->filePath(QStringLiteral("backup/Tool"));
    // The signal must come while the archive is being written: caught too
    // late, the run completes and the next try uses another name.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QByteArray project = readFile(m_project);
        // While the archive is written the program has the source file open.
        const InterruptedRun run = runCliInterrupted(
            m_data, {"revision", "new", m_project, "--name", QStringLiteral("2.%1").arg(attempt), "--user", "alice"},
            sparse.fileName(), SIGINT);
        QVERIFY2(run.caught || run.exitCode == 0, qPrintable(run.err));
        if (!run.caught)
            continue;
        QVERIFY2(run.exitCode == 1 && run.err.contains(QStringLiteral("error: cancelled")), qPrintable(run.err));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(readFile(m_project), project);
        QVERIFY(!QFileInfo::exists(m_project + QStringLiteral(".lock")));
        return;
    }
    QFAIL("the archive was never caught while it was written");
}

// Extracting reads the backup location only; the answer to "Customize
// project location" that cannot be stored there is a warning, not a failure.
void TestRevisionCli::readOnlyBackupLocationStillExtracts()
{
    SmallDisk disk(m_dir->filePath(QStringLiteral("ro")), QStringLiteral("size=4m"));
    if (!disk.mounted())
        QSKIP("a read-only file system needs root");
    const QString project = m_dir->filePath(QStringLiteral("ro/Tool.hrp"));
    const CliRun made =
        cli({"project", "new", project, "--name", "Tool", "--source", m_dir->filePath("src"), "--user", "alice"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QCOMPARE(cli({"revision", "new", project, "--name", "1.0", "--user", "alice"}).exitCode, 0);
    QVERIFY(disk.remountReadOnly());
    const QByteArray before = readFile(project);

    const QString target = m_dir->filePath(QStringLiteral("out"));
    const CliRun run =
        cli({"revision", "extract", project, "--revision", "1.0", "--to", target, "--yes", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(readFile(target + QStringLiteral("/a.txt")), QByteArray("a\n"));
    QVERIFY2(run.out.contains(QStringLiteral("succesfully (1 files)")), qPrintable(run.out));
    QVERIFY2(run.err.contains(QStringLiteral("warning: the custom location was not saved")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("error:")), qPrintable(run.err));
    // Nothing is retried against a disk that cannot change.
    QVERIFY2(run.err.count(QStringLiteral("Retry save?")) <= 1, qPrintable(run.err));
    QCOMPARE(readFile(project), before);
}

VELLUM_TEST_MAIN(TestRevisionCli)
#include "tst_revisioncli.moc"
