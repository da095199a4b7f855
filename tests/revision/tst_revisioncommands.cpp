// The revision commands on real folders and real archives, answered by a
// scripted person: every refusal, question, log line and file they leave.

#include "buildinfo.h"
#include "common/localeformat.h"
#include "model/filenames.h"
#include "model/projectfile.h"
#include "revision/backuplocations.h"
#include "revision/revisionarchive.h"
#include "revision/revisioncommands.h"
#include "revisiontesthelpers.h"
#include "testenvironment.h"

#include <QSignalSpy>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

namespace {

// Two of the three files reach an archive: old.bak is left out, so a plain revision of this tree
// holds lib/util.h and main.cpp. Several tests rely on exactly that, in their entry lists and in
// the "(2 files)" of log lines and messages; a file added here changes those expected values.
void makeSmallTree(const QString& source)
{
    QVERIFY(writeFile(source + QStringLiteral("/main.cpp"), "int main() { return 0; }\n"));
    QVERIFY(writeFile(source + QStringLiteral("/lib/util.h"), "#pragma once\n"));
    QVERIFY(writeFile(source + QStringLiteral("/old.bak"), "excluded\n"));
}

// Takes the entry names from the keys of zipMethods and sorts them, so a comparison does not
// depend on the order of entries in the archive. Expected lists must therefore be written in
// sorted order, such as added.txt, lib/util.h, main.cpp.
QStringList archiveNames(const QString& archive)
{
    QStringList names = zipMethods(archive).keys();
    names.sort();
    return names;
}

} // namespace

// Each test builds its own Fixture, queues on f.prompt the answers the command will need, in the
// order it will ask for them, runs one or more commands on f.core and then compares prompts, log
// lines, records and files. The class has no data members, so a test takes nothing from the one
// before it through the class. Answers have to be queued before the call, because the command runs
// to its end inside it.
class TestRevisionCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its _data slot by name: the _data slot fills a table and the test
    // runs once per row, with a new Fixture each time. Renaming one of the pair without the other
    // breaks the link.
    void newRevisionRefusals_data();
    void newRevisionRefusals();
    void newRevisionProposesLatestName();
    void newRevisionWritesArchiveAndRecord();
    void sameNameRules();
    void sameNameWithoutBakFiles();
    void backupAndDeleteFailures();
    void noSourceBackup();
    void unusableRevisionNames_data();
    void unusableRevisionNames();
    void projectNameFromAHandEditedFileIsRefused();
    void archiveErrorLeavesNothing();
    void projectFolderCannotBeCreated();
    void unsavedProjectIsSavedFirst();
    void historyExportedAutomatically();

    void viewModifyDispatchAndRefusals();
    void viewModifyChecksAfterDialog_data();
    void viewModifyChecksAfterDialog();
    void updateRecordWithoutFiles();
    void updateArchiveKeepsDeletedEntries();

    void releaseRules_data();
    void releaseRules();
    void releaseProposalsAndSameName();
    void releaseOpensHistoryAutomatically();
    void viewModifyRelease();
    void deleteRelease();
    void deleteReleaseAvailability_data();
    void deleteReleaseAvailability();

    void extractRefusals();
    void extractIntoDefaultAndCustomFolders();
    void extractClearsTargetOrKeepsIt();
    void extractNeverClearsStoredWork_data();
    void extractNeverClearsStoredWork();
    void deleteRevision();
    void deleteRevisionRefusedKeepsArchive();

    void exportHistoryProposalsAndOverwrite();
    void exportHistoryFailure();

    void backupLocations();
    void selectionState();
};

// ---------------------------------------------------------------------------
// New Revision

void TestRevisionCommands::newRevisionRefusals_data()
{
    // The situation column is a key that the test turns into a changed fixture. The kind travels
    // as int and is compared as int, so the rows need no metatype for the enum. Texts are compared
    // whole, line breaks included.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("no user, log file on")
        << "nouser" << int(Kind::Error) << "No user name specified.\nPlease login first.";
    QTest::newRow("no project") << "noproject" << int(Kind::Error) << "No project open.";
    QTest::newRow("no location") << "nolocation" << int(Kind::Error)
                                 << "No project location selected.\nProject location must be defined in project "
                                    "information\nto be able to create (backup) project files.";
    QTest::newRow("locked by another") << "locked" << int(Kind::Warning)
                                       << "Project is locked by bob.\nNo-one else is allowed to create "
                                          "revisions\nto this project until it's released.";
    QTest::newRow("unsaved, no automatic saving")
        << "unsaved" << int(Kind::Warning) << "You have to save project first.";
}

void TestRevisionCommands::newRevisionRefusals()
{
    QFETCH(QString, situation);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The fixture starts as a project that could make a revision, and each branch spoils one
    // precondition, so the refusal can only come from that one. A key that matches no branch would
    // leave the fixture usable and the command would go on to its dialog.
    Fixture f;
    if (situation == QLatin1String("nouser")) {
        // The row needs both halves: the user name is emptied and the log file is switched on with
        // a path. An empty user with logging off is not covered by this test.
        f.core.settings.user.clear();
        f.core.settings.enablelogfile = true;
        f.core.settings.logfile = f.root + QStringLiteral("/log.txt");
    } else if (situation == QLatin1String("noproject")) {
        f.core.project.name.clear();
    } else if (situation == QLatin1String("nolocation")) {
        f.core.project.location.clear();
    } else if (situation == QLatin1String("locked")) {
        f.core.project.locked = QStringLiteral("bob");
    } else if (situation == QLatin1String("unsaved")) {
        // A value other than 0 in modified means unsaved changes. The number itself does not
        // matter here; other tests set the field back to 0 so that they do not run into this
        // refusal.
        f.core.project.modified = 45000;
    }
    QVERIFY(!RevisionCommands(f.core).newRevision());
    // The revision dialog would be recorded as an entry too, so a single entry shows that the
    // refusal came before the dialog. The folder check below shows that nothing was created on
    // disk by then.
    QCOMPARE(f.prompt.entries().size(), 1);
    QCOMPARE(int(f.prompt.entries().first().kind), kind);
    QCOMPARE(f.prompt.entries().first().text, text);
    QVERIFY(f.core.project.revision.isEmpty());
    QVERIFY(!QFileInfo::exists(f.folder()));
}

void TestRevisionCommands::newRevisionProposesLatestName()
{
    Fixture f;
    makeSmallTree(f.source);
    RevisionFormFields shown;
    // The dialog is answered with Cancel, but what it was filled with is copied to shown when the
    // command opens it. So shown has to stay alive until newRevision returns, and the proposals
    // can be read without creating anything.
    cancelRevisionDialog(f.prompt, &shown, QStringLiteral("alice"));
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QCOMPARE(shown.values.name, QStringLiteral("0.0.0.0"));
    QCOMPARE(shown.caption, QStringLiteral("New Revision"));
    QCOMPARE(shown.button, QStringLiteral("Create"));
    QCOMPARE(shown.values.modifier, QStringLiteral("alice"));
    QCOMPARE(f.prompt.unexpected(), 0);
    QVERIFY(f.core.project.revision.isEmpty());

    // With revisions, the latest name is proposed unchanged (never incremented).
    trevisionrecord r;
    // One record variable serves for both revisions: the project keeps its records by value, so
    // changing the name afterwards does not touch the one already added.
    r.name = QStringLiteral("1.0");
    AddRevision(f.core.project, r);
    r.name = QStringLiteral("1.1");
    AddRevision(f.core.project, r);
    // The project now counts as unsaved, and with automatic saving off newRevision would stop at
    // "You have to save project first." before it showed any dialog.
    f.core.project.modified = 0;
    cancelRevisionDialog(f.prompt, &shown);
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QCOMPARE(shown.values.name, QStringLiteral("1.1"));
    QCOMPARE(shown.values.description, QString());
    QCOMPARE(shown.values.hours, 0.0);
}

