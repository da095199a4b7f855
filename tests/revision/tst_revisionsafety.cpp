// What the revision commands leave when the save that records their work
// fails, is refused, or never comes because the run was killed: never a
// record without its archive, never an archive without its record.

#include "endedprocess.h"
#include "model/projectfile.h"
#include "platform/lockfiles.h"
#include "platform/safefile.h"
#include "revision/archivestaging.h"
#include "revisiontesthelpers.h"
#include "session/mergeconflict.h"
#include "session/projectsession.h"
#include "testenvironment.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <unistd.h>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

namespace {

// Two files, one of them in a subfolder. The extraction test counts on this number when it expects
// fewer than six files.
void makeSmallTree(const QString& source)
{
    QVERIFY(writeFile(source + QStringLiteral("/main.cpp"), "int main() { return 0; }\n"));
    QVERIFY(writeFile(source + QStringLiteral("/lib/util.h"), "#pragma once\n"));
}

// Saves of the project file fail at the last step until this goes away.
struct FailingSaves
{
    // One attempt without a wait, so a save fails at once instead of going through its retries.
    FailingSaves()
    {
        SafeFileTesting::setRenameRetry(1, 0);
        // Only the rename onto a ".hrp" target fails. Archives and other files are still written
        // and renamed normally, which leaves the commands with real work to take back.
        SafeFileTesting::setFaultHook([](SafeFileTesting::Stage stage, const QString& target) {
            return stage == SafeFileTesting::Stage::Rename && target.endsWith(QLatin1String(".hrp"));
        });
    }
    // A failing QVERIFY returns from the test early. Undoing the hook in the destructor keeps it
    // from breaking the saves of later tests.
    ~FailingSaves()
    {
        SafeFileTesting::setFaultHook(nullptr);
        SafeFileTesting::setRenameRetry(10, 100);
    }
};

// Every file of a folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        contents.insert(name, readFile(folder + QLatin1Char('/') + name));
    return contents;
}

// What a revision record holds, as one comparable text per revision.
QStringList revisionTexts(const tprojectrecord& p)
{
    // Dates are written with eight decimals, because the default form of QString::number keeps six
    // significant digits and could hide a small shift. Joined texts also let QCOMPARE print the
    // revision that differs.
    QStringList texts;
    for (const trevisionrecord& r : p.revision)
        texts << QStringList{r.name,  QString::number(r.date, 'f', 8), r.modifier, r.description,
                             r.notes, QString::number(r.hours),        r.testedby, r.acceptedby}
                     .join(u'|');
    return texts;
}

// Files large enough that archiving them reports progress many times.
void addLargeFiles(const QString& source, int seed)
{
    // Four files of 6 MiB each. Seed and index give each its own content: seed 1 uses 10 to 13,
    // seed 2 uses 20 to 23.
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeFile(source + QStringLiteral("/data/large%1-%2.bin").arg(seed).arg(i),
                          NoiseBytes(6 << 20, quint32(seed * 10 + i))));
}

// Hidden files in a folder: what staging leaves when it is not cleaned up.
QStringList hiddenFiles(const QString& folder)
{
    // Staged files start with a dot, so Qt on Unix lists them only when QDir::Hidden is given.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

QString machineTag()
{
    return MachineTag();
}

// A project with automatic saving whose file exists, as a person has it after opening it.
struct SavedFixture : Fixture
{
    // The base fixture is complete before this body runs. With saveprojectonrevision on, the
    // revision commands save the project file themselves, and those saves are what these tests
    // make fail, refuse or interrupt.
    SavedFixture()
    {
        core.settings.saveprojectonrevision = true;
        makeSmallTree(source);
        connectLog();
        // Called outside Q_ASSERT, because release builds drop the assertion along with its
        // argument, and the save has to happen anyway.
        const bool saved = ProjectSession(core).saveProject();
        Q_ASSERT(saved);
    }
    // Reads the file again from disk, as another user would see it, so tests can tell what was
    // saved from what is only in memory.
    tprojectrecord stored() const
    {
        tprojectrecord p;
        ReadProjectFile(p, core.project.filename);
        return p;
    }
};

} // namespace

