// The history file and the change-notes file, byte for byte.

#include "common/daycount.h"
#include "common/localeformat.h"
#include "revision/revisionarchive.h"
#include "revision/revisionhistory.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

using namespace RevisionTest;

namespace {

// Both rulers are exactly 29 characters wide. The '=' ruler frames the header and closes the file;
// the '-' ruler stands only between two revisions.
const QByteArray kEquals = QByteArray(29, '=');
const QByteArray kDashes = QByteArray(29, '-');

// Goes through LocaleFormat instead of fixed text, so the expected bytes follow the date and time
// format in force when the rows are built.
QByteArray stamp(double days)
{
    return (LocaleFormat::DateToStr(days) + QLatin1Char(' ') + LocaleFormat::TimeToStr(days)).toUtf8();
}

trevisionrecord revision(const QString& name, const QString& modifier, double date, const QString& description)
{
    trevisionrecord r;
    r.name = name;
    r.modifier = modifier;
    r.date = date;
    r.description = description;
    return r;
}

} // namespace

// The data function builds each expected file from the same dates and texts that historyFile()
// feeds in, so a change to one must be repeated in the other.
class TestRevisionHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historyFile_data();
    void historyFile();
    void changeNotesFile();
};

void TestRevisionHistory::historyFile_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("revisions");
    QTest::addColumn<QByteArray>("expected");

    const double now = 45365.0 + 0.5; // 2024-03-14 12:00
    const double first = 45300.0;     // a midnight: its time is still written
    // The fraction is the part of the day: .25 is 06:00.
    const double second = 45310.25;
    // The head stops before the "By:" line because that line depends on the user.
    const QByteArray head = "Tool\r\n" + kEquals + "\r\n\r\nFile updated: " + stamp(now) + "\r\n";
    const QByteArray tail = "\r\n" + kEquals + "\r\n\r\n";

    // Each '^' ends a line, and each line is indented by two spaces: "Second^two^" becomes "
    // Second" and "  two", with no extra line for the final '^'.
    QTest::newRow("two revisions, latest first")
        << "alice"
        << "Parses things^Fast^" << 2
        << QByteArray(head
                      + "By: alice\r\n\r\nDescription: \r\n  Parses things\r\n  Fast\r\n\r\nState: Started\r\n\r\n"
                        "Revisions: 2\r\n"
                      + tail + "1.1; " + stamp(second) + "; bob\r\n  Second\r\n  two\r\n\r\n" + kDashes
                      + "\r\n\r\n1.0; " + stamp(first) + "; alice\r\n  First\r\n\r\n" + kEquals + "\r\n");
    // Without a user the "By:" line goes but the blank line after it stays.
    QTest::newRow("one revision, no separator, no user, empty description")
        << ""
        << "" << 1
        << QByteArray(head + "\r\nDescription: \r\n\r\nState: Started\r\n\r\nRevisions: 1\r\n" + tail + "1.0; "
                      + stamp(first) + "; alice\r\n  First\r\n\r\n" + kEquals + "\r\n");
    // The closing ruler is still written, directly after the header's own.
    QTest::newRow("no revisions")
        << "alice"
        << "x^" << 0
        << QByteArray(head + "By: alice\r\n\r\nDescription: \r\n  x\r\n\r\nState: Started\r\n\r\nRevisions: 0\r\n"
                      + tail + kEquals + "\r\n");
}

void TestRevisionHistory::historyFile()
{
    QFETCH(QString, user);
    QFETCH(QString, description);
    QFETCH(int, revisions);
    QFETCH(QByteArray, expected);

    Fixture f;
    f.connectLog();
    // Must equal the "now" of the data rows, and be set before the export stamps "File updated".
    Clock::setInstance(new FixedClock(DaysToDateTime(45365.5)));
    f.core.settings.user = user;
    f.core.project.description = description;
    f.core.project.state = QStringLiteral("Started");
    const QVector<trevisionrecord> all{
        revision(QStringLiteral("1.0"), QStringLiteral("alice"), 45300.0, QStringLiteral("First^")),
        revision(QStringLiteral("1.1"), QStringLiteral("bob"), 45310.25, QStringLiteral("Second^two^"))};
    // Revisions go in oldest first, while the expected file lists 1.1 above 1.0. A count of 1 adds
    // only 1.0.
    for (int i = 0; i < revisions; ++i)
        AddRevision(f.core.project, all[i]);
    const QString file = f.root + QStringLiteral("/Tool_History.TXT");
    // The answer has to be in place before exportHistory() asks for a file name.
    f.prompt.answerFile(file);
    QVERIFY(RevisionCommands(f.core).exportHistory());
    QCOMPARE(readFile(file), expected);
}

void TestRevisionHistory::changeNotesFile()
{
    Fixture f;
    f.connectLog();
    const QString archive = f.folder() + QStringLiteral("/Tool1.2.3.zip");
    QVERIFY(QDir().mkpath(f.folder()));
    // Only the last extension is replaced, so the dots in the version survive.
    QCOMPARE(ChangeNotesPath(archive), f.folder() + QStringLiteral("/Tool1.2.3.txt"));

    QVERIFY(ExportChangeNotes(f.core, archive, {}));
    QCOMPARE(readFile(ChangeNotesPath(archive)), QByteArray());
    // Replaces the empty file from the first export. The empty string becomes a blank line, and
    // the text is in the local 8-bit encoding, whereas the history stamps are UTF-8.
    QVERIFY(ExportChangeNotes(f.core, archive, {QStringLiteral("Älä"), QString(), QStringLiteral("end")}));
    QCOMPARE(readFile(ChangeNotesPath(archive)), QString::fromUtf8("Älä\r\n\r\nend\r\n").toLocal8Bit());
    QVERIFY(f.logged(ChangeNotesPath(archive) + QStringLiteral(" file exported."), 50));
    // One request per successful export, the empty one included.
    QCOMPARE(f.desktop->requests.size(), 2);

    // A failed write is silent and opens nothing.
    QVERIFY(!ExportChangeNotes(f.core, f.root + QStringLiteral("/missing/Tool1.zip"), {QStringLiteral("x")}));
    QVERIFY(f.prompt.entries().isEmpty());
    QCOMPARE(f.desktop->requests.size(), 2);
}

VELLUM_TEST_MAIN(TestRevisionHistory)
#include "tst_revisionhistory.moc"
