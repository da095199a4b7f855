// Every question whose Yes replaces, deletes or discards stored work has
// No as its default button, so Enter pressed once too often keeps the
// work; the others keep Yes. The prompt carries the default, so the window,
// the command line and these tests all see it.

#include "model/projectfile.h"
#include "revision/revisioncommands.h"
#include "revisiontesthelpers.h"
#include "session/projectsession.h"
#include "shell/shellcommands.h"
#include "testenvironment.h"

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

// Runs one command per table row against a fresh project and looks at the questions it raised.
// QtTest calls defaultButton once for each row; the slot stores revision "1.0", scripts the answer
// No, starts the command the row names, then searches the prompt's entries for the row's question
// and checks its default button. Since the answer is No, it also checks that the revision and its
// archive are still there.
class TestDestructiveQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultButton_data();
    void defaultButton();
};

void TestDestructiveQuestions::defaultButton_data()
{
    // Key for the if chain in defaultButton: a new row needs a branch there, or no command runs
    // and its question is not found.
    QTest::addColumn<QString>("command");
    // Matched with contains, so a fragment is enough: the "save as" row starts in mid-sentence,
    // and a fragment ending in a line break leaves the rest of the text open.
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("defaultNo");
    QTest::newRow("new revision of an existing name")
        << "same revision"
        << "Revision with same name exists already,\nContinue anyway?" << true;
    QTest::newRow("update the archive from source") << "update"
                                                    << "Update files for revision from source\n"
                                                    << true;
    QTest::newRow("new release of an existing name")
        << "same release"
        << "Release with same name exists already,\nContinue anyway?" << true;
    QTest::newRow("delete release") << "delete release"
                                    << "Are you sure to delete \"1.0\"?" << true;
    QTest::newRow("delete revision") << "delete revision"
                                     << "Are you sure to delete\nTool revision \"1.0\"?" << true;
    QTest::newRow("history over a file") << "history"
                                         << "Are you sure to overwrite existing file?" << true;
    QTest::newRow("open over unsaved changes") << "open"
                                               << "Last project is not saved, continue anyway?" << true;
    QTest::newRow("save as over a file") << "save as"
                                         << "already exists.\nOverwrite existing file?" << true;
    QTest::newRow("exit with unsaved changes") << "exit unsaved"
                                               << "Last project is not saved, exit anyway?" << true;
    // Nothing stored is lost by these.
    QTest::newRow("exit") << "exit"
                          << "Are you sure to exit Vellum?" << false;
    QTest::newRow("save as under another name") << "save as again"
                                                << "Current project is already saved as\n"
                                                << false;
}

void TestDestructiveQuestions::defaultButton()
{
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(bool, defaultNo);
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "a\n"));
    QVERIFY(ProjectSession(f.core).saveProject());
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // viewModify, release and deleteRevision are called without a name, so the selection has to
    // say which revision is meant.
    f.selectRevision(QStringLiteral("1.0"));
    // Every question is answered No: nothing may change.
    f.prompt.answer(false);
    RevisionCommands commands(f.core);
    if (command == QLatin1String("same revision")) {
        // The name "1.0" is taken already, which is what brings up the question.
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
        cancelRevisionDialog(f.prompt); // No shows the dialog again
        commands.newRevision();
    } else if (command == QLatin1String("update")) {
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {});
        commands.viewModify();
    } else if (command == QLatin1String("same release") || command == QLatin1String("delete release")) {
        answerRevisionDialog(f.prompt, QStringLiteral("alice"), {});
        // The first release only sets the stage, so it must succeed. Its dialog is given no name,
        // and both branches below count on the release being called "1.0".
        QVERIFY(commands.release());
        f.core.project.modified = 0;
        // Clearing drops the script used so far, so the standing No has to be given again before
        // the command under test.
        f.prompt.clear();
        f.prompt.answer(false);
        if (command == QLatin1String("same release")) {
            answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
            cancelRevisionDialog(f.prompt);
            commands.release();
        } else {
            f.selectRelease(QStringLiteral("1.0"));
            commands.deleteRelease();
        }
    } else if (command == QLatin1String("delete revision")) {
        commands.deleteRevision();
    } else if (command == QLatin1String("history")) {
        const QString file = f.root + QStringLiteral("/history.txt");
        QVERIFY(writeFile(file, "kept\n"));
        f.prompt.answerFile(file);
        commands.exportHistory();
        // The default button alone would not show that No is obeyed; the untouched content does.
        QCOMPARE(readFile(file), QByteArray("kept\n"));
    } else if (command == QLatin1String("open") || command == QLatin1String("exit unsaved")) {
        f.core.project.comments = QStringLiteral("not saved yet");
        f.core.project.modified = 1;
        if (command == QLatin1String("open"))
            ProjectSession(f.core).openProject(f.core.project.filename);
        else
            QVERIFY(!CloseQuery(f.core, false));
        // The comment exists only in memory. The file being opened is the project's own, saved
        // without it, so a reload in spite of the No would lose the text.
        QCOMPARE(f.core.project.comments, QStringLiteral("not saved yet"));
    } else if (command == QLatin1String("save as") || command == QLatin1String("save as again")) {
        const QString other = f.backup + QStringLiteral("/Other.hrp");
        QVERIFY(writeFile(other, "[project]\n"));
        if (command == QLatin1String("save as")) {
            // Answers are used in order. Without the clear, the earlier No would meet the "already
            // saved" question and the overwrite question would never come up; "save as again"
            // wants just that and keeps the single No.
            f.prompt.clear();
            f.prompt.answer(true); // saved already: continue under another name
            f.prompt.answer(false);
        }
        f.prompt.answerFile(other);
        ProjectSession(f.core).saveProjectAs();
        QCOMPARE(readFile(other), QByteArray("[project]\n"));
    } else if (command == QLatin1String("exit")) {
        // This row sets no unsaved change by hand, so the plain exit question is expected.
        QVERIFY(!CloseQuery(f.core, false));
    }

    QStringList asked;
    for (const ScriptedPrompt::Entry& e : f.prompt.entries()) {
        if ((e.kind == Kind::Question || e.kind == Kind::WarningQuestion) && e.text.contains(question))
            asked << e.text;
    }
    // Exactly one match: none means the command did not ask, two that it asked again after a No. A
    // failure prints the prompt's texts.
    QVERIFY2(asked.size() == 1, qPrintable(f.prompt.texts().join(u'|')));
    QCOMPARE(f.prompt.defaultNoQuestions().contains(asked.constFirst()), defaultNo);
    QCOMPARE(f.core.project.revision.size(), 1);
    QVERIFY(QFileInfo::exists(f.archive(QStringLiteral("1.0"))));
}

VELLUM_TEST_MAIN(TestDestructiveQuestions)
#include "tst_destructivequestions.moc"