// Each slot ending in _data fills the table for the test of the same name, which then runs once
// per row with a new fixture.
class TestRevisionSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedSaveTakesTheArchiveBack_data();
    void failedSaveTakesTheArchiveBack();
    void refusedSaveWritesNoArchive_data();
    void refusedSaveWritesNoArchive();
    void editWhileAnotherUserSavesIsMerged_data();
    void editWhileAnotherUserSavesIsMerged();
    void deletionSavesBeforeTrashing();
    void archiveThatCannotMoveIsAskedAboutFirst();
    void cancelledRevisionLeavesEverythingAsItWas_data();
    void cancelledRevisionLeavesEverythingAsItWas();
    void cancelledExtractSaysHowManyFilesWereWritten();
    void interruptedWorkIsSettled_data();
    void interruptedWorkIsSettled();
};

void TestRevisionSafety::failedSaveTakesTheArchiveBack_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("new revision") << false;
    QTest::newRow("replacing a revision") << true;
}

void TestRevisionSafety::failedSaveTakesTheArchiveBack()
{
    QFETCH(bool, replacing);
    SavedFixture f;
    const QString archive = f.archive(QStringLiteral("1.0"));
    QByteArray before;
    if (replacing) {
        // The first 1.0 is made while saves still work, so both record and archive are on disk.
        // The added file makes the replacement archive differ from `before`, so the byte
        // comparison below can tell which of the two is there.
        QVERIFY(f.makeRevision(QStringLiteral("1.0"), {QStringLiteral("first")}));
        before = readFile(archive);
        QVERIFY(writeFile(f.source + QStringLiteral("/new.txt"), "new\n"));
        f.advance(60);
    }
    const tprojectrecord inMemory = f.core.project;
    const QByteArray file = readFile(f.core.project.filename);

    // From here to the end of the test no project file can be saved. The setup above had to come
    // first, and the reads below aren't affected.
    const FailingSaves failing;
    // The answers are used in the order the command asks: the dialog, the same-name question when
    // replacing, then the retry question.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0"), {QStringLiteral("second")}});
    if (replacing)
        f.prompt.answer(true); // same name: continue
    f.prompt.answer(false);    // retry save: no
    QVERIFY(!RevisionCommands(f.core).newRevision());

    const QString expected = QStringLiteral("Revision \"1.0\" was not created, because the project file could not be "
                                            "saved.\nIts archive was removed")
        + (replacing ? QStringLiteral(" and the previous one put back.") : QStringLiteral("."));
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{expected});
    QVERIFY(f.logged(expected, LogType::Failure));
    QCOMPARE(f.prompt.unexpected(), 0);
    // The project, its file and its archives are as they were.
    QCOMPARE(f.core.project.revisions, inMemory.revisions);
    // value(0) yields an empty record when there is none, so the same line serves the new
    // revision, where both sides are empty, and the replaced one, where "first" must be back.
    QCOMPARE(f.core.project.revision.value(0).description, inMemory.revision.value(0).description);
    // Taking the record back must also take back the mark of a change. Otherwise the project would
    // ask to be saved for a revision that doesn't exist.
    QVERIFY(!HasUnsavedChanges(f.core.project));
    QCOMPARE(readFile(f.core.project.filename), file);
    // A new revision leaves no archive behind, a replaced one has its old archive again.
    QCOMPARE(QFileInfo::exists(archive), replacing);
    if (replacing) {
        QCOMPARE(readFile(archive), before);
        // The previous archive must not have gone to the trash before the save succeeded.
        QVERIFY(trashed(QStringLiteral("Tool1.0.zip")).isEmpty());
        QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    }
    QCOMPARE(hiddenFiles(f.folder()), QStringList());
    QVERIFY(!QFileInfo::exists(f.core.project.filename + QStringLiteral(".lock")));
}

void TestRevisionSafety::refusedSaveWritesNoArchive_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no user") << "user";
    QTest::newRow("someone else's changes kept") << "changed";
}

