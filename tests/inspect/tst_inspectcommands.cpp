// The revision file list and its commands on real revisions: notes against
// the working copy, viewing, comparing and saving entries through the work
// folder, and the comparison of two revisions from their archives.

#include "../revision/revisiontesthelpers.h"
#include "common/daycount.h"
#include "common/localeformat.h"
#include "inspect/filecomparison.h"
#include "inspect/fileviewer.h"
#include "inspect/inspectcommands.h"
#include "inspect/revisionchanges.h"
#include "inspect/revisionfilelist.h"
#include "model/projectrecords.h"
#include "testenvironment.h"

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

namespace {

// The seconds are even, so the two-second steps of ZIP times can hold this time exactly, and the
// offsets used in the tests count from the stored time itself.
const QDateTime kArchived(QDate(2024, 3, 10), QTime(9, 30, 0));

// Passes the listing's otherName along, so that after compareWith() the note can name the other
// revision ("Differs from 1.0."). An empty result means the entry is listed without a note, so a
// missing entry must give a text of its own, or it would pass for an unchanged file.
QString noteOf(const FileListing& listing, const QString& name)
{
    for (const FileListEntry& entry : listing.entries) {
        if (entry.name == name)
            return RevisionFileList::note(entry, listing.otherName);
    }
    return QStringLiteral("<not listed>");
}

// What the comparison window was asked to show, and the two files' contents then.
struct ShownComparison
{
    // A copy, because the tests look at the request after the command that made it has returned.
    CompareFilesRequest request;
    QByteArray first;
    QByteArray second;
};

// Sets up the answer for the next comparison. It has to be called before the command, since the
// handler runs inside it, and the handler keeps a reference to shown, which must therefore live
// until the command has returned.
void catchComparison(ScriptedPrompt& prompt, ShownComparison& shown)
{
    prompt.answerDialog([&shown](DialogRequest& r) {
        // Another kind of dialog gives a null pointer here. QVERIFY then records the failure but
        // leaves just the handler, so the test itself runs on with shown still empty.
        auto* request = dynamic_cast<CompareFilesRequest*>(&r);
        QVERIFY(request);
        // The files are read while the dialog is up: the extracted copy is deleted by the time the
        // command returns, as customLocationIsTheWorkingCopy() checks.
        shown = {*request, readFile(request->file1), readFile(request->file2)};
    });
}

// Keeps the listing's order and any duplicates, because the tests check both.
QStringList namesOf(const FileListing& listing)
{
    QStringList names;
    for (const FileListEntry& entry : listing.entries)
        names << entry.name;
    return names;
}

// Looks at files directly in the work folder; entryList() does not descend, so files in a
// subfolder such as "compare" need a check of their own. A folder that does not exist gives an
// empty list too.
QStringList workFolderFiles(const Fixture& f)
{
    return QDir(RevisionFileList::workFolder(f.core.settings)).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

// Each test builds its own Fixture, so folders, settings and scripted answers do not carry over
// from one test or data row to the next. The usual course is to write source files, archive them
// with makeRevision(), change the working copy, queue the answers and then run the command.
// Afterwards the tests check the result, the prompts that came up and what was left behind in the
// work folder and the zip component.
class TestInspectCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notesAgainstTheWorkingCopy_data();
    void notesAgainstTheWorkingCopy();
    void listingLeavesOutFoldersAndKeepsArchiveOrder();
    void customLocationIsTheWorkingCopy();
    void damagedArchiveShowsTheComponentsText();
    void viewFilesNeedsASelectedRevisionWithItsArchive();
    void viewAsTextTwiceLeavesNoWorkCopy();
    void saveFileAs_data();
    void saveFileAs();
    void twoRevisions();
    void differencesOnly();
};

void TestInspectCommands::notesAgainstTheWorkingCopy_data()
{
    QTest::addColumn<int>("offset"); // seconds the working copy is newer than the archived file
    // When true, the working file is deleted instead of rewritten, and offset plays no part.
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("expected"); // %1: the working copy's date-time

    // ZIP times have two-second steps: two whole seconds either way are the same time.
    QTest::newRow("same time") << 0 << false << QString();
    QTest::newRow("touched 2 s later") << 2 << false << QString();
    QTest::newRow("2 s earlier") << -2 << false << QString();
    // The first step past the tolerance: the working copy has 9:30:03 against 9:30:00 in the
    // archive, so the archive is the older one. The time in brackets is the working copy's, not
    // the archive's.
    QTest::newRow("3 s later") << 3 << false << QStringLiteral("Older in archive (%1).");
    QTest::newRow("3 s earlier") << -3 << false << QStringLiteral("Later in archive (%1).");
    // A difference of exactly one hour still gets a note; it is not excused as a daylight saving
    // shift.
    QTest::newRow("an hour earlier") << -3600 << false << QStringLiteral("Later in archive (%1).");
    QTest::newRow("gone") << 0 << true << QStringLiteral("Exists in archive only.");
}

// The file is archived at kArchived and then rewritten with the same bytes at a shifted time, so a
// note can come from the time alone and not from the size or content.
void TestInspectCommands::notesAgainstTheWorkingCopy()
{
    QFETCH(int, offset);
    QFETCH(bool, remove);
    QFETCH(QString, expected);

    Fixture f;
    const QString file = f.source + QStringLiteral("/a.txt");
    QVERIFY(writeFile(file, "alpha\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QDateTime touched = kArchived.addSecs(offset);
    if (remove)
        QVERIFY(QFile::remove(file));
    else
        QVERIFY(writeFile(file, "alpha\n", touched));

    FileListing listing;
    QVERIFY(RevisionFileList::read(f.core, f.archive(QStringLiteral("1.0")), listing));
    QCOMPARE(f.prompt.unexpected(), 0);
    // Reading must have reported progress at least once and have taken the display down again
    // before returning.
    QVERIFY(f.prompt.progressUpdates() > 0);
    QVERIFY(!f.prompt.progressVisible());
    // Rows without %1 skip this, since arg() warns when there is no place marker to fill. The date
    // goes through the same formatting functions as elsewhere in these tests, so no date format is
    // fixed here.
    if (expected.contains(QLatin1String("%1")))
        expected = expected.arg(LocaleFormat::DateTimeToStr(DateTimeToDays(touched)));
    QCOMPARE(noteOf(listing, QStringLiteral("a.txt")), expected);
    // The zip component belongs to the core and is shared, so reading must not leave it set to
    // this archive.
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
}

void TestInspectCommands::listingLeavesOutFoldersAndKeepsArchiveOrder()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/b.txt"), QByteArray(10240, 'b'), kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/sub/a.txt"), QByteArray(9216, 'a'), kArchived));
    // An empty folder, so that the archive gets an entry for the folder itself.
    QVERIFY(QDir().mkpath(f.source + QStringLiteral("/empty")));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QString archive = f.archive(QStringLiteral("1.0"));
    // Shows that the archive really holds the folder entry. Without this check, the listing below
    // could lack the folder simply because it was never archived.
    QVERIFY(runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), archive}).output.contains(QLatin1String("empty/")));

    FileListing listing;
    QVERIFY(RevisionFileList::read(f.core, archive, listing));
    QVERIFY(listing.exists);
    QCOMPARE(listing.archiveSize, QFileInfo(archive).size());
    QCOMPARE(listing.workingFolder, f.source);
    QCOMPARE(namesOf(listing), (QStringList{QStringLiteral("b.txt"), QStringLiteral("sub/a.txt")}));
    const QString date = LocaleFormat::DateTimeToStr(DateTimeToDays(kArchived));
    // The fields are name, size, date and note, each followed by "||". With an empty note the last
    // two separators meet as "||||". The sizes are in units of 1024: 10240 bytes give 10.00 KB and
    // 9216 give 9.00 KB.
    QCOMPARE(RevisionFileList::lines(listing),
             (QStringList{QStringLiteral("b.txt||10.00 KB||") + date + QStringLiteral("||||"),
                          QStringLiteral("sub/a.txt||9.00 KB||") + date + QStringLiteral("||||")}));

    // An archive that is not there is no error: read() still returns true and reports it through
    // exists. A damaged archive, by contrast, makes read() return false.
    FileListing missing;
    QVERIFY(RevisionFileList::read(f.core, f.archive(QStringLiteral("9.9")), missing));
    QVERIFY(!missing.exists);
    QVERIFY(missing.entries.isEmpty());
}

