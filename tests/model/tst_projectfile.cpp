/*
 * Saves project records to INI-style files in a temporary folder, reads them back and compares
 * both the records and the raw bytes on disk. One fully filled record serves as the common sample;
 * tests change a field or two, save, and then look at the file, its ".bak" copy and any leftover
 * temporary files. Some write the file by hand instead, to try odd counts, section names, line
 * ends and encodings. Others make the save itself fail, through a fault hook or a small mounted
 * disk, and check that the old content survives. The locale, clock, fault hook and retry settings
 * are shared by the whole process, so they are set before each test or put back after it.
 */
#include "common/clock.h"
#include "common/daycount.h"
#include "common/inifile.h"
#include "model/projectfile.h"
#include "platform/lockfiles.h"
#include "platform/safefile.h"
#include "smalldisk.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds the sample record afresh on each call, so a test can compare against a new copy after a
// save has changed its own. Values are chosen to differ from the defaults where possible, since a
// field lost on the way would otherwise read back as equal. The counts are fields of their own and
// must be kept equal to the list sizes.
tprojectrecord fullProject()
{
    tprojectrecord p;
    p.name = QStringLiteral("Tool");
    p.publisher = QStringLiteral("Pub");
    p.creator = QStringLiteral("alice");
    p.date = DateTimeToDays(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    p.description = QStringLiteral("line one^line two^");
    p.shortdescr = QStringLiteral("short");
    p.location = QStringLiteral("/src/tool");
    p.excludefilter = QStringLiteral("*.bak^*.~*^");
    p.state = QStringLiteral("Started");
    p.comments = QStringLiteral("c");
    p.notes = QStringLiteral("n1^");
    p.emails = QStringLiteral("a@b.c^");
    p.NotesFilename = QStringLiteral("notes.txt");
    p.TodoFilename = QStringLiteral("todo.txt");
    p.ChecklistFilename = QStringLiteral("check.txt");
    p.allowdelete = true;
    p.allowupdate = true;
    p.filename = QStringLiteral("/backup/Tool.hrp");
    p.locked = QStringLiteral("bob");
    p.modifier = QStringLiteral("carol");
    p.allowdistrevisions = true;
    p.requiretestforrelease = false;
    p.requireacceptedforrelease = true;
    for (int i = 0; i < 3; ++i) {
        trevisionrecord r;
        // Gives 1.0.0, 1.0.1 and 1.0.2, dated 1 to 3 February at 10:00:00, 10:00:01 and 10:00:02,
        // with 1.5, 2.5 and 3.5 hours. The seconds and the fractions show whether the stored text
        // keeps full precision.
        r.name = QStringLiteral("1.0.%1").arg(i);
        r.modifier = QStringLiteral("alice");
        r.date = DateTimeToDays(QDateTime(QDate(2026, 2, 1 + i), QTime(10, 0, i)));
        r.description = QStringLiteral("rev %1^").arg(i);
        r.notes = QStringLiteral("note^");
        r.hours = 1.5 + i;
        // The first revision has no tester, so an empty value among filled ones is covered too.
        r.testedby = i ? QStringLiteral("tess") : QString();
        r.acceptedby = QStringLiteral("ann");
        // The lock and the modified flag of a revision are set here so that the round trip can
        // prove they are not stored.
        r.locked = QStringLiteral("never stored");
        r.modified = true;
        p.revision.append(r);
    }
    p.revisions = 3;
    treleaserecord rel;
    rel.name = QStringLiteral("R1");
    rel.revision = QStringLiteral("1.0.1");
    rel.modifier = QStringLiteral("alice");
    // Midnight on purpose: together with the revisions' times it covers dates with and without a
    // time of day.
    rel.date = DateTimeToDays(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    rel.description = QStringLiteral("first^");
    rel.notes = QStringLiteral("Revision 1.0.1^");
    rel.hours = 0.25;
    rel.testedby = QStringLiteral("tess");
    rel.acceptedby = QStringLiteral("ann");
    p.release = {rel};
    p.releases = 1;
    p.custom_location = {QStringLiteral("bob^/home/bob/tool")};
    p.custom_locations = 1;
    p.distrib.filename = {QStringLiteral("bin/tool"), QStringLiteral("README")};
    p.distrib.filenames = 2;
    tdestinationrecord d;
    d.host = QStringLiteral("ftp.example.org");
    d.port = 2121;
    d.username = QStringLiteral("up");
    d.password = QStringLiteral("pw");
    d.folder = QStringLiteral("/pub");
    // A destination with just a folder: no host, user or password, and the port left at its
    // default.
    tdestinationrecord local;
    local.folder = QStringLiteral("/mnt/share");
    p.distrib.destination = {d, local};
    p.distrib.destinations = 2;
    p.distrib.lastdistributed = DateTimeToDays(QDateTime(QDate(2026, 4, 1), QTime(8, 0)));
    p.distrib.distributedby = QStringLiteral("alice");
    p.distrib.distributedversion = QStringLiteral("R1");
    p.distrib.history = QStringLiteral("h1^h2^");
    p.lastexportlocation = QStringLiteral("/tmp/history.txt");
    // Any value other than 0 will do; a successful save must reset it to 0.
    p.modified = 46000;
    return p;
}

// Compares the eight stored fields and leaves out the lock and the modified flag, which do not go
// into the file. Date and hours are compared exactly, so the text in the file has to give back the
// very same double.
bool sameRevision(const trevisionrecord& a, const trevisionrecord& b)
{
    return a.name == b.name && a.modifier == b.modifier && a.date == b.date && a.description == b.description
        && a.notes == b.notes && a.hours == b.hours && a.testedby == b.testedby && a.acceptedby == b.acceptedby;
}

// Lists the temporary files a save may have left in the folder. Their names start with a dot, so
// they count as hidden and would not be listed without the Hidden filter.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of a function with
// data, so every run starts in an empty folder of its own.
class TestProjectFile : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    QString path(const QString& name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_dir = new QTemporaryDir;
        // Dates and numbers are stored in the format of the default locale, so the expected texts
        // hold only with a fixed one. Tests that need another locale set it themselves, and the
        // next init puts this one back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 12, 15), QTime(9, 30))));
    }
    // Also runs after a failed check has left a test early, which is why shared settings are
    // restored here and not at the end of the tests.
    void cleanup()
    {
        // The hooks capture local variables of their test by reference, so they must not outlive
        // it.
        SafeFileTesting::setFaultHook(nullptr);
        // Undoes the short retry settings that the tests of failing renames use to stay fast.
        SafeFileTesting::setRenameRetry(10, 100);
        delete m_dir;
    }

    // A slot ending in _data fills the table for the slot of the same name without the ending; Qt
    // Test calls it first and does not count it as a test. The two names must be changed together.
    void roundTripKeepsEveryStoredField_data();
    void roundTripKeepsEveryStoredField();
    void newFileHasTheKeyOrder();
    void everyFieldAsStoredByEarlierVersions_data();
    void everyFieldAsStoredByEarlierVersions();
    void missingKeysTakeTheirDefaults();
    void countsBoundWhatIsRead();
    void keysNoLongerWrittenStayInTheFile();
    void savingKeepsPreviousVersionAsBak();
    void missingFileFallsBackToBak();
    void unreadableFileLeavesRecordAlone_data();
    void unreadableFileLeavesRecordAlone();
    void valuesReadBackAsWritten();
    void fileOfAnotherCodePageSurvivesSaves();
    void badFilesLoadWithoutHarm_data();
    void badFilesLoadWithoutHarm();
    void numberedSectionsAreFoundByName_data();
    void numberedSectionsAreFoundByName();
    void everyLineEndReadsAndSurvivesASave_data();
    void everyLineEndReadsAndSurvivesASave();
    void failedWriteLosesNothing_data();
    void failedWriteLosesNothing();
    void refusedReplaceIsRetried();
    void abandonedTemporariesAreRemoved();
    void fullDiskLosesNothing();
    void readOnlyFolderLosesNothing();
    void concurrentWritersNeverTearTheFile();
    void writeKeepsFileMode();
    void peeks();
};

void TestProjectFile::roundTripKeepsEveryStoredField_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("de_DE") << "de_DE";
}