void TestRevisionSafety::refusedSaveWritesNoArchive()
{
    QFETCH(QString, refusal);
    SavedFixture f;
    QByteArray theirs;
    if (refusal == QLatin1String("user")) {
        f.core.settings.user.clear();
    } else {
        // bob's copy starts from the state alice has in memory and is written straight to the
        // file, past her session. With her own edit of `comments` below, both sides differ from
        // the last common state in the same field.
        tprojectrecord other = f.core.project;
        other.modifier = QStringLiteral("bob");
        other.comments = QStringLiteral("bob's");
        QVERIFY(WriteProjectFile(other, other.filename));
        theirs = readFile(other.filename);
        // The same field changed here, not saved yet: a true conflict.
        f.core.project.comments = QStringLiteral("alice's");
        f.core.project.modified = Clock::now();
    }

    if (refusal == QLatin1String("changed")) {
        // The save before the command meets the conflict first; Cancel.
        f.prompt.answerDialog([](DialogRequest& request) {
            QVERIFY(dynamic_cast<MergeConflictRequest*>(&request));
            request.execute = false;
        });
    } else {
        answerRevisionDialog(f.prompt, QString(), {QStringLiteral("1.0")});
    }
    QVERIFY(!RevisionCommands(f.core).newRevision());
    if (refusal == QLatin1String("user")) {
        QCOMPARE(f.prompt.texts(Kind::Error), QStringList{QStringLiteral("No user name specified.")});
    } else {
        // Cancel drops neither side: bob's text stays in the file and alice's stays in memory.
        QCOMPARE(readFile(f.core.project.filename), theirs);
        QCOMPARE(f.core.project.comments, QStringLiteral("alice's"));
    }
    // Asked before the archive was written: there is nothing to take back.
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(f.core.project.revision.isEmpty());
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestRevisionSafety::cancelledRevisionLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new revision") << "new";
    QTest::newRow("new revision of the same name") << "replace";
    QTest::newRow("revision update") << "update";
}

