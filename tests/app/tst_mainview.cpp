/*
 * Checks the functions that turn a project record into what the main view shows: the header with
 * its texts and permission flags, the location line, and the cells of revision and release rows.
 * The records come from project(), which fills in predictable names and dates. Expected dates go
 * through the same LocaleFormat call as the texts under test, so these tests pin the wording and
 * the choice of entry, not the date format itself.
 */
#include "app/mainview.h"
#include "app/settings.h"
#include "common/localeformat.h"
#include "model/projectrecords.h"
#include "testenvironment.h"

#include <QLocale>

namespace {

// Dates are doubles that count days from 30 December 1899, with the time of day as the fraction.
// For example, 1 March 2026 at 10:15 is 46082 days plus 36900000 / 86400000, or about 46082.427.
double day(int y, int m, int d, int h = 0, int min = 0)
{
    const QDateTime at(QDate(y, m, d), QTime(h, min));
    return QDate(1899, 12, 30).daysTo(at.date()) + at.time().msecsSinceStartOfDay() / 86400000.0;
}

// Entries run from oldest to newest, one day apart: revisions from 1 March, releases from 10
// March. So project(3, 2) ends with revision 1.0.2 by alice on 3 March and release R2 on 11 March.
tprojectrecord project(int revisions, int releases)
{
    tprojectrecord p;
    p.name = QStringLiteral("Tool");
    p.location = QStringLiteral("/srv/tool");
    p.description = QStringLiteral("Line one^Line two^");
    for (int i = 0; i < revisions; ++i) {
        trevisionrecord r;
        r.name = QStringLiteral("1.0.%1").arg(i);
        r.modifier = i % 2 ? QStringLiteral("bob") : QStringLiteral("alice");
        r.date = day(2026, 3, 1 + i, 10, 15);
        p.revision.append(r);
    }
    // The record keeps its counts beside the lists, and the two have to be kept equal by hand.
    p.revisions = revisions;
    for (int i = 0; i < releases; ++i) {
        treleaserecord r;
        r.name = QStringLiteral("R%1").arg(i + 1);
        r.date = day(2026, 3, 10 + i);
        p.release.append(r);
    }
    p.releases = releases;
    return p;
}

} // namespace

class TestMainView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Keeps number and date texts independent of the locale of the machine that runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void noProject();
    void projectWithoutRevisions();
    void header_data();
    void header();
    void location_data();
    void location();
    void rows();
};

void TestMainView::noProject()
{
    tprojectrecord p;
    ResetProject(p);
    const MainViewHeader h = ComputeMainViewHeader(p, tsettingsdata());
    QVERIFY(!h.projectOpen);
    QCOMPARE(h.name, QString());
    QCOMPARE(h.location, QStringLiteral("-"));
    QCOMPARE(h.description, QString());
    QCOMPARE(h.latestRevision, QStringLiteral("No revisions"));
    QCOMPARE(h.lastUpdated, QStringLiteral("-"));
    QCOMPARE(h.lastRelease, QStringLiteral("-"));
    QCOMPARE(h.trayHint, QStringLiteral("Vellum\nNo project open."));
    QVERIFY(!h.deleteRevisionAllowed && !h.distributeAllowed);
}

void TestMainView::projectWithoutRevisions()
{
    tprojectrecord p = project(0, 0);
    p.allowdelete = true;
    p.allowdistrevisions = true;
    // A distribution date is set on purpose: without revisions it must not reach the last release
    // text, which stays "-".
    p.distrib.lastdistributed = day(2026, 3, 2);
    const MainViewHeader h = ComputeMainViewHeader(p, tsettingsdata());
    QVERIFY(h.projectOpen);
    QVERIFY(!h.hasRevisions);
    QCOMPARE(h.latestRevision, QStringLiteral("No revisions"));
    QCOMPARE(h.lastUpdated, QStringLiteral("-"));
    // This differs from a project that has revisions but no release, for which header_data()
    // expects "No releases".
    QCOMPARE(h.lastRelease, QStringLiteral("-"));
    // Carets stand for line breaks in stored texts. The closing one only ends the text, so "Line
    // one^Line two^" gives two lines and no empty third.
    QCOMPARE(h.description, QStringLiteral("Line one\nLine two"));
    QCOMPARE(h.trayHint, QStringLiteral("Vellum\nOpen: Tool"));
    // Without revisions there is nothing to delete or distribute.
    QVERIFY(!h.deleteRevisionAllowed && !h.distributeAllowed);
}