void TestRevisionCommands::newRevisionWritesArchiveAndRecord()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    // The spies are made before the command because a QSignalSpy records only what is emitted
    // after its construction. They must see one refresh and one page request from the whole run.
    QSignalSpy refreshed(&f.core, &VellumCore::refreshRequested);
    QSignalSpy shownPage(&f.core, &VellumCore::pageRequested);
    // The values are given by position: name, description lines, note lines, hours, tested by,
    // accepted by. Other tests pass std::nullopt as the name to keep the one the dialog proposes.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"),
                         {QStringLiteral("1.2"),
                          {QStringLiteral("First line"), QStringLiteral("Second line")},
                          {QStringLiteral("a note")},
                          2.5,
                          QStringLiteral("tess"),
                          QStringLiteral("andy")});
    QVERIFY(RevisionCommands(f.core).newRevision());
    QCOMPARE(f.prompt.unexpected(), 0);

    const QString archive = f.archive(QStringLiteral("1.2"));
    QVERIFY(QFileInfo(archive).isFile());
    // unzip -t reads each entry and checks its CRC, so the archive is judged by a separate tool
    // and not only by the code that wrote it.
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    QCOMPARE(archiveNames(archive), (QStringList{"lib/util.h", "main.cpp"}));

    // The comment mixes line ends on purpose of the format: lone \r in the heading, \r\n around
    // the description and none after its last line. The date can be compared exactly because the
    // test clock stands still until f.advance() moves it.
    const QString expectedComment = QStringLiteral("Vellum\r") + QStringLiteral(VELLUM_HOME_PAGE)
        + QStringLiteral("\r\r- - ") + LocaleFormat::DateTimeToStr(Clock::now())
        + QStringLiteral(" - -\r\r\nFirst line\r\nSecond line");
    // The text is checked twice: here as the builder returns it, and below as it is read back from
    // the archive. That tells a wrong text apart from a comment that was stored wrongly.
    QCOMPARE(RevisionArchiveComment(Clock::now(), {QStringLiteral("First line"), QStringLiteral("Second line")}),
             expectedComment);
    // The core's own zip object is borrowed to read the archive back: the name selects the file,
    // List() returns 0 on success, and then the comment is available. The name is cleared
    // afterwards, which is the state the commands are expected to leave it in.
    f.core.zip.ZipFileName = archive;
    QCOMPARE(f.core.zip.List(), 0);
    QCOMPARE(f.core.zip.ArchiveComment(), expectedComment);
    f.core.zip.ZipFileName.clear();

    QCOMPARE(f.core.project.revision.size(), 1);
    const trevisionrecord& r = f.core.project.revision.first();
    QCOMPARE(r.name, QStringLiteral("1.2"));
    QCOMPARE(r.modifier, QStringLiteral("alice"));
    QCOMPARE(r.date, Clock::now());
    // Lists are stored in one string with a caret after every line, the last one included. Two
    // lines thus become "First line^Second line^", and one note becomes "a note^".
    QCOMPARE(r.description, QStringLiteral("First line^Second line^"));
    QCOMPARE(r.notes, QStringLiteral("a note^"));
    QCOMPARE(r.hours, 2.5);
    QCOMPARE(r.testedby, QStringLiteral("tess"));
    QCOMPARE(r.acceptedby, QStringLiteral("andy"));
    // The change time is the clock's time and not 0: without automatic saving the command records
    // the revision in memory and leaves the project unsaved.
    QCOMPARE(f.core.project.modified, Clock::now());
    QCOMPARE(f.core.project.modifier, QStringLiteral("alice"));

    // The expected size is taken from the finished file, since the compressed length is not fixed
    // by the test. It goes through the same formatter as the log line.
    const QString size = FormatByteSize(QFileInfo(archive).size());
    QVERIFY2(
        f.logged(QStringLiteral("New revision created \"Tool1.2.zip\" (2 files, ") + size + QStringLiteral(")."), 50),
        qPrintable(f.log.join('\n')));
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
    QVERIFY(f.prompt.progressUpdates() > 0);
    QVERIFY(!f.prompt.progressVisible());
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(shownPage.size(), 1);
    QCOMPARE(shownPage.first().at(0).value<Page>(), Page::Revisions);
    QCOMPARE(shownPage.first().at(1).toInt(), 0);
    // No change notes unless asked for.
    QVERIFY(!QFileInfo::exists(ChangeNotesPath(archive)));
    // Nothing is handed to the desktop here because exportchanges is off; noSourceBackup covers
    // the case where the notes are written and opened.
    QVERIFY(f.desktop->requests.isEmpty());
}

void TestRevisionCommands::sameNameRules()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    // The order matters: 1.1 is made last and so becomes the latest, while the rest of the test
    // reuses the older name 1.0. That way a replaced record can be told from an appended one.
    QVERIFY(f.makeRevision(QStringLiteral("1.0"), {QStringLiteral("first")}));
    QVERIFY(f.makeRevision(QStringLiteral("1.1"), {QStringLiteral("second")}));
    const QString archive = f.archive(QStringLiteral("1.0"));
    // The bytes of the first archive are kept to prove two things later: a refused or cancelled
    // run leaves the archive untouched, and the .bak file is an exact copy of it.
    const QByteArray before = readFile(archive);

    // Updates not allowed: the oldest revision's name is refused like any other.
    f.core.project.allowupdate = false;
    f.core.project.modified = 0;
    f.prompt.clear();
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Existing revisions are not allowed to update."});

    // No: the dialog comes again with fresh values; then cancelled.
    f.core.project.allowupdate = true;
    f.prompt.clear();
    // The script for this run is dialog, No, dialog, Cancel. After No the command goes back to the
    // dialog, so a second answer has to be waiting, and Cancel is what ends the loop.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0"), {QStringLiteral("typed")}});
    f.prompt.answer(false);
    RevisionFormFields second;
    cancelRevisionDialog(f.prompt, &second);
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QCOMPARE(f.prompt.texts(Kind::Question), QStringList{"Revision with same name exists already,\nContinue anyway?"});
    // What was typed is dropped. The second dialog shows 1.1, the latest name, and an empty
    // description instead of "1.0" and "typed".
    QCOMPARE(second.values.name, QStringLiteral("1.1"));
    QVERIFY(second.values.description.isEmpty());
    QCOMPARE(readFile(archive), before);

    // Yes: the old archive is kept as ".bak" and in the trash, the record replaced in place.
    f.prompt.clear();
    // The extra file makes the new archive differ from the old one, three entries against two, so
    // the content of the archive and of its .bak cannot be confused.
    QVERIFY(writeFile(f.source + QStringLiteral("/added.txt"), "new file\n"));
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0"), {QStringLiteral("again")}});
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).newRevision());
    QVERIFY(f.logged(QStringLiteral("Overwriting revision \"1.0\"."), 50));
    QVERIFY(f.logged(QStringLiteral("Backed up file \"") + archive + QStringLiteral("\"."), 50));
    QCOMPARE(readFile(archive + QStringLiteral(".bak")), before);
    QCOMPARE(trashed(QStringLiteral("Tool1.0.zip")).size(), 1);
    QCOMPARE(archiveNames(archive), (QStringList{"added.txt", "lib/util.h", "main.cpp"}));
    // Still two records, and 1.0 is still at index 0 with its new description. Had the record been
    // removed and added again, it would stand after 1.1.
    QCOMPARE(f.core.project.revision.size(), 2);
    QCOMPARE(f.core.project.revision[0].name, QStringLiteral("1.0"));
    QCOMPARE(f.core.project.revision[0].description, QStringLiteral("again^"));
    QCOMPARE(f.core.project.revision[1].name, QStringLiteral("1.1"));
}

void TestRevisionCommands::sameNameWithoutBakFiles()
{
    Fixture f;
    makeSmallTree(f.source);
    // With .bak files switched off, the copy in the trash is the only one left of the archive that
    // is replaced, so the test insists on finding it there.
    f.core.settings.disablecreatingbaks = true;
    QVERIFY(f.makeRevision(QStringLiteral("2.0")));
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("2.0")});
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).newRevision());
    QVERIFY(!QFileInfo::exists(f.archive(QStringLiteral("2.0")) + QStringLiteral(".bak")));
    QCOMPARE(trashed(QStringLiteral("Tool2.0.zip")).size(), 1);
    QVERIFY(QFileInfo(f.archive(QStringLiteral("2.0"))).isFile());
    QCOMPARE(f.core.project.revision.size(), 1);
}

void TestRevisionCommands::backupAndDeleteFailures()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    // A folder where the archive should be: it can be neither copied nor deleted.
    const QString archive = f.archive(QStringLiteral("3.0"));
    // No revision named 3.0 is recorded, so the same-name question does not come up and the first
    // thing to fail is the copy made as a backup. A folder in the file's place makes both steps
    // fail, even when the tests run as root, where removed permissions would not.
    QVERIFY(QDir().mkpath(archive));

    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("3.0")});
    // The first run answers No and must end at the failed backup. The second answers Yes, gets
    // past it and then fails at the delete, which has no question of its own, only an error.
    f.prompt.answer(false);
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QCOMPARE(f.prompt.texts(Kind::Question),
             QStringList{QStringLiteral("Failed to create backup of existing file \"") + archive
                         + QStringLiteral("\".\nContinue anyway?")});
    QVERIFY(f.logged(QStringLiteral("Failed to create backup of \"") + archive + QStringLiteral("\"."), 75));
    QVERIFY(f.core.zip.ZipFileName.isEmpty());

    f.prompt.clear();
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("3.0")});
    f.prompt.answer(true);
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QVERIFY(f.logged(QStringLiteral("Accepted to continue anyway."), 50));
    QCOMPARE(f.prompt.texts(Kind::Error),
             QStringList{QStringLiteral("Failed to delete existing file \"") + archive
                         + QStringLiteral("\".\nUnable to create revision with this same name.")});
    QVERIFY(f.logged(QStringLiteral("Failed to delete existing file \"") + archive + QStringLiteral("\"."), 75));
    QVERIFY(QFileInfo(archive).isDir());
    // The record is added only after the archive has been made, so a run that stops at either
    // failure leaves the project without a 3.0.
    QVERIFY(f.core.project.revision.isEmpty());
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
}

