// The three-way merge of a project: this copy's changes and the ones saved
// in the file since both survive; only true conflicts are reported, and
// the side chosen settles them.

#include "model/projectmerge.h"
#include "testenvironment.h"

#include <functional>

namespace {

using Edit = std::function<void(tprojectrecord&)>;

// The defaults match the base project: with modifier "ann" and date 100 a record counts as
// unstamped in summary(), so a row passes a later date when the order of stamps matters to it.
trevisionrecord revision(const QString& name, const QString& description, double date = 100)
{
    trevisionrecord r;
    r.name = name;
    r.description = description;
    r.modifier = QStringLiteral("ann");
    r.date = date;
    return r;
}

treleaserecord release(const QString& name, const QString& of)
{
    treleaserecord r;
    r.name = name;
    r.revision = of;
    r.date = 100;
    return r;
}

// An empty host stands for a plain folder, so summary() prints such a destination as "/srv/out:21"
// with nothing before the path.
tdestinationrecord destination(const QString& host, const QString& folder, int port = 21)
{
    tdestinationrecord d;
    d.host = host;
    d.folder = folder;
    d.port = port;
    return d;
}

// The common ancestor of the merges below. kBase is its summary() written out by hand, so a value
// changed here must be changed there too, and in the withBase() fragments that quote it.
tprojectrecord baseProject()
{
    tprojectrecord p;
    p.name = QStringLiteral("Tool");
    p.description = QStringLiteral("desc");
    p.modifier = QStringLiteral("ann");
    p.filename = QStringLiteral("/b/Tool.hrp");
    p.revision = {revision("r1", "one"), revision("r2", "two")};
    p.release = {release("R1", "r1")};
    p.custom_location = {QStringLiteral("ann^/src/ann")};
    p.distrib.destination = {destination("ftp.a", "/in"), destination(QString(), "/srv/out")};
    p.distrib.destination[0].password = QStringLiteral("s3cret");
    p.distrib.history = QStringLiteral("d1> Revision r1 distributed by ann^");
    p.distrib.lastdistributed = 100;
    p.distrib.distributedby = QStringLiteral("ann");
    // Set by hand and equal to the list sizes above: two revisions, one release, one source
    // folder, two destinations. A mismatch in a merged project would add COUNTS-DIFFER to its
    // summary.
    p.revisions = 2;
    p.releases = 1;
    p.custom_locations = 1;
    p.distrib.destinations = 2;
    return p;
}

// Everything stored, on one line, so a row states what the merge must give.
QString summary(const tprojectrecord& p)
{
    QStringList revs;
    for (const trevisionrecord& r : p.revision) {
        QString text = r.name + u':' + r.description;
        // Optional parts are printed when set, so an expected text names just the fields its row
        // touches. Dates are left out; which stamp won shows in the modifier.
        if (!r.testedby.isEmpty())
            text += QStringLiteral(" t=") + r.testedby;
        if (!r.acceptedby.isEmpty())
            text += QStringLiteral(" a=") + r.acceptedby;
        if (r.modifier != QLatin1String("ann"))
            text += QStringLiteral(" by ") + r.modifier;
        revs << text;
    }
    QStringList rels;
    for (const treleaserecord& r : p.release)
        rels << r.name + u':' + r.revision + (r.description.isEmpty() ? QString() : u' ' + r.description);
    QStringList dests;
    // Host and folder run together, then the port, then the password after a star:
    // "ftp.a/in:21*s3cret".
    for (const tdestinationrecord& d : p.distrib.destination)
        dests << d.host + d.folder + u':' + QString::number(d.port)
                + (d.password.isEmpty() ? QString() : u'*' + d.password);
    QString text = QStringLiteral("revs=") + revs.join(u',') + QStringLiteral(" rels=") + rels.join(u',')
        + QStringLiteral(" dests=") + dests.join(u',') + QStringLiteral(" desc=") + p.description;
    if (!p.state.isEmpty())
        text += QStringLiteral(" state=") + p.state;
    if (!p.locked.isEmpty())
        text += QStringLiteral(" locked=") + p.locked;
    if (p.modifier != QLatin1String("ann"))
        text += QStringLiteral(" by=") + p.modifier;
    text += QStringLiteral(" custom=") + QStringList(p.custom_location).join(u',');
    // The date of the last distribution is not printed; which one won can be read from the
    // person's name after "last=".
    text += QStringLiteral(" hist=") + p.distrib.history + QStringLiteral(" last=") + p.distrib.distributedby;
    if (!p.distrib.filename.isEmpty())
        text += QStringLiteral(" files=") + QStringList(p.distrib.filename).join(u',');
    // The counts always follow the lists.
    if (p.revisions != p.revision.size() || p.releases != p.release.size()
        || p.distrib.destinations != p.distrib.destination.size() || p.custom_locations != p.custom_location.size())
        text += QStringLiteral(" COUNTS-DIFFER");
    return text;
}

// The edits change lists and leave the counts alone, so this has to run after the edits and before
// the merge or the comparison.
void settleCounts(tprojectrecord& p)
{
    p.revisions = int(p.revision.size());
    p.releases = int(p.release.size());
    p.custom_locations = int(p.custom_location.size());
    p.distrib.destinations = int(p.distrib.destination.size());
    p.distrib.filenames = int(p.distrib.filename.size());
}

// Gives "record/field=mine|theirs" in the order reported. A conflict over a whole record has an
// empty field, as in revision "r1"/=(deleted)|(changed).
QStringList conflictKeys(const QVector<MergeConflict>& conflicts)
{
    QStringList keys;
    for (const MergeConflict& c : conflicts)
        keys << c.record + u'/' + c.field + u'=' + c.mine + u'|' + c.theirs;
    return keys;
}

// Written out rather than computed from baseProject(), so that the "nothing changed" row also
// checks what summary() prints.
const QString kBase =
    QStringLiteral("revs=r1:one,r2:two rels=R1:r1 dests=ftp.a/in:21*s3cret,/srv/out:21 desc=desc custom=ann^/src/ann "
                   "hist=d1> Revision r1 distributed by ann^ last=ann");

// Replaces each occurrence of `from`, and gives kBase back unchanged when there is none. A
// fragment must therefore be long enough to be unique: "r1" alone also stands in the release and
// in the history, while "r1:one" occurs once.
QString withBase(const QString& from, const QString& to)
{
    QString text = kBase;
    text.replace(from, to);
    return text;
}

} // namespace