void TestInspectCommands::customLocationIsTheWorkingCopy()
{
    // The notes and "Compare to Active" speak of the same copy: the user's own folder.
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/sub/a.txt"), "archived\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QString mine = f.root + QStringLiteral("/mine");
    // One day newer than the archived file, while the copy in f.source keeps the archived time. A
    // note that looked at f.source would therefore be empty, and the check below would fail.
    QVERIFY(writeFile(mine + QStringLiteral("/sub/a.txt"), "my copy\n", kArchived.addDays(1)));
    SetCustomLocation(f.core.project, QStringLiteral("alice"), mine);
    f.core.settings.allowcustomizelocation = false; // the working copy does not depend on it

    FileListing listing;
    QVERIFY(RevisionFileList::read(f.core, f.archive(QStringLiteral("1.0")), listing));
    QCOMPARE(listing.workingFolder, mine);
    QVERIFY(noteOf(listing, QStringLiteral("sub/a.txt")).startsWith(QLatin1String("Older in archive (")));

    // The revision, older, on the left; each side says what it is.
    ShownComparison shown;
    catchComparison(f.prompt, shown);
    QVERIFY(InspectCommands(f.core).compareToActive(listing.archive, QStringLiteral("sub/a.txt")));
    const QString working = QDir::toNativeSeparators(mine + QStringLiteral("/sub/a.txt"));
    QCOMPARE(shown.request.file2, working);
    QCOMPARE(shown.request.title1, QStringLiteral("1.0: sub/a.txt"));
    QCOMPARE(shown.request.title2, QStringLiteral("Working copy: ") + working);
    // The extracted copy has the entry's bare name, without its "sub" folder; the full entry name
    // appears in the title instead.
    QCOMPARE(QFileInfo(shown.request.file1).fileName(), QStringLiteral("a.txt"));
    QCOMPARE(shown.first, QByteArray("archived\n"));
    QCOMPARE(shown.second, QByteArray("my copy\n"));
    QVERIFY(!QFileInfo::exists(shown.request.file1));
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectCommands::damagedArchiveShowsTheComponentsText()
{
    Fixture f;
    const QString archive = f.folder() + QStringLiteral("/Tool1.0.zip");
    // A run of one letter holds no ZIP signature, so the file exists but cannot be read as an
    // archive.
    QVERIFY(writeFile(archive, QByteArray(4000, 'x')));
    FileListing listing;
    QVERIFY(!RevisionFileList::read(f.core, archive, listing));
    const QStringList errors = f.prompt.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QDir::toNativeSeparators(archive)), qPrintable(errors.first()));
    QVERIFY(listing.entries.isEmpty());
    // The component must be released on the failing path as well, or the next operation would
    // start with the damaged archive still set.
    QVERIFY(f.core.zip.ZipFileName.isEmpty());

    // A bad entry name fails extraction with a message, and nothing is shown.
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "a\n"));
    // A sound archive this time, so the failure below comes from the entry name alone.
    QVERIFY(f.makeRevision(QStringLiteral("2.0")));
    QVERIFY(!InspectCommands(f.core).viewAsText(f.archive(QStringLiteral("2.0")), QStringLiteral("nothere.txt")));
    QCOMPARE(f.prompt.texts(Kind::Error).size(), 1);
    QVERIFY(f.prompt.texts(Kind::Dialog).isEmpty());
}