// Writes the sample, reads it into a different record and compares field by field. The German row
// matters because its date order and decimal comma differ: 1.5 hours must not come back as 15 or
// 1.
void TestProjectFile::roundTripKeepsEveryStoredField()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    tprojectrecord original = fullProject();
    const QString file = path(QStringLiteral("Tool.hrp"));
    QVERIFY(WriteProjectFile(original, file));
    // The save takes the record by reference and clears its modified mark on success; the sample
    // had 46000 there.
    QCOMPARE(original.modified, 0.0);

    tprojectrecord p;
    // Marks two fields that the file does not hold, so that the checks at the end can tell whether
    // reading left them alone.
    p.lastexportlocation = QStringLiteral("mine");
    p.modified = 5;
    QVERIFY(ReadProjectFile(p, file));
    // A fresh sample rather than the one that was saved, so a change the save made to its record
    // cannot hide a loss.
    const tprojectrecord e = fullProject();
    QCOMPARE(p.name, e.name);
    QCOMPARE(p.publisher, e.publisher);
    QCOMPARE(p.creator, e.creator);
    QCOMPARE(p.date, e.date);
    QCOMPARE(p.description, e.description);
    QCOMPARE(p.shortdescr, e.shortdescr);
    QCOMPARE(p.location, e.location);
    QCOMPARE(p.excludefilter, e.excludefilter);
    QCOMPARE(p.state, e.state);
    QCOMPARE(p.comments, e.comments);
    QCOMPARE(p.notes, e.notes);
    QCOMPARE(p.emails, e.emails);
    QCOMPARE(p.NotesFilename, e.NotesFilename);
    QCOMPARE(p.TodoFilename, e.TodoFilename);
    QCOMPARE(p.ChecklistFilename, e.ChecklistFilename);
    QCOMPARE(p.allowdelete, e.allowdelete);
    QCOMPARE(p.allowupdate, e.allowupdate);
    QCOMPARE(p.filename, e.filename);
    QCOMPARE(p.locked, e.locked);
    QCOMPARE(p.modifier, e.modifier);
    QCOMPARE(p.allowdistrevisions, e.allowdistrevisions);
    QCOMPARE(p.requiretestforrelease, e.requiretestforrelease);
    QCOMPARE(p.requireacceptedforrelease, e.requireacceptedforrelease);
    QCOMPARE(p.revisions, 3);
    QCOMPARE(p.revision.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(sameRevision(p.revision.at(i), e.revision.at(i)), qPrintable(p.revision.at(i).name));
        // Both were set in the sample, so finding them empty here shows that they were dropped and
        // not just never filled.
        QVERIFY(p.revision.at(i).locked.isEmpty());
        QVERIFY(!p.revision.at(i).modified);
    }
    QCOMPARE(p.releases, 1);
    const treleaserecord& r = p.release.at(0);
    QCOMPARE(r.name, e.release.at(0).name);
    QCOMPARE(r.revision, e.release.at(0).revision);
    QCOMPARE(r.date, e.release.at(0).date);
    QCOMPARE(r.hours, 0.25);
    QCOMPARE(r.notes, e.release.at(0).notes);
    QCOMPARE(r.testedby, e.release.at(0).testedby);
    QCOMPARE(r.acceptedby, e.release.at(0).acceptedby);
    QCOMPARE(p.custom_location, e.custom_location);
    QCOMPARE(p.distrib.filename, e.distrib.filename);
    QCOMPARE(p.distrib.destinations, 2);
    QCOMPARE(p.distrib.destination.at(0).host, QStringLiteral("ftp.example.org"));
    QCOMPARE(p.distrib.destination.at(0).port, 2121);
    QCOMPARE(p.distrib.destination.at(0).password, QStringLiteral("pw"));
    QCOMPARE(p.distrib.destination.at(1).folder, QStringLiteral("/mnt/share"));
    QCOMPARE(p.distrib.lastdistributed, e.distrib.lastdistributed);
    QCOMPARE(p.distrib.distributedby, e.distrib.distributedby);
    QCOMPARE(p.distrib.distributedversion, e.distrib.distributedversion);
    QCOMPARE(p.distrib.history, e.distrib.history);
    // Not part of the file.
    QCOMPARE(p.lastexportlocation, QStringLiteral("mine"));
    QCOMPARE(p.modified, 5.0);
    // The record still had this export path when it was saved, so its absence proves the writer
    // skips the field.
    QVERIFY(!readFile(file).contains("/tmp/history.txt"));
}

