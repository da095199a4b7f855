// The distribution run against real servers on 127.0.0.1 and real folders:
// what arrives where, the counters behind the final box, the log lines, the
// project's summary and history, and every way a server can fail.

#include "../revision/revisiontesthelpers.h"
#include "clirun.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "common/textutils.h"
#include "distribution/destinations.h"
#include "distribution/distribution.h"
#include "distribution/remotesession.h"
#include "endedprocess.h"
#include "loopbackservers.h"
#include "model/projectfile.h"
#include "revision/revisionarchive.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <sys/time.h>
#include <unistd.h>

using namespace RevisionTest;

namespace {

const QString kUser = QStringLiteral("vellum");
// An unusual text, so that finding it in a prompt or log line can only mean that the password was
// shown.
const QString kPassword = QStringLiteral("Pw-7f3a9c");

// Byte i is the low byte of i * 7919 / 8: 0 for i = 0, then 989 gives 0xDD and 1979 gives 0xBB.
// The same size gives the same bytes, so a test recomputes the expected content instead of keeping
// it. The product is unsigned and may wrap for large sizes, which is well defined.
QByteArray binaryPayload(int size)
{
    QByteArray data;
    data.resize(size);
    for (int i = 0; i < size; ++i)
        data[i] = char((quint32(i) * 7919u) >> 3);
    return data;
}

// The host has no scheme, which means plain FTP; the SFTP and FTPS tests replace the host
// afterwards. No key is trusted yet, as trust keeps its default.
tdestinationrecord ftpDestination(int port, const QString& folder, const QString& password = kPassword)
{
    tdestinationrecord d;
    d.host = QStringLiteral("127.0.0.1");
    d.port = port;
    d.username = kUser;
    d.password = password;
    d.folder = folder;
    return d;
}

// An empty host is what makes a destination a local folder.
tdestinationrecord folderDestination(const QString& folder)
{
    tdestinationrecord d;
    d.folder = folder;
    return d;
}

} // namespace

// A test writes source files, makes a revision archive from them, points the project at loopback
// servers or folders and runs a Distribution over the archive. Answers to the questions are queued
// in the scripted prompt before the run. Afterwards the test compares the server's or folder's
// tree, the counters, the last message and the log lines. The log lines begin with their level,
// such as 50 for a success and 75 for a failure.
class TestDistribution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void destinationPane();
    void destinationFiles();
    void deletedDestinationKeys();
    void refusesWithoutSelection();
    void toFolders();
    void hostileEntryNames();
    void folderLinksNotFollowed();
    void controlCharactersInNames();
    void damagedEntry();
    void largeEntryWhileExtracted();
    void toFtpServer_data();
    void toFtpServer();
    void serverFailures_data();
    void serverFailures();
    void serverWithoutRename();
    void sentWithoutWorkFiles();
    void manySmallFiles_data();
    void manySmallFiles();
    void largeEntriesWithoutRename();
    void largeEntryServerDrops();
    void selectedDestinationOnly();
    void stalledServerFailsOnce();
    void cancelRemovesPartialUpload_data();
    void cancelRemovesPartialUpload();
    void realReason_data();
    void realReason();
    void temporaryNameAsServerSeesIt();
    void leftoversRemoved();
    void abandonedWorkFoldersRemoved();
    void cliStopsOnSignal_data();
    void cliStopsOnSignal();
    void commands();
    void sftpServerKey();
    void ftpsCertificate();

private:
    QStringList manyEntries(int count);
    void setDestinations(const QVector<tdestinationrecord>& list)
    {
        // The project keeps the number of destinations apart from the list, so both are set
        // together.
        m_f->core.project.distrib.destination = list;
        m_f->core.project.distrib.destinations = int(list.size());
    }
    // Gives the caller a run that is opened but has nothing selected. Without an archive it takes
    // revision 1.0, which init() made.
    std::unique_ptr<Distribution> open(const QString& archive = QString())
    {
        DistributeRequest request;
        request.ProjectArchive = archive.isEmpty() ? m_f->archive(QStringLiteral("1.0")) : archive;
        request.ProjectIndex = 0;
        auto d = std::make_unique<Distribution>(m_f->core, request);
        d->open();
        // Short waits in seconds, set after open(), so that a server that never answers costs a
        // test seconds; a test that needs longer ones sets them again.
        d->timeouts = {2, 2, 2, 2};
        return d;
    }
    // Every text the person or the log saw; none may hold the password.
    void verifyNoPassword()
    {
        for (const QString& t : m_f->prompt.texts())
            QVERIFY2(!t.contains(kPassword), qPrintable(t));
        for (const QString& t : m_f->logLines())
            QVERIFY2(!t.contains(kPassword), qPrintable(t));
    }

    // Holds the core, the scripted prompt, the captured log and the temporary root; made anew for
    // each test.
    std::unique_ptr<Fixture> m_f;
    // The folder the test servers serve, so an uploaded file can be read straight from disk.
    QString m_serverRoot;
    QString m_target;
};

// Sets up the state the tests count on: revision 1.0 with three entries at different depths, and
// empty server and target folders.
void TestDistribution::init()
{
    m_f = std::make_unique<Fixture>();
    // Connected before anything else happens, so that no log line is missed.
    m_f->connectLog();
    QVERIFY(writeFile(m_f->source + QStringLiteral("/readme.txt"), "read me\n"));
    QVERIFY(writeFile(m_f->source + QStringLiteral("/docs/ref/index.html"), "<html>ref</html>\n"));
    // At 300 KiB it is larger than the 64 KiB after which the dropping server cuts a connection,
    // so it can serve as the upload that fails.
    QVERIFY(writeFile(m_f->source + QStringLiteral("/bin/tool.bin"), binaryPayload(300 * 1024)));
    // The archive is built from the source folder as it stands now; files written later need a
    // revision of their own.
    QVERIFY(m_f->makeRevision(QStringLiteral("1.0")));
    m_serverRoot = m_f->root + QStringLiteral("/server");
    m_target = m_f->root + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(m_serverRoot));
    QVERIFY(QDir().mkpath(m_target));
}

// Qt Test runs this after a failed test too, so the fixture of one test is gone before the next
// one begins.
void TestDistribution::cleanup()
{
    m_f.reset();
}

void TestDistribution::destinationPane()
{
    VellumCore& core = m_f->core;
    ScriptedPrompt& prompt = m_f->prompt;
    // A reference, not a copy: it shows each change the calls below make to the project.
    const tdistributionrecord& d = core.project.distrib;

    QVERIFY(!Destinations::add(core, DestinationFields{}));
    QCOMPARE(prompt.lastText(), QStringLiteral("Invalid definition for destination\nHost or Folder must be defined."));
    // The host is fine but the port lies above 65535, the highest there is, so the fields are
    // refused and nothing is added.
    QVERIFY(!Destinations::add(core, {QStringLiteral("ftp.example.org"), QStringLiteral("70000"), {}, {}, {}}));
    QCOMPARE(d.destinations, 0);
    // A refused destination must not mark the project as changed.
    QCOMPARE(core.project.modified, 0.0);

    // A folder without a host is enough for a destination, and so is a host without a folder just
    // below.
    QVERIFY(Destinations::add(core, {{}, QStringLiteral("21"), {}, {}, QStringLiteral("/srv/drop")}));
    QCOMPARE(prompt.lastText(), QStringLiteral("Destination added."));
    QVERIFY(Destinations::add(
        core,
        {QStringLiteral("ftp.example.org"), QStringLiteral("2121"), QStringLiteral("u"), QStringLiteral("p"), {}}));
    // A host marks the line as FTP, and its folder stands in brackets, empty here because none was
    // given.
    QCOMPARE(Destinations::lines(d),
             QStringList({QStringLiteral("[DIR] /srv/drop"), QStringLiteral("[FTP] ftp.example.org ()")}));
    QCOMPARE(d.destination.at(1).port, 2121);
    QCOMPARE(d.destinations, 2);
    QVERIFY(core.project.modified != 0);
    QCOMPARE(core.project.modifier, QStringLiteral("alice"));

    // Reordering changes nothing at the ends and never marks the project.
    core.project.modified = 0;
    QVERIFY(!Destinations::moveUp(core, 0));
    QVERIFY(!Destinations::moveDown(core, 1));
    QVERIFY(Destinations::moveDown(core, 0));
    // The FTP destination is now first; moving it back from place 1 restores the order that the
    // later indexes count on.
    QCOMPARE(d.destination.at(0).host, QStringLiteral("ftp.example.org"));
    QVERIFY(Destinations::moveUp(core, 1));
    QCOMPARE(d.destination.at(0).folder, QStringLiteral("/srv/drop"));
    QCOMPARE(core.project.modified, 0.0);

    QVERIFY(!Destinations::modify(core, -1, Destinations::fieldsOf(d.destination.at(0))));
    QCOMPARE(prompt.lastText(), QStringLiteral("No distribution item selected."));
    // A trusted key stays with its server: changing the host drops it.
    core.project.distrib.destination[1].trust = QStringLiteral("SHA256:abc");
    DestinationFields fields = Destinations::fieldsOf(d.destination.at(1));
    // Another folder on the same server keeps the key.
    fields.folder = QStringLiteral("/pub");
    QVERIFY(Destinations::modify(core, 1, fields));
    QCOMPARE(d.destination.at(1).trust, QStringLiteral("SHA256:abc"));
    fields.host = QStringLiteral("sftp://other.example.org");
    QVERIFY(Destinations::modify(core, 1, fields));
    QCOMPARE(prompt.lastText(), QStringLiteral("Destination modified."));
    QVERIFY(d.destination.at(1).trust.isEmpty());

    // With two destinations the last valid index is 1, so 2 is refused.
    QVERIFY(!Destinations::remove(core, 2));
    QVERIFY(Destinations::remove(core, 0));
    // The list closes up after a removal, so the second destination is now at index 0 as well.
    QVERIFY(Destinations::remove(core, 0));
    QCOMPARE(prompt.lastText(), QStringLiteral("Destination deleted."));
    QCOMPARE(d.destinations, 0);
    QVERIFY(d.destination.isEmpty());
}