void TestRevisionCommands::noSourceBackup()
{
    Fixture f;
    f.connectLog();
    f.core.settings.nosourcebackup = true;
    f.core.settings.exportchanges = true;
    // An empty location is refused when an archive has to be made, as the "no location" row shows.
    // With nosourcebackup on there is nothing to read from it, so the same project must be
    // accepted.
    f.core.project.location.clear();
    answerRevisionDialog(f.prompt, QStringLiteral("alice"),
                         {QStringLiteral("1.2"), {QStringLiteral("Fixed the parser"), QStringLiteral("Faster")}});
    QVERIFY(RevisionCommands(f.core).newRevision());
    // The project folder is made even without an archive, and the change notes are written into
    // it.
    QVERIFY(QFileInfo(f.folder()).isDir());
    QVERIFY(!QFileInfo::exists(f.archive(QStringLiteral("1.2"))));
    // The short form of the log line: the plain revision name, with no archive name, file count or
    // size.
    QVERIFY(f.logged(QStringLiteral("New revision created \"1.2\"."), 50));
    QCOMPARE(f.core.project.revision.size(), 1);

    // The change notes keep every dot of the name: only ".zip" is cut.
    const QString notes = f.folder() + QStringLiteral("/Tool1.2.txt");
    // Each line ends with \r\n, the last one too, unlike the description in the archive comment,
    // which ends without a line break.
    QCOMPARE(readFile(notes), QByteArray("Fixed the parser\r\nFaster\r\n"));
    QVERIFY(f.logged(notes + QStringLiteral(" file exported."), 50));
    QCOMPARE(f.desktop->requests, QStringList{QStringLiteral("open ") + notes});
    QCOMPARE(f.prompt.progressUpdates(), 0);
}

void TestRevisionCommands::unusableRevisionNames_data()
{
    QTest::addColumn<QString>("name");
    // The project name stands directly before the revision name, so this would become
    // Tool/../../outside.zip inside the project folder. Going up twice from Tool leads to the
    // folder above the project folder.
    QTest::newRow("parent folder") << "/../../outside";
    QTest::newRow("slash") << "1/2";
    QTest::newRow("backslash") << "1\\2";
    QTest::newRow("dots") << "..";
    QTest::newRow("line break") << "1.0\n2.0";
    // ESC ] 0 ; text BEL is the terminal sequence that sets a window title. Printed as part of a
    // name it would act on the terminal instead of being shown.
    QTest::newRow("escape sequence") << "\x1b]0;owned\x07";
    // A trailing tab is refused although leading and trailing spaces are accepted, as the checks
    // at the end of the test show.
    QTest::newRow("tab") << "1.0\t";
}

void TestRevisionCommands::unusableRevisionNames()
{
    QFETCH(QString, name);
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    // Taken after the source tree is written, so any difference later is something the command
    // itself created, be it inside the project folder or outside it.
    const QStringList before = treeEntries(f.root);
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {name});
    QVERIFY(!RevisionCommands(f.core).newRevision());
    // The expected text comes from the function itself, so the test ties the prompt and the log to
    // its result and not to a wording. An empty result means the name is usable, which is why it
    // must not be empty here.
    const QString refusal = RevisionNameRefusal(name);
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{refusal});
    QVERIFY(f.logged(refusal, 75));
    QCOMPARE(treeEntries(f.root), before);
    QVERIFY(f.core.project.revision.isEmpty());

    QVERIFY(RevisionNameRefusal(QStringLiteral("1.2.3")).isEmpty());
    QVERIFY(RevisionNameRefusal(QStringLiteral(" 1.0 beta ")).isEmpty());
    // An empty name passes this check, which looks only for what cannot stand in a file name.
    QVERIFY(RevisionNameRefusal(QString()).isEmpty());
}

void TestRevisionCommands::projectNameFromAHandEditedFileIsRefused()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    // The project folder is the backup location plus the project name. With this name
    // backup/../escaped would resolve to "escaped" beside the backup folder, the very path that
    // the last check looks for.
    f.core.project.name = QStringLiteral("../escaped");
    const QStringList before = treeEntries(f.root);
    // The dialog is answered, so the project name is checked after it and before any folder is
    // made.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
    QVERIFY(!RevisionCommands(f.core).newRevision());
    const QString refusal = ProjectNameRefusal(QStringLiteral("../escaped"));
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{refusal});
    QVERIFY(f.logged(refusal, 75));
    QCOMPARE(treeEntries(f.root), before);
    QVERIFY(!QFileInfo::exists(f.root + QStringLiteral("/escaped")));
}

void TestRevisionCommands::archiveErrorLeavesNothing()
{
    Fixture f;
    f.connectLog();
    // The location is set, so the early refusal for an empty one does not apply. That the folder
    // is missing comes out only when the archive is being made, after the dialog.
    f.core.project.location = f.root + QStringLiteral("/missing");
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
    QVERIFY(!RevisionCommands(f.core).newRevision());
    const QStringList warnings = f.prompt.texts(Kind::Warning);
    // The text comes from the archive code and is not fixed here. The test asks only for one
    // warning that is not empty and for the same text in the log.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(!warnings.first().isEmpty());
    QVERIFY(f.logged(warnings.first(), 50));
    QVERIFY(!QFileInfo::exists(f.archive(QStringLiteral("1.0"))));
    QVERIFY(f.core.project.revision.isEmpty());
    // Still 0: a failed archive must not mark the project as changed, or the user would be asked
    // to save a project in which nothing happened.
    QCOMPARE(f.core.project.modified, 0.0);
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
    QVERIFY(!f.prompt.progressVisible());
}

void TestRevisionCommands::projectFolderCannotBeCreated()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    // A plain file already has the folder's name, so making the folder fails whatever rights the
    // test runs with.
    QVERIFY(writeFile(f.folder(), "a file where the folder belongs"));
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
    QVERIFY(!RevisionCommands(f.core).newRevision());
    const QString text = QStringLiteral("Failed to create folder \"") + f.folder() + QStringLiteral("\".");
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{text});
    QVERIFY(f.logged(text, 75));
}

void TestRevisionCommands::unsavedProjectIsSavedFirst()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    f.core.settings.saveprojectonrevision = true;
    // The same state that newRevisionRefusals expects to be refused; saveprojectonrevision is what
    // makes it acceptable here.
    f.core.project.modified = 45000;
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // Saved before the dialog and again after recording the revision.
    QVERIFY(QFileInfo(f.core.project.filename).isFile());
    QCOMPARE(f.core.project.modified, 0.0);
    // Reading the file back proves the second save. The first one ran before the dialog and could
    // not contain the revision, so a count of 1 on disk can only come from saving again. The
    // stored count and the vector are both checked.
    tprojectrecord stored;
    QVERIFY(ReadProjectFile(stored, f.core.project.filename));
    QCOMPARE(stored.revisions, 1);
    QCOMPARE(stored.revision.first().name, QStringLiteral("1.0"));

    // A save that fails stops the command before the dialog.
    f.prompt.clear();
    f.core.project.modified = 45000;
    // The folder does not exist, so saving fails and "Retry save?" is asked. The No queued below
    // ends the retries and with them the command.
    f.core.project.filename = f.root + QStringLiteral("/no/such/folder/Tool.hrp");
    f.prompt.answer(false); // "Retry save?"
    QVERIFY(!RevisionCommands(f.core).newRevision());
    QVERIFY(f.prompt.has(Kind::Error,
                         QStringLiteral("Failed to save project file changes.\nNew revision creation aborted.")));
    QVERIFY(f.logged(QStringLiteral("New revision creation aborted."), 50));
    // The prompt records a dialog under the type name of its request, so the absence of that name
    // shows that the dialog was not opened.
    QVERIFY(!f.prompt.texts().contains(QString::fromLatin1(typeid(RevisionDialogRequest).name())));
}

void TestRevisionCommands::historyExportedAutomatically()
{
    Fixture f;
    makeSmallTree(f.source);
    f.core.settings.exportautomatically = true;
    // Cancelling the export's dialog ends only the export.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
    // An empty file name stands for Cancel in the save dialog. The revision is already recorded by
    // then, so newRevision still returns true.
    f.prompt.answerFile(QString());
    QVERIFY(RevisionCommands(f.core).newRevision());
    QCOMPARE(f.prompt.texts(Kind::SaveFile).size(), 1);
    QCOMPARE(f.prompt.unexpected(), 0);
    QCOMPARE(f.core.project.revision.size(), 1);
    // Recording 1.0 left the project unsaved, and the second newRevision would be refused for
    // that.
    f.core.project.modified = 0;

    const QString history = f.root + QStringLiteral("/history.txt");
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.1")});
    f.prompt.answerFile(history);
    QVERIFY(RevisionCommands(f.core).newRevision());
    QVERIFY(readFile(history).contains("1.1; "));
    QCOMPARE(f.core.project.lastexportlocation, history);
}

// ---------------------------------------------------------------------------
// View / Modify