// Pins the exact bytes of a new file: section order, key order, CR LF line ends and no blank line
// between sections. Fields left unset show how defaults are written, such as port 21 for a
// destination that names only its host.
void TestProjectFile::newFileHasTheKeyOrder()
{
    tprojectrecord p;
    p.name = QStringLiteral("T");
    p.date = DateTimeToDays(QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    p.revision = {trevisionrecord()};
    p.revision[0].name = QStringLiteral("0.0.0.0");
    p.revisions = 1;
    p.custom_location = {QStringLiteral("u^/f")};
    p.custom_locations = 1;
    tdestinationrecord d;
    d.host = QStringLiteral("h");
    p.distrib.destination = {d};
    p.distrib.destinations = 1;
    const QString file = path(QStringLiteral("T.hrp"));
    QVERIFY(WriteProjectFile(p, file));
    // A date with no time of day is written as the date alone, here 1/2/2026. Dates that were not
    // set come out as 12/30/1899, the day from which the day count starts.
    const QByteArray expected =
        "[project]\r\nname=T\r\npublisher=\r\ncreator=\r\ndate=1/2/2026\r\ndescription=\r\n"
        "shortdescr=\r\nlocation=\r\nexludefilter=\r\nstate=\r\ncomments=\r\nrevisions=1\r\n"
        "allowdelete=0\r\nallowupdate=0\r\nreleases=0\r\nfilename=\r\nlocked=\r\nmodifier=\r\n"
        "notes=\r\nEMails=\r\nallowdistrevisions=0\r\nrequiretestforrelease=1\r\n"
        "requireacceptedforrelease=0\r\ncustom_locations=1\r\nNotesFilename=\r\n"
        "TodoFilename=\r\nChecklistFilename=\r\n"
        "[rev0]\r\nname=0.0.0.0\r\nmodifier=\r\ndate=12/30/1899\r\ndescription=\r\nnotes=\r\n"
        "hours=0\r\ntestedby=\r\nacceptedby=\r\n"
        "[custom_location0]\r\nfolder=u^/f\r\n"
        "[distrib]\r\nfnames=0\r\ndestinations=1\r\ndest0host=h\r\ndest0port=21\r\ndest0user=\r\n"
        "dest0pass=\r\ndest0fold=\r\nlast=12/30/1899\r\nlastby=\r\nlastversion=\r\nhistory=\r\n";
    QCOMPARE(readFile(file), expected);
}

// The first two rows write into a folder without the file; the third saves over existing content.
// Each row names the stored file that the result must equal.
void TestProjectFile::everyFieldAsStoredByEarlierVersions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("new file") << "en_US" << QByteArray() << "everyfield.hrp";
    QTest::newRow("german formats") << "de_DE" << QByteArray() << "everyfield_de.hrp";
    // Keys and sections this version does not know stay where they are;
    // known keys are replaced in place, new ones land at their section's end.
    QTest::newRow("into an older file")
        << "en_US"
        << QByteArray("; kept\r\n[project]\r\nname=Old\r\nplugin=1\r\nrevisions=5\r\n\r\n[rev4]\r\nname=gone\r\n"
                      "[distrib]\r\nhistory=old^\r\nfname7=stale\r\n[rev1]\r\nextra=x\r\nname=old\r\n")
        << "everyfield_existing.hrp";
}

void TestProjectFile::everyFieldAsStoredByEarlierVersions()
{
    // The fixtures were written by the project file code before it was
    // driven by its field table; files shared with older copies must stay
    // byte for byte the same.
    QFETCH(QString, locale);
    QFETCH(QByteArray, existing);
    QFETCH(QString, fixture);
    QLocale::setDefault(QLocale(locale));
    const QString file = path(QStringLiteral("Tool.hrp"));
    // An empty value means there is no file yet, which is a different case from an existing file
    // of zero length.
    if (!existing.isEmpty())
        QVERIFY(writeFile(file, existing));
    tprojectrecord p = fullProject();
    // Adds a second release and a second location to the sample, so that numbered sections past
    // index 0 are covered for these kinds too. 12.125 hours checks three decimals, and 17:45:30 a
    // time with seconds.
    treleaserecord second = p.release.at(0);
    second.name = QStringLiteral("R2");
    second.revision = QStringLiteral("1.0.2");
    second.hours = 12.125;
    second.date = DateTimeToDays(QDateTime(QDate(2026, 3, 5), QTime(17, 45, 30)));
    p.release.append(second);
    p.releases = 2;
    p.custom_location.append(QStringLiteral("carol^/work/carol/tool"));
    p.custom_locations = 2;
    QVERIFY(WriteProjectFile(p, file));
    const QString stored = QStringLiteral(VELLUM_TEST_DATA "/project/") + fixture;
    QCOMPARE(readFile(file), readFile(stored));
    // Should the stored file be empty or not found, the comparison above could pass for the wrong
    // reason.
    QVERIFY(!readFile(stored).isEmpty());
}