void TestDistribution::destinationFiles()
{
    VellumCore& core = m_f->core;
    ScriptedPrompt& prompt = m_f->prompt;
    const QString file = m_f->root + QStringLiteral("/site");

    // Export writes the fields as they stand, adding the extension.
    prompt.answerFile(file);
    // Export accepts empty fields that Add would refuse, as it saves what the pane shows.
    QVERIFY(Destinations::exportFile(core, DestinationFields{}));
    QCOMPARE(prompt.lastText(), QStringLiteral("Destination file saved."));
    QCOMPARE(prompt.lastFileRequest.filter, QStringLiteral("Destination files (*.ddest)|*.ddest"));
    QCOMPARE(prompt.lastFileRequest.startFolder, core.settings.mainpath);
    QCOMPARE(readFile(file + QStringLiteral(".ddest")),
             QByteArray("[destination]\r\nhost=\r\nport=21\r\nusername=\r\npassword=\r\nfolder=\r\n"));
    // It holds a password: readable by its owner alone, also where it
    // replaces a file others could read.
    QCOMPARE(QFile::permissions(file + QStringLiteral(".ddest")) & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Opens the file to group and others, so the second export has to narrow the rights of an
    // existing file.
    QVERIFY(QFile::setPermissions(file + QStringLiteral(".ddest"),
                                  QFile::permissions(file + QStringLiteral(".ddest")) | QFileDevice::ReadOther
                                      | QFileDevice::ReadGroup));

    // The password holds an equals sign and a semicolon, which an .ini reader could take for a
    // separator and a comment.
    const DestinationFields site{QStringLiteral("ftp.example.org"), QStringLiteral("2121"), QStringLiteral("deploy"),
                                 QStringLiteral("s3cr=t;x"), QStringLiteral("/pub/tool")};
    prompt.answerFile(file + QStringLiteral(".ddest"));
    QVERIFY(Destinations::exportFile(core, site));
    QCOMPARE(QFile::permissions(file + QStringLiteral(".ddest")) & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser);

    // Importing into another project gives the same five values.
    ResetProject(core.project);
    core.project.name = QStringLiteral("Other");
    DestinationFields imported;
    prompt.answerFile(file + QStringLiteral(".ddest"));
    // Importing fills the fields and also adds the destination, with no separate call of Add.
    QVERIFY(Destinations::importFile(core, imported));
    QCOMPARE(imported, site);
    QCOMPARE(core.project.distrib.destinations, 1);
    QCOMPARE(Destinations::fieldsOf(core.project.distrib.destination.at(0)), site);

    // A file without the section fills empty fields, which Add refuses.
    QVERIFY(writeFile(m_f->root + QStringLiteral("/other.ddest"), "[elsewhere]\nhost=x\n"));
    prompt.answerFile(m_f->root + QStringLiteral("/other.ddest"));
    QVERIFY(!Destinations::importFile(core, imported));
    // The fields were overwritten with empty ones even though the import failed; the old values of
    // the site are not kept.
    QCOMPARE(imported, DestinationFields{});
    QCOMPARE(prompt.lastText(), QStringLiteral("Invalid definition for destination\nHost or Folder must be defined."));
    QCOMPARE(core.project.distrib.destinations, 1);

    // A file that cannot be read says why, not that the fields are empty.
    const QString folder = m_f->root + QStringLiteral("/folder.ddest");
    QVERIFY(QDir().mkpath(folder));
    prompt.answerFile(folder);
    QVERIFY(!Destinations::importFile(core, imported));
    QCOMPARE(prompt.lastText(), QStringLiteral("Cannot read ") + folder + QStringLiteral(": it is not a regular file"));
    const QString large = m_f->root + QStringLiteral("/large.ddest");
    // The filling comes on top of the 21 bytes before it, so the file is 21 bytes over the limit.
    // Its host is valid, which leaves the size as the one reason to refuse it.
    QVERIFY(writeFile(large, "[destination]\nhost=x\n" + QByteArray(Destinations::kMaxDestinationFileSize, ';')));
    prompt.answerFile(large);
    QVERIFY(!Destinations::importFile(core, imported));
    QVERIFY2(
        prompt.lastText().startsWith(QStringLiteral("Cannot read ") + large + QStringLiteral(": it is larger than")),
        qPrintable(prompt.lastText()));
    // None of the refused files added a destination.
    QCOMPARE(core.project.distrib.destinations, 1);
}

// A deleted destination takes its keys, its password among them, out of
// the project file; keys of the destinations left and unknown keys stay.
void TestDistribution::deletedDestinationKeys()
{
    VellumCore& core = m_f->core;
    // A password of its own, so a search of the project file finds this destination's key and no
    // other.
    tdestinationrecord second = ftpDestination(2121, QStringLiteral("/b"), QStringLiteral("second-secret"));
    setDestinations({ftpDestination(21, QStringLiteral("/a")), second, folderDestination(m_target)});
    const QString file = m_f->root + QStringLiteral("/keys.hrp");
    QVERIFY(WriteProjectFile(core.project, file));
    {
        IniFile ini(file);
        // An unknown key that carries the number of a destination goes with that destination,
        // while the key "other" below, which carries none, has to stay.
        ini.writeString(QStringLiteral("distrib"), QStringLiteral("dest2note"), QStringLiteral("another version's"));
        ini.writeString(QStringLiteral("distrib"), QStringLiteral("other"), QStringLiteral("1"));
        QVERIFY(ini.save());
    }
    QVERIFY(readFile(file).contains("dest1pass=second-secret"));
    QVERIFY(Destinations::remove(core, 1));
    // The former third destination has moved to index 1, so this removes it and leaves the first
    // alone.
    QVERIFY(Destinations::remove(core, 1));
    // Written over the file that still holds the old keys, so they must be taken out and not
    // merely left unwritten.
    QVERIFY(WriteProjectFile(core.project, file));
    const QByteArray written = readFile(file);
    QVERIFY2(!written.contains("second-secret"), written.constData());
    QVERIFY(!written.contains("dest1") && !written.contains("dest2"));
    QVERIFY(written.contains("dest0pass=") && written.contains("destinations=1") && written.contains("other=1"));
}

void TestDistribution::refusesWithoutSelection()
{
    setDestinations({folderDestination(m_target)});
    auto run = open();
    // Entries come with their full path inside the archive and in sorted order, directories mixed
    // with files.
    QCOMPARE(run->entries(),
             QStringList({QStringLiteral("bin/tool.bin"), QStringLiteral("docs/ref/index.html"),
                          QStringLiteral("readme.txt")}));
    QVERIFY(run->selection().isEmpty());
    QCOMPARE(run->statusText(), QStringLiteral("0 file(s) selected to 1 destination(s)"));
    // Refused before any question: the one message is the whole list of prompts, so no answer has
    // to be queued.
    QVERIFY(!run->distribute());
    QCOMPARE(m_f->prompt.texts(), QStringList{QStringLiteral("No file(s) selected to distribute.")});
    QCOMPARE(m_f->core.project.distrib.lastdistributed, 0.0);

    // Answering No stops too, and leaves no limit to one destination behind.
    run->setSelection({QStringLiteral("readme.txt")});
    m_f->prompt.answer(false);
    QVERIFY(!run->distributeSelected(0));
    // -1 stands for all destinations. distributeSelected(0) sets a limit for its run, and a limit
    // left behind would narrow the next full run.
    QCOMPARE(run->FDistribSelected, -1);
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Continue to distribute selected 1 files?"));
    QVERIFY(QDir(m_target).isEmpty());
}

void TestDistribution::toFolders()
{
    const QString notes = ChangeNotesPath(m_f->archive(QStringLiteral("1.0")));
    // The notes are a file of their own outside the archive, which is why they need a separate
    // option and a separate check.
    QVERIFY(writeFile(notes, "Fixed the frobnicator\n"));
    const QString second = m_f->root + QStringLiteral("/second");
    QVERIFY(QDir().mkpath(second));
    setDestinations({folderDestination(m_target), folderDestination(second)});
    // A file the copy replaces.
    QVERIFY(writeFile(m_target + QStringLiteral("/docs/ref/index.html"), "old"));

    auto run = open();
    run->setSelection({QStringLiteral("readme.txt"), QStringLiteral("docs/ref/index.html")});
    run->includeSubFolders = true;
    run->includeChangeNotes = true;
    QList<int> destinationSteps;
    // Collects the percentages as they come, to compare the whole series later.
    run->onDestinationProgress = [&](int percent) { destinationSteps << percent; };
    m_f->prompt.answer(true);
    QVERIFY(run->distribute());

    for (const QString& folder : {m_target, second}) {
        QCOMPARE(readFile(folder + QStringLiteral("/readme.txt")), QByteArray("read me\n"));
        QCOMPARE(readFile(folder + QStringLiteral("/docs/ref/index.html")), QByteArray("<html>ref</html>\n"));
        // The notes go into the destination folder itself, never the sub-folder.
        QCOMPARE(readFile(folder + QStringLiteral("/Tool1.0.txt")), QByteArray("Fixed the frobnicator\n"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/docs/ref/Tool1.0.txt")));
    }
    // One report before each destination: 0 of 2 gives 0 and 1 of 2 gives 50, so the run itself
    // sends no 100.
    QCOMPARE(destinationSteps, QList<int>({0, 50}));
    // Two entries to two destinations make four; the notes are copied as well but not counted.
    QCOMPARE(run->counters().filesAttempted, 4);
    QCOMPARE(run->counters().filesSent, 4);
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 4 files succesfully."));
    QVERIFY(m_f->logged(QStringLiteral("Distributed 4 files succesfully."), 50));
    QVERIFY(m_f->logged(
        QStringLiteral("File \"docs/ref/index.html\" copied to ") + m_target + QStringLiteral(" succesfully."), 50));
    // The notes are logged with their full path, as they are no entry of the archive.
    QVERIFY(m_f->logged(QStringLiteral("File \"") + notes + QStringLiteral("\" copied to ") + second
                            + QStringLiteral(" succesfully."),
                        50));

    const tdistributionrecord& d = m_f->core.project.distrib;
    // The stored time is compared exactly with a later call, so the clock must stand still during
    // the test.
    QCOMPARE(d.lastdistributed, Clock::now());
    QCOMPARE(d.distributedby, QStringLiteral("alice"));
    QCOMPARE(d.distributedversion, QStringLiteral("1.0"));
    // Each history entry ends with a caret, which SplitCaretList uses to part them.
    QCOMPARE(d.history,
             LocaleFormat::DateTimeToStr(Clock::now()) + QStringLiteral("> Revision 1.0 distributed by alice^"));
    QVERIFY(m_f->core.project.modified != 0);
    QCOMPARE(Destinations::summaryText(d), LocaleFormat::DateTimeToStr(Clock::now()) + QStringLiteral(", alice (1.0)"));
    // Nothing is left in the work folder.
    QVERIFY(QDir(m_f->core.settings.mainpath + QStringLiteral("distribute"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());

    // Without sub-folders every entry lands in the folder itself. A missing
    // folder is one unreachable destination: no history entry.
    QVERIFY(QDir(second).removeRecursively());
    // The copy from the first run has to go, or the check that nothing lands in the sub-folder now
    // would find it.
    QVERIFY(QFile::remove(m_target + QStringLiteral("/docs/ref/index.html")));
    run->includeSubFolders = false;
    run->includeChangeNotes = false;
    m_f->prompt.clear();
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    QCOMPARE(readFile(m_target + QStringLiteral("/index.html")), QByteArray("<html>ref</html>\n"));
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("/docs/ref/index.html")));
    QVERIFY(m_f->prompt.has(ScriptedPrompt::Kind::Warning,
                            QStringLiteral("Folder ") + second + QStringLiteral(" does not exist.")));
    // The entries for the missing folder are not counted as attempted, so all files attempted were
    // sent (2/2) although one of two destinations failed.
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 2/2 files.\n1/2 destinations."));
    QVERIFY(m_f->logged(QStringLiteral("Distributed 2/2 files. 1/2 destinations."), 50));
    // Still the one entry from the first run: an incomplete run adds none.
    QCOMPARE(SplitCaretList(d.history).size(), 1);

    // Closing stores the selection in list order; it marks the project only
    // when the number of names changed.
    m_f->core.project.modified = 0;
    // Given in the opposite order on purpose; the stored names follow the order of the entry list.
    run->setSelection({QStringLiteral("readme.txt"), QStringLiteral("bin/tool.bin")});
    run->close();
    QCOMPARE(d.filename, QVector<QString>({QStringLiteral("bin/tool.bin"), QStringLiteral("readme.txt")}));
    QVERIFY(m_f->core.project.modified != 0);
    m_f->core.project.modified = 0;
    // Two names as before, one of them different: the new names are stored but the project stays
    // unmarked.
    run->setSelection({QStringLiteral("readme.txt"), QStringLiteral("docs/ref/index.html")});
    run->close();
    QCOMPARE(d.filename, QVector<QString>({QStringLiteral("docs/ref/index.html"), QStringLiteral("readme.txt")}));
    QCOMPARE(m_f->core.project.modified, 0.0);
    run->setSelection({QStringLiteral("readme.txt")});
    run->close();
    QCOMPARE(d.filenames, 1);
    // The next showing selects what was stored.
    QCOMPARE(open()->selection(), QStringList{QStringLiteral("readme.txt")});
}

void TestDistribution::hostileEntryNames()
{
    const QString archive = m_f->root + QStringLiteral("/bad_parent.zip");
    // A copy of the corpus file is used, so the shared test data is not touched.
    QVERIFY(QFile::copy(QStringLiteral(VELLUM_TEST_DATA "/zipcorpus/bad_parent.zip"), archive));
    // One level further down than usual, so that "../evil.txt" would land in m_target, where the
    // test can look for it.
    const QString inner = m_target + QStringLiteral("/inner");
    QVERIFY(QDir().mkpath(inner));
    setDestinations({folderDestination(inner)});
    auto run = open(archive);
    run->setSelection(run->entries());
    QCOMPARE(run->selection().size(), 2);
    // Needed for the test to mean anything: without sub-folders the directory part of the name
    // would not be used at all.
    run->includeSubFolders = true;
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    QCOMPARE(readFile(inner + QStringLiteral("/good.txt")), QByteArray("good"));
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("/evil.txt")));
    QVERIFY(!QFileInfo::exists(inner + QStringLiteral("/evil.txt")));
    // The good entry of the same archive still arrives, and the run reports failure because of the
    // other.
    QCOMPARE(run->counters().filesSent, 1);
    QVERIFY(m_f->logged(QStringLiteral("Failed to extract file \"../evil.txt\" from archive."), 75));
}

// One damaged entry among good ones: the good ones still arrive, whichever
// batch of the extraction ahead they shared with it, and the damaged one is
// reported by the archive component for each destination and arrives nowhere.
// A link inside a folder destination is never followed: a folder level that
// is one refuses the file, naming the link; a file of that name is replaced
// by the copy, not written through.
void TestDistribution::folderLinksNotFollowed()
{
    const QString elsewhere = m_f->root + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(writeFile(elsewhere + QStringLiteral("/secret.txt"), "keep\n"));
    // The first sub-folder on the way to docs/ref/index.html is a link to a folder outside the
    // destination.
    QVERIFY(QFile::link(elsewhere, m_target + QStringLiteral("/docs")));
    QVERIFY(QFile::link(elsewhere + QStringLiteral("/secret.txt"), m_target + QStringLiteral("/readme.txt")));
    setDestinations({folderDestination(m_target)});
    auto run = open();
    run->setSelection({QStringLiteral("docs/ref/index.html"), QStringLiteral("readme.txt")});
    run->includeSubFolders = true;
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    // No ref folder appeared here, so not even the missing levels were made through the link.
    QCOMPARE(treeEntries(elsewhere), QStringList{QStringLiteral("secret.txt")});
    QCOMPARE(readFile(elsewhere + QStringLiteral("/secret.txt")), QByteArray("keep\n"));
    // The link itself was replaced by a regular file; its former target keeps its content, as
    // checked above.
    QVERIFY(!QFileInfo(m_target + QStringLiteral("/readme.txt")).isSymLink());
    QCOMPARE(readFile(m_target + QStringLiteral("/readme.txt")), QByteArray("read me\n"));
    QVERIFY(m_f->logged(QStringLiteral("\"") + m_target + QStringLiteral("/docs\" is a symbolic link; ")
                            + QStringLiteral("\"docs/ref/index.html\" is not copied through it."),
                        75));
    QVERIFY(m_f->logged(
        QStringLiteral("Failed to copy file \"docs/ref/index.html\" to ") + m_target + QStringLiteral("."), 75));
    QCOMPARE(run->counters().filesSent, 1);
    // The destination counts as reached, as one refused file does not make the folder unreachable.
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 1/2 files.\n1/1 destinations."));
}

// An entry whose name holds a line break writes one log line, with the
// break written out, not a line of its own.
void TestDistribution::controlCharactersInNames()
{
    // Made by another tool: this program does not store such names.
    const QString archive = m_f->root + QStringLiteral("/crlf.zip");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    z.writestr('two\\r\\nlines.txt', 'x')\n"),
                  archive});
    QVERIFY(python.waitForFinished() && python.exitCode() == 0);
    setDestinations({folderDestination(m_target)});
    auto run = open(archive);
    // The selection takes the name with its real line break; the escaping happens in the log, not
    // in the entry list.
    run->setSelection({QStringLiteral("two\r\nlines.txt")});
    QCOMPARE(run->selection().size(), 1);
    m_f->prompt.answer(true);
    // Extraction refuses such a name; its log line shows the name as it is.
    QVERIFY(!run->distribute());
    QVERIFY(m_f->logged(QStringLiteral("Failed to extract file \"two\\r\\nlines.txt\" from archive."), 75));
    for (const QString& line : m_f->logLines())
        QVERIFY2(!line.contains(u'\r') && !line.contains(u'\n'), qPrintable(line));
    QCOMPARE(EscapeControlCharacters(QStringLiteral("a\tb\x1b[31m\u2028")), QStringLiteral("a\\tb\\x1B[31m\\u2028"));
}