void TestRevisionCommands::viewModifyDispatchAndRefusals()
{
    // The checks are stepped through in their order: first the active page, then the selection on
    // that page. With Releases active the same command must report a missing release, which shows
    // that it was passed on to the release variant.
    Fixture f;
    f.core.view.activePage = Page::Notes;
    QVERIFY(!RevisionCommands(f.core).viewModify());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Revisions or releases tab must be active to view/modify."});

    f.prompt.clear();
    f.core.view.activePage = Page::Revisions;
    QVERIFY(!RevisionCommands(f.core).viewModify());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"No revision selected."});

    // On the Releases tab the command is View / Modify of the release.
    f.prompt.clear();
    f.core.view.activePage = Page::Releases;
    QVERIFY(!RevisionCommands(f.core).viewModify());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"No release selected."});

    // The dialog shows the record with the current user and a fixed name.
    trevisionrecord r;
    r.name = QStringLiteral("1.0");
    // The record was made by bob, while the dialog must show alice, the current user. As the
    // dialog is cancelled, the record still says bob at the end; the new modifier is only a
    // proposal until Apply.
    r.modifier = QStringLiteral("bob");
    r.description = QStringLiteral("one^two^");
    r.hours = 1.5;
    r.testedby = QStringLiteral("tess");
    AddRevision(f.core.project, r);
    f.core.project.modified = 0;
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.clear();
    RevisionFormFields shown;
    cancelRevisionDialog(f.prompt, &shown);
    QVERIFY(!RevisionCommands(f.core).viewModify());
    QCOMPARE(shown.caption, QStringLiteral("Revision Information"));
    QCOMPARE(shown.button, QStringLiteral("Apply"));
    QCOMPARE(shown.values.modifier, QStringLiteral("alice"));
    QCOMPARE(SplitCaretList(shown.values.description), (QStringList{"one", "two"}));
    QCOMPARE(shown.values.hours, 1.5);
    QCOMPARE(shown.values.testedby, QStringLiteral("tess"));
    // The archive's file name is built from the revision name, so a renamed revision would no
    // longer find its archive. Releases have no archive of their own, and their name stays
    // editable.
    QVERIFY(!shown.nameEnabled);
    QCOMPARE(f.core.project.revision.first().modifier, QStringLiteral("bob"));
}

void TestRevisionCommands::viewModifyChecksAfterDialog_data()
{
    // These refusals come after the dialog, so a revision can still be viewed when it may not be
    // changed. Some texts differ from those of New Revision for the same situation, for example
    // the shorter one for a missing user.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("updates not allowed") << "noupdate" << int(Kind::Warning) << "Updating is not allowed.";
    QTest::newRow("no user") << "nouser" << int(Kind::Error) << "No user name specified.";
    QTest::newRow("locked") << "locked" << int(Kind::Warning) << "Project is locked by another user.";
    QTest::newRow("not the latest") << "older" << int(Kind::Error) << "You can update only latest revision.";
}

void TestRevisionCommands::viewModifyChecksAfterDialog()
{
    QFETCH(QString, situation);
    QFETCH(int, kind);
    QFETCH(QString, text);
    Fixture f;
    trevisionrecord r;
    r.name = QStringLiteral("1.0");
    AddRevision(f.core.project, r);
    r.name = QStringLiteral("1.1");
    AddRevision(f.core.project, r);
    f.core.project.modified = 0;
    // Only the "older" row selects 1.0. The others select the latest revision, so that their own
    // rule is the one that refuses and not the rule about the latest.
    f.selectRevision(situation == QLatin1String("older") ? QStringLiteral("1.0") : QStringLiteral("1.1"));
    if (situation == QLatin1String("noupdate"))
        f.core.project.allowupdate = false;
    if (situation == QLatin1String("nouser")) {
        f.core.settings.user.clear();
        f.core.settings.enablelogfile = true;
        f.core.settings.logfile = f.root + QStringLiteral("/log.txt");
    }
    if (situation == QLatin1String("locked"))
        f.core.project.locked = QStringLiteral("bob");
    // A full copy of the project, taken after the situation is set up. Both descriptions are
    // compared with it, so an edit that landed in the wrong record would be noticed as well.
    const tprojectrecord before = f.core.project;
    answerRevisionDialog(f.prompt, QString(), {std::nullopt, {QStringLiteral("edited")}});
    QVERIFY(!RevisionCommands(f.core).viewModify());
    QCOMPARE(f.prompt.entries().size(), 2); // the dialog, then the refusal
    QCOMPARE(int(f.prompt.entries().last().kind), kind);
    QCOMPARE(f.prompt.entries().last().text, text);
    QCOMPARE(f.core.project.revision[0].description, before.revision[0].description);
    QCOMPARE(f.core.project.revision[1].description, before.revision[1].description);
}

void TestRevisionCommands::updateRecordWithoutFiles()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0"), {QStringLiteral("first")}));
    const QString archive = f.archive(QStringLiteral("1.0"));
    const QByteArray before = readFile(archive);
    f.core.project.modified = 0;
    // The clock is moved on by 3600 so that the date check below means something: without it the
    // creation date and the update date would be equal, and a date left unchanged would pass.
    f.advance(3600);
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.clear();
    f.core.settings.exportchanges = true;
    QSignalSpy shownPage(&f.core, &VellumCore::pageRequested);

    // The name "ignored" is put in the answer although the field is disabled. The record must keep
    // 1.0, so the command may not take the name from the form.
    answerRevisionDialog(
        f.prompt, QStringLiteral("alice"),
        {QStringLiteral("ignored"), {QStringLiteral("better words")}, {}, 3.0, QStringLiteral("tess")});
    // No to updating the files: only the record and the change notes change, and the archive must
    // stay the same byte for byte.
    f.prompt.answer(false);
    QVERIFY(RevisionCommands(f.core).viewModify());
    QCOMPARE(f.prompt.texts(Kind::Question),
             QStringList{QStringLiteral("Update files for revision from source\n") + f.source + QStringLiteral("?")});
    const trevisionrecord& r = f.core.project.revision.first();
    QCOMPARE(r.name, QStringLiteral("1.0"));
    QCOMPARE(r.description, QStringLiteral("better words^"));
    QCOMPARE(r.testedby, QStringLiteral("tess"));
    QCOMPARE(r.hours, 3.0);
    QCOMPARE(r.date, Clock::now());
    QVERIFY(f.logged(QStringLiteral("Revision \"1.0\" modified/updated."), 50));
    QCOMPARE(f.core.project.modified, Clock::now());
    QCOMPARE(readFile(archive), before);
    QCOMPARE(readFile(ChangeNotesPath(archive)), QByteArray("better words\r\n"));
    QCOMPARE(shownPage.size(), 1);
    QCOMPARE(shownPage.first().at(1).toInt(), 0);

    // With no archive kept, nobody is asked about files.
    f.prompt.clear();
    f.core.settings.nosourcebackup = true;
    // No answer is queued for a question, because with no archive kept there is nothing to update
    // and the command must not ask.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {std::nullopt, {QStringLiteral("again")}});
    QVERIFY(RevisionCommands(f.core).viewModify());
    QVERIFY(f.prompt.texts(Kind::Question).isEmpty());
    QCOMPARE(f.core.project.revision.first().description, QStringLiteral("again^"));
}

void TestRevisionCommands::updateArchiveKeepsDeletedEntries()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QString archive = f.archive(QStringLiteral("1.0"));
    const QByteArray before = readFile(archive);

    // The source is changed in each way an update can meet: one file removed, one added beside it,
    // one rewritten and one in a new folder. The removed file must stay in the archive, so the
    // result has four entries where the source has three.
    QVERIFY(QFile::remove(f.source + QStringLiteral("/lib/util.h")));
    QVERIFY(writeFile(f.source + QStringLiteral("/lib/fresh.h"), "#pragma once\n"));
    // The file is dated ten seconds ahead so that it is newer than its entry. Both writes can fall
    // in the same second, and the basic zip time field counts in steps of two seconds, so without
    // this the change could be missed.
    QVERIFY(writeFile(f.source + QStringLiteral("/main.cpp"), "int main() { return 1; }\n",
                      QDateTime::currentDateTime().addSecs(10)));
    QVERIFY(writeFile(f.source + QStringLiteral("/new/file.txt"), "new\n"));
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.clear();
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {std::nullopt, {QStringLiteral("refreshed")}});
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).viewModify());
    QVERIFY(f.logged(QStringLiteral("Updating files in revision \"1.0\" backup."), 50));
    QVERIFY(f.logged(QStringLiteral("Existing file \"") + archive + QStringLiteral("\" backed up."), 0));
    // The .bak file is made before the archive is touched and so equals the archive from before
    // the update.
    QCOMPARE(readFile(archive + QStringLiteral(".bak")), before);
    QCOMPARE(archiveNames(archive), (QStringList{"lib/fresh.h", "lib/util.h", "main.cpp", "new/file.txt"}));
    // The listing cannot tell whether main.cpp was refreshed, since its name is the same before
    // and after. Printing the entry shows the new content.
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("main.cpp")}).output,
             QStringLiteral("int main() { return 1; }\n"));
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
    QVERIFY(!f.prompt.progressVisible());
}