// Cancel while the archive is written: the project, its file, the backup
// folder (archives, their ".bak" copies, change notes) and the trash are
// exactly as before, and the log says the work was cancelled.
void TestRevisionSafety::cancelledRevisionLeavesEverythingAsItWas()
{
    QFETCH(QString, command);
    SavedFixture f;
    // Change notes add further files to the backup folder, so the comparison of its contents
    // covers them as well.
    f.core.settings.exportchanges = true;
    const QString name = QStringLiteral("1.0");
    QVERIFY(f.makeRevision(name, {QStringLiteral("first")}));
    if (command != QLatin1String("new")) {
        // A second time, so that a ".bak" and change notes are there to keep.
        QVERIFY(writeFile(f.source + QStringLiteral("/second.txt"), "second\n"));
        f.advance(60);
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {name, {QStringLiteral("again")}});
        f.prompt.answer(true); // same name: continue
        QVERIFY(RevisionCommands(f.core).newRevision());
        // Forgets the texts of the setup, so the checks below see only what the cancelled command
        // showed.
        f.prompt.clear();
        QVERIFY(QFileInfo::exists(f.archive(name) + QStringLiteral(".bak")));
    }
    // Added after the earlier revisions, so only the command under test has to archive them, and
    // it is still busy when the cancel comes.
    addLargeFiles(f.source, 1);
    f.advance(60);
    const tprojectrecord before = f.core.project;
    const QByteArray file = readFile(f.core.project.filename);
    const QMap<QString, QByteArray> folder = folderContents(f.folder());
    const QStringList trash = treeEntries(trashFolder());

    // Cancelling from inside the progress report makes the moment depend on the work done and not
    // on the speed of the machine: at 10 percent the archive has been begun and isn't finished.
    f.prompt.onProgress = [&f](int percent) {
        if (percent >= 10)
            f.core.cancelLongWork();
    };
    bool done;
    if (command == QLatin1String("update")) {
        f.selectRevision(name);
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {{}, {QStringLiteral("changed")}});
        f.prompt.answer(true); // update files from source: yes
        done = RevisionCommands(f.core).viewModify();
    } else {
        // For "replace" the name is the existing 1.0, which brings up the extra question answered
        // below. For "new" it is 2.0, and that question must not come.
        const QString newName = command == QLatin1String("new") ? QStringLiteral("2.0") : name;
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {newName, {QStringLiteral("cancelled")}});
        if (command == QLatin1String("replace"))
            f.prompt.answer(true); // same name: continue
        done = RevisionCommands(f.core).newRevision();
    }
    QVERIFY(!done);
    // The request stays visible after the command has returned, so the caller can tell a cancel
    // from a failure.
    QVERIFY(f.core.longWorkCancelled());
    QCOMPARE(f.prompt.unexpected(), 0);
    QVERIFY(f.prompt.allAnswersUsed());
    // Nothing to tell in a box: the person asked for it.
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList());
    QCOMPARE(f.prompt.texts(Kind::Warning), QStringList());
    const QString logged = command == QLatin1String("update")
        ? QStringLiteral("Update of revision \"1.0\" cancelled: the revision and its archive are as they were.")
        : QStringLiteral("New revision \"%1\" cancelled: nothing was stored.")
              .arg(command == QLatin1String("new") ? QStringLiteral("2.0") : name);
    QVERIFY2(f.logged(logged, LogType::Normal), qPrintable(f.logLines().join(u'\n')));

    QCOMPARE(f.core.project.revisions, before.revisions);
    QCOMPARE(revisionTexts(f.core.project), revisionTexts(before));
    // A changed time here would make an untouched project look edited.
    QCOMPARE(f.core.project.modified, before.modified);
    QCOMPARE(readFile(f.core.project.filename), file);
    const QMap<QString, QByteArray> after = folderContents(f.folder());
    // The names are compared first, so a file that was added or lost is reported as such. The loop
    // then names the file whose bytes differ.
    QCOMPARE(after.keys(), folder.keys());
    for (auto it = folder.cbegin(); it != folder.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(treeEntries(trashFolder()), trash);
    QVERIFY(!QFileInfo::exists(f.core.project.filename + QStringLiteral(".lock")));

    // The next run of the same command is not taken for cancelled.
    f.prompt.onProgress = nullptr;
    f.prompt.clear();
    // The two cases that make a new revision both use 2.0 now. After the cancelled "new" that name
    // must still be free, as no answer to a same-name question is queued.
    if (command == QLatin1String("update")) {
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {{}, {QStringLiteral("changed")}});
        f.prompt.answer(true);
        QVERIFY(RevisionCommands(f.core).viewModify());
    } else {
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("2.0")});
        QVERIFY(RevisionCommands(f.core).newRevision());
    }
    // Starting a command clears the earlier request. If it stayed set, this run would have been
    // stopped as well.
    QVERIFY(!f.core.longWorkCancelled());
}

// Cancel while extracting: the box says how many files were written, and
// each of them is whole.
void TestRevisionSafety::cancelledExtractSaysHowManyFilesWereWritten()
{
    SavedFixture f;
    addLargeFiles(f.source, 2);
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QString target = f.root + QStringLiteral("/out");
    f.selectRevision(QStringLiteral("1.0"));
    // With a single thread the files are written one after another, so a cancel part of the way
    // leaves some finished and some not begun.
    f.core.zip.Threads = 1;
    f.prompt.answerFolder(target);
    f.prompt.onProgress = [&f](int percent) {
        if (percent >= 30)
            f.core.cancelLongWork();
    };
    QVERIFY(!RevisionCommands(f.core).extractTo());
    const QStringList shown = f.prompt.texts(Kind::Information);
    QCOMPARE(shown.size(), 1);
    // The path is escaped because it may hold characters with a meaning in a pattern, such as a
    // dot. The pattern is anchored at both ends, so the whole text is checked, and the number is
    // captured for the count below.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Extracting revision \"1.0\" to \"%1\" was cancelled: (\\d+) files were "
                                          "written.$")
                               .arg(QRegularExpression::escape(target)))
            .match(shown.constFirst());
    QVERIFY2(match.hasMatch(), qPrintable(shown.constFirst()));
    const int written = match.captured(1).toInt();
    QVERIFY(f.logged(shown.constFirst(), LogType::Normal));
    QStringList files;
    for (const QString& entry : treeEntries(target)) {
        // The listing marks folders with a trailing slash. They aren't counted, as the message
        // speaks of files only.
        if (entry.endsWith(u'/'))
            continue;
        files << entry;
        // A file that was half written when the cancel came would differ from its source here, and
        // would also make the count below too high.
        QVERIFY2(readFile(target + u'/' + entry) == readFile(f.source + u'/' + entry), qPrintable(entry));
    }
    QCOMPARE(files.size(), written);
    // The source holds six files, two small and four large, so fewer than six proves that the
    // extraction really was cut short.
    QVERIFY(written < 6);
}