void TestDistribution::damagedEntry()
{
    // Done before the run opens the archive, so the run meets the damage when it extracts the
    // entry.
    QVERIFY(damageZipEntry(m_f->archive(QStringLiteral("1.0")), "readme.txt", 0));

    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("normal"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    // A server and a folder take their files by different ways, so the damaged entry is tried on
    // both.
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub")), folderDestination(m_target)});
    auto run = open();
    run->setSelection(run->entries());
    QCOMPARE(run->selection().size(), 3);
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());

    for (const QString& folder : QStringList{m_serverRoot + QStringLiteral("/pub"), m_target}) {
        // Sub-folders are off by default, so both files lie at the top; readme.txt is missing
        // without leaving a partial or temporary file.
        QCOMPARE(treeEntries(folder), QStringList({QStringLiteral("index.html"), QStringLiteral("tool.bin")}));
        QCOMPARE(readFile(folder + QStringLiteral("/index.html")), QByteArray("<html>ref</html>\n"));
        QCOMPARE(readFile(folder + QStringLiteral("/tool.bin")), binaryPayload(300 * 1024));
    }
    // Three entries to two destinations: six attempts, of which the damaged entry costs one at
    // each, leaving four.
    QCOMPARE(run->counters().filesAttempted, 6);
    QCOMPARE(run->counters().filesSent, 4);
    // Once per destination, in the prompt and in the log alike.
    QCOMPARE(m_f->prompt.texts().filter(QStringLiteral("Cannot extract \"readme.txt\"")).size(), 2);
    QCOMPARE(m_f->logLines().filter(QStringLiteral("Failed to extract file \"readme.txt\" from archive.")).size(), 2);
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 4/6 files.\n2/2 destinations."));
}