// ---------------------------------------------------------------------------
// Releases

void TestRevisionCommands::releaseRules_data()
{
    // Each row sets the two project rules and the two names they look at; an empty refusal means
    // that the release must succeed.
    QTest::addColumn<bool>("requireTest");
    QTest::addColumn<bool>("requireAccept");
    QTest::addColumn<QString>("testedby");
    QTest::addColumn<QString>("acceptedby");
    QTest::addColumn<QString>("refusal");
    // The revision has a name for acceptance, so the missing test is the only thing that can be
    // refused. The next row is the reverse: tested, but not accepted.
    QTest::newRow("untested") << true << false << ""
                              << "x"
                              << "Releasing untested revision is not allowed.";
    QTest::newRow("tested, not accepted") << true << true << "tess"
                                          << ""
                                          << "Releasing unaccepted revision is not allowed.";
    // The two rules are independent: with only acceptance required, an empty tested-by name does
    // not matter.
    QTest::newRow("only acceptance counts") << false << true << ""
                                            << "andy"
                                            << "";
    QTest::newRow("no rules") << false << false << ""
                              << ""
                              << "";
}

void TestRevisionCommands::releaseRules()
{
    QFETCH(bool, requireTest);
    QFETCH(bool, requireAccept);
    QFETCH(QString, testedby);
    QFETCH(QString, acceptedby);
    QFETCH(QString, refusal);
    Fixture f;
    trevisionrecord r;
    r.name = QStringLiteral("1.0");
    r.testedby = testedby;
    r.acceptedby = acceptedby;
    AddRevision(f.core.project, r);
    f.core.project.modified = 0;
    f.core.project.requiretestforrelease = requireTest;
    f.core.project.requireacceptedforrelease = requireAccept;
    f.selectRevision(QStringLiteral("1.0"));
    if (refusal.isEmpty()) {
        // Empty braces accept the dialog with what it proposes, so the release is made under the
        // revision's own name. In the refused rows no dialog is queued, because the rules are
        // checked before it opens.
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {});
        QVERIFY(RevisionCommands(f.core).release());
        QCOMPARE(f.core.project.release.size(), 1);
    } else {
        QVERIFY(!RevisionCommands(f.core).release());
        QCOMPARE(f.prompt.texts(Kind::Error), QStringList{refusal});
        QVERIFY(f.core.project.release.isEmpty());
    }
}

void TestRevisionCommands::releaseProposalsAndSameName()
{
    Fixture f;
    f.connectLog();
    f.core.view.activePage = Page::Revisions;
    QVERIFY(!RevisionCommands(f.core).release());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"No revision selected."});

    trevisionrecord r;
    r.name = QStringLiteral("1.0");
    r.testedby = QStringLiteral("tess");
    r.acceptedby = QStringLiteral("andy");
    AddRevision(f.core.project, r);
    f.core.project.modified = 0;
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.clear();
    QSignalSpy shownPage(&f.core, &VellumCore::pageRequested);
    RevisionFormFields shown;
    RevisionDialogRequest request;
    // Both the form and the request behind it are captured. The form shows what the user sees; the
    // request carries the link to revision 1.0, which is not one of the form values checked here.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {std::nullopt, {QStringLiteral("Shipped")}}, &shown,
                         &request);
    QVERIFY(RevisionCommands(f.core).release());
    QCOMPARE(shown.caption, QStringLiteral("New Release"));
    QCOMPARE(shown.button, QStringLiteral("Release"));
    QCOMPARE(shown.values.name, QStringLiteral("1.0"));
    // The notes start with the name of the revision, while the description starts empty and is
    // left to the user. Tested-by and accepted-by are taken over from the revision.
    QCOMPARE(SplitCaretList(shown.values.notes), QStringList{"Revision 1.0"});
    QCOMPARE(shown.values.testedby, QStringLiteral("tess"));
    QCOMPARE(shown.values.acceptedby, QStringLiteral("andy"));
    QVERIFY(shown.values.description.isEmpty());
    QCOMPARE(request.release.revision, QStringLiteral("1.0"));
    QCOMPARE(f.core.project.release.size(), 1);
    QCOMPARE(f.core.project.release.first().revision, QStringLiteral("1.0"));
    QVERIFY(f.logged(QStringLiteral("New release created \"1.0\"."), 50));
    QCOMPARE(f.core.project.modifier, QStringLiteral("alice"));
    QCOMPARE(shownPage.last().at(0).value<Page>(), Page::Releases);
    QCOMPARE(shownPage.last().at(1).toInt(), 0);

    // The next release proposes the latest release's name; Yes replaces in place.
    f.core.project.modified = 0;
    // A second release, so that the latest name, R2, differs from the name of the selected
    // revision, 1.0. Only then can the next dialog show which of the two is proposed.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("R2")});
    QVERIFY(RevisionCommands(f.core).release());
    f.core.project.modified = 0;
    f.prompt.clear();
    // One release() call uses four answers. The first dialog keeps the proposed R2, which exists,
    // so the question comes and is answered No. The second dialog proposes R2 again, 1.0 is typed,
    // which exists too, and Yes replaces it. Any other order of these answers would not fit the
    // prompts.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {std::nullopt, {QStringLiteral("no")}}, &shown);
    f.prompt.answer(false);
    RevisionFormFields again;
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0"), {QStringLiteral("newer")}}, &again);
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).release());
    QCOMPARE(shown.values.name, QStringLiteral("R2"));
    QCOMPARE(again.values.name, QStringLiteral("R2"));
    QCOMPARE(f.prompt.texts(Kind::Question),
             (QStringList{"Release with same name exists already,\nContinue anyway?",
                          "Release with same name exists already,\nContinue anyway?"}));
    QVERIFY(f.logged(QStringLiteral("Overwriting release \"1.0\"."), 50));
    // Two releases as before: 1.0 was replaced at index 0 and R2 is untouched behind it.
    QCOMPARE(f.core.project.release.size(), 2);
    QCOMPARE(f.core.project.release[0].name, QStringLiteral("1.0"));
    QCOMPARE(f.core.project.release[0].description, QStringLiteral("newer^"));
}

void TestRevisionCommands::releaseOpensHistoryAutomatically()
{
    Fixture f;
    trevisionrecord r;
    r.name = QStringLiteral("1.0");
    // The revision is neither tested nor accepted. The release below succeeds, so the fixture's
    // project has both release rules off.
    AddRevision(f.core.project, r);
    f.core.project.modified = 0;
    f.core.settings.exportautomatically = true;
    f.selectRevision(QStringLiteral("1.0"));
    const QString history = f.root + QStringLiteral("/Tool_History.TXT");
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {});
    f.prompt.answerFile(history);
    QVERIFY(RevisionCommands(f.core).release());
    QVERIFY(QFileInfo(history).isFile());
    QCOMPARE(f.desktop->requests, QStringList{QStringLiteral("open ") + history});
}

void TestRevisionCommands::viewModifyRelease()
{
    Fixture f;
    f.connectLog();
    f.core.view.activePage = Page::Revisions;
    QVERIFY(!RevisionCommands(f.core).viewModifyRelease());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Releases tab must be active to view/modify."});

    // Two releases, both by bob and both from revision 1.0. A is the older one and B the latest,
    // which is what decides below whether a change is accepted.
    treleaserecord a;
    a.name = QStringLiteral("A");
    a.revision = QStringLiteral("1.0");
    a.modifier = QStringLiteral("bob");
    AddRelease(f.core.project, a);
    a.name = QStringLiteral("B");
    AddRelease(f.core.project, a);

    // Older releases can be viewed but not changed.
    f.selectRelease(QStringLiteral("A"));
    f.prompt.clear();
    RevisionFormFields shown;
    // The dialog is accepted, not cancelled, so the refusal comes from the check after it. The
    // record must then still name bob and not the alice that the form showed.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {std::nullopt, {QStringLiteral("x")}}, &shown);
    QVERIFY(!RevisionCommands(f.core).viewModify());
    QCOMPARE(shown.caption, QStringLiteral("Release Information"));
    QCOMPARE(shown.values.modifier, QStringLiteral("alice"));
    QVERIFY(shown.nameEnabled);
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"You can update only latest release."});
    QCOMPARE(f.core.project.release[0].modifier, QStringLiteral("bob"));

    // The latest may even take another release's name.
    f.selectRelease(QStringLiteral("B"));
    f.prompt.clear();
    QSignalSpy shownPage(&f.core, &VellumCore::pageRequested);
    // Afterwards both releases are called A. Unlike New Release, changing a release does not ask
    // about a name already in use, so code that looks up a release by name cannot count on names
    // being unique.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("A"), {QStringLiteral("renamed")}});
    QVERIFY(RevisionCommands(f.core).viewModify());
    QCOMPARE(f.core.project.release.size(), 2);
    QCOMPARE(f.core.project.release[1].name, QStringLiteral("A"));
    QCOMPARE(f.core.project.release[1].revision, QStringLiteral("1.0"));
    QCOMPARE(f.core.project.release[1].modifier, QStringLiteral("alice"));
    QVERIFY(f.logged(QStringLiteral("Release \"A\" modified."), 50));
    QCOMPARE(shownPage.last().at(0).value<Page>(), Page::Releases);
    // The changed release is at index 1 of the vector, yet the number sent with the page is 0. It
    // is therefore not an index into project.release.
    QCOMPARE(shownPage.last().at(1).toInt(), 0);
}