// Lets a std::function travel in a QVariant, which addColumn and QFETCH need. The macro
// specialises a Qt template, so it has to stand at global scope, after the unnamed namespace is
// closed.
Q_DECLARE_METATYPE(Edit)

class TestProjectMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergesRecordByRecord_data();
    void mergesRecordByRecord();
    // Shares the table, so a new row runs in both tests. Its two edits must also work one after
    // the other on a single project: after "mine" removes the first revision, index 0 in "theirs"
    // means r2.
    void oneSidedChangesComeThroughWhole_data() { mergesRecordByRecord_data(); }
    void oneSidedChangesComeThroughWhole();
    void repeatedNamesAreToldApartByPlace();
    void conflictsNameRecordAndField();
    void theirsChangedTellsAnUntouchedFile();
};

// Each row holds two edits of the base, the summary expected when theirs is kept, the one when
// mine is kept, and the conflicts. Rows without conflicts have the same summary twice, since the
// chosen side must make no difference there.
void TestProjectMerge::mergesRecordByRecord_data()
{
    QTest::addColumn<Edit>("mine");
    QTest::addColumn<Edit>("theirs");
    QTest::addColumn<QString>("keepTheirs");
    QTest::addColumn<QString>("keepMine");
    QTest::addColumn<QStringList>("conflicts");

    const Edit none = [](tprojectrecord&) {};
    QTest::newRow("nothing changed") << none << none << kBase << kBase << QStringList();

    QTest::newRow("both add revisions: theirs first, this copy's latest")
        << Edit([](tprojectrecord& p) { p.revision.append(revision("r3", "mine", 300)); })
        << Edit([](tprojectrecord& p) { p.revision.append(revision("r4", "theirs", 200)); })
        << withBase("r2:two", "r2:two,r4:theirs,r3:mine") << withBase("r2:two", "r2:two,r4:theirs,r3:mine")
        << QStringList();

    QTest::newRow("a revision here, a release there")
        << Edit([](tprojectrecord& p) { p.revision.append(revision("r3", "new")); })
        << Edit([](tprojectrecord& p) { p.release.append(release("R2", "r2")); })
        << withBase("r2:two rels=R1:r1", "r2:two,r3:new rels=R1:r1,R2:r2")
        << withBase("r2:two rels=R1:r1", "r2:two,r3:new rels=R1:r1,R2:r2") << QStringList();

    // The modifier differs on both sides and still is no conflict: it goes with the date as one
    // stamp, and 300 beats 200, so bob stays whichever side is kept.
    QTest::newRow("different fields of one revision; the later stamp") << Edit([](tprojectrecord& p) {
        p.revision[0].testedby = QStringLiteral("tess");
        p.revision[0].modifier = QStringLiteral("bob");
        p.revision[0].date = 300;
    }) << Edit([](tprojectrecord& p) {
        p.revision[0].acceptedby = QStringLiteral("acc");
        p.revision[0].modifier = QStringLiteral("cy");
        p.revision[0].date = 200;
    }) << withBase("r1:one", "r1:one t=tess a=acc by bob") << withBase("r1:one", "r1:one t=tess a=acc by bob")
                                                                       << QStringList();

    QTest::newRow("same change on both sides")
        << Edit([](tprojectrecord& p) { p.revision[1].description = QStringLiteral("same"); })
        << Edit([](tprojectrecord& p) { p.revision[1].description = QStringLiteral("same"); })
        << withBase("r2:two", "r2:same") << withBase("r2:two", "r2:same") << QStringList();

    // Both dates are 100 here, so neither stamp is later, and the modifier goes with the side
    // kept: cy with theirs, bob with mine. The conflict list names the description alone.
    QTest::newRow("one field changed two ways") << Edit([](tprojectrecord& p) {
        p.revision[1].description = QStringLiteral("mine");
        p.revision[1].modifier = QStringLiteral("bob");
    }) << Edit([](tprojectrecord& p) {
        p.revision[1].description = QStringLiteral("theirs");
        p.revision[1].modifier = QStringLiteral("cy");
    }) << withBase("r2:two", "r2:theirs by cy") << withBase("r2:two", "r2:mine by bob")
                                                << QStringList{"revision \"r2\"/description=mine|theirs"};

    // A deletion conflicts when the other side changed the record. Keeping theirs brings back r1
    // with its tester; keeping mine drops it, which is why the replaced fragment includes the
    // comma.
    QTest::newRow("deleted here, changed there")
        << Edit([](tprojectrecord& p) { p.revision.removeFirst(); })
        << Edit([](tprojectrecord& p) { p.revision[0].testedby = QStringLiteral("tess"); })
        << withBase("r1:one", "r1:one t=tess") << withBase("r1:one,", "")
        << QStringList{"revision \"r1\"/=(deleted)|(changed)"};

    // The kept r1 must come back in front of r2, although the list in the file no longer has it.
    QTest::newRow("changed here, deleted there: kept where it stood")
        << Edit([](tprojectrecord& p) { p.revision[0].testedby = QStringLiteral("tess"); })
        << Edit([](tprojectrecord& p) { p.revision.removeFirst(); }) << withBase("r1:one,", "")
        << withBase("r1:one", "r1:one t=tess") << QStringList{"revision \"r1\"/=(changed)|(deleted)"};

    // Release R1 still names r1 in the expected text: deleting a revision does not take its
    // releases along.
    QTest::newRow("deleted on one side, untouched on the other")
        << Edit([](tprojectrecord& p) { p.revision.removeFirst(); })
        << Edit([](tprojectrecord& p) { p.distrib.destination.removeLast(); })
        << withBase("r1:one,", "").replace(QStringLiteral(",/srv/out:21"), QString())
        << withBase("r1:one,", "").replace(QStringLiteral(",/srv/out:21"), QString()) << QStringList();

    // The base has no r3, yet the two additions are paired by name and give one record with a
    // conflicting description, not two records.
    QTest::newRow("both add one name differently")
        << Edit([](tprojectrecord& p) { p.revision.append(revision("r3", "mine")); })
        << Edit([](tprojectrecord& p) { p.revision.append(revision("r3", "theirs")); })
        << withBase("r2:two", "r2:two,r3:theirs") << withBase("r2:two", "r2:two,r3:mine")
        << QStringList{"revision \"r3\"/description=mine|theirs"};

    // The project's modifier was changed on both sides, but it is not reported, and this copy's
    // bob is expected even when theirs is kept.
    QTest::newRow("project fields: each side its own")
        << Edit([](tprojectrecord& p) {
               p.description = QStringLiteral("new desc");
               p.modifier = QStringLiteral("bob");
           })
        << Edit([](tprojectrecord& p) {
               p.state = QStringLiteral("beta");
               p.locked = QStringLiteral("cy");
               p.modifier = QStringLiteral("cy");
           })
        << withBase("desc=desc", "desc=new desc state=beta locked=cy by=bob")
        << withBase("desc=desc", "desc=new desc state=beta locked=cy by=bob") << QStringList();

    QTest::newRow("project description changed two ways")
        << Edit([](tprojectrecord& p) { p.description = QStringLiteral("mine"); })
        << Edit([](tprojectrecord& p) { p.description = QStringLiteral("theirs"); })
        << withBase("desc=desc", "desc=theirs") << withBase("desc=desc", "desc=mine")
        << QStringList{"project/description=mine|theirs"};

    // The changed port must not make it another destination: it keeps its place and its password,
    // and the new one follows at the end.
    QTest::newRow("a destination's port here, a new destination there")
        << Edit([](tprojectrecord& p) { p.distrib.destination[0].port = 2121; })
        << Edit([](tprojectrecord& p) { p.distrib.destination.append(destination("sftp://b", "/up", 22)); })
        << withBase("ftp.a/in:21", "ftp.a/in:2121")
               .replace(QStringLiteral("/srv/out:21"), QStringLiteral("/srv/out:21,sftp://b/up:22"))
        << withBase("ftp.a/in:21", "ftp.a/in:2121")
               .replace(QStringLiteral("/srv/out:21"), QStringLiteral("/srv/out:21,sftp://b/up:22"))
        << QStringList();

    // The chosen password does reach the merged project; just the conflict entry masks both
    // values, because its text is meant to be shown.
    QTest::newRow("a password changed two ways is never shown")
        << Edit([](tprojectrecord& p) { p.distrib.destination[0].password = QStringLiteral("mine"); })
        << Edit([](tprojectrecord& p) { p.distrib.destination[0].password = QStringLiteral("theirs"); })
        << withBase("*s3cret", "*theirs") << withBase("*s3cret", "*mine")
        << QStringList{"destination \"[FTP] ftp.a (/in)\"/pass=(hidden)|(hidden)"};

    // Both sides appended to the same "d1" entry. The shared start must appear once, followed by
    // d2 from the file and d3 from this copy; 300 is later than 200, so bob is named last.
    QTest::newRow("two distributions: both in the history, the later one last")
        << Edit([](tprojectrecord& p) {
               p.distrib.history += QStringLiteral("d3> Revision r2 distributed by bob^");
               p.distrib.lastdistributed = 300;
               p.distrib.distributedby = QStringLiteral("bob");
           })
        << Edit([](tprojectrecord& p) {
               p.distrib.history += QStringLiteral("d2> Revision r1 distributed by cy^");
               p.distrib.lastdistributed = 200;
               p.distrib.distributedby = QStringLiteral("cy");
           })
        << withBase("by ann^ last=ann",
                    "by ann^d2> Revision r1 distributed by cy^d3> Revision r2 distributed by bob^ "
                    "last=bob")
        << withBase("by ann^ last=ann",
                    "by ann^d2> Revision r1 distributed by cy^d3> Revision r2 distributed by bob^ "
                    "last=bob")
        << QStringList();

    // The file list counts as a single value: two different choices conflict and are not joined
    // into "a.txt,b.txt".
    QTest::newRow("the files chosen for distribution, changed two ways")
        << Edit([](tprojectrecord& p) { p.distrib.filename = {QStringLiteral("a.txt")}; })
        << Edit([](tprojectrecord& p) { p.distrib.filename = {QStringLiteral("b.txt")}; })
        << (kBase + QStringLiteral(" files=b.txt")) << (kBase + QStringLiteral(" files=a.txt"))
        << QStringList{"distribution/fname=a.txt|b.txt"};

    // An entry is a user and a folder split by a caret. The edits concern different users, so
    // ann's new folder and bob's added entry both survive.
    QTest::newRow("source folders of two users")
        << Edit([](tprojectrecord& p) { p.custom_location.append(QStringLiteral("bob^/src/bob")); })
        << Edit([](tprojectrecord& p) { p.custom_location[0] = QStringLiteral("ann^/src/elsewhere"); })
        << withBase("ann^/src/ann", "ann^/src/elsewhere,bob^/src/bob")
        << withBase("ann^/src/ann", "ann^/src/elsewhere,bob^/src/bob") << QStringList();

    // Records are matched by name, so a rename is a deletion of R1 plus an addition of R1b.
    // Keeping theirs leaves both releases; keeping mine leaves R1b alone.
    QTest::newRow("a release renamed here, changed there")
        << Edit([](tprojectrecord& p) { p.release[0].name = QStringLiteral("R1b"); })
        << Edit([](tprojectrecord& p) { p.release[0].description = QStringLiteral("notes"); })
        << withBase("rels=R1:r1", "rels=R1:r1 notes,R1b:r1") << withBase("rels=R1:r1", "rels=R1b:r1")
        << QStringList{"release \"R1\"/=(deleted)|(changed)"};
}