void TestProjectFile::missingKeysTakeTheirDefaults()
{
    const QString file = path(QStringLiteral("d.hrp"));
    QVERIFY(writeFile(file,
                      "[project]\nname=D\nrevisions=1\nreleases=1\n[rev0]\nmodifier=m\n[rel0]\nname=R\n"
                      "[distrib]\ndestinations=1\ndest0host=h\n"));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, file));
    QCOMPARE(p.revision.at(0).name, QStringLiteral("0.0.0.0"));
    QCOMPARE(p.revision.at(0).modifier, QStringLiteral("m"));
    QCOMPARE(p.release.at(0).revision, QStringLiteral("0.0.0.0"));
    QCOMPARE(p.distrib.destination.at(0).port, 21);
    QVERIFY(p.requiretestforrelease);
    QVERIFY(!p.requireacceptedforrelease); // a new project would have it on
    QVERIFY(!p.allowdelete);

    // No project section at all: an empty project, and still a success.
    QVERIFY(writeFile(file, "[other]\nx=1\n"));
    tprojectrecord empty;
    QVERIFY(ReadProjectFile(empty, file));
    QVERIFY(empty.name.isEmpty());
    QCOMPARE(empty.revisions, 0);
}

// The count in the project section rules, not the number of sections present: with revisions=2 the
// section rev2 is ignored although it is complete.
void TestProjectFile::countsBoundWhatIsRead()
{
    const QString file = path(QStringLiteral("c.hrp"));
    QVERIFY(writeFile(file, "[project]\nname=C\nrevisions=2\n[rev0]\nname=a\n[rev1]\nname=b\n[rev2]\nname=c\n"));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, file));
    QCOMPARE(p.revisions, 2);
    QCOMPARE(p.revision.size(), 2);
    QCOMPARE(p.revision.at(1).name, QStringLiteral("b"));
}

// Saving merges into the existing file instead of rewriting it from nothing. The deleted
// revision's section therefore stays on disk, and only the lowered count, 2 instead of 3, keeps it
// from being read again.
void TestProjectFile::keysNoLongerWrittenStayInTheFile()
{
    const QString file = path(QStringLiteral("k.hrp"));
    QVERIFY(writeFile(file,
                      "[project]\nname=K\nrevisions=3\nfuture=kept\n[rev0]\nname=a\n[rev1]\nname=b\n[rev2]\nname=c\n"
                      "[plugin]\nsetting=1\n"));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, file));
    // The file has no allowdelete key, which reads as off, so deleting is allowed here before the
    // revision is removed.
    p.allowdelete = true;
    QVERIFY(DeleteRevisionByName(p, QStringLiteral("c")));
    QVERIFY(WriteProjectFile(p, file));
    const IniFile ini(file);
    QCOMPARE(ini.readString(QStringLiteral("project"), QStringLiteral("future")), QStringLiteral("kept"));
    QCOMPARE(ini.readString(QStringLiteral("rev2"), QStringLiteral("name")), QStringLiteral("c"));
    QCOMPARE(ini.readString(QStringLiteral("plugin"), QStringLiteral("setting")), QStringLiteral("1"));
    tprojectrecord again;
    QVERIFY(ReadProjectFile(again, file));
    QCOMPARE(again.revisions, 2);
}

void TestProjectFile::savingKeepsPreviousVersionAsBak()
{
    const QString file = path(QStringLiteral("b.hrp"));
    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    // The first save has no earlier version to keep, so no copy may appear.
    QVERIFY(!QFile::exists(file + QStringLiteral(".bak")));
    const QByteArray first = readFile(file);
    p.state = QStringLiteral("Released");
    QVERIFY(WriteProjectFile(p, file));
    QCOMPARE(readFile(file + QStringLiteral(".bak")), first);
    QVERIFY(readFile(file).contains("state=Released"));
    QVERIFY(leftovers(m_dir->path()).isEmpty());

    // A save stopped between keeping the previous version and writing the
    // new one leaves the ".bak" as a second name of the file itself.
    QVERIFY(QFile::remove(file + QStringLiteral(".bak")));
    // A hard link, so both names share one content. If the next save wrote into the file in place,
    // the copy would change along with it; the new version has to arrive as a separate file that
    // takes over the name.
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + QStringLiteral(".bak")).constData()),
             0);
    const QByteArray second = readFile(file);
    p.state = QStringLiteral("Archived");
    QVERIFY(WriteProjectFile(p, file));
    QCOMPARE(readFile(file + QStringLiteral(".bak")), second);
    QVERIFY(readFile(file).contains("state=Archived"));
    QVERIFY2(leftovers(m_dir->path()).isEmpty(), qPrintable(leftovers(m_dir->path()).join(u' ')));
    // Saving again does not change the copy through the file.
    p.state = QStringLiteral("Again");
    QVERIFY(WriteProjectFile(p, file));
    QVERIFY(readFile(file + QStringLiteral(".bak")).contains("state=Archived"));
}

// A false result does not mean the record is unchanged. When the file is missing but its ".bak"
// exists, the record is filled from the copy and the call still returns false; with neither
// present, the record keeps what it had.
void TestProjectFile::missingFileFallsBackToBak()
{
    const QString file = path(QStringLiteral("gone.hrp"));
    QVERIFY(writeFile(file + QStringLiteral(".bak"), "[project]\nname=FromBackup\n"));
    tprojectrecord p;
    p.lastupdated = 0;
    QVERIFY(!ReadProjectFile(p, file));
    QCOMPARE(p.name, QStringLiteral("FromBackup"));
    // Set to 0 before the call, so another value shows that loading from the copy also stamps the
    // record.
    QVERIFY(p.lastupdated != 0);

    tprojectrecord none;
    none.name = QStringLiteral("kept");
    QVERIFY(!ReadProjectFile(none, path(QStringLiteral("nothing.hrp"))));
    QCOMPARE(none.name, QStringLiteral("kept"));
}