void TestRevisionSafety::editWhileAnotherUserSavesIsMerged_data()
{
    QTest::addColumn<bool>("release");
    QTest::addColumn<QString>("bobChanges"); // the field bob saves while alice's dialog is open
    QTest::addColumn<QString>("answer");     // to the conflict question; empty: none expected
    QTest::newRow("revision, other field") << false << "testedby"
                                           << "";
    QTest::newRow("revision, same field, keep theirs") << false << "description"
                                                       << "theirs";
    QTest::newRow("revision, same field, keep mine") << false << "description"
                                                     << "mine";
    QTest::newRow("revision, same field, cancel") << false << "description"
                                                  << "cancel";
    QTest::newRow("release, other field") << true << "testedby"
                                          << "";
    QTest::newRow("release, same field, keep theirs") << true << "description"
                                                      << "theirs";
}

// The dialog is open for as long as the person likes, without the lock:
// what another user saves meanwhile must survive alice's Apply unless she
// chooses to keep her own value of the same field.
void TestRevisionSafety::editWhileAnotherUserSavesIsMerged()
{
    QFETCH(bool, release);
    QFETCH(QString, bobChanges);
    QFETCH(QString, answer);
    SavedFixture f;
    QVERIFY(f.makeRevision(QStringLiteral("1.0"), {QStringLiteral("first")}));
    // The record alone: the archive is not refreshed.
    f.core.settings.nosourcebackup = true;
    if (release) {
        // The release is saved before any dialog opens, so bob's copy, read from the file, has it
        // too and both edit the same record.
        treleaserecord r;
        r.name = QStringLiteral("R1");
        r.revision = QStringLiteral("1.0");
        r.description = QStringLiteral("first");
        AddRelease(f.core.project, r);
        f.core.project.modified = Clock::now();
        QVERIFY(ProjectSession(f.core).saveProject());
        f.selectRelease(QStringLiteral("R1"));
    } else {
        f.selectRevision(QStringLiteral("1.0"));
    }
    f.prompt.clear();

    const QString file = f.core.project.filename;
    // Runs in place of alice's dialog. The request was filled before bob's save, so her form still
    // shows the old values, and the command learns of his change only when it saves hers.
    f.prompt.answerDialog([&](DialogRequest& r) {
        auto* req = dynamic_cast<RevisionDialogRequest*>(&r);
        QVERIFY(req);
        // bob saves from another copy while alice's dialog is open.
        tprojectrecord bob;
        QVERIFY(ReadProjectFile(bob, file));
        bob.modifier = QStringLiteral("bob");
        // Picks the one field that bob changes, in the release or in the revision. The reference
        // points into his local copy, so it has to be set before that copy is written.
        QString& field = bobChanges == QLatin1String("testedby")
            ? (release ? bob.release[0].testedby : bob.revision[0].testedby)
            : (release ? bob.release[0].description : bob.revision[0].description);
        // A description is stored as a caret list while testedby is plain text, so only the former
        // is joined.
        field = bobChanges == QLatin1String("testedby") ? QStringLiteral("bob's") : JoinCaretList({"bob's"});
        QVERIFY(WriteProjectFile(bob, file));
        // alice changes the description.
        RevisionFormFields form = RevisionFormOnShow(*req, QStringLiteral("alice"), Clock::now());
        form.values.description = JoinCaretList({"alice's"});
        RevisionFormApply(*req, form, Clock::now());
        RevisionFormOnClose(*req);
    });
    QString asked;
    // Queued only for rows that expect a conflict. In the others a conflict question would count
    // as unexpected, and an answer left over would fail allAnswersUsed().
    if (!answer.isEmpty()) {
        f.prompt.answerDialog([&](DialogRequest& r) {
            auto* conflict = dynamic_cast<MergeConflictRequest*>(&r);
            QVERIFY(conflict);
            asked = conflict->text();
            // For "cancel" the dialog is refused, so the choice set on the next line is not what
            // decides that row.
            r.execute = answer != QLatin1String("cancel");
            conflict->keep = answer == QLatin1String("mine") ? MergeKeep::Mine : MergeKeep::Theirs;
        });
    }
    const bool changed = RevisionCommands(f.core).viewModify();
    // Keeping theirs still counts as a change made by the command. Only a refused conflict makes
    // it return false.
    QCOMPARE(changed, answer != QLatin1String("cancel"));
    QCOMPARE(f.prompt.unexpected(), 0);
    QVERIFY(f.prompt.allAnswersUsed());
    if (!answer.isEmpty())
        QVERIFY2(asked.contains(QStringLiteral("description: \"alice's\" here, \"bob's\" in the file")),
                 qPrintable(asked));
    // A command that changed something may leave it unsaved. It is saved here so that the file can
    // be compared with memory.
    if (changed && HasUnsavedChanges(f.core.project))
        QVERIFY(ProjectSession(f.core).saveProject());

    const tprojectrecord stored = f.stored();
    // value(0) returns an empty record if the list is empty, so a lost record fails the comparison
    // instead of crashing the test.
    const auto description = [&](const tprojectrecord& p) {
        return SplitCaretList(release ? p.release.value(0).description : p.revision.value(0).description);
    };
    const auto testedby = [&](const tprojectrecord& p) {
        return release ? p.release.value(0).testedby : p.revision.value(0).testedby;
    };
    const QStringList alices{QStringLiteral("alice's")}, bobs{QStringLiteral("bob's")};
    // Different fields: both edits must survive, without a question.
    if (bobChanges == QLatin1String("testedby")) {
        QCOMPARE(testedby(stored), QStringLiteral("bob's"));
        QCOMPARE(description(stored), alices);
    } else {
        // After "cancel" the file holds bob's text just as after "theirs", since alice's was never
        // written.
        QCOMPARE(description(stored), answer == QLatin1String("mine") ? alices : bobs);
    }
    // Holds for "cancel" too: the project in memory must not keep a description that the file
    // doesn't have.
    QCOMPARE(description(f.core.project), description(stored));
    QCOMPARE(testedby(f.core.project), testedby(stored));
    QCOMPARE(checkArchivesMatchRecords(stored, f.folder()), 1);
}