void TestMainView::header_data()
{
    QTest::addColumn<int>("releases");
    QTest::addColumn<QString>("version");
    QTest::addColumn<double>("distributed");
    QTest::addColumn<QString>("lastRelease");
    const QString r2 = QStringLiteral("R2 (") + LocaleFormat::DateTimeToStr(day(2026, 3, 11)) + u')';
    const QString when = LocaleFormat::DateTimeToStr(day(2026, 3, 12, 9, 30));
    // A distribution date of 0.0 means never distributed, so no such part is appended in the first
    // two rows.
    QTest::newRow("no releases") << 0 << QString() << 0.0 << QStringLiteral("No releases");
    QTest::newRow("releases") << 2 << QString() << 0.0 << r2;
    QTest::newRow("distributed version") << 2 << QStringLiteral("R2") << day(2026, 3, 12, 9, 30)
                                         << r2 + QStringLiteral(", R2 distributed ") + when;
    QTest::newRow("distributed, no version")
        << 2 << QString() << day(2026, 3, 12, 9, 30) << r2 + QStringLiteral(", distributed ") + when;
}

void TestMainView::header()
{
    QFETCH(int, releases);
    QFETCH(QString, version);
    QFETCH(double, distributed);
    QFETCH(QString, lastRelease);
    tprojectrecord p = project(3, releases);
    p.distrib.distributedversion = version;
    p.distrib.lastdistributed = distributed;
    p.allowdelete = true;
    const MainViewHeader h = ComputeMainViewHeader(p, tsettingsdata());
    // Of the three revisions the last one counts: index 2 gives the name 1.0.2 and 3 March, and
    // being even, alice as modifier.
    QCOMPARE(h.latestRevision, QStringLiteral("1.0.2"));
    QCOMPARE(h.lastUpdated, LocaleFormat::DateTimeToStr(day(2026, 3, 3, 10, 15)) + QStringLiteral(" by alice"));
    QCOMPARE(h.lastRelease, lastRelease);
    QVERIFY(h.deleteRevisionAllowed);
    // Having revisions is not enough: the project's own permission for distributing was not set,
    // while the one for deleting was.
    QVERIFY(!h.distributeAllowed);
}

void TestMainView::location_data()
{
    QTest::addColumn<bool>("allowCustom");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("green");
    QTest::newRow("own folder") << true << QStringLiteral("bob") << QStringLiteral("/home/bob/tool (bob)") << true;
    // An own folder that equals the project's location is shown plainly, without the user's name
    // and without the mark for an own folder.
    QTest::newRow("own folder equals location")
        << true << QStringLiteral("carol") << QStringLiteral("/srv/tool") << false;
    QTest::newRow("no own folder") << true << QStringLiteral("dave") << QStringLiteral("/srv/tool") << false;
    QTest::newRow("switched off") << false << QStringLiteral("bob") << QStringLiteral("/srv/tool") << false;
}

void TestMainView::location()
{
    QFETCH(bool, allowCustom);
    QFETCH(QString, user);
    QFETCH(QString, shown);
    QFETCH(bool, green);
    tprojectrecord p = project(1, 0);
    // Every row gets the same two own folders, so the rows differ only by user and switch; dave
    // has no entry and falls back to the project's location.
    SetCustomLocation(p, QStringLiteral("bob"), QStringLiteral("/home/bob/tool"));
    SetCustomLocation(p, QStringLiteral("carol"), QStringLiteral("/srv/tool"));
    tsettingsdata settings;
    settings.allowcustomizelocation = allowCustom;
    settings.user = user;
    const MainViewHeader h = ComputeMainViewHeader(p, settings);
    QCOMPARE(h.location, shown);
    QCOMPARE(h.locationIsUsers, green);
}

void TestMainView::rows()
{
    trevisionrecord r;
    r.name = QStringLiteral("1.2");
    r.modifier = QStringLiteral("bob");
    r.date = day(2026, 3, 5);
    // Just one final caret is dropped: of the two at the end, the other remains as a line break,
    // giving "a\nb & c\n". The ampersand passes through unchanged.
    r.description = QStringLiteral("a^b & c^^");
    r.notes = QStringLiteral("n^");
    QCOMPARE(RevisionRowTexts(r),
             (QStringList{LocaleFormat::DateTimeToStr(r.date), QStringLiteral("1.2"), QStringLiteral("bob"),
                          QStringLiteral("a\nb & c\n"), QStringLiteral("n")}));
    treleaserecord rel;
    rel.name = QStringLiteral("R1");
    rel.revision = QStringLiteral("1.2");
    rel.modifier = QStringLiteral("dave");
    rel.date = day(2026, 3, 6, 8, 0);
    rel.description = QStringLiteral("x"); // a text without the final caret stays as it is
    QCOMPARE(ReleaseRowTexts(rel),
             (QStringList{LocaleFormat::DateTimeToStr(rel.date), QStringLiteral("R1"), QStringLiteral("1.2"),
                          QStringLiteral("dave"), QStringLiteral("x"), QString()}));
    QCOMPARE(CaretListToCellText(QString()), QString());
}

VELLUM_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