// A large entry is sent while it is still being extracted. When it proves
// damaged near its end, its upload is abandoned: nothing of it stays on the
// server, under its name or a temporary one, and the component's message
// is shown as for any entry that cannot be extracted.
void TestDistribution::largeEntryWhileExtracted()
{
    // Data that does not compress: the damage is found only by the check
    // at the end, after every byte has been written.
    QByteArray payload(34 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. 34 MiB divides evenly by four, so filling
    // whole 32-bit numbers leaves no byte unset.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
    QVERIFY(writeFile(m_f->source + QStringLiteral("/large.bin"), payload));
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("normal"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub"))});
    const QString archive = m_f->archive(QStringLiteral("2.0"));
    const QStringList selection = {QStringLiteral("large.bin"), QStringLiteral("readme.txt")};

    auto run = open(archive);
    run->setSelection(selection);
    // The file bar follows the large entry as it goes, up to its full size.
    QList<qint64> positions;
    run->onFileProgress = [&](qint64 position, qint64 size) {
        // The small entry reports its progress to the same callback; the size tells the two apart.
        if (size == payload.size())
            positions << position;
    };
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    QVERIFY(readFile(m_serverRoot + QStringLiteral("/pub/large.bin")) == payload);
    QVERIFY(!positions.isEmpty());
    QCOMPARE(positions.last(), qint64(payload.size()));
    // The position may stand still but must not go back, for example by starting again from zero.
    QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));

    // Removes what the good run sent, so that an upload left by the damaged run cannot be mistaken
    // for it.
    QVERIFY(QDir(m_serverRoot + QStringLiteral("/pub")).removeRecursively());
    // Damaged in the middle of its data, yet seen only when the checksum is compared after the
    // last byte.
    QVERIFY(damageZipEntry(archive, "large.bin", 0.5));
    m_f->prompt.clear();
    // Opened again because the archive has changed since the first run read it.
    run = open(archive);
    run->setSelection(selection);
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    QCOMPARE(treeEntries(m_serverRoot + QStringLiteral("/pub")), QStringList{QStringLiteral("readme.txt")});
    QCOMPARE(run->counters().filesAttempted, 2);
    QCOMPARE(run->counters().filesSent, 1);
    QCOMPARE(m_f->prompt.texts().filter(QStringLiteral("Cannot extract \"large.bin\"")).size(), 1);
    QVERIFY(m_f->logged(QStringLiteral("Failed to extract file \"large.bin\" from archive."), 75));
    // The upload was broken off because of the archive, so the log must not blame the server for
    // it.
    QVERIFY(m_f->logLines().filter(QStringLiteral("Failed to send")).isEmpty());
}

void TestDistribution::toFtpServer_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("subFolders");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("docsAt"); // where docs/ref/index.html lands, below the server root
    QTest::addColumn<QString>("logged"); // the folder its log line names

    // The same folder is given twice in different forms: below the server root on disk, and as the
    // log names it with a leading slash.
    QTest::newRow("absolute folder, sub-folders, notes") << "/pub" << true << true << "pub/docs/ref"
                                                         << "/pub/docs/ref";
    QTest::newRow("flat into the folder") << "/pub" << false << false << "pub"
                                          << "/pub";
    // An empty folder means the folder the server puts the user in, here the server root.
    QTest::newRow("log-in folder") << "" << true << false << "docs/ref"
                                   << "/docs/ref";
    // A backslash counts as a separator, and the path has no leading slash: both levels are made
    // below the log-in folder.
    QTest::newRow("relative, missing levels made") << "drop\\new" << true << true << "drop/new/docs/ref"
                                                   << "/drop/new/docs/ref";
}

void TestDistribution::toFtpServer()
{
    QFETCH(QString, folder);
    QFETCH(bool, subFolders);
    QFETCH(bool, notes);
    QFETCH(QString, docsAt);
    QFETCH(QString, logged);

    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("normal"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    const QString notesFile = ChangeNotesPath(m_f->archive(QStringLiteral("1.0")));
    QVERIFY(writeFile(notesFile, "notes\n"));
    setDestinations({ftpDestination(server.port(), folder)});
    auto run = open();
    run->setSelection(run->entries());
    run->includeSubFolders = subFolders;
    run->includeChangeNotes = notes;
    // Starts at -1, so the checks at the end also fail if progress was never reported.
    qint64 lastPosition = -1;
    qint64 lastSize = -1;
    run->onFileProgress = [&](qint64 position, qint64 size) {
        lastPosition = position;
        lastSize = size;
    };
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));

    const QDir root(m_serverRoot);
    QCOMPARE(readFile(root.filePath(docsAt + QStringLiteral("/index.html"))), QByteArray("<html>ref</html>\n"));
    // For sub-folders "pub/docs/ref" becomes "pub/bin" and "docs/ref" becomes "bin"; in the flat
    // case the tool lies beside index.html.
    const QString binAt =
        subFolders ? QString(docsAt).replace(QStringLiteral("docs/ref"), QStringLiteral("bin")) : docsAt;
    QCOMPARE(readFile(root.filePath(binAt + QStringLiteral("/tool.bin"))), binaryPayload(300 * 1024));
    // With notes on, they are expected beside index.html in the sub-folder, and the log line below
    // names that folder too. The folder test expects them at the top of the destination instead.
    QCOMPARE(QFileInfo::exists(root.filePath(docsAt + QStringLiteral("/Tool1.0.txt"))), notes);
    // Only the real names are left: no temporary upload names.
    QStringList everything = treeEntries(m_serverRoot);
    for (const QString& entry : std::as_const(everything))
        QVERIFY2(!entry.contains(QLatin1String(".part")), qPrintable(entry));
    QVERIFY(m_f->logged(QStringLiteral("File \"docs/ref/index.html\" sent to 127.0.0.1") + logged
                            + QStringLiteral(" succesfully."),
                        50));
    if (notes)
        QVERIFY(m_f->logged(QStringLiteral("File \"") + notesFile + QStringLiteral("\" sent to 127.0.0.1") + logged
                                + QStringLiteral(" succesfully."),
                            50));
    // Three entries in each row, as the notes do not count here either.
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 3 files succesfully."));
    // The second bar ends on the last file's full size.
    QVERIFY(lastSize > 0);
    // Holds the last call of the callback, so a transfer has to finish with a report of its full
    // size.
    QCOMPARE(lastPosition, lastSize);
    verifyNoPassword();
}

void TestDistribution::serverFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("password");
    // Says whether the log-in works. It decides which message is due and whether the file counts
    // as attempted.
    QTest::addColumn<bool>("connects");

    QTest::newRow("log-in refused") << "normal"
                                    << "wrong-password" << false;
    QTest::newRow("server never answers") << "silent" << QString(kPassword) << false;
    // The log-in works and the transfer then fails, so this row and the next expect a failed file
    // and not a failed connection.
    QTest::newRow("no data connection") << "nodata" << QString(kPassword) << true;
    QTest::newRow("connection dropped mid-upload") << "drop" << QString(kPassword) << true;
}