void TestProjectMerge::mergesRecordByRecord()
{
    QFETCH(Edit, mine);
    QFETCH(Edit, theirs);
    QFETCH(QString, keepTheirs);
    QFETCH(QString, keepMine);
    QFETCH(QStringList, conflicts);

    const tprojectrecord base = baseProject();
    tprojectrecord m = base;
    tprojectrecord t = base;
    mine(m);
    theirs(t);
    settleCounts(m);
    settleCounts(t);
    // Makes the file's copy differ from the base in a value that a plain three-way merge would
    // take over, so the check at the end can tell whose path was kept.
    t.filename = QStringLiteral("/elsewhere/Tool.hrp");
    m.modified = 42;

    // Both choices run on the same inputs: the side kept may change the merged project but not the
    // list of conflicts.
    const ProjectMerge safe = MergeProjects(base, m, t, MergeKeep::Theirs);
    QCOMPARE(summary(safe.merged), keepTheirs);
    QCOMPARE(conflictKeys(safe.conflicts), conflicts);
    const ProjectMerge forced = MergeProjects(base, m, t, MergeKeep::Mine);
    QCOMPARE(summary(forced.merged), keepMine);
    QCOMPARE(conflictKeys(forced.conflicts), conflicts);

    // What is not stored stays this copy's own.
    QCOMPARE(safe.merged.filename, m.filename);
    QCOMPARE(safe.merged.modified, 42.0);
}

