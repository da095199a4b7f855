/*
 * Exercises the free functions that edit a project record in memory: its revisions, releases, lock
 * owner and per-user source folders. Each test slot builds its own record, calls the functions on
 * it and compares the resulting list, the separate counter kept beside that list and the modified
 * stamp. The stamps come from the shared Clock, which init() replaces with one fixed at m_start
 * before each slot, so tests can compare them exactly.
 */
#include "common/clock.h"
#include "common/daycount.h"
#include "model/projectrecords.h"
#include "testenvironment.h"

namespace {

trevisionrecord revision(const QString& name, const QString& description = QString())
{
    trevisionrecord r;
    r.name = name;
    r.description = description;
    return r;
}

treleaserecord release(const QString& name)
{
    treleaserecord r;
    r.name = name;
    return r;
}

// Reads the list itself and not p.revisions, so tests have to check the counter separately.
QStringList revisionNames(const tprojectrecord& p)
{
    QStringList names;
    for (const trevisionrecord& r : p.revision)
        names << r.name;
    return names;
}

} // namespace

class TestProjectRecords : public QObject
{
    Q_OBJECT

    FixedClock* m_clock = nullptr;
    const QDateTime m_start{QDate(2026, 12, 15), QTime(10, 0)};

private Q_SLOTS:
    void init()
    {
        // A fresh clock for each test undoes any advanceSecs() call of the test before. The
        // pointer is kept because moving time needs the FixedClock itself.
        m_clock = new FixedClock(m_start);
        Clock::setInstance(m_clock);
    }
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    void resetClearsAllButExportLocation();
    void addRevisionAppendsOrReplacesInPlace();
    void deleteRevisions();
    void getRevisionOutsideTheList();
    void releases();
    void lockOwner();
    void customLocations();
};

void TestProjectRecords::resetClearsAllButExportLocation()
{
    tprojectrecord p;
    p.name = QStringLiteral("Tool");
    p.lastexportlocation = QStringLiteral("/x/history.txt");
    p.locked = QStringLiteral("bob");
    AddRevision(p, revision(QStringLiteral("1")));
    SetCustomLocation(p, QStringLiteral("bob"), QStringLiteral("/src"));
    p.distrib.filename = {QStringLiteral("a")};
    p.distrib.filenames = 1;
    // Set to false so that the true found after the reset must come from ResetProject.
    p.requireacceptedforrelease = false;

    ResetProject(p);
    QVERIFY(!IsProjectOpen(p));
    QVERIFY(!HasUnsavedChanges(p)); // modified is set, but no project is open
    QCOMPARE(p.modified, DateTimeToDays(m_start));
    QCOMPARE(p.date, DateTimeToDays(m_start));
    QCOMPARE(p.revisions, 0);
    QVERIFY(p.revision.isEmpty());
    QCOMPARE(p.custom_locations, 0);
    QCOMPARE(p.distrib.filenames, 0);
    QVERIFY(p.locked.isEmpty());
    QVERIFY(p.requiretestforrelease);
    QVERIFY(p.requireacceptedforrelease);
    QCOMPARE(p.lastexportlocation, QStringLiteral("/x/history.txt"));
}