void TestDistribution::serverFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, password);
    QFETCH(bool, connects);

    LoopbackServer server(QStringLiteral("ftpserver.py"), {mode, m_serverRoot, kUser, kPassword});
    // Asks for the port alone, and the script prints that before it deals with any client.
    QVERIFY2(server.port() > 0, qPrintable(server.errors()));
    // The folder comes after the failing server, to show that the run goes on.
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub"), password), folderDestination(m_target)});
    auto run = open();
    run->setSelection({QStringLiteral("bin/tool.bin")});
    m_f->prompt.answer(true);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!run->distribute());
    // Every wait is bounded: two-second time-outs end it well within this.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));

    // The run went on with the folder.
    QCOMPARE(readFile(m_target + QStringLiteral("/tool.bin")), binaryPayload(300 * 1024));
    // With a log-in the file counts as tried at both destinations (1/2 files, 2/2 destinations).
    // Without one it was never tried at the server (1/1 files, 1/2 destinations).
    if (connects) {
        QVERIFY(m_f->logged(QStringLiteral("Failed to send \"bin/tool.bin\"."), 75));
        QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 1/2 files.\n2/2 destinations."));
    } else {
        QVERIFY(m_f->prompt.has(ScriptedPrompt::Kind::Warning, QStringLiteral("Failed to connect to 127.0.0.1.")));
        QVERIFY(m_f->logged(QStringLiteral("Failed to connect to 127.0.0.1."), 75));
        QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 1/1 files.\n1/2 destinations."));
    }
    // Never a part of the file under its real name.
    QVERIFY(!QFileInfo::exists(m_serverRoot + QStringLiteral("/pub/tool.bin")));
    // A run that failed in part still sets the time of the last distribution, but it writes no
    // history entry.
    QVERIFY(m_f->core.project.distrib.lastdistributed != 0);
    QVERIFY(m_f->core.project.distrib.history.isEmpty());
    verifyNoPassword();
}

void TestDistribution::serverWithoutRename()
{
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("norename"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    // Longer than the new content of 8 bytes, so an upload that wrote over it without cutting it
    // would leave a tail.
    QVERIFY(writeFile(m_serverRoot + QStringLiteral("/readme.txt"), "older and longer\n"));
    setDestinations({ftpDestination(server.port(), QString())});
    auto run = open();
    run->setSelection({QStringLiteral("readme.txt"), QStringLiteral("bin/tool.bin")});
    m_f->prompt.answer(true);
    // The refused rename is not an error for the person: the file goes up under its own name
    // instead.
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/readme.txt")), QByteArray("read me\n"));
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/tool.bin")), binaryPayload(300 * 1024));
    // The upload under the temporary name has been removed too, although it could not be renamed.
    QCOMPARE(treeEntries(m_serverRoot), QStringList({QStringLiteral("readme.txt"), QStringLiteral("tool.bin")}));
}

// Entries go to a server from memory, with no work file made, written,
// read and deleted for each: even where the data folder takes no work
// folder (here a file holds its place), every entry arrives whole.
void TestDistribution::sentWithoutWorkFiles()
{
    const QString base = m_f->core.settings.mainpath + QStringLiteral("distribute");
    QVERIFY(QDir(base).removeRecursively());
    // Removes the blocking file on each way out of the test, also when a check fails and returns
    // early.
    const auto restore = qScopeGuard([&base] { QFile::remove(base); });
    // With a file in its place the folder cannot be made, so any step that still needed a work
    // file would fail.
    QVERIFY(writeFile(base, "not a folder\n"));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("normal"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub"))});
    auto run = open();
    run->setSelection(
        {QStringLiteral("readme.txt"), QStringLiteral("docs/ref/index.html"), QStringLiteral("bin/tool.bin")});
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/pub/readme.txt")), QByteArray("read me\n"));
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/pub/index.html")), QByteArray("<html>ref</html>\n"));
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/pub/tool.bin")), binaryPayload(300 * 1024));
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 3 files succesfully."));
}

void TestDistribution::manySmallFiles_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("all arrive") << "normal";
    QTest::newRow("one upload's connection dropped") << "drop";
}

// A connection lost in the middle of a run ends that destination once: the
// files after it are reported as not sent, rather than each waiting for a
// connection of its own, and the log gives each file its line in list
// order, the failure with its own reason.
void TestDistribution::manySmallFiles()
{
    QFETCH(QString, mode);
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        // The one file over 64 KiB, which the dropping server cuts off.
        const QString name =
            i == 9 ? QStringLiteral("f09.bin") : QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        // The small files have sizes from 100 to 2331 bytes and each its own letter, so a file
        // stored under a wrong name would show.
        const QByteArray data = i == 9 ? binaryPayload(200 * 1024) : QByteArray(100 + 97 * i, char('a' + i));
        QVERIFY(writeFile(m_f->source + QStringLiteral("/many/") + name, data));
        names << QStringLiteral("many/") + name;
    }
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {mode, m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub"))});
    auto run = open(m_f->archive(QStringLiteral("2.0")));
    run->setSelection(names);
    // The selection comes back in the order of the entry list, which the checks by index below
    // depend on.
    QCOMPARE(run->selection(), names);
    m_f->prompt.answer(true);
    const bool dropped = mode == QLatin1String("drop");
    QCOMPARE(run->distribute(), !dropped);

    // The one reason logged is the dropped file's, just before its failure.
    const QStringList lines = m_f->logLines();
    QStringList reasons;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The reason of a failed transfer is logged at level 0 with the host in front. The line
        // after it is kept, to show which failure the reason belongs to.
        if (lines.at(i).startsWith(QStringLiteral("0 127.0.0.1: ")))
            reasons << lines.value(i + 1);
    }
    QCOMPARE(reasons, dropped ? QStringList{QStringLiteral("75 Failed to send \"many/f09.bin\".")} : QStringList());
    QStringList reported;
    for (const QString& line : lines) {
        const qsizetype first = line.indexOf(u'"');
        // Takes the text between the first two quotes: from 75 Failed to send "many/f09.bin". it
        // keeps many/f09.bin.
        if (line.contains(QLatin1String(" sent to ")) || line.contains(QLatin1String("Failed to send ")))
            reported << line.mid(first + 1, line.indexOf(u'"', first + 1) - first - 1);
    }
    // Each file has exactly one line and the lines follow the list, sent and failed ones alike.
    QCOMPARE(reported, names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Drops the five characters of "many/", since sub-folders are off and the files lie flat
        // in /pub.
        const QString atServer = m_serverRoot + QStringLiteral("/pub/") + names.at(i).mid(5);
        // Files 0 to 8 were sent before the connection was lost; number 9 lost it and the rest
        // were not tried again.
        if (dropped && i >= 9) {
            QVERIFY(m_f->logged(QStringLiteral("Failed to send \"") + names.at(i) + QStringLiteral("\"."), 75));
            QVERIFY(!QFileInfo::exists(atServer));
        } else {
            QCOMPARE(readFile(atServer), readFile(m_f->source + QLatin1Char('/') + names.at(i)));
        }
    }
    QCOMPARE(treeEntries(m_serverRoot + QStringLiteral("/pub")).size(), dropped ? 9 : names.size());
    QCOMPARE(m_f->prompt.lastText(),
             dropped ? QStringLiteral("Distributed 9/24 files.\n1/1 destinations.")
                     : QStringLiteral("Distributed 24 files succesfully."));
}

// Large entries are sent from memory as they are extracted, which cannot be
// read a second time. A server that refuses the rename gets the first one
// again under its own name: it is extracted alone for that. The session then
// knows, and the second large entry goes up under its name at once.
void TestDistribution::largeEntriesWithoutRename()
{
    // 17 MiB counts as a large entry, which is sent while it is extracted and not held complete in
    // memory.
    const QByteArray first = binaryPayload(17 << 20);
    QByteArray second = first;
    // The first payload begins with a zero byte, so this one change is enough to notice if the two
    // files were mixed up.
    second[0] = 'B';
    QVERIFY(writeFile(m_f->source + QStringLiteral("/large1.bin"), first));
    QVERIFY(writeFile(m_f->source + QStringLiteral("/large2.bin"), second));
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("norename"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    // An older file under the final name must be replaced by the upload that follows the refused
    // rename.
    QVERIFY(writeFile(m_serverRoot + QStringLiteral("/large1.bin"), "older\n"));
    setDestinations({ftpDestination(server.port(), QString())});
    auto run = open(m_f->archive(QStringLiteral("2.0")));
    run->setSelection({QStringLiteral("large1.bin"), QStringLiteral("large2.bin"), QStringLiteral("readme.txt")});
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    QVERIFY(readFile(m_serverRoot + QStringLiteral("/large1.bin")) == first);
    QVERIFY(readFile(m_serverRoot + QStringLiteral("/large2.bin")) == second);
    QCOMPARE(treeEntries(m_serverRoot),
             QStringList({QStringLiteral("large1.bin"), QStringLiteral("large2.bin"), QStringLiteral("readme.txt")}));
    // The first entry went up twice but counts once, and it gets one log line.
    QCOMPARE(run->counters().filesAttempted, 3);
    QCOMPARE(run->counters().filesSent, 3);
    QCOMPARE(m_f->logLines().filter(QStringLiteral("File \"large1.bin\" sent to 127.0.0.1")).size(), 1);
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 3 files succesfully."));
}

// A server that drops the connection while a large entry is on its way: the
// extraction that feeds it stops, the entries after it are not sent there,
// and the run goes on with the next destination.
void TestDistribution::largeEntryServerDrops()
{
    QVERIFY(writeFile(m_f->source + QStringLiteral("/large.bin"), binaryPayload(17 << 20)));
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("drop"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub")), folderDestination(m_target)});
    auto run = open(m_f->archive(QStringLiteral("2.0")));
    run->setSelection({QStringLiteral("large.bin"), QStringLiteral("readme.txt")});
    m_f->prompt.answer(true);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!run->distribute());
    // The drop must end the extraction as well; an extraction waiting for a reader that is gone
    // would never finish.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_f->logged(QStringLiteral("Failed to send \"large.bin\"."), 75));
    QVERIFY(!QFileInfo::exists(m_serverRoot + QStringLiteral("/pub/large.bin")));
    // The folder gets the large entry whole, so breaking off the extraction for the server did no
    // harm to the next one.
    QVERIFY(readFile(m_target + QStringLiteral("/large.bin")) == binaryPayload(17 << 20));
    QCOMPARE(readFile(m_target + QStringLiteral("/readme.txt")), QByteArray("read me\n"));
    QVERIFY(m_f->logged(QStringLiteral("Failed to send \"readme.txt\"."), 75));
    // The folder was made before the transfer began, and neither a partial nor a temporary file is
    // left in it.
    QCOMPARE(treeEntries(m_serverRoot), QStringList{QStringLiteral("pub/")});
    // The small entry was not sent after the drop but still counts as attempted: two entries at
    // two destinations make four.
    QCOMPARE(run->counters().filesAttempted, 4);
    QCOMPARE(run->counters().filesSent, 2);
}

void TestDistribution::selectedDestinationOnly()
{
    const QString second = m_f->root + QStringLiteral("/second");
    QVERIFY(QDir().mkpath(second));
    setDestinations({folderDestination(m_target), folderDestination(second)});
    auto run = open();
    run->setSelection({QStringLiteral("readme.txt")});
    // No destination is chosen, so the call returns without a question or a message.
    QVERIFY(!run->distributeSelected(-1));
    QVERIFY(m_f->prompt.texts().isEmpty());
    m_f->prompt.answer(true);
    QVERIFY(run->distributeSelected(1));
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("/readme.txt")));
    QVERIFY(QFileInfo::exists(second + QStringLiteral("/readme.txt")));
    // The limit also applies to the count: one destination was tried, not one of two.
    QCOMPARE(run->counters().destinationsAttempted, 1);
    QCOMPARE(run->FDistribSelected, -1);

    // A full run straight after a limited one reaches both destinations again.
    m_f->prompt.answer(true);
    QVERIFY(run->distribute());
    QVERIFY(QFileInfo::exists(m_target + QStringLiteral("/readme.txt")));
    QCOMPARE(run->counters().destinationsAttempted, 2);
}