void TestInspectCommands::viewFilesNeedsASelectedRevisionWithItsArchive()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "a\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));
    InspectCommands commands(f.core);

    // No row selected: the command returns false without a prompt of any kind.
    f.core.view.revisionRow = -1;
    QVERIFY(!commands.viewFiles());
    QVERIFY(f.prompt.entries().isEmpty());

    f.selectRevision(QStringLiteral("1.0"));
    QString shown;
    f.prompt.answerDialog([&](DialogRequest& r) {
        auto* request = dynamic_cast<FileListRequest*>(&r);
        QVERIFY(request);
        shown = request->filename;
    });
    QVERIFY(commands.viewFiles());
    QCOMPARE(shown, f.archive(QStringLiteral("1.0")));

    // The revision stays in the project while its archive is gone from the disk. Selecting it must
    // lead to a message with the full path, not to an empty file list.
    QVERIFY(QFile::remove(f.archive(QStringLiteral("1.1"))));
    f.selectRevision(QStringLiteral("1.1"));
    QVERIFY(!commands.viewFiles());
    QCOMPARE(f.prompt.lastText(), QStringLiteral("Failed to locate file\n") + f.archive(QStringLiteral("1.1")));
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectCommands::viewAsTextTwiceLeavesNoWorkCopy()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/deep/notes.txt"), "line 1\nline 2\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    InspectCommands commands(f.core);
    // An empty entry name is refused before any dialog; no answer has been queued at this point.
    QVERIFY(!commands.viewAsText(f.archive(QStringLiteral("1.0")), QString()));

    // The second round views the same entry again, so it would show up a work copy left by the
    // first.
    for (int round = 0; round < 2; ++round) {
        QString viewed;
        QStringList lines;
        f.prompt.answerDialog([&](DialogRequest& r) {
            auto* request = dynamic_cast<ViewFileRequest*>(&r);
            QVERIFY(request);
            viewed = request->filename;
            // Loaded inside the handler, because the work copy is gone once viewAsText() returns.
            lines = FileViewer::load(viewed).text.lines;
        });
        QVERIFY(commands.viewAsText(f.archive(QStringLiteral("1.0")), QStringLiteral("deep/notes.txt")));
        // The "x" is a made-up file name that need not exist; it lets both sides go through
        // absolutePath() alike. The entry deep/notes.txt is expected straight in "view", without
        // its "deep" folder.
        QCOMPARE(QFileInfo(viewed).absolutePath(),
                 QFileInfo(f.core.settings.mainpath + QStringLiteral("view/x")).absolutePath());
        QCOMPARE(lines, (QStringList{QStringLiteral("line 1"), QStringLiteral("line 2")}));
        QVERIFY(workFolderFiles(f).isEmpty());
    }
    QCOMPARE(f.prompt.unexpected(), 0);
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
}

