// vellum-cli diff, revision files and revision changes as a script uses
// them: the exact output, the JSON, and the exit codes.

#include "../revision/revisiontesthelpers.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace RevisionTest;

namespace {

// Output that is not JSON gives an empty object and a warning with both streams. The caller's
// checks then fail on missing values, and the warning tells why.
QJsonObject parsed(const CliRun& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << "not JSON:" << run.out << run.err;
    return document.object();
}

// Maps each name to its note; an entry without a note gets an empty string. The map sorts its
// keys, so keys() can be compared whatever the order of the listing, but of two entries with one
// name only the last remains.
QMap<QString, QString> notesByName(const QJsonArray& entries)
{
    QMap<QString, QString> notes;
    for (const QJsonValue& entry : entries)
        notes.insert(entry[QStringLiteral("name")].toString(), entry[QStringLiteral("note")].toString());
    return notes;
}

// Keeps the order and any duplicates, unlike the map above, and so can be used to count entries
// and to find their positions.
QStringList names(const QJsonArray& entries)
{
    QStringList result;
    for (const QJsonValue& entry : entries)
        result << entry[QStringLiteral("name")].toString();
    return result;
}

} // namespace

// The slots share one project with two revisions, built once and left as it was found. diff() uses
// only loose files of its own in the same temporary folder.
class TestInspectCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before all others; if it fails, the tests are not run.
    void initTestCase();
    void diff_data();
    void diff();
    void revisionFiles();
    void revisionChanges();

private:
    CliRun cli(const QStringList& args) { return runCli(m_data, args); }

    // Lives as long as the test object and removes the project, its archives and all loose files
    // at the end.
    QTemporaryDir m_dir;
    QString m_data;
    QString m_source;
    QString m_project;
};