void TestRevisionCommands::deleteRelease()
{
    Fixture f;
    f.connectLog();
    treleaserecord a;
    a.name = QStringLiteral("A");
    AddRelease(f.core.project, a);
    a.name = QStringLiteral("B");
    AddRelease(f.core.project, a);
    // The older release is selected on purpose: only changing is limited to the latest release,
    // deleting is not.
    f.selectRelease(QStringLiteral("A"));
    f.prompt.answer(false);
    QVERIFY(!RevisionCommands(f.core).deleteRelease());
    QCOMPARE(f.core.project.release.size(), 2);

    f.prompt.clear();
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).deleteRelease());
    QCOMPARE(f.prompt.texts(Kind::Question), QStringList{"Are you sure to delete \"A\"?"});
    QCOMPARE(f.prompt.texts(Kind::Information), QStringList{"Release \"A\" deleted."});
    QVERIFY(f.logged(QStringLiteral("Release \"A\" deleted."), 50));
    QCOMPARE(f.core.project.release.size(), 1);
    QCOMPARE(f.core.project.release.first().name, QStringLiteral("B"));
    QCOMPARE(f.core.project.modifier, QStringLiteral("alice"));
}

void TestRevisionCommands::deleteReleaseAvailability_data()
{
    // The rule compares the user with the release's modifier and the project's creator; one match
    // is enough.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<QString>("creator");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("made it") << "alice"
                             << "alice"
                             << "carl" << true;
    QTest::newRow("created the project") << "alice"
                                         << "bob"
                                         << "alice" << true;
    QTest::newRow("neither") << "alice"
                             << "bob"
                             << "carl" << false;
    // Names are compared exactly, so alice matches neither Alice nor ALICE.
    QTest::newRow("letter case differs") << "alice"
                                         << "Alice"
                                         << "ALICE" << false;
    // Equal is equal even for empty names: a user without a name may delete a release that has no
    // modifier.
    QTest::newRow("both empty") << ""
                                << ""
                                << "carl" << true;
}

void TestRevisionCommands::deleteReleaseAvailability()
{
    QFETCH(QString, user);
    QFETCH(QString, modifier);
    QFETCH(QString, creator);
    QFETCH(bool, enabled);
    Fixture f;
    f.core.settings.user = user;
    f.core.project.creator = creator;
    treleaserecord a;
    a.name = QStringLiteral("A");
    a.modifier = modifier;
    AddRelease(f.core.project, a);
    QCOMPARE(RevisionCommands::canDeleteRelease(f.core, 0), enabled);
    // The project has one release, so index 1 is one past the end. The answer there must be false
    // and not an access outside the vector.
    QVERIFY(!RevisionCommands::canDeleteRelease(f.core, 1));
}

// ---------------------------------------------------------------------------
// Extract To.. and Delete Revision

void TestRevisionCommands::extractRefusals()
{
    Fixture f;
    f.connectLog();
    QVERIFY(!RevisionCommands(f.core).extractTo());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"No revision selected."});

    trevisionrecord r;
    r.name = QStringLiteral("1.0");
    AddRevision(f.core.project, r);
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.clear();
    QVERIFY(!RevisionCommands(f.core).extractTo());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Revisions backup file \"Tool1.0.zip\" not found."});
    QVERIFY(f.logged(QStringLiteral("Revisions backup file \"Tool1.0.zip\" not found."), 50));

    f.prompt.clear();
    // The archive is still missing at this point, yet the text is now about the setting. So the
    // setting is checked before the file is looked for.
    f.core.settings.nosourcebackup = true;
    QVERIFY(!RevisionCommands(f.core).extractTo());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Backing up project location is not enabled."});
    QVERIFY(f.core.zip.ZipFileName.isEmpty());
}

void TestRevisionCommands::extractIntoDefaultAndCustomFolders()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    f.selectRevision(QStringLiteral("1.0"));
    // Clearing is switched off to keep this test to the choice of folder; the next test covers it.
    f.core.settings.clearonextract = false;
    f.core.project.modified = 0;

    // The default folder is missing: created on Yes; the picker starts there.
    const QString work = f.root + QStringLiteral("/work");
    // The location is changed only after the revision was made from f.source, so the archive has
    // its files while the default target does not exist yet.
    f.core.project.location = work;
    f.prompt.clear();
    f.prompt.answer(true);
    // An empty folder stands for Cancel in the picker. The command then returns false, but the
    // directory created on Yes stays, as it was made before the picker opened.
    f.prompt.answerFolder(QString());
    QVERIFY(!RevisionCommands(f.core).extractTo());
    QCOMPARE(
        f.prompt.texts(Kind::Question),
        QStringList{QStringLiteral("Project's directory doesn't exist.\nWould you like to create new directory:\n\"")
                    + work + QStringLiteral("\"?")});
    QVERIFY(QFileInfo(work).isDir());
    QVERIFY(f.logged(QStringLiteral("Local project directory created \"") + work + QStringLiteral("\"."), 0));
    QCOMPARE(f.prompt.texts(Kind::Folder), QStringList{"Extract \"1.0\" to.."});
    QCOMPARE(f.prompt.lastFolderStart, work);
    QVERIFY(f.core.zip.ZipFileName.isEmpty());

    // Into the default folder: no question about customising.
    f.prompt.clear();
    f.prompt.answerFolder(work);
    QVERIFY(RevisionCommands(f.core).extractTo());
    const QString done =
        QStringLiteral("Revision \"1.0\" extracted to \"") + work + QStringLiteral("\" succesfully (2 files).");
    QCOMPARE(f.prompt.texts(Kind::Information), QStringList{done});
    QVERIFY(f.prompt.texts(Kind::Question).isEmpty());
    QVERIFY(f.logged(done, 50));
    QCOMPARE(readFile(work + QStringLiteral("/lib/util.h")), QByteArray("#pragma once\n"));
    // The chosen folder is the default one, so there is nothing to store and the project must not
    // count as changed.
    QCOMPARE(f.core.project.modified, 0.0);

    // Elsewhere: asked; Yes makes it this user's folder of the project.
    const QString other = f.root + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(other));
    f.prompt.clear();
    f.prompt.answerFolder(other);
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).extractTo());
    QCOMPARE(f.prompt.texts(Kind::Question), QStringList{QStringLiteral("Customize project location to\n") + other});
    QCOMPARE(GetProjectLocationForUser(f.core.project, QStringLiteral("alice")), other);
    // The custom folder is kept in the project, so storing it makes the project unsaved. The test
    // checks only that it is not 0.
    QVERIFY(f.core.project.modified != 0);

    // Without per-user folders nobody is asked.
    f.core.settings.allowcustomizelocation = false;
    f.prompt.clear();
    // This folder was not created beforehand, unlike "other"; the extraction has to make it.
    f.prompt.answerFolder(f.root + QStringLiteral("/third"));
    QVERIFY(RevisionCommands(f.core).extractTo());
    QVERIFY(f.prompt.texts(Kind::Question).isEmpty());
    // Alice's own folder is still stored as "other", but with allowcustomizelocation off it is
    // ignored and the picker starts at the project's location.
    QCOMPARE(f.prompt.lastFolderStart, work);
    QVERIFY(QFileInfo(f.root + QStringLiteral("/third/main.cpp")).isFile());
}

void TestRevisionCommands::extractClearsTargetOrKeepsIt()
{
    Fixture f;
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    f.selectRevision(QStringLiteral("1.0"));
    const QString target = f.root + QStringLiteral("/target");
    // Two files tell the cases apart: stray.txt is not in the archive and shows whether the folder
    // was cleared, and main.cpp is in it with other content and shows whether existing files are
    // overwritten.
    QVERIFY(writeFile(target + QStringLiteral("/stray.txt"), "not in the archive\n"));
    QVERIFY(writeFile(target + QStringLiteral("/main.cpp"), "older\n"));
    f.core.settings.allowcustomizelocation = false;
    f.core.project.location = target;

    f.core.settings.clearonextract = false;
    f.prompt.clear();
    f.prompt.answerFolder(target);
    // Without clearing, the archive is laid over the folder: the stray file stays and main.cpp
    // gets the archived content.
    QVERIFY(RevisionCommands(f.core).extractTo());
    QVERIFY(QFileInfo(target + QStringLiteral("/stray.txt")).isFile());
    QCOMPARE(readFile(target + QStringLiteral("/main.cpp")), QByteArray("int main() { return 0; }\n"));

    f.core.settings.clearonextract = true;
    f.prompt.clear();
    f.prompt.answerFolder(target);
    QVERIFY(RevisionCommands(f.core).extractTo());
    QCOMPARE(treeEntries(target), (QStringList{"lib/", "lib/util.h", "main.cpp"}));
    // The old content goes to the trash as one item under the folder's own name, and can be
    // recovered from there. The tree above lists only what the archive holds.
    QCOMPARE(trashed(QStringLiteral("target")).size(), 1);
    QVERIFY(f.prompt.texts(Kind::Question).isEmpty());
}