void TestProjectFile::unreadableFileLeavesRecordAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("device") << "device";
}

void TestProjectFile::unreadableFileLeavesRecordAlone()
{
    // A project file that exists but cannot be read must not open as an
    // empty project that a later save would write over the real one; a pipe
    // or a device must not hang or exhaust the program.
    QFETCH(QString, kind);
    // Three things that are not regular files take this name in turn. Opening a pipe that has no
    // writer would block, and reading the zero device would never reach an end, so the kind must
    // be checked before any reading starts.
    const QString file = path(QStringLiteral("x.hrp"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(file));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {file}), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    tprojectrecord p = fullProject();
    QString error;
    QVERIFY(!ReadProjectFile(p, file, &error));
    QCOMPARE(error, QStringLiteral("Cannot read ") + file + QStringLiteral(": it is not a regular file"));
    // The sample's values are still there, so the failed read neither cleared nor partly filled
    // the record.
    QCOMPARE(p.name, QStringLiteral("Tool"));
    QCOMPARE(p.revisions, 3);
}

void TestProjectFile::valuesReadBackAsWritten()
{
    // A name with a blank at either end names an archive; read back without
    // it, the archive could never be found again.
    const QString file = path(QStringLiteral("q.hrp"));
    tprojectrecord p = fullProject();
    // A blank in front, a blank behind, quotes that belong to the value, and a value of blanks
    // alone: each would be lost if the reader trimmed or unquoted text that the writer had not
    // protected.
    p.revision[0].name = QStringLiteral(" 1.0");
    p.revision[1].name = QStringLiteral("1.1 ");
    p.release[0].name = QStringLiteral("\"R1\"");
    p.publisher = QStringLiteral("  ");
    QVERIFY(WriteProjectFile(p, file));
    tprojectrecord back;
    QVERIFY(ReadProjectFile(back, file));
    QCOMPARE(back.revision[0].name, QStringLiteral(" 1.0"));
    QCOMPARE(back.revision[1].name, QStringLiteral("1.1 "));
    QCOMPARE(back.release[0].name, QStringLiteral("\"R1\""));
    QCOMPARE(back.publisher, QStringLiteral("  "));
}

void TestProjectFile::fileOfAnotherCodePageSurvivesSaves()
{
    // Written by an older copy on Windows in its code page.
    const QString file = path(QStringLiteral("w.hrp"));
    // The byte fc is ü in the Western Windows code page but is not valid UTF-8, so the reader has
    // to take the file as code page text.
    const QByteArray old("[project]\r\nname=Tool\r\npublisher=M\xfcller\r\n");
    QVERIFY(writeFile(file, old));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, file));
    QCOMPARE(p.publisher, QStringLiteral("Müller"));
    QVERIFY(WriteProjectFile(p, file));
    // The copy keeps the old bytes as they were; only the new file is turned into UTF-8, where ü
    // is c3 bc.
    QCOMPARE(readFile(file + QStringLiteral(".bak")), old);
    QVERIFY(readFile(file).contains("publisher=M\xc3\xbcller\r\n"));
    tprojectrecord again;
    QVERIFY(ReadProjectFile(again, file));
    QCOMPARE(again.publisher, QStringLiteral("Müller"));
    // The text must not be converted a second time: the copy made by this save is the first save's
    // output and still has c3 bc.
    QVERIFY(WriteProjectFile(again, file));
    QVERIFY(readFile(file + QStringLiteral(".bak")).contains("publisher=M\xc3\xbcller\r\n"));
}

void TestProjectFile::badFilesLoadWithoutHarm_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("revisions");
    QTest::newRow("empty") << QByteArray() << 0;
    // The length is given because the data contains zero bytes, at which the constructor would
    // otherwise stop. The literal is split after 7f since the E that follows would be taken as
    // another hex digit.
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\x00\x00[project]\x00revisions=9",
                                          30)
                            << 0;
    // Counts are bounded by the sections of their kind that the file holds.
    QTest::newRow("truncated") << QByteArray("[project]\r\nname=T\r\nrevisions=3\r\n[rev0]\r\nname=a\r\n[rev1]\r\nna")
                               << 2;
    // The number fits an int, so it is the section count that limits it: one rev0 section allows
    // one revision. Without that limit the reader would try to build two billion records.
    QTest::newRow("absurd count") << QByteArray("[project]\nname=A\nrevisions=2000000000\nreleases=2000000000\n"
                                                "custom_locations=2000000000\n[rev0]\nname=x\n"
                                                "[distrib]\nfnames=2000000000\ndestinations=2000000000\n")
                                  << 1;
    QTest::newRow("negative count") << QByteArray("[project]\nname=N\nrevisions=-5\nreleases=-1\n") << 0;
    // The first project section wins. Had the second one counted, its 9 would have been cut to the
    // two rev sections, giving 2 and not 1.
    QTest::newRow("duplicate sections") << QByteArray("[project]\nname=A\nrevisions=1\n[project]\nname=B\n"
                                                      "revisions=9\n[rev0]\nname=x\n[rev0]\nname=y\n")
                                        << 1;
    QTest::newRow("hex count") << QByteArray("[project]\nrevisions=0x2\n[rev0]\n[rev1]\n") << 2;
    // Sections named revx and rev-1 do not count as revisions, so 999999 comes down to 1 in spite
    // of a hundred thousand other sections.
    QTest::newRow("sections of other kinds") << (QByteArray("[project]\nrevisions=999999\nreleases=999999\n"
                                                            "custom_locations=999999\n[rev0]\n")
                                                 + QByteArray("[x]\n").repeated(100000) + "[rel]\n[revx]\n[rev-1]\n")
                                             << 1;
    // A section named rev followed by nothing but zeros still counts as a revision's, which gives
    // 1. The long name is there for the length limit checked in the test.
    QTest::newRow("long lines") << (QByteArray("[project]\nname=") + QByteArray(100000, 'n') + "\nrevisions=1\n[rev"
                                    + QByteArray(100000, '0') + "]\n")
                                << 1;
}