// Both edits go into one copy while the other stays equal to the base. Even rows that list
// conflicts must then merge without one, so the expected columns are not fetched.
void TestProjectMerge::oneSidedChangesComeThroughWhole()
{
    QFETCH(Edit, mine);
    QFETCH(Edit, theirs);
    const tprojectrecord base = baseProject();
    tprojectrecord changed = base;
    mine(changed);
    theirs(changed);
    settleCounts(changed);
    // All changes on one side: the merge gives exactly that side, either way round.
    QCOMPARE(summary(MergeProjects(base, changed, base).merged), summary(changed));
    QCOMPARE(summary(MergeProjects(base, base, changed).merged), summary(changed));
    QVERIFY(MergeProjects(base, changed, base).conflicts.isEmpty());
    QVERIFY(MergeProjects(base, base, changed).conflicts.isEmpty());
}

// With both revisions called "dup", a match by name alone could put both edits on one record. The
// second gets a tester here and the first an acceptor there, and each must land in its own place.
void TestProjectMerge::repeatedNamesAreToldApartByPlace()
{
    tprojectrecord base = baseProject();
    base.revision[0].name = base.revision[1].name = QStringLiteral("dup");
    tprojectrecord m = base;
    tprojectrecord t = base;
    m.revision[1].testedby = QStringLiteral("tess");
    t.revision[0].acceptedby = QStringLiteral("acc");
    const ProjectMerge result = MergeProjects(base, m, t);
    QVERIFY(result.conflicts.isEmpty());
    QCOMPARE(summary(result.merged), withBase("r1:one,r2:two", "dup:one a=acc,dup:two t=tess"));
}