void TestRevisionCommands::extractNeverClearsStoredWork_data()
{
    // {root} is the temporary folder holding src/, backup/ and a link "lnk"
    // to backup/; {bind} is a second mount of backup/ (root only). The
    // project file is backup/Tool.hrp unless a row keeps it elsewhere.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("projectFile");
    const QString inBackup = QStringLiteral("{root}/backup/Tool.hrp");
    QTest::newRow("backup location") << "{root}/backup" << inBackup;
    QTest::newRow("trailing slash") << "{root}/backup/" << inBackup;
    QTest::newRow("project folder") << "{root}/backup/Tool" << inBackup;
    QTest::newRow("dot") << "{root}/backup/Tool/./" << inBackup;
    QTest::newRow("dot dot") << "{root}/src/../backup" << inBackup;
    QTest::newRow("link") << "{root}/lnk" << inBackup;
    QTest::newRow("through a link") << "{root}/lnk/Tool" << inBackup;
    // The folder itself is neither the backup location nor the project folder, but clearing it
    // would take both along.
    QTest::newRow("above") << "{root}" << inBackup;
    // A bind mount is no symbolic link: resolving the path yields the path itself, so comparing
    // resolved paths cannot show that it is the backup folder. Recognising it takes the identity
    // of the folder, not its name.
    QTest::newRow("bind") << "{bind}" << inBackup;
    QTest::newRow("bind, project folder") << "{bind}/Tool" << inBackup;
    // The project file is moved out of the backup location, so these two rows depend on the file
    // alone: first directly in the target, then one folder further down.
    QTest::newRow("project file only") << "{root}/projects"
                                       << "{root}/projects/Tool.hrp";
    QTest::newRow("project file below") << "{root}/projects"
                                        << "{root}/projects/team/Tool.hrp";
}

void TestRevisionCommands::extractNeverClearsStoredWork()
{
    QFETCH(QString, target);
    QFETCH(QString, projectFile);
    Fixture f;
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // The fetched value is copied first so that replace() works on the copy. The revision was made
    // before this line, so its archive is in backup/ in every row.
    f.core.project.filename = QString(projectFile).replace(QStringLiteral("{root}"), f.root);
    QVERIFY(writeFile(f.core.project.filename, "[project]\nname=Tool\n"));
    QVERIFY(QFile::link(f.backup, f.root + QStringLiteral("/lnk")));
    const QString bind = f.root + QStringLiteral("/bind");
    // Each QVERIFY, QCOMPARE and QSKIP can leave the function early, so the unmount is tied to the
    // scope. The object is declared after the fixture and is destroyed before it: the bind mount
    // is gone before the fixture's folder is cleaned up, which could otherwise reach backup/
    // through the mount.
    struct Unmount
    {
        QString point;
        ~Unmount()
        {
            if (!point.isEmpty())
                runTool(QStringLiteral("umount"), {point});
        }
    } unmount;
    if (target.startsWith(QStringLiteral("{bind}"))) {
        QDir().mkpath(bind);
        if (runTool(QStringLiteral("mount"), {QStringLiteral("--bind"), f.backup, bind}).exitCode != 0)
            QSKIP("mounting needs root");
        // Set only after the mount succeeded. While it is empty the destructor does nothing, so
        // rows without a mount and skipped rows do not run umount.
        unmount.point = bind;
    }
    target.replace(QStringLiteral("{root}"), f.root).replace(QStringLiteral("{bind}"), bind);
    f.selectRevision(QStringLiteral("1.0"));
    f.core.settings.allowcustomizelocation = false;
    // Clearing is asked for, so it is the check of the target that has to hold it back.
    f.core.settings.clearonextract = true;
    // Both snapshots are taken just before the command: what is stored must still be there
    // afterwards, and the trash must not have gained anything.
    const QStringList stored = treeEntries(f.backup);
    const QStringList trashBefore = treeEntries(trashFolder());

    f.prompt.answerFolder(target);
    QVERIFY(RevisionCommands(f.core).extractTo());
    // The message quotes the target as it was chosen, with its dots, links and slashes, not the
    // resolved path. value(0) gives an empty string when there was no message, so the comparison
    // fails without reading past the list.
    QCOMPARE(f.prompt.texts(Kind::Information).value(0),
             QStringLiteral("Folder \"") + target
                 + QStringLiteral("\" holds the backup location or the project file, so it is not cleared before "
                                  "extracting."));
    QVERIFY(f.prompt.texts(Kind::Question).isEmpty());
    QCOMPARE(treeEntries(trashFolder()), trashBefore);
    // Only the old entries are looked up, not the whole tree compared, because the extraction puts
    // new files into the same folder in several rows.
    for (const QString& entry : stored)
        QVERIFY2(QFileInfo::exists(f.backup + u'/' + entry), qPrintable(entry));
    QCOMPARE(readFile(f.core.project.filename), QByteArray("[project]\nname=Tool\n"));
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), f.archive(QStringLiteral("1.0"))}).exitCode, 0);
    // Only the clearing is dropped; the extraction itself must still have taken place.
    QVERIFY(QFileInfo(target + QStringLiteral("/main.cpp")).isFile());
}

void TestRevisionCommands::deleteRevision()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));
    QVERIFY(QFile::remove(f.archive(QStringLiteral("1.0")))); // a missing archive does not stop it
    // Change notes are placed beside the archive to see what happens to them: the archive goes to
    // the trash, the notes stay.
    QVERIFY(writeFile(ChangeNotesPath(f.archive(QStringLiteral("1.1"))), "notes\r\n"));
    f.core.project.modified = 0;

    f.selectRevision(QStringLiteral("1.1"));
    f.prompt.clear();
    f.prompt.answer(false);
    QVERIFY(!RevisionCommands(f.core).deleteRevision());
    QCOMPARE(f.prompt.texts(Kind::Question), QStringList{"Are you sure to delete\nTool revision \"1.1\"?"});
    QVERIFY(QFileInfo(f.archive(QStringLiteral("1.1"))).isFile());

    f.prompt.clear();
    f.prompt.answer(true);
    QSignalSpy refreshed(&f.core, &VellumCore::refreshRequested);
    QVERIFY(RevisionCommands(f.core).deleteRevision());
    QVERIFY(!QFileInfo::exists(f.archive(QStringLiteral("1.1"))));
    QCOMPARE(trashed(QStringLiteral("Tool1.1.zip")).size(), 1);
    QVERIFY(QFileInfo(ChangeNotesPath(f.archive(QStringLiteral("1.1")))).isFile());
    QVERIFY(f.logged(QStringLiteral("Revision \"1.1\" deleted."), 50));
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(f.core.project.revision.size(), 1);
    QVERIFY(f.core.project.modified != 0);

    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.clear();
    // One answer is enough here. A missing archive does not count as a failed delete, so the
    // second question, which the next test meets, is not asked.
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).deleteRevision());
    QVERIFY(f.core.project.revision.isEmpty());
}

void TestRevisionCommands::deleteRevisionRefusedKeepsArchive()
{
    Fixture f;
    f.connectLog();
    makeSmallTree(f.source);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    f.selectRevision(QStringLiteral("1.0"));

    // The lock is checked before the question, so no answer is queued and the only prompt is the
    // warning.
    f.core.project.locked = QStringLiteral("bob");
    f.prompt.clear();
    QVERIFY(!RevisionCommands(f.core).deleteRevision());
    QCOMPARE(f.prompt.texts(Kind::Warning), QStringList{"Project is locked by another user."});

    // Deleting is not allowed: refused before the archive goes to the trash.
    f.core.project.locked.clear();
    f.core.project.allowdelete = false;
    f.prompt.clear();
    // The user is asked first and says Yes, and only then is the deletion refused. The archive and
    // the record must both still be there.
    f.prompt.answer(true);
    QVERIFY(!RevisionCommands(f.core).deleteRevision());
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Failed to delete revision \"1.0\"."});
    QVERIFY(f.logged(QStringLiteral("Failed to delete revision \"1.0\"."), 75));
    QVERIFY(QFileInfo(f.archive(QStringLiteral("1.0"))).isFile());
    QCOMPARE(f.core.project.revision.size(), 1);

    // An archive that cannot be removed: asked; No keeps the record.
    f.core.project.allowdelete = true;
    const QString archive = f.archive(QStringLiteral("1.0"));
    QVERIFY(QFile::remove(archive));
    // A folder under the archive's name exists but cannot be deleted as a file. That differs from
    // a missing archive, which is passed over. Yes confirms the deletion, and No then stops it
    // when the archive fails to go.
    QVERIFY(QDir().mkpath(archive));
    f.prompt.clear();
    f.prompt.answer(true);
    f.prompt.answer(false);
    QVERIFY(!RevisionCommands(f.core).deleteRevision());
    QCOMPARE(f.prompt.texts(Kind::Question).last(),
             QStringLiteral("Revision backup file failed to delete, continue deleting revision anyway?"));
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Failed to delete backup file."});
    QVERIFY(f.logged(QStringLiteral("Failed to delete revision, because failed to remove backup file."), 75));
    QCOMPARE(f.core.project.revision.size(), 1);
}