// Entries many/f00.txt ... of revision 2.0.
QStringList TestDistribution::manyEntries(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("many/f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        // On a failed write the caller gets an empty list, which it notices by comparing the size.
        // Sizes grow by one byte and the letters repeat after 26 files.
        if (!writeFile(m_f->source + u'/' + name, QByteArray(100 + i, char('a' + i % 26))))
            return {};
        names << name;
    }
    return m_f->makeRevision(QStringLiteral("2.0")) ? names : QStringList();
}

// A server that logs in and then never answers holds the run for one wait,
// not for one wait per entry; the next destination still gets everything.
void TestDistribution::stalledServerFailsOnce()
{
    const QStringList names = manyEntries(20);
    QCOMPARE(names.size(), 20);
    // The log-in works in this mode, but the client gets no answer after it, so the wait happens
    // inside the session and not while connecting.
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("nocwd"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub")), folderDestination(m_target)});
    auto run = open(m_f->archive(QStringLiteral("2.0")));
    run->setSelection(names);
    m_f->prompt.answer(true);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!run->distribute());
    // One reply time-out (2 s) and the log-in; 20 waits would take 40 s.
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    // The entries that were not sent to the stalled server count as attempted, which makes 20 for
    // each destination.
    QCOMPARE(run->counters().filesAttempted, 40);
    QCOMPARE(run->counters().filesSent, 20);
    QCOMPARE(m_f->logLines().filter(QStringLiteral("75 Failed to send")).size(), 20);
    // Each entry has its own failure line, but the reason appears once, for the one wait that
    // really took place.
    QCOMPARE(m_f->logLines().filter(QStringLiteral("0 127.0.0.1: ")).size(), 1);
    QCOMPARE(treeEntries(m_target).size(), 20);
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 20/40 files.\n2/2 destinations."));
}

void TestDistribution::cancelRemovesPartialUpload_data()
{
    QTest::addColumn<int>("size");
    // The two sizes lie on either side of the limit between entries held in memory and entries fed
    // from the archive, as cancelling has to stop both ways of sending.
    QTest::newRow("extracted into memory") << (8 << 20);
    QTest::newRow("read from the archive as it is sent") << (20 << 20);
}