void TestProjectRecords::addRevisionAppendsOrReplacesInPlace()
{
    tprojectrecord p;
    for (const char* name : {"1", "2", "3", "4", "5"})
        QVERIFY(AddRevision(p, revision(QString::fromLatin1(name))));
    QCOMPARE(p.revisions, 5);
    // Moving the clock gives the replacement a later stamp than the five additions, so the check
    // of modified below proves that replacing also marks the project.
    m_clock->advanceSecs(60);
    // "3" already sits at index 2, so the entry there takes the new description while the order
    // and the count of 5 stay as they were.
    AddRevision(p, revision(QStringLiteral("3"), QStringLiteral("again^")));
    QCOMPARE(revisionNames(p), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(p.revision.at(2).description, QStringLiteral("again^"));
    QCOMPARE(p.revisions, 5);
    QCOMPARE(p.modified, DateTimeToDays(m_start.addSecs(60)));
    QCOMPARE(FindRevision(p, QStringLiteral("4")), 3);
    QCOMPARE(FindRevision(p, QStringLiteral("missing")), -1);
    QCOMPARE(FindRevision(p, QStringLiteral("1 ")), -1); // names compare exactly
}

void TestProjectRecords::deleteRevisions()
{
    tprojectrecord p;
    for (const char* name : {"a", "b", "c"})
        AddRevision(p, revision(QString::fromLatin1(name)));
    // AddRevision has stamped the record. Clearing the stamp lets the next checks show that a
    // refused deletion leaves it alone.
    p.modified = 0;

    QVERIFY(!DeleteRevisionByName(p, QStringLiteral("b"))); // deleting not allowed
    QCOMPARE(p.revisions, 3);
    QCOMPARE(p.modified, 0.0);

    p.allowdelete = true;
    // False also means an unknown name, so the result alone doesn't tell a caller whether deletion
    // was forbidden.
    QVERIFY(!DeleteRevisionByName(p, QStringLiteral("x")));
    QVERIFY(DeleteRevisionByName(p, QStringLiteral("b")));
    QCOMPARE(revisionNames(p), QStringList({"a", "c"}));
    QCOMPARE(p.revisions, 2);
    QVERIFY(p.modified != 0);

    // Two revisions remain, so the valid indexes are 0 and 1, and 2 is just past the end.
    QVERIFY(!DeleteRevisionAt(p, 2));
    QVERIFY(!DeleteRevisionAt(p, -1));
    QVERIFY(DeleteRevisionAt(p, 0));
    QCOMPARE(revisionNames(p), QStringList({"c"}));
}

void TestProjectRecords::getRevisionOutsideTheList()
{
    tprojectrecord p;
    AddRevision(p, revision(QStringLiteral("1.0"), QStringLiteral("d^")));
    trevisionrecord target;
    GetRevision(p, 0, target);
    QCOMPARE(target.name, QStringLiteral("1.0"));

    target.notes = QStringLiteral("kept");
    target.hours = 2;
    // With one revision, index 5 is out of range. The call empties name, description and date but
    // leaves notes and hours, so a reused target can still carry values from an earlier record.
    GetRevision(p, 5, target);
    QVERIFY(target.name.isEmpty());
    QVERIFY(target.description.isEmpty());
    QCOMPARE(target.date, 0.0);
    QCOMPARE(target.notes, QStringLiteral("kept"));
    QCOMPARE(target.hours, 2.0);
}

void TestProjectRecords::releases()
{
    tprojectrecord p;
    AddRelease(p, release(QStringLiteral("r1")));
    AddRelease(p, release(QStringLiteral("r2")));
    QCOMPARE(p.modified, 0.0); // the command marks the project, not AddRelease
    treleaserecord changed = release(QStringLiteral("r1"));
    changed.revision = QStringLiteral("1.1");
    // The name "r1" is already taken, so this replaces the entry at index 0 and the count stays 2.
    AddRelease(p, changed);
    QCOMPARE(p.releases, 2);
    QCOMPARE(p.release.at(0).revision, QStringLiteral("1.1"));

    QVERIFY(!DeleteReleaseAt(p, -1));
    QVERIFY(!DeleteReleaseAt(p, p.releases));
    QVERIFY(!DeleteReleaseByName(p, QStringLiteral("none")));
    // Releases can be deleted without setting allowdelete, which revisions require. Unlike
    // AddRelease, deletion also leaves modified set.
    QVERIFY(DeleteReleaseByName(p, QStringLiteral("r1")));
    QCOMPARE(p.releases, 1);
    QCOMPARE(p.release.at(0).name, QStringLiteral("r2"));
    QVERIFY(p.modified != 0);

    treleaserecord target;
    target.notes = QStringLiteral("kept");
    GetRelease(p, QStringLiteral("none"), target);
    QVERIFY(target.name.isEmpty() && target.revision.isEmpty());
    QCOMPARE(target.notes, QStringLiteral("kept"));
}

void TestProjectRecords::lockOwner()
{
    tprojectrecord p;
    QVERIFY(SetLockOwner(p, QStringLiteral("alice")));
    QCOMPARE(GetLockOwner(p), QStringLiteral("alice"));
    QVERIFY(p.modified != 0);
    // An empty name clears the owner.
    SetLockOwner(p, QString());
    QVERIFY(GetLockOwner(p).isEmpty());
}

void TestProjectRecords::customLocations()
{
    tprojectrecord p;
    p.location = QStringLiteral("/shared/src");
    // A user without an entry of their own gets the project's common location.
    QCOMPARE(GetProjectLocationForUser(p, QStringLiteral("bob")), QStringLiteral("/shared/src"));

    SetCustomLocation(p, QStringLiteral("bob"), QStringLiteral("/home/bob/src"));
    // A second folder for the same user overwrites the first, so three calls leave two entries,
    // each stored as user, caret, folder.
    SetCustomLocation(p, QStringLiteral("bob"), QStringLiteral("/home/bob/src2"));
    SetCustomLocation(p, QStringLiteral("carol"), QStringLiteral("/c^d"));
    QCOMPARE(p.custom_locations, 2);
    QCOMPARE(p.custom_location.at(0), QStringLiteral("bob^/home/bob/src2"));
    QCOMPARE(GetProjectLocationForUser(p, QStringLiteral("bob")), QStringLiteral("/home/bob/src2"));
    // Only the first caret separates user and folder.
    QCOMPARE(GetProjectLocationForUser(p, QStringLiteral("carol")), QStringLiteral("/c^d"));

    // An entry without a caret belongs to the empty user name.
    p.custom_location.append(QStringLiteral("/nobody"));
    // The append above bypasses SetCustomLocation, so the counter has to be raised by hand to
    // match the list.
    p.custom_locations = 3;
    QString folder = QStringLiteral("unchanged");
    QCOMPARE(FindCustomLocation(p, QString(), folder), 2);
    QCOMPARE(folder, QStringLiteral("/nobody"));
    // Restoring the marker shows that a failed search returns -1 without writing to folder.
    folder = QStringLiteral("unchanged");
    QCOMPARE(FindCustomLocation(p, QStringLiteral("dave"), folder), -1);
    QCOMPARE(folder, QStringLiteral("unchanged"));

    p.modified = 0;
    // Removing an unknown user still returns true, unlike the delete functions for revisions and
    // releases, but changes neither the list nor the stamp.
    QVERIFY(RemoveCustomLocation(p, QStringLiteral("dave")));
    QCOMPARE(p.modified, 0.0);
    QCOMPARE(p.custom_locations, 3);
    RemoveCustomLocation(p, QStringLiteral("bob"));
    QCOMPARE(p.custom_locations, 2);
    // Removing bob's entry at index 0 moves carol's up from index 1, so indexes from an earlier
    // FindCustomLocation no longer hold after a removal.
    QCOMPARE(p.custom_location.at(0), QStringLiteral("carol^/c^d"));
    QVERIFY(p.modified != 0);
}

VELLUM_TEST_MAIN(TestProjectRecords)
#include "tst_projectrecords.moc"