// ---------------------------------------------------------------------------
// Export Revision History

void TestRevisionCommands::exportHistoryProposalsAndOverwrite()
{
    Fixture f;
    f.connectLog();
    // Cancelling is enough to see the proposals. With no earlier export they are the backup
    // location and the project name followed by _History.TXT.
    f.prompt.answerFile(QString());
    QVERIFY(!RevisionCommands(f.core).exportHistory());
    QCOMPARE(f.prompt.lastFileRequest.startFolder, f.backup);
    QCOMPARE(f.prompt.lastFileRequest.proposedName, QStringLiteral("Tool_History.TXT"));
    QCOMPARE(f.prompt.lastFileRequest.filter, QStringLiteral("Text Files (*.txt)|*.txt"));

    const QString file = f.root + QStringLiteral("/out/history.txt");
    QVERIFY(QDir().mkpath(f.root + QStringLiteral("/out")));
    f.prompt.clear();
    f.prompt.answerFile(file);
    QVERIFY(RevisionCommands(f.core).exportHistory());
    QCOMPARE(f.prompt.texts(Kind::Information), QStringList{"Revision history exported succesfully."});
    QVERIFY(f.logged(QStringLiteral("Revision history of \"Tool\" exported."), 50));
    QCOMPARE(f.core.project.lastexportlocation, file);
    // The first export stores its path in the project, which makes the project unsaved. The later
    // export to the same path has nothing new to store and leaves modified at 0.
    QCOMPARE(f.core.project.modified, Clock::now());

    // The second time it proposes the same file, asks before overwriting,
    // and leaves the project unchanged.
    f.core.project.modified = 0;
    f.prompt.clear();
    f.prompt.answerFile(file);
    f.prompt.answer(false);
    QVERIFY(!RevisionCommands(f.core).exportHistory());
    // The remembered path is split again: its folder becomes the starting folder and its last part
    // the proposed name.
    QCOMPARE(f.prompt.lastFileRequest.startFolder, f.root + QStringLiteral("/out"));
    QCOMPARE(f.prompt.lastFileRequest.proposedName, QStringLiteral("history.txt"));
    QCOMPARE(f.prompt.texts(Kind::Question), QStringList{"Are you sure to overwrite existing file?"});
    f.prompt.clear();
    f.prompt.answerFile(file);
    f.prompt.answer(true);
    QVERIFY(RevisionCommands(f.core).exportHistory());
    QCOMPARE(f.core.project.modified, 0.0);
}

void TestRevisionCommands::exportHistoryFailure()
{
    Fixture f;
    f.connectLog();
    // The folder is missing, so the file cannot be created. A failed path must not be remembered,
    // or the next export would propose it.
    const QString file = f.root + QStringLiteral("/missing/history.txt");
    f.prompt.answerFile(file);
    QVERIFY(!RevisionCommands(f.core).exportHistory());
    QCOMPARE(f.prompt.texts(Kind::Error),
             QStringList{QStringLiteral("Error occured while trying to create \"") + file + QStringLiteral("\".")});
    QVERIFY(f.logged(QStringLiteral("Failed to export revision history to \"") + file + QStringLiteral("\"."), 75));
    QVERIFY(f.core.project.lastexportlocation.isEmpty());

    f.prompt.clear();
    f.core.settings.user.clear();
    f.core.settings.enablelogfile = true;
    f.core.settings.logfile = f.root + QStringLiteral("/log.txt");
    QVERIFY(!RevisionCommands(f.core).exportHistory());
    // The whole list of prompts is compared, so the save dialog was not opened: the user name is
    // checked before a file is asked for.
    QCOMPARE(f.prompt.texts(), QStringList{"No user name specified."});
}

// ---------------------------------------------------------------------------
// Backup locations and availability

void TestRevisionCommands::backupLocations()
{
    Fixture f;
    // A reference, not a copy, so the checks below see each change the functions make to the
    // core's settings.
    tsettingsdata& s = f.core.settings;
    // An empty path is turned down without a word; a path listed already gets a warning. Both
    // return false.
    QVERIFY(!BackupLocations::add(f.core, QString()));
    QVERIFY(f.prompt.entries().isEmpty());
    QVERIFY(BackupLocations::add(f.core, QStringLiteral("/srv/a")));
    QVERIFY(BackupLocations::add(f.core, QStringLiteral("/srv/A")));  // letter case makes another entry
    QVERIFY(BackupLocations::add(f.core, QStringLiteral("/srv/a/"))); // and so does a trailing separator
    QVERIFY(!BackupLocations::add(f.core, QStringLiteral("/srv/a")));
    QCOMPARE(f.prompt.texts(Kind::Warning), QStringList{"Already listed as backup location."});
    QCOMPARE(f.prompt.texts(Kind::Information).size(), 3);
    QCOMPARE(f.prompt.texts(Kind::Information).first(), QStringLiteral("New backup location added."));
    QCOMPARE(s.backuplocation, (QVector<QString>{"/srv/a", "/srv/A", "/srv/a/"}));
    // The count is kept beside the vector and has to follow each add and remove.
    QCOMPARE(s.backuplocations, 3);

    f.prompt.clear();
    // Three entries are listed, so -1 and 3 lie just outside on either side. These calls and the
    // empty path return false silently, which leaves the one successful change as the only
    // message.
    QVERIFY(!BackupLocations::modify(f.core, -1, QStringLiteral("/x")));
    QVERIFY(!BackupLocations::modify(f.core, 0, QString()));
    QVERIFY(BackupLocations::modify(f.core, 1, QStringLiteral("/srv/a"))); // may make two equal
    QVERIFY(!BackupLocations::remove(f.core, 3));
    QVERIFY(!BackupLocations::explore(f.core, -1));
    QCOMPARE(f.prompt.texts(), QStringList{"Backup location modified."});
    // Index 0 is removed three times because the remaining entries move down after each removal.
    QVERIFY(BackupLocations::remove(f.core, 0));
    QVERIFY(BackupLocations::remove(f.core, 0));
    QVERIFY(BackupLocations::remove(f.core, 0));
    QVERIFY(s.backuplocation.isEmpty());
    QCOMPARE(s.backuplocations, 0);
    QCOMPARE(f.prompt.texts(Kind::Information).last(), QStringLiteral("Backup location removed."));

    BackupLocations::add(f.core, f.backup);
    BackupLocations::add(f.core, f.root + QStringLiteral("/gone"));
    f.prompt.clear();
    QVERIFY(BackupLocations::explore(f.core, 0));
    // The second folder does not exist, so nothing is requested for it and nothing reported. The
    // two requests below come from explore and from openIfExists on entry 0.
    BackupLocations::openIfExists(f.core, 1);
    BackupLocations::openIfExists(f.core, 0);
    QCOMPARE(f.desktop->requests, (QStringList{"explore " + f.backup, "explore " + f.backup}));
    // The desktop now reports failure, and explore has to pass it on as an error message and as
    // false.
    f.desktop->succeed = false;
    QVERIFY(!BackupLocations::explore(f.core, 0));
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{"Failed to execute open folder for viewing."});

    f.core.settings.appfolder = f.root + QLatin1Char('/');
    f.prompt.answerFolder(QString());
    // The starting folder does not exist, so the picker begins in the application folder. An empty
    // string comes back when the picker is cancelled.
    QCOMPARE(BackupLocations::browse(f.core, QStringLiteral("/no/such")), QString());
    QCOMPARE(f.prompt.lastFolderStart, f.core.settings.appfolder);
    QCOMPARE(f.prompt.texts(Kind::Folder).last(), QStringLiteral("Select Backup Location"));
    f.prompt.answerFolder(f.source);
    QCOMPARE(BackupLocations::browse(f.core, f.backup), f.source);
    QCOMPARE(f.prompt.lastFolderStart, f.backup);
}

void TestRevisionCommands::selectionState()
{
    Fixture f;
    makeSmallTree(f.source);
    QVERIFY(!RevisionCommands::selectionState(f.core).extractEnabled);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    f.selectRevision(QStringLiteral("1.0"));
    // The state is a copy made at the time of the call, so it has to be asked for again after the
    // archive is removed.
    RevisionSelectionState state = RevisionCommands::selectionState(f.core);
    QVERIFY(state.extractEnabled);
    QVERIFY(state.fileListIconVisible);
    QVERIFY(QFile::remove(f.archive(QStringLiteral("1.0"))));
    state = RevisionCommands::selectionState(f.core);
    // Extracting stays enabled without the archive, and extractTo then reports the missing file
    // itself; only the file list icon follows the archive on disk.
    QVERIFY(state.extractEnabled);
    QVERIFY(!state.fileListIconVisible);
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc output has to be
// included here, after the class, for the test to link.
VELLUM_TEST_MAIN(TestRevisionCommands)
#include "tst_revisioncommands.moc"