// Cancelling while a server holds an upload ends the run at once and takes
// the part it holds away again.
void TestDistribution::cancelRemovesPartialUpload()
{
    QFETCH(int, size);
    QVERIFY(writeFile(m_f->source + QStringLiteral("/big.bin"), binaryPayload(size)));
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    LoopbackServer server(QStringLiteral("ftpserver.py"),
                          {QStringLiteral("stalldata"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub")), folderDestination(m_target)});
    auto run = open(m_f->archive(QStringLiteral("2.0")));
    // The last two waits are raised to 20 seconds: with the usual two the stalled transfer could
    // end by its own time-out and look like a cancel that worked.
    run->timeouts = {2, 2, 20, 20};
    run->setSelection({QStringLiteral("big.bin"), QStringLiteral("readme.txt")});
    QStringList statuses;
    run->onStatus = [&](const QString& text) { statuses << text; };
    // The work runs off this thread, as in the window, so the timer can cancel it.
    m_f->prompt.setLongWorkOffThread(true);
    QElapsedTimer sinceCancel;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QDir pub(m_serverRoot + QStringLiteral("/pub"));
        // Hidden files are listed because the upload carries a temporary name that starts with a
        // dot.
        for (const QFileInfo& file : pub.entryInfoList(QDir::Files | QDir::Hidden)) {
            // Waits until the server really holds part of the file. The clock that has started
            // doubles as a mark that cancel() was called, so it is called once.
            if (file.size() >= 64 * 1024 && !sinceCancel.isValid()) {
                sinceCancel.start();
                run->cancel();
            }
        }
    });
    poll.start(20);
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    poll.stop();
    // Without this the test could pass although nothing was ever cancelled.
    QVERIFY(sinceCancel.isValid());
    // Well below the 20 second waits, so the transfer was broken off and did not run out.
    QVERIFY2(sinceCancel.elapsed() < 1500, qPrintable(QString::number(sinceCancel.elapsed())));
    QVERIFY2(treeEntries(m_serverRoot + QStringLiteral("/pub")).isEmpty(),
             qPrintable(treeEntries(m_serverRoot + QStringLiteral("/pub")).join(u' ')));
    // The run stopped: the next destination was not begun.
    QVERIFY(treeEntries(m_target).isEmpty());
    QVERIFY(m_f->logged(QStringLiteral("Distribution cancelled."), 75));
    QVERIFY(m_f->logged(QStringLiteral("Failed to send \"big.bin\"."), 75));
    QVERIFY(m_f->logged(QStringLiteral("Failed to send \"readme.txt\"."), 75));
    QVERIFY(statuses.contains(QStringLiteral("Sending \"big.bin\" to 127.0.0.1 /pub")));
    // The second destination is missing from both counts, since the run stopped before it got
    // there.
    QCOMPARE(m_f->prompt.lastText(), QStringLiteral("Distributed 0/2 files.\n1/1 destinations."));
    QVERIFY(QDir(m_f->core.settings.mainpath + QStringLiteral("distribute"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
}

void TestDistribution::realReason_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason"); // a part of the one reason logged
    // The server's own reply has to appear in the log, because it names the cause better than an
    // error code.
    QTest::newRow("full disk") << "full"
                               << "(the server said: 552 Requested file action aborted: no space left on the disk.)";
    // The end of this message differs with the way the connection breaks, so the part common to it
    // is enough.
    QTest::newRow("connection dropped") << "drop"
                                        << "the peer";
    QTest::newRow("transfer stalls") << "stalldata"
                                     << "Timeout was reached";
}

// In active mode the library's error text holds an early, harmless note;
// the log says what happened, from the result and the server's reply.
void TestDistribution::realReason()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    // At 4 MiB the file is large enough for the transfer to be under way when the server fails.
    QVERIFY(writeFile(m_f->source + QStringLiteral("/big.bin"), binaryPayload(4 << 20)));
    QVERIFY(m_f->makeRevision(QStringLiteral("2.0")));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {mode, m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub"))});
    auto run = open(m_f->archive(QStringLiteral("2.0")));
    run->setSelection({QStringLiteral("big.bin")});
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    const QStringList reasons = m_f->logLines().filter(QStringLiteral("0 127.0.0.1: "));
    // One failed upload gives one reason; a clean-up that fails afterwards must not add a second.
    QCOMPARE(reasons.size(), 1);
    QVERIFY2(reasons.first().contains(reason), qPrintable(reasons.first()));
    // The harmless note names this function, so its name in the log would mean that the early text
    // was taken for the cause.
    QVERIFY(m_f->logLines().filter(QStringLiteral("inet_ntop")).isEmpty());
    QVERIFY(m_f->logged(QStringLiteral("Failed to send \"big.bin\"."), 75));
}

// The server sees an upload under a name that is hidden, marked as this
// program's, and new for every upload.
void TestDistribution::temporaryNameAsServerSeesIt()
{
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("normal"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    // Two folders on one server make two uploads of the same entry, whose temporary names can then
    // be compared.
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub")),
                     ftpDestination(server.port(), QStringLiteral("/pub2"))});
    auto run = open();
    run->setSelection({QStringLiteral("readme.txt")});
    m_f->prompt.answer(true);
    QVERIFY(run->distribute());
    QStringList seen;
    // After its port the server prints a line for each upload; the first seven characters are a
    // label before the name.
    for (int i = 0; i < 2; ++i)
        seen << server.line().mid(7);
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.at(0) != seen.at(1));
    for (const QString& name : std::as_const(seen)) {
        QVERIFY2(name.startsWith(QStringLiteral(".readme.txt.")) && name.endsWith(QStringLiteral(".vellum.part")),
                 qPrintable(name));
        QString tag;
        QVERIFY(RemoteSession::ParseTemporaryName(name, tag));
        // The tag ends with the process number. The run takes place in this process, so the number
        // must be its own.
        QVERIFY2(tag.endsWith(u'-' + QString::number(QCoreApplication::applicationPid())), qPrintable(tag));
    }
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/pub/readme.txt")), QByteArray("read me\n"));
}

// What cut-off uploads left is removed by the next run to that folder:
// those of this process and of ended processes of this machine at once,
// another machine's once the server has not changed them for an hour.
void TestDistribution::leftoversRemoved()
{
    QString tag;
    // Makes a name just to read the tag from it, so the test need not know how this machine is
    // written in it.
    QVERIFY(RemoteSession::ParseTemporaryName(RemoteSession::TemporaryName(QStringLiteral("x")), tag));
    // Cuts at the last hyphen, because the part before the process number may hold hyphens itself.
    const QString machine = tag.left(tag.lastIndexOf(u'-'));
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForFinished());
    const QString deadPid = QString::number(ended.processId() ? ended.processId() : 999999);
    const QString pub = m_serverRoot + QStringLiteral("/pub");
    const QString mine = QStringLiteral(".big.bin.") + tag + QStringLiteral(".0000abcd.vellum.part");
    const QString ofEnded =
        QStringLiteral(".big.bin.") + machine + u'-' + deadPid + QStringLiteral(".0000abce.vellum.part");
    // Two names from another machine: nobody here can tell whether that process still runs, so
    // their age has to decide.
    const QString foreignFresh = QStringLiteral(".a.bin.elsewhere-12.0000abcf.vellum.part");
    const QString foreignOld = QStringLiteral(".b.bin.elsewhere-12.0000abd0.vellum.part");
    // Ends in .part but lacks this program's mark, so it may belong to someone else and has to
    // stay.
    const QString notOurs = QStringLiteral(".c.bin.part");
    for (const QString& name : {mine, ofEnded, foreignFresh, foreignOld, notOurs})
        QVERIFY(writeFile(pub + u'/' + name, "partial"));
    // Two hours is past the limit of one hour, while the other foreign file was written just now.
    QVERIFY(setModified(pub + u'/' + foreignOld, QDateTime::currentDateTime().addSecs(-2 * 3600)));
    LoopbackServer server(QStringLiteral("ftpserver.py"), {QStringLiteral("normal"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    setDestinations({ftpDestination(server.port(), QStringLiteral("/pub"))});
    auto run = open();
    run->setSelection({QStringLiteral("readme.txt")});
    m_f->prompt.answer(true);
    QVERIFY(run->distribute());
    // The two names of this machine are gone without regard to their age, although they were
    // written a moment ago.
    QCOMPARE(treeEntries(pub), QStringList({foreignFresh, notOurs, QStringLiteral("readme.txt")}));
    QVERIFY(m_f->logged(QStringLiteral("127.0.0.1: removed \"") + foreignOld
                            + QStringLiteral("\", left by an upload that did not end."),
                        0));
}

// What a killed run left in the work folder goes at the next run; a run of
// a process that still works keeps its folder.
void TestDistribution::abandonedWorkFoldersRemoved()
{
    QString tag;
    QVERIFY(RemoteSession::ParseTemporaryName(RemoteSession::TemporaryName(QStringLiteral("x")), tag));
    const QString machine = tag.left(tag.lastIndexOf(u'-'));
    const QString base = m_f->core.settings.mainpath + QStringLiteral("distribute/");
    // The folder name holds this machine and the number of a process that has ended, so no run can
    // still be using it.
    const QString killed =
        base + QStringLiteral("run-") + machine + u'-' + QString::number(endedProcess()) + QStringLiteral(".a1b2c3");
    // This form of the name holds neither machine nor process, which leaves the age of the folder
    // as the sign that it was abandoned.
    const QString older = base + QStringLiteral("run-Q1w2E3");
    // Carries the tag of the test's own process, which is running, and so stands for a run that is
    // still at work.
    const QString working = base + QStringLiteral("run-") + tag + QStringLiteral(".d4e5f6");
    QVERIFY(writeFile(killed + QStringLiteral("/ahead/big.bin"), "partial"));
    QVERIFY(writeFile(older + QStringLiteral("/ahead/big.bin"), "partial"));
    const struct timeval twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    // Has to come after the file is written, since making an entry in the folder would set its
    // time back to now.
    QVERIFY(::utimes(QFile::encodeName(older).constData(), twoDaysAgo) == 0);
    QVERIFY(writeFile(working + QStringLiteral("/ahead/big.bin"), "in use"));
    setDestinations({folderDestination(m_target)});
    auto run = open();
    run->setSelection({QStringLiteral("readme.txt")});
    m_f->prompt.answer(true);
    QVERIFY(run->distribute());
    QVERIFY(!QFileInfo::exists(killed));
    QVERIFY(!QFileInfo::exists(older));
    QVERIFY(QFileInfo::exists(working + QStringLiteral("/ahead/big.bin")));
}

void TestDistribution::cliStopsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    // The signal is passed as a number that kill() takes as it is.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// vellum-cli distribute stops on SIGINT and SIGTERM as the window's Close
// does: at once, with nothing left on the server or in its work folder.
void TestDistribution::cliStopsOnSignal()
{
    QFETCH(int, signal);
    CliFolders f;
    // The program gets folders of its own, apart from the fixture's, and is driven as a separate
    // process throughout.
    QVERIFY(makeCliFolders(m_f->root + QStringLiteral("/cli"), f));
    QVERIFY(writeFile(f.source + QStringLiteral("/big.bin"), binaryPayload(8 << 20)));
    QVERIFY(writeFile(f.source + QStringLiteral("/readme.txt"), "read me\n"));
    QCOMPARE(
        runCli(f.data, {"project", "new", f.project, "--name", "Tool", "--source", f.source, "--user", "bob"}).exitCode,
        0);
    QCOMPARE(runCli(f.data, {"revision", "new", f.project, "--name", "1", "--user", "bob"}).exitCode, 0);
    LoopbackServer server(QStringLiteral("ftpserver.py"),
                          {QStringLiteral("stalldata"), m_serverRoot, kUser, kPassword});
    QVERIFY2(server.running(), qPrintable(server.errors()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points each started process at the test's data folder, so it does not touch the data of the
    // person running the tests.
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), f.data);
    QProcess add;
    add.setProcessEnvironment(env);
    add.start(QStringLiteral(VELLUM_CLI_PATH),
              {"destinations", "add", f.project, "--user", "bob", "--host", "127.0.0.1", "--port",
               QString::number(server.port()), "--username", kUser, "--folder", "/pub", "--password-stdin"});
    // The password goes in through standard input and so does not appear among the arguments,
    // which other processes can list. Closing the channel tells the program that no more comes.
    add.write(kPassword.toUtf8() + '\n');
    add.closeWriteChannel();
    QVERIFY(add.waitForFinished());
    QCOMPARE(add.exitCode(), 0);
    {
        IniFile ini(f.project);
        // Set in the project file itself, before the run, so that the project allows revisions to
        // be distributed.
        ini.writeBool(QStringLiteral("project"), QStringLiteral("allowdistrevisions"), true);
        QVERIFY(ini.save());
    }

    QProcess run;
    run.setProcessEnvironment(env);
    // With --yes there is no question to answer, as nobody is at the terminal.
    run.start(QStringLiteral(VELLUM_CLI_PATH),
              {"-v", "distribute", f.project, "--revision", "1", "--entry", "big.bin", "--entry", "readme.txt", "--yes",
               "--user", "bob"});
    const QString pub = m_serverRoot + QStringLiteral("/pub");
    // True once the server holds 64 KiB of a file, hidden temporary names included: the signal is
    // to arrive in the middle of an upload.
    const auto partArrived = [&] {
        const QFileInfoList files = QDir(pub).entryInfoList(QDir::Files | QDir::Hidden);
        return std::any_of(files.cbegin(), files.cend(),
                           [](const QFileInfo& file) { return file.size() >= 64 * 1024; });
    };
    // Also ends when the program has stopped by itself, so the next check can show its output
    // without waiting out the 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(partArrived() || run.state() == QProcess::NotRunning, 20000);
    QVERIFY2(run.state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(run.readAllStandardError() + run.readAllStandardOutput())));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(run.processId()), signal), 0);
    // Waits longer than is allowed, so a slow stop fails at the next line with its measured time.
    QVERIFY(run.waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    // A normal exit means that the program handled the signal and cleaned up; a process killed by
    // the signal would report a crash.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 1, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("Distribution cancelled.")), qPrintable(err));
    QVERIFY2(treeEntries(pub).isEmpty(), qPrintable(treeEntries(pub).join(u' ')));
    QVERIFY(QDir(f.data + QStringLiteral("/distribute")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestDistribution::commands()
{
    VellumCore& core = m_f->core;
    ScriptedPrompt& prompt = m_f->prompt;
    DistributeRequest shown;
    // Queues a handler for the next dialog that copies its request, so the test can look at it
    // after the command has returned. Has to be called again before each command that opens the
    // dialog.
    const auto expectDialog = [&] {
        prompt.answerDialog([&shown](DialogRequest& r) {
            // The prompt passes the base type; another kind of dialog gives null here and fails
            // the test.
            auto* request = dynamic_cast<DistributeRequest*>(&r);
            QVERIFY(request);
            shown = *request;
        });
    };

    // No row chosen: the command has to say so and open no dialog.
    core.view.releaseRow = -1;
    QVERIFY(!DistributionCommands::distributeRelease(core));
    QCOMPARE(prompt.lastText(), QStringLiteral("No release selected."));

    treleaserecord release;
    release.name = QStringLiteral("v1");
    release.revision = QStringLiteral("1.0");
    AddRelease(core.project, release);
    release.name = QStringLiteral("v2");
    // No revision of this name exists, so the second release leads nowhere.
    release.revision = QStringLiteral("9.9");
    AddRelease(core.project, release);
    m_f->selectRelease(QStringLiteral("v1"));
    expectDialog();
    QVERIFY(DistributionCommands::distributeRelease(core));
    // The release was followed to its revision, and the dialog gets that revision's archive.
    QCOMPARE(shown.ProjectArchive, m_f->archive(QStringLiteral("1.0")));
    QCOMPARE(shown.ProjectIndex, 0);

    m_f->selectRelease(QStringLiteral("v2"));
    QVERIFY(!DistributionCommands::distributeRelease(core));
    QCOMPARE(prompt.lastText(), QStringLiteral("Failed to locate revision \"9.9\"."));
    // The log names the release as well, which the message to the person leaves out.
    QVERIFY(m_f->logged(QStringLiteral("Failed to locate revision \"9.9\" (release v2)."), 75));

    // The revision stays in the project while its file is gone, which is a different failure from
    // an unknown revision.
    QVERIFY(QFile::rename(m_f->archive(QStringLiteral("1.0")), m_f->root + QStringLiteral("/moved.zip")));
    m_f->selectRevision(QStringLiteral("1.0"));
    const QString missing = QStringLiteral("Failed to locate file for revision (") + m_f->archive(QStringLiteral("1.0"))
        + QStringLiteral(").");
    QVERIFY(!DistributionCommands::distributeRevision(core));
    QCOMPARE(prompt.lastText(), missing);
    QVERIFY(m_f->logged(missing, 75));
    // Put back, because the distribution below needs the archive again.
    QVERIFY(QFile::rename(m_f->root + QStringLiteral("/moved.zip"), m_f->archive(QStringLiteral("1.0"))));

    // A revision distribution saves afterwards when saving is automatic.
    core.settings.saveprojectonrevision = true;
    expectDialog();
    QVERIFY(DistributionCommands::distributeRevision(core));
    QCOMPARE(shown.ProjectIndex, 0);
    // The project file is there after the command, so it was saved without a separate call.
    QVERIFY(QFileInfo::exists(core.project.filename));

    ResetProject(core.project);
    QVERIFY(!DistributionCommands::distributeRevision(core));
    QCOMPARE(prompt.lastText(), QStringLiteral("No project open."));
}

void TestDistribution::sftpServerKey()
{
    LoopbackServer server(QStringLiteral("sftpserver.py"), {m_serverRoot, kUser, kPassword});
    // The server prints its fingerprint on the line after the port, and the constructor has
    // already read the port. It is compared with what the person is shown.
    const QString fingerprint = server.line();
    QVERIFY2(server.running() && fingerprint.startsWith(QLatin1String("SHA256:")), qPrintable(server.errors()));
    tdestinationrecord sftp = ftpDestination(server.port(), QStringLiteral("/pub"));
    // The scheme in the host picks SFTP; the rest of the destination is the same as for FTP.
    sftp.host = QStringLiteral("sftp://127.0.0.1");
    setDestinations({sftp});
    auto run = open();
    run->setSelection({QStringLiteral("docs/ref/index.html"), QStringLiteral("bin/tool.bin")});
    run->includeSubFolders = true;

    // An unknown key is shown to the person; declining leaves nothing behind.
    m_f->prompt.answer(true);
    m_f->prompt.answer(false);
    QVERIFY(!run->distribute());
    const QStringList asked = m_f->prompt.texts(ScriptedPrompt::Kind::WarningQuestion);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(fingerprint), qPrintable(asked.first()));
    QVERIFY(m_f->prompt.has(ScriptedPrompt::Kind::Warning, QStringLiteral("Failed to connect to sftp://127.0.0.1.")));
    QVERIFY(m_f->core.project.distrib.destination.at(0).trust.isEmpty());
    // Not even the /pub folder was made, so nothing was done on the server before the key was
    // accepted.
    QVERIFY(treeEntries(m_serverRoot).isEmpty());

    // Trusting it stores the key with the destination and the run goes through.
    m_f->prompt.clear();
    // Yes to the distribution and yes to the key.
    m_f->prompt.answer(true);
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    QCOMPARE(m_f->core.project.distrib.destination.at(0).trust, fingerprint);
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/pub/docs/ref/index.html")), QByteArray("<html>ref</html>\n"));
    QCOMPARE(readFile(m_serverRoot + QStringLiteral("/pub/bin/tool.bin")), binaryPayload(300 * 1024));
    // Folders end with a slash in this list; both levels of docs/ref were made, and no temporary
    // name is left.
    QCOMPARE(treeEntries(m_serverRoot + QStringLiteral("/pub")),
             QStringList({QStringLiteral("bin/"), QStringLiteral("bin/tool.bin"), QStringLiteral("docs/"),
                          QStringLiteral("docs/ref/"), QStringLiteral("docs/ref/index.html")}));
    QVERIFY(m_f->logged(
        QStringLiteral("File \"docs/ref/index.html\" sent to sftp://127.0.0.1/pub/docs/ref succesfully."), 50));

    // The next run asks nothing; a different key is refused without asking
    // where nobody can be asked.
    m_f->prompt.clear();
    // One answer is enough, as the stored key matches and no second question comes.
    m_f->prompt.answer(true);
    QVERIFY(run->distribute());
    QVERIFY(m_f->prompt.texts(ScriptedPrompt::Kind::WarningQuestion).isEmpty());
    // Stands for a server whose key is not the one that was stored.
    m_f->core.project.distrib.destination[0].trust =
        QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // Stands for a run without a person, so the wrong key has to end the connection and must not
    // wait for an answer.
    run->askToTrust = false;
    m_f->prompt.answer(true);
    QVERIFY(!run->distribute());
    QVERIFY(m_f->logged(QStringLiteral("sftp://127.0.0.1: the server's key ") + fingerprint
                            + QStringLiteral(" is not trusted for this destination."),
                        75));
    verifyNoPassword();
}

void TestDistribution::ftpsCertificate()
{
    if (geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/usr/sbin/vsftpd")))
        QSKIP("The FTPS server (vsftpd) needs root and a throw-away system user");
    LoopbackServer server(QStringLiteral("ftpsserver.py"), {m_f->root});
    // The server prints these four lines in a fixed order after the port, so they have to be read
    // in the same order.
    const QString served = server.line();
    const QString user = server.line();
    const QString password = server.line();
    const QString pin = server.line();
    QVERIFY2(server.running() && pin.startsWith(QLatin1String("sha256//")), qPrintable(server.errors()));
    // A relative folder, made below the log-in folder of the server's user; that user and its
    // password come from the server and not from the constants above.
    tdestinationrecord ftps = ftpDestination(server.port(), QStringLiteral("drop"), password);
    ftps.host = QStringLiteral("ftps://127.0.0.1");
    ftps.username = user;
    setDestinations({ftps});
    auto run = open();
    run->setSelection({QStringLiteral("readme.txt"), QStringLiteral("bin/tool.bin")});

    // A self-signed certificate is not trusted until the person says so.
    m_f->prompt.answer(true);
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    const QStringList asked = m_f->prompt.texts(ScriptedPrompt::Kind::WarningQuestion);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(pin), qPrintable(asked.first()));
    // For FTPS the stored trust is a pin of the form sha256//, where SFTP stores a SHA256:
    // fingerprint.
    QCOMPARE(m_f->core.project.distrib.destination.at(0).trust, pin);
    QCOMPARE(readFile(served + QStringLiteral("/drop/readme.txt")), QByteArray("read me\n"));
    QCOMPARE(readFile(served + QStringLiteral("/drop/tool.bin")), binaryPayload(300 * 1024));
    // Searched here because verifyNoPassword() knows the constant password and not the one this
    // server made up.
    for (const QString& t : m_f->prompt.texts())
        QVERIFY2(!t.contains(password), qPrintable(t));
    for (const QString& t : m_f->logLines())
        QVERIFY2(!t.contains(password), qPrintable(t));

    // Pinned, the next run asks nothing.
    m_f->prompt.clear();
    m_f->prompt.answer(true);
    QVERIFY2(run->distribute(), qPrintable(m_f->logLines().join(u'\n')));
    // The files are already there from the first run, so this run also replaces them without a
    // question.
    QVERIFY(m_f->prompt.texts(ScriptedPrompt::Kind::WarningQuestion).isEmpty());
}

VELLUM_TEST_MAIN(TestDistribution)
#include "tst_distribution.moc"