void TestProjectMerge::conflictsNameRecordAndField()
{
    const tprojectrecord base = baseProject();
    tprojectrecord m = base;
    tprojectrecord t = base;
    m.revision[1].description = QStringLiteral("fix^in two lines^");
    t.revision[1].description = QStringLiteral("feature^");
    // Has to come after the description is set, because removing r1 moves r2 to index 0.
    m.revision.removeFirst();
    // Without a change to r1 in the file, its deletion would go through silently and one conflict
    // would be left instead of two.
    t.revision[0].hours = 2.5;
    const ProjectMerge result = MergeProjects(base, m, t);
    QCOMPARE(result.conflicts.size(), 2);
    const QString text = DescribeConflicts(result.conflicts);
    QVERIFY2(text.contains(QLatin1String("revision \"r1\": you deleted it, it was changed in the file")),
             qPrintable(text));
    // A caret ends a line in stored text. The description shows inner carets as " / " and drops
    // the last one, so "fix^in two lines^" reads "fix / in two lines".
    QVERIFY2(text.contains(
                 QLatin1String("revision \"r2\", description: \"fix / in two lines\" here, \"feature\" in the file")),
             qPrintable(text));
    // The limit of 1 leaves one conflict and the closing "and 1 more": two lines, hence a single
    // line break and none at the end.
    QCOMPARE(DescribeConflicts(result.conflicts, 1).count(u'\n'), 1);
    QVERIFY(DescribeConflicts(result.conflicts, 1).endsWith(QLatin1String("and 1 more")));
}

void TestProjectMerge::theirsChangedTellsAnUntouchedFile()
{
    const tprojectrecord base = baseProject();
    tprojectrecord t = base;
    // Path and modified mark are not part of the stored project, so a difference in them must not
    // count as a change in the file.
    t.filename = QStringLiteral("/other/place.hrp");
    t.modified = 7;
    QVERIFY(!MergeProjects(base, base, t).theirsChanged);
    // One field deep inside a destination is enough to set the flag.
    t.distrib.destination[1].trust = QStringLiteral("key");
    QVERIFY(MergeProjects(base, base, t).theirsChanged);
}

VELLUM_TEST_MAIN(TestProjectMerge)
#include "tst_projectmerge.moc"