void TestRevisionSafety::deletionSavesBeforeTrashing()
{
    SavedFixture f;
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(f.makeRevision(QStringLiteral("2.0")));
    const QString archive = f.archive(QStringLiteral("1.0"));
    const QByteArray bytes = readFile(archive);
    f.selectRevision(QStringLiteral("1.0"));
    {
        // The inner block ends the failing saves before the second deletion, which has to succeed.
        const FailingSaves failing;
        f.prompt.answer(true);  // sure to delete
        f.prompt.answer(false); // retry save: no
        QVERIFY(!RevisionCommands(f.core).deleteRevision());
    }
    const QString text =
        QStringLiteral("Revision \"1.0\" was not deleted, because the project file could not be saved.");
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{text});
    QVERIFY(f.logged(text, LogType::Failure));
    QCOMPARE(readFile(archive), bytes);
    // Both the project in memory and the one on disk still have two revisions, so the record was
    // put back and not just left in the file.
    QCOMPARE(f.core.project.revisions, 2);
    QCOMPARE(f.stored().revisions, 2);
    QVERIFY(!HasUnsavedChanges(f.core.project));
    QCOMPARE(hiddenFiles(f.folder()), QStringList());

    f.prompt.clear();
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.answer(true);
    // Counted beforehand, because the trash may already hold an archive of this name. Only the
    // increase by one is checked.
    const qsizetype inTrash = trashed(QStringLiteral("Tool1.0.zip")).size();
    QVERIFY(RevisionCommands(f.core).deleteRevision());
    QCOMPARE(f.stored().revisions, 1);
    QCOMPARE(f.stored().revision[0].name, QStringLiteral("2.0"));
    QVERIFY(!QFileInfo::exists(archive));
    QCOMPARE(trashed(QStringLiteral("Tool1.0.zip")).size(), inTrash + 1);
    // Trashed from the hidden name it waited under, and shown under its own.
    QVERIFY2(trashOrigins(QStringLiteral("Tool1.0.zip")).contains(archive),
             qPrintable(trashOrigins(QStringLiteral("Tool1.0.zip")).join(u' ')));
    QCOMPARE(hiddenFiles(f.folder()), QStringList());
}