void TestInspectCommands::saveFileAs_data()
{
    QTest::addColumn<QString>("chosen");    // relative to the target folder; empty: cancelled
    QTest::addColumn<QByteArray>("before"); // content of the chosen file before; empty: none
    QTest::addColumn<int>("answer");        // -1: no question expected, 0 No, 1 Yes
    QTest::addColumn<QByteArray>("after");  // content of the chosen file afterwards; empty: none

    QTest::newRow("archive's name") << QStringLiteral("a.txt") << QByteArray() << -1 << QByteArray("archived\n");
    QTest::newRow("another name") << QStringLiteral("copy.txt") << QByteArray() << -1 << QByteArray("archived\n");
    QTest::newRow("replace: yes") << QStringLiteral("copy.txt") << QByteArray("old\n") << 1 << QByteArray("archived\n");
    // Refusing leaves the old content in place, so before and after are the same, and the save
    // counts as not done.
    QTest::newRow("replace: no") << QStringLiteral("copy.txt") << QByteArray("old\n") << 0 << QByteArray("old\n");
    QTest::newRow("cancelled") << QString() << QByteArray() << -1 << QByteArray();
}

void TestInspectCommands::saveFileAs()
{
    QFETCH(QString, chosen);
    QFETCH(QByteArray, before);
    QFETCH(int, answer);
    QFETCH(QByteArray, after);

    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/sub/a.txt"), "archived\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // A file of the archive's name in the target folder that nobody asked about.
    const QString target = f.root + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(target));
    // Extracting under the entry's own name into the target folder and renaming afterwards would
    // destroy this file. It is left out when a.txt is itself the chosen name, as that row expects
    // a free target and no question.
    if (chosen != QLatin1String("a.txt"))
        QVERIFY(writeFile(target + QStringLiteral("/a.txt"), "keep me\n"));
    if (!before.isEmpty())
        QVERIFY(writeFile(target + QLatin1Char('/') + chosen, before));
    // An empty path stands for a cancelled file dialog; joining it to the folder would turn it
    // into the folder's own path.
    const QString path = chosen.isEmpty() ? QString() : target + QLatin1Char('/') + chosen;
    f.prompt.answerFile(path);
    // An answer is queued just for the rows that expect the question, 1 becoming yes and 0 no.
    if (answer >= 0)
        f.prompt.answer(answer == 1);

    const bool saved =
        InspectCommands(f.core).saveFileAs(f.archive(QStringLiteral("1.0")), QStringLiteral("sub/a.txt"));
    // The dialog proposes the bare name and starts in the working folder, even though the entry
    // lies in "sub".
    QCOMPARE(f.prompt.lastFileRequest.proposedName, QStringLiteral("a.txt"));
    QCOMPARE(f.prompt.lastFileRequest.startFolder, f.source);
    // Success follows from the content expected afterwards: "old\n" (refused) and nothing
    // (cancelled) both mean that saveFileAs() returns false.
    QCOMPARE(saved, after == "archived\n");
    QCOMPARE(f.prompt.texts(Kind::Question).size(), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(f.prompt.texts(Kind::Question).first(), QStringLiteral("Overwrite existing file?"));
    if (!path.isEmpty())
        QCOMPARE(readFile(path), after);
    if (chosen != QLatin1String("a.txt"))
        QCOMPARE(readFile(target + QStringLiteral("/a.txt")), QByteArray("keep me\n"));
    QCOMPARE(f.prompt.texts(Kind::Information),
             saved ? QStringList{QStringLiteral("File extracted succesfully.")} : QStringList());
    QVERIFY(workFolderFiles(f).isEmpty());
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectCommands::twoRevisions()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/same.txt"), "same\n", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/changed.txt"), "version 1\n", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/gone.txt"), "gone\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // Same size, same time, other bytes: only the CRC tells.
    QVERIFY(writeFile(f.source + QStringLiteral("/changed.txt"), "version 2\n", kArchived));
    QVERIFY(QFile::remove(f.source + QStringLiteral("/gone.txt")));
    QVERIFY(writeFile(f.source + QStringLiteral("/new/added.txt"), "added\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));
    const QString older = f.archive(QStringLiteral("1.0"));
    const QString newer = f.archive(QStringLiteral("1.1"));

    QVector<ArchiveChange> changes;
    QString error;
    QVERIFY(CompareArchiveEntries(older, newer, changes, error));
    QStringList seen;
    for (const ArchiveChange& change : changes)
        seen << ArchiveChangeKindName(change.kind) + QLatin1Char(' ') + change.name;
    // Sorted so that the check does not depend on the order in which changes are found.
    seen.sort();
    QCOMPARE(seen,
             (QStringList{QStringLiteral("added new/added.txt"), QStringLiteral("changed changed.txt"),
                          QStringLiteral("removed gone.txt")}));
    // An archive that cannot be found makes the comparison fail, with the file's name in the error
    // text, rather than count as an empty revision.
    QVERIFY(!CompareArchiveEntries(older, f.archive(QStringLiteral("7")), changes, error));
    QVERIFY(error.contains(QLatin1String("Tool7.zip")));

    FileListing listing;
    QVERIFY(RevisionFileList::read(f.core, newer, listing));
    // Works on the listing in place: the notes now speak of revision 1.0 instead of the working
    // copy, using the name passed here.
    QVERIFY(RevisionFileList::compareWith(listing, QStringLiteral("1.0"), older, error));
    QCOMPARE(noteOf(listing, QStringLiteral("same.txt")), QString());
    QCOMPARE(noteOf(listing, QStringLiteral("changed.txt")), QStringLiteral("Differs from 1.0."));
    QCOMPARE(noteOf(listing, QStringLiteral("new/added.txt")), QStringLiteral("Not in 1.0."));
    QCOMPARE(noteOf(listing, QStringLiteral("gone.txt")), QStringLiteral("Only in 1.0."));
    // Entries that just the other revision has go after the listing's own and carry a flag, which
    // sets them apart from files that 1.1 really contains.
    QVERIFY(listing.entries.last().onlyInOther);
    // Comparing again replaces the other revision's lines rather than adding them twice.
    QVERIFY(RevisionFileList::compareWith(listing, QStringLiteral("1.0"), older, error));
    QCOMPARE(namesOf(listing).count(QStringLiteral("gone.txt")), 1);

    // The older revision on the left, whichever was picked first.
    for (const bool newerFirst : {true, false}) {
        // A new record and a new handler for each round, so the second round cannot pass on what
        // the first one caught.
        ShownComparison shown;
        catchComparison(f.prompt, shown);
        QVERIFY(newerFirst ? InspectCommands(f.core).compareToRevision(newer, older, QStringLiteral("changed.txt"))
                           : InspectCommands(f.core).compareToRevision(older, newer, QStringLiteral("changed.txt")));
        QCOMPARE(shown.first, QByteArray("version 1\n"));
        QCOMPARE(shown.second, QByteArray("version 2\n"));
        QCOMPARE(shown.request.title1, QStringLiteral("1.0: changed.txt"));
        QCOMPARE(shown.request.title2, QStringLiteral("1.1: changed.txt"));
    }
    QVERIFY(workFolderFiles(f).isEmpty());
    // The "compare" subfolder is checked separately, as workFolderFiles() does not look into it.
    QVERIFY(QDir(RevisionFileList::workFolder(f.core.settings) + QStringLiteral("/compare"))
                .entryList(QDir::Files)
                .isEmpty());
    QCOMPARE(f.prompt.unexpected(), 0);
}

// "Differences only": the entries with a note, then the working copy's
// files the archive lacks, as a new revision would take them (the project's
// masks leave out *.bak and the like).
void TestInspectCommands::differencesOnly()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/same.txt"), "same\n", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/touched.txt"), "old\n", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/gone.txt"), "gone\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // One minute is well beyond the two-second tolerance, so touched.txt gets a note.
    QVERIFY(writeFile(f.source + QStringLiteral("/touched.txt"), "new\n", kArchived.addSecs(60)));
    QVERIFY(QFile::remove(f.source + QStringLiteral("/gone.txt")));
    QVERIFY(writeFile(f.source + QStringLiteral("/sub/new.txt"), "twelve bytes", kArchived.addDays(1)));
    QVERIFY(writeFile(f.source + QStringLiteral("/a new.txt"), "x", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/notes.bak"), "left out\n", kArchived));
    // An empty folder in the working copy must not turn up among the files the archive lacks.
    QVERIFY(QDir().mkpath(f.source + QStringLiteral("/empty")));

    FileListing listing;
    QVERIFY(RevisionFileList::read(f.core, f.archive(QStringLiteral("1.0")), listing));
    QVector<FileListEntry> workingOnly;
    QString error;
    // Needs the listing from read() first, since it looks for working files that are not among its
    // entries.
    QVERIFY(RevisionFileList::readWorkingCopyOnly(f.core, listing, workingOnly, error));
    const FileListing shown = RevisionFileList::differencesOnly(listing, workingOnly);
    QStringList notes;
    // note() is called without another revision's name here, as these notes are about the working
    // copy.
    for (const FileListEntry& entry : shown.entries)
        notes << entry.name + QStringLiteral(": ") + RevisionFileList::note(entry);
    const QString touched = LocaleFormat::DateTimeToStr(DateTimeToDays(kArchived.addSecs(60)));
    QCOMPARE(notes,
             (QStringList{QStringLiteral("gone.txt: Exists in archive only."),
                          QStringLiteral("touched.txt: Older in archive (") + touched + QStringLiteral(")."),
                          QStringLiteral("a new.txt: Exists in working copy only."),
                          QStringLiteral("sub/new.txt: Exists in working copy only.")}));
    const FileListEntry& added = shown.entries.last();
    // The text "twelve bytes" is itself 12 characters long, so the size comes from the file on
    // disk.
    QCOMPARE(added.size, 12);
    // The same layout as in the listing test, now with a note in the fourth field; a size this
    // small is given in bytes, not KB.
    QCOMPARE(RevisionFileList::line(added),
             QStringLiteral("sub/new.txt||12 Byte(s)||")
                 + LocaleFormat::DateTimeToStr(DateTimeToDays(kArchived.addDays(1)))
                 + QStringLiteral("||Exists in working copy only.||"));
    // The whole listing stays as it was: every entry, none of the working copy's extras.
    QCOMPARE(namesOf(listing), (QStringList{"gone.txt", "same.txt", "touched.txt"}));
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc file included next must come
// after it and carry this file's name.
VELLUM_TEST_MAIN(TestInspectCommands)
#include "tst_inspectcommands.moc"