// Reading succeeds for each of these contents; damage shows as fewer records, not as an error.
// Counts and list sizes must agree afterwards, because other code may use the count as the limit
// when it walks the list.
void TestProjectFile::badFilesLoadWithoutHarm()
{
    QFETCH(QByteArray, content);
    QFETCH(int, revisions);
    const QString file = path(QStringLiteral("bad.hrp"));
    QVERIFY(writeFile(file, content));
    tprojectrecord p;
    QVERIFY(ReadProjectFile(p, file));
    QCOMPARE(p.revisions, revisions);
    QCOMPARE(p.revision.size(), revisions);
    QVERIFY(p.releases >= 0 && p.releases == p.release.size());
    QVERIFY(p.custom_locations == p.custom_location.size());
    QVERIFY(p.distrib.filenames == p.distrib.filename.size() && p.distrib.filenames < 100);
    QVERIFY(p.distrib.destinations == p.distrib.destination.size() && p.distrib.destinations < 100);
    QVERIFY(p.name.size() <= IniFile::MaxValueLength);
    // And it can be written back and read again.
    QVERIFY(WriteProjectFile(p, file));
    tprojectrecord again;
    QVERIFY(ReadProjectFile(again, file));
    // Writing back what was understood must not change how many revisions the next read finds.
    QCOMPARE(again.revisions, revisions);
}

void TestProjectFile::numberedSectionsAreFoundByName_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in order") << QByteArray("[project]\nrevisions=2\n[rev0]\nname=a\n[rev1]\nname=b\n")
                              << QStringList{"a", "b"};
    // Names match without regard to case or to blanks inside the brackets, and the number decides
    // the place in the list, not the order in the file.
    QTest::newRow("any order and case") << QByteArray("[project]\nrevisions=2\n[REV1]\nname=b\n[ rev0 ]\nname=a\n")
                                        << QStringList{"a", "b"};
    QTest::newRow("before the project") << QByteArray("[rev0]\nname=early\n[project]\nrevisions=1\n")
                                        << QStringList{"early"};
    // "rev01" counts as a revision's section but is not "rev1".
    QTest::newRow("leading zero") << QByteArray("[project]\nrevisions=2\n[rev0]\nname=a\n[rev01]\nname=b\n")
                                  << QStringList{"a", "0.0.0.0"};
    QTest::newRow("first of equal sections and keys")
        << QByteArray("[project]\nrevisions=1\n[rev0]\nname=x\nNAME=z\n[Rev0]\nname=y\n") << QStringList{"x"};
    // The two bytes are a zero from another script in UTF-8. Such a digit does not make the
    // section rev0, so the revision falls back to the default name.
    QTest::newRow("other digits") << QByteArray("[project]\nrevisions=1\n[rev\xd9\xa0]\nname=u\n")
                                  << QStringList{"0.0.0.0"};
}

// The revisions' sections are read as the file passes, not looked up in a
// document: each is found by its name as before.
void TestProjectFile::numberedSectionsAreFoundByName()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    tprojectrecord p;
    // Parses the bytes directly, without a file, so nothing but the section search is being
    // tested.
    ReadProjectData(p, content);
    QStringList read;
    for (const trevisionrecord& r : std::as_const(p.revision))
        read << r.name;
    QCOMPARE(read, names);
    QCOMPARE(p.revisions, int(names.size()));
}

void TestProjectFile::everyLineEndReadsAndSurvivesASave_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("lone CR") << QByteArray("\r");
    QTest::newRow("LF CR") << QByteArray("\n\r");
}