// Revision 1.0 holds same.txt, changed.txt and sub/gone.txt. Revision 1.1 has added.txt in place
// of sub/gone.txt and a newer changed.txt. The source folder is not touched afterwards, so it
// stays as 1.1 recorded it.
void TestInspectCli::initTestCase()
{
    m_data = m_dir.filePath(QStringLiteral("data"));
    m_source = m_dir.filePath(QStringLiteral("src"));
    m_project = m_dir.filePath(QStringLiteral("backup/Tool.hrp"));
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(QDir().mkpath(QFileInfo(m_project).absolutePath()));
    // A fixed time on the files lets revisionFiles() compare the listed time to the second.
    const QDateTime archived(QDate(2024, 3, 10), QTime(9, 30, 0));
    QVERIFY(writeFile(m_source + QStringLiteral("/same.txt"), "same\n", archived));
    QVERIFY(writeFile(m_source + QStringLiteral("/changed.txt"), "one\n", archived));
    QVERIFY(writeFile(m_source + QStringLiteral("/sub/gone.txt"), "gone\n", archived));
    CliRun run = cli({"project", "new", m_project, "--name", "Tool", "--source", m_source, "--user", "alice"});
    // The later steps and slots build on this project, so a failure stops here and prints what the
    // program wrote to its error stream.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = cli({"revision", "new", m_project, "--name", "1.0", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Both contents are 4 bytes long, so the size does not give the change away. The time, one
    // minute later, makes the archived copy the older one.
    QVERIFY(writeFile(m_source + QStringLiteral("/changed.txt"), "two\n", archived.addSecs(60)));
    QVERIFY(QFile::remove(m_source + QStringLiteral("/sub/gone.txt")));
    QVERIFY(writeFile(m_source + QStringLiteral("/added.txt"), "added\n", archived));
    run = cli({"revision", "new", m_project, "--name", "1.1", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

// Each line of output starts with a digit: 0 for a line in both files, 1 for one only in the
// first, 2 for one only in the second. The last line is the number of differences. The exit code
// is 0 without differences and 1 with some.
void TestInspectCli::diff_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");

    // A line of two spaces equals an empty one, and the output shows it as the first file has it.
    // The final break does not count.
    QTest::newRow("equal") << QByteArray("a\n  \nb\n") << QByteArray("a\n\nb") << QStringLiteral("0a\n0  \n0b\n0\n")
                           << 0;
    // Either A or B could be kept as the common line, with 2 differences both ways. The output
    // must settle on A: B is added before it and B is removed after it.
    QTest::newRow("tie rule") << QByteArray("A\nB\n") << QByteArray("B\nA\n") << QStringLiteral("2B\n0A\n1B\n2\n") << 1;
    QTest::newRow("UTF-16 against UTF-8") << QByteArray("\xFF\xFE"
                                                        "x\0\n\0",
                                                        6)
                                          << QByteArray("x\ny\n") << QStringLiteral("0x\n2y\n1\n") << 1;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << QStringLiteral("0\n") << 0;
    // Bytes that are not UTF-8 are Windows-1252, printed as UTF-8; nothing is dropped.
    QTest::newRow("an incomplete sequence at the end")
        << QByteArray("a\n\xC3") << QByteArray("a\n") << QStringLiteral("0a\n1\u00C3\n1\n") << 1;
    // Both files have one line without a break, yet each is printed on a line of its own, the
    // second file's first.
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9") << QByteArray("caf\xE8")
                                  << QStringLiteral("2caf\u00E8\n1caf\u00E9\n2\n") << 1;
    // %1 and %2 stand for the paths of the two files, which are known only when the test runs.
    QTest::newRow("binary, different") << QByteArray("a\0b", 3) << QByteArray("a\0c", 3)
                                       << QStringLiteral("Binary files \"%1\" and \"%2\" differ.\n") << 1;
    QTest::newRow("binary, identical") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3)
                                       << QStringLiteral("Binary files \"%1\" and \"%2\" are identical.\n") << 0;
}

void TestInspectCli::diff()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    const QString a = m_dir.filePath(QStringLiteral("a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("b.txt"));
    // Every row writes over the same two files, so nothing of the row before remains.
    QVERIFY(writeFile(a, first));
    QVERIFY(writeFile(b, second));
    const CliRun run = cli({"diff", a, b});
    // Only the binary rows have places to fill; arg() on a text without them would print a
    // warning.
    QCOMPARE(run.out, out.contains(QLatin1String("%1")) ? out.arg(a, b) : out);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, exitCode);

    // Trouble is 2, as for diff: a missing file, a wrong number of files.
    CliRun trouble = cli({"diff", a, m_dir.filePath(QStringLiteral("missing.txt"))});
    QCOMPARE(trouble.exitCode, 2);
    // A space stands here where the message of the comparison itself has a line break, so that the
    // error stays on one line.
    QVERIFY2(trouble.err.startsWith(QLatin1String("error: Failed to open source files for comparision. ")),
             qPrintable(trouble.err));
    QCOMPARE(trouble.out, QString());
    // A single file is wrong use of the command, and gives 2 as well.
    trouble = cli({"diff", a});
    QCOMPARE(trouble.exitCode, 2);

    // Too large to compare: refused from the size, as trouble.
    const QString large = m_dir.filePath(QStringLiteral("large.txt"));
    QVERIFY(writeFile(large, QByteArray(8000, 'x') + '\n'));
    QVERIFY(QFile::resize(large, qint64(300) << 20));
    // The row may have left binary data in this file; plain text makes the size of the other one
    // the only reason to refuse.
    QVERIFY(writeFile(a, "a\n"));
    trouble = cli({"diff", a, large});
    // Removed before the checks, because a failed check leaves the function at once and the 300 MB
    // file would stay for the rows that follow.
    QFile::remove(large);
    QCOMPARE(trouble.exitCode, 2);
    QCOMPARE(trouble.out, QString());
    QVERIFY2(trouble.err.startsWith(QLatin1String("error: The files are not compared: ")), qPrintable(trouble.err));
}

// The working copy matches 1.1, so listing 1.0 against it shows one file unchanged, one older and
// one that is only in the archive.
void TestInspectCli::revisionFiles()
{
    CliRun run = cli({"revision", "files", m_project, "--revision", "1.0", "--user", "alice"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject listing = parsed(run);
    QCOMPARE(listing[QStringLiteral("archive")].toString(), m_dir.filePath(QStringLiteral("backup/Tool/Tool1.0.zip")));
    QCOMPARE(listing[QStringLiteral("workingFolder")].toString(), m_source);
    const QJsonArray entries = listing[QStringLiteral("entries")].toArray();
    // added.txt is missing from 1.0 and is not listed here; it takes --differences-only to bring
    // it in.
    QCOMPARE(names(entries).size(), 3);
    const QMap<QString, QString> notes = notesByName(entries);
    // value() gives an empty string for an unknown name too. That same.txt is really listed is
    // settled by its size and time further down.
    QCOMPARE(notes.value(QStringLiteral("same.txt")), QString());
    QVERIFY2(notes.value(QStringLiteral("changed.txt")).startsWith(QLatin1String("Older in archive (")),
             qPrintable(notes.value(QStringLiteral("changed.txt"))));
    QCOMPARE(notes.value(QStringLiteral("sub/gone.txt")), QStringLiteral("Exists in archive only."));
    // The position is looked up because the test does not rely on an order of entries.
    const QJsonObject same = entries.at(int(names(entries).indexOf(QStringLiteral("same.txt")))).toObject();
    QCOMPARE(same[QStringLiteral("size")].toInt(), 5);
    QCOMPARE(same[QStringLiteral("dateTime")].toString(), QStringLiteral("2024-03-10T09:30:00"));
    // The time of the revision changes from run to run, so only its length is checked: a form like
    // 2024-03-10T09:30:00 has 19 characters.
    QCOMPARE(listing[QStringLiteral("dateTime")].toString().size(), 19);

    // Only what differs, and the working copy's files that 1.0 lacks.
    run = cli({"revision", "files", m_project, "--revision", "1.0", "--user", "alice", "--differences-only"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QMap<QString, QString> differences = notesByName(parsed(run)[QStringLiteral("entries")].toArray());
    // same.txt has dropped out, and the keys come sorted from the map.
    QCOMPARE(differences.keys(), (QStringList{"added.txt", "changed.txt", "sub/gone.txt"}));
    QCOMPARE(differences.value(QStringLiteral("added.txt")), QStringLiteral("Exists in working copy only."));

    run = cli({"revision", "files", m_project, "--revision", "7", "--user", "alice"});
    // A revision that does not exist is a failure of the command, 1, and not wrong use, which is
    // 2. Nothing may reach the standard output.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    // A revision whose archive is gone.
    const QString archive = m_dir.filePath(QStringLiteral("backup/Tool/Tool1.1.zip"));
    QVERIFY(QFile::rename(archive, archive + QStringLiteral(".aside")));
    run = cli({"revision", "files", m_project, "--revision", "1.1", "--user", "alice"});
    // The archive goes back before the checks, since a failed one would leave at once and
    // revisionChanges() still needs revision 1.1.
    QVERIFY(QFile::rename(archive + QStringLiteral(".aside"), archive));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(QLatin1String("error: Failed to locate file ")), qPrintable(run.err));
}

// Compares two revisions with each other; the working copy plays no part, and no user is named.
void TestInspectCli::revisionChanges()
{
    CliRun run = cli({"revision", "changes", m_project, "--from", "1.0", "--to", "1.1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject changes = parsed(run);
    QCOMPARE(names(changes[QStringLiteral("added")].toArray()), QStringList{QStringLiteral("added.txt")});
    QCOMPARE(names(changes[QStringLiteral("removed")].toArray()), QStringList{QStringLiteral("sub/gone.txt")});
    const QJsonArray changed = changes[QStringLiteral("changed")].toArray();
    QCOMPARE(names(changed), QStringList{QStringLiteral("changed.txt")});
    // The size is that of "one" and its line break in 1.0.
    QCOMPARE(changed.at(0)[QStringLiteral("fromSize")].toInt(), 4);
    QCOMPARE(changes[QStringLiteral("from")][QStringLiteral("revision")].toString(), QStringLiteral("1.0"));

    // The other way round, what was added is removed.
    run = cli({"revision", "changes", m_project, "--from", "1.1", "--to", "1.0"});
    QCOMPARE(names(parsed(run)[QStringLiteral("removed")].toArray()), QStringList{QStringLiteral("added.txt")});

    run = cli({"revision", "changes", m_project, "--from", "1.0"});
    // Leaving out --to is wrong use and gives 2; naming an unknown revision below gives 1.
    QCOMPARE(run.exitCode, 2);
    run = cli({"revision", "changes", m_project, "--from", "1.0", "--to", "nope"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(QLatin1String("no revision \"nope\"")));
}

VELLUM_TEST_MAIN(TestInspectCli)
#include "tst_inspectcli.moc"