// An archive that cannot even be set aside (immutable here) cannot go to
// the trash either: the question comes before the record leaves the file,
// so No leaves the file untouched, not written twice with a moment between
// in which the record was gone and the archive still there.
void TestRevisionSafety::archiveThatCannotMoveIsAskedAboutFirst()
{
    // QProcess::execute returns a negative number when the program can't be started or crashes.
    // Setting the immutable flag also needs privileges, hence the test for root.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("--help")}) < 0 || ::geteuid() != 0)
        QSKIP("an immutable archive needs chattr and root");
    SavedFixture f;
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QString archive = f.archive(QStringLiteral("1.0"));
    const QByteArray bytes = readFile(archive);
    const QByteArray file = readFile(f.core.project.filename);
    int saves = 0;
    // This hook only counts. It returns false, so each save goes through, and it sees a save of
    // the project file by its final rename.
    SafeFileTesting::setFaultHook([&saves](SafeFileTesting::Stage stage, const QString& target) {
        saves += stage == SafeFileTesting::Stage::Rename && target.endsWith(QLatin1String(".hrp")) ? 1 : 0;
        return false;
    });
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), archive}), 0);
    f.selectRevision(QStringLiteral("1.0"));
    f.prompt.answer(true);  // sure to delete
    f.prompt.answer(false); // continue deleting anyway: no
    const bool deleted = RevisionCommands(f.core).deleteRevision();
    // The flag and the hook are taken back before the first check, because a failing check returns
    // at once. The archive would then stay undeletable in the test folder, and the hook would keep
    // a reference to a counter that no longer exists.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), archive});
    SafeFileTesting::setFaultHook(nullptr);
    QVERIFY(!deleted);
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList{QStringLiteral("Failed to delete backup file.")});
    // No save at all, not even one that was later reversed: comparing the file's bytes alone
    // wouldn't show that.
    QCOMPARE(saves, 0);
    QCOMPARE(readFile(f.core.project.filename), file);
    QCOMPARE(readFile(archive), bytes);
    QCOMPARE(f.stored().revisions, 1);
    QCOMPARE(hiddenFiles(f.folder()), QStringList());
}

void TestRevisionSafety::interruptedWorkIsSettled_data()
{
    QTest::addColumn<QString>("leftover"); // "%1" stands for the writer's machine and process
    QTest::addColumn<QString>("writer");   // "ended", "running", "far fresh", "far old"
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("archiveThere");
    QTest::addColumn<QString>("outcome"); // "placed", "removed", "kept", "trashed", "put back"
    const QString fresh = QStringLiteral(".Tool1.0.zip.%1.new");
    const QString aside = QStringLiteral(".Tool1.0.zip.%1.del");
    // The first three rows differ only in record and archive. A finished archive goes to its place
    // if a record wants it and the place is free. If an archive is already there, or no record
    // exists, the leftover is removed.
    QTest::newRow("complete, recorded") << fresh << "ended" << true << false << "placed";
    QTest::newRow("complete, archive there") << fresh << "ended" << true << true << "removed";
    QTest::newRow("complete, not recorded") << fresh << "ended" << false << false << "removed";
    // The extra suffix after ".new" marks an archive that wasn't finished. It is removed even
    // though a record is waiting for it, because its content can't be relied on.
    QTest::newRow("still being written") << fresh + QStringLiteral(".Xq3Zt1") << "ended" << true << false << "removed";
    // An archive set aside for deletion follows the record: if the record is still there, the
    // deletion never took effect and the archive returns. If the record is gone, the deletion is
    // carried through to the trash.
    QTest::newRow("set aside, recorded") << aside << "ended" << true << false << "put back";
    QTest::newRow("set aside, record gone") << aside << "ended" << false << false << "trashed";
    // The same file as in the first row, but its writer is alive and may still be working on it,
    // so it has to stay.
    QTest::newRow("a running copy's") << fresh << "running" << true << false << "kept";
    // Settling runs under the project file's lock, and only its holder
    // writes archives: another machine's leftover is nobody's work now.
    QTest::newRow("another machine's, fresh") << fresh << "far fresh" << true << false << "placed";
    QTest::newRow("another machine's, old") << fresh << "far old" << true << false << "placed";
    QTest::newRow("an archive writer's own, ended")
        << QStringLiteral(".Tool1.0.zip.%1.x1y2.tmp") << "ended" << true << false << "removed";
    QTest::newRow("an archive writer's own, running")
        << QStringLiteral(".Tool1.0.zip.%1.x1y2.tmp") << "running" << true << false << "kept";
}