// A file of any line end reads whole, and saving it keeps every record:
// read as one long line, the revisions after the first and the
// destinations were dropped by the next save.
void TestProjectFile::everyLineEndReadsAndSurvivesASave()
{
    QFETCH(QByteArray, lineEnd);
    QByteArray content = readFile(QStringLiteral(VELLUM_TEST_DATA "/project/everyfield.hrp"));
    // Makes sure that the stored file really has CR LF ends, because otherwise the replacement
    // below would change nothing and the rows would all test the same content.
    QVERIFY(content.contains("\r\n[rev2]\r\n"));
    content.replace("\r\n", lineEnd);
    const QString file = path(QStringLiteral("Tool.hrp"));
    QVERIFY(writeFile(file, content));

    // The first pass reads the converted file and saves it; the second reads that result. The
    // checks are the same, so a record dropped by either step shows up.
    for (int pass = 0; pass < 2; ++pass) {
        tprojectrecord p;
        QVERIFY(ReadProjectFile(p, file));
        const tprojectrecord e = fullProject();
        QCOMPARE(p.revision.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(sameRevision(p.revision.at(i), e.revision.at(i)), qPrintable(p.revision.at(i).name));
        QCOMPARE(p.releases, 2);
        QCOMPARE(p.custom_locations, 2);
        QCOMPARE(p.distrib.filename, e.distrib.filename);
        QCOMPARE(p.distrib.destinations, 2);
        QCOMPARE(p.distrib.destination.at(1).folder, e.distrib.destination.at(1).folder);
        QCOMPARE(p.distrib.history, e.distrib.history);
        QCOMPARE(p.ChecklistFilename, e.ChecklistFilename);
        // The second pass reads what the save wrote.
        QVERIFY(WriteProjectFile(p, file));
    }
}

// One row for each step of a save at which the hook can report a failure.
void TestProjectFile::failedWriteLosesNothing_data()
{
    QTest::addColumn<int>("stage");
    QTest::newRow("create") << int(SafeFileTesting::Stage::Create);
    QTest::newRow("write") << int(SafeFileTesting::Stage::Write);
    QTest::newRow("flush") << int(SafeFileTesting::Stage::Flush);
    QTest::newRow("rename") << int(SafeFileTesting::Stage::Rename);
}

// Saves twice before the failure so that the ".bak" holds the first version and the file the
// second. After the failed third save both hold the second: the copy is renewed before the step
// that fails.
void TestProjectFile::failedWriteLosesNothing()
{
    QFETCH(int, stage);
    const QString file = path(QStringLiteral("f.hrp"));
    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    p.state = QStringLiteral("second");
    QVERIFY(WriteProjectFile(p, file));
    const QByteArray before = readFile(file);

    SafeFileTesting::setRenameRetry(3, 1);
    SafeFileTesting::setFaultHook(
        [&](SafeFileTesting::Stage s, const QString& target) { return int(s) == stage && target == file; });
    p.state = QStringLiteral("third");
    p.modified = 123;
    QString error;
    QVERIFY(!WriteProjectFile(p, file, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Unable to write to ") + file), qPrintable(error));
    // The record still counts as modified, so the user's changes are not taken for saved.
    QCOMPARE(p.modified, 123.0);
    QCOMPARE(readFile(file), before);
    // The ".bak" holds the version that was on disk before this save.
    QCOMPARE(readFile(file + QStringLiteral(".bak")), before);
    QVERIFY(leftovers(m_dir->path()).isEmpty());
}

void TestProjectFile::refusedReplaceIsRetried()
{
    const QString file = path(QStringLiteral("r.hrp"));
    int refusals = 2;
    SafeFileTesting::setRenameRetry(5, 1);
    SafeFileTesting::setFaultHook([&](SafeFileTesting::Stage s, const QString&) {
        // The counter goes down only at renames, because the stage is tested first. With 2 to
        // start, the first two are refused and the third goes through, within the limit set above.
        return s == SafeFileTesting::Stage::Rename && refusals-- > 0;
    });
    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    QVERIFY(readFile(file).contains("name=Tool"));
}

void TestProjectFile::abandonedTemporariesAreRemoved()
{
    // What writers killed while saving left beside the file: gone with the
    // next save, unless their writer may still be at work.
    const QString file = path(QStringLiteral("t.hrp"));
    // Yields a process id that has just ended. The child leaves through _exit so that it does not
    // run the exit handlers or flush the buffers it shares with the test, and waiting for it frees
    // the id.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Cuts off the part after the last hyphen, the process id, and keeps what names the machine. A
    // tag like box~a-77 would give box~a.
    const QString here = ProcessTag().section(u'-', 0, -2);
    const QString ended = QStringLiteral(".t.hrp.%1-%2.abc.tmp").arg(here).arg(child);
    // The parent process is sure to be running and is not this one, so its file must stay.
    const QString running = QStringLiteral(".t.hrp.%1-%2.abc.tmp").arg(here).arg(::getppid());
    const QString farFresh = QStringLiteral(".t.hrp.far-host-12.abc.tmp");
    const QString farOld = QStringLiteral(".t.hrp.far-host-13.abc.tmp");
    const QString otherFile = QStringLiteral(".other.hrp.%1-%2.abc.tmp").arg(here).arg(child);
    // A container with this host name names its writers by its own process
    // ids: one not running here may well run there.
    QString host = QSysInfo::machineHostName();
    // Turns everything except ASCII letters and digits into an underscore, as in my-box.lan, which
    // becomes my_box_lan. The names built from it below then differ from this machine's own tag
    // only where intended.
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
            c = u'_';
    }
    const QString twin = QStringLiteral(".t.hrp.%1~other-%2.abc.tmp").arg(host).arg(child);
    const QString olderTwin = QStringLiteral(".t.hrp.%1-%2.abc.tmp").arg(host).arg(child);
    // Another target whose name starts with this one's.
    const QString lockTemporary = QStringLiteral(".t.hrp.lock.%1-%2.abc.tmp").arg(here).arg(child);
    for (const QString& name : {ended, running, farFresh, farOld, otherFile, twin, olderTwin, lockTemporary})
        QVERIFY(writeFile(path(name), "partial"));
    // Dated back by a day to show that an old time stamp alone does not get another machine's file
    // removed.
    QFile old(path(farOld));
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    old.close();

    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    QStringList left = leftovers(m_dir->path());
    left.sort();
    // Another machine's is judged by how long this process watched it
    // unchanged, never by its time stamp (another machine's clock).
    QStringList expected{running, farFresh, farOld, otherFile, twin, olderTwin, lockTemporary};
    expected.sort();
    QCOMPARE(left, expected);
}

void TestProjectFile::fullDiskLosesNothing()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs root");
    // A disk of 64 KB is filled up in a moment, and the mount keeps the test from filling a real
    // one.
    SmallDisk disk(path(QStringLiteral("disk")), QStringLiteral("size=64k"));
    if (!disk.mounted())
        QSKIP("cannot mount a tmpfs here");
    const QString file = path(QStringLiteral("disk/p.hrp"));
    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    const QByteArray before = readFile(file);
    // Fill the disk, then try to save a project that no longer fits.
    QFile filler(path(QStringLiteral("disk/filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // Flushed after each block because the write alone may only reach QFile's buffer; the full
    // disk shows up when the data is handed to the system.
    while (filler.write(block) == block.size() && filler.flush()) {}
    filler.close();
    // Adds 200 revisions with 200 characters of description each, at least 40,000 bytes, so that
    // the new version cannot fit into what is left.
    for (int i = 0; i < 200; ++i) {
        trevisionrecord r;
        r.name = QStringLiteral("9.9.%1").arg(i);
        r.description = QString(200, u'd');
        p.revision.append(r);
    }
    p.revisions = int(p.revision.size());
    p.modified = 7;
    QString error;
    QVERIFY(!WriteProjectFile(p, file, &error));
    QVERIFY2(error.contains(QStringLiteral("space")), qPrintable(error));
    QCOMPARE(p.modified, 7.0);
    QCOMPARE(readFile(file), before);
    QVERIFY(leftovers(path(QStringLiteral("disk"))).isEmpty());
}

void TestProjectFile::readOnlyFolderLosesNothing()
{
    if (::geteuid() != 0)
        QSKIP("mounting a read-only disk needs root");
    SmallDisk disk(path(QStringLiteral("ro")), QStringLiteral("size=1m"));
    if (!disk.mounted())
        QSKIP("cannot mount a tmpfs here");
    const QString file = path(QStringLiteral("ro/p.hrp"));
    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    // The second save creates the ".bak", so that both files can be compared after the disk has
    // become read-only.
    QVERIFY(WriteProjectFile(p, file));
    const QByteArray before = readFile(file);
    const QByteArray bak = readFile(file + QStringLiteral(".bak"));
    QVERIFY(disk.remountReadOnly());
    p.state = QStringLiteral("changed");
    QString error;
    QVERIFY(!WriteProjectFile(p, file, &error));
    QVERIFY2(error.contains(QStringLiteral("Read-only")), qPrintable(error));
    QCOMPARE(readFile(file), before);
    // Unlike a failure in the middle of a save, here not even the copy can be renewed, so it stays
    // at the version before.
    QCOMPARE(readFile(file + QStringLiteral(".bak")), bak);
}

// Two threads keep replacing the same file while the test reads it, and each read must give one of
// the two contents whole.
void TestProjectFile::concurrentWritersNeverTearTheFile()
{
    const QString file = path(QStringLiteral("shared.hrp"));
    QByteArray contents[2];
    for (int w = 0; w < 2; ++w) {
        // The contents differ in each of the 300 sections, all 0 in one and all 1 in the other, so
        // a mixture of the two would equal neither.
        IniFile ini;
        for (int i = 0; i < 300; ++i)
            ini.writeString(QStringLiteral("rev") + QString::number(i), QStringLiteral("name"), QString::number(w));
        contents[w] = ini.serialize();
    }
    // Written once before the threads start, so the first read already finds a file.
    QVERIFY(WriteFileAtomically(file, contents[0]));
    // Both threads count here, hence the atomic. Checks are made in the main thread; the writers
    // just report through this number.
    std::atomic<int> failures{0};
    auto writer = [&](int w) {
        for (int i = 0; i < 40; ++i) {
            if (!WriteFileAtomically(file, contents[w]))
                ++failures;
        }
    };
    QThread* a = QThread::create(writer, 0);
    QThread* b = QThread::create(writer, 1);
    a->start();
    b->start();
    for (int i = 0; i < 200; ++i) {
        const QByteArray seen = readFile(file);
        QVERIFY(seen == contents[0] || seen == contents[1]);
    }
    // Both must have ended before they are deleted, and before the contents they read through
    // references go out of scope.
    a->wait();
    b->wait();
    delete a;
    delete b;
    QCOMPARE(failures.load(), 0);
    QVERIFY(leftovers(m_dir->path()).isEmpty());
}

// A save puts a new file in place of the old one, and that would come with default permissions.
// Group write is included because the usual umask takes it away, so it would be lost unless the
// save copies the mode.
void TestProjectFile::writeKeepsFileMode()
{
    const QString file = path(QStringLiteral("m.hrp"));
    tprojectrecord p = fullProject();
    QVERIFY(WriteProjectFile(p, file));
    const QFile::Permissions shared =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(file, shared));
    QVERIFY(WriteProjectFile(p, file));
    // Qt also reports what the current user may do, as separate User bits. They were not part of
    // the mode that was set and are masked out.
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), shared);
}

// These calls fetch single values from a file without a project record, and answer with an empty
// string when there is nothing to fetch, including when the file does not exist.
void TestProjectFile::peeks()
{
    const QString file = path(QStringLiteral("peek.hrp"));
    QVERIFY(ReadLastRevisionName(file).isEmpty());
    QVERIFY(ReadProjectModifier(file).isEmpty());
    QVERIFY(writeFile(
        file, "[project]\nrevisions=2\nmodifier=carol\nlocked=bob\n[rev0]\nname=a\n[rev1]\nname=b\nmodifier=dave\n"));
    // The last revision comes from the count: revisions=2 leads to section rev1, whose name is b.
    QCOMPARE(ReadLastRevisionName(file), QStringLiteral("b"));
    QCOMPARE(ReadLastRevisionModifier(file), QStringLiteral("dave"));
    QCOMPARE(ReadProjectModifier(file), QStringLiteral("carol"));
    QCOMPARE(ReadProjectLock(file), QStringLiteral("bob"));
    // A rev0 section is present, but a count of 0 means there is no last revision. The negative
    // count below must give the same answer.
    QVERIFY(writeFile(file, "[project]\nrevisions=0\n[rev0]\nname=a\n"));
    QVERIFY(ReadLastRevisionName(file).isEmpty());
    QVERIFY(writeFile(file, "[project]\nrevisions=-3\n"));
    QVERIFY(ReadLastRevisionModifier(file).isEmpty());
}

// Supplies main for the test class. The moc output is included after it because a class with
// Q_OBJECT that is defined in a source file needs its generated code in that same file.
VELLUM_TEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