void TestRevisionSafety::interruptedWorkIsSettled()
{
    QFETCH(QString, leftover);
    QFETCH(QString, writer);
    QFETCH(bool, recorded);
    QFETCH(bool, archiveThere);
    QFETCH(QString, outcome);
    SavedFixture f;
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    const QString archive = f.archive(QStringLiteral("1.0"));
    const QByteArray theirs = readFile(archive);
    // Only the project in memory loses its record. The file isn't written again here, so settling
    // has to go by the project it is given.
    if (!recorded) {
        f.core.project.revision.clear();
        f.core.project.revisions = 0;
    }
    QString tag;
    // The tag is machine, dash, process number. An ended process gives a number on this machine
    // that nobody works under, while the parent of this test is certain to be running and isn't
    // the test itself.
    if (writer == QLatin1String("ended"))
        tag = machineTag() + u'-' + QString::number(endedProcess());
    else if (writer == QLatin1String("running"))
        tag = machineTag() + u'-' + QString::number(::getppid());
    else
        tag = QStringLiteral("far-away-42");
    const QString left = f.folder() + u'/' + leftover.arg(tag);
    // The real archive becomes the leftover, so its own name is free and the bytes in `theirs`
    // identify it wherever it ends up.
    QVERIFY(QFile::rename(archive, left));
    if (archiveThere)
        QVERIFY(writeFile(archive, "already there"));
    // A day of age must make no difference: this row expects the same outcome as the fresh one.
    if (writer == QLatin1String("far old")) {
        QFile file(left);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }

    const qsizetype inTrash = trashed(QStringLiteral("Tool1.0.zip")).size();
    SettleStagedArchives(f.core);

    // Both outcomes end alike, with the original bytes under the archive's own name and no
    // leftover. They differ only in which kind of leftover was the source.
    if (outcome == QLatin1String("placed") || outcome == QLatin1String("put back")) {
        QCOMPARE(readFile(archive), theirs);
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY2(f.logLines().join(u'\n').contains(QStringLiteral("Revision archive \"Tool1.0.zip\" ")),
                 qPrintable(f.logLines().join(u'\n')));
    } else if (outcome == QLatin1String("removed")) {
        QVERIFY(!QFileInfo::exists(left));
        // "<missing>" is what readFile gives for a file that doesn't exist. An archive that was
        // already there must keep its own bytes and not be overwritten by the leftover.
        QCOMPARE(readFile(archive), archiveThere ? QByteArray("already there") : QByteArray("<missing>"));
    } else if (outcome == QLatin1String("trashed")) {
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(!QFileInfo::exists(archive));
        QCOMPARE(trashed(QStringLiteral("Tool1.0.zip")).size(), inTrash + 1);
    } else {
        // Kept means untouched under its hidden name, and not copied to the archive's place
        // either.
        QCOMPARE(readFile(left), theirs);
        QVERIFY(!QFileInfo::exists(archive));
    }
}

VELLUM_TEST_MAIN(TestRevisionSafety)
#include "tst_revisionsafety.moc"
