/*
 * Runs the lock command against a core whose prompt is scripted, so each case can check the
 * outcome, the project's owner, what the person was told and whether a refresh was asked for. A
 * table of cases runs with saving switched off; a separate test goes through to a project file and
 * reads the lock back from disk. Each test builds its own prompt and core, the prompt first
 * because the core is constructed from it.
 */
#include "app/folders.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "model/projectfile.h"
#include "scriptedprompt.h"
#include "shell/lockcommand.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>

// The test table carries its values by meta type, so the enum is declared here, at global scope
// and ahead of its first use as a column.
Q_DECLARE_METATYPE(LockOutcome)

class TestLockCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)))); }
    void rules_data();
    void rules();
    void lockReachesTheSharedFile();
    void hint();
};

void TestLockCommand::rules_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("user");
    QTest::addColumn<LockOutcome>("outcome");
    QTest::addColumn<QString>("ownerAfter");
    QTest::addColumn<QString>("message"); // "error:" or "warning:" and the text, or empty

    QTest::newRow("no project") << false << QString() << QStringLiteral("alice") << LockOutcome::NoProject << QString()
                                << QStringLiteral("error:No project open.");
    QTest::newRow("locked by another") << true << QStringLiteral("alice") << QStringLiteral("bob")
                                       << LockOutcome::LockedByAnother << QStringLiteral("alice")
                                       << QStringLiteral("warning:Project is locked by another user.");
    QTest::newRow("locked, nobody logged in")
        << true << QStringLiteral("alice") << QString() << LockOutcome::LockedByAnother << QStringLiteral("alice")
        << QStringLiteral("warning:Project is locked by another user.");
    QTest::newRow("lock") << true << QString() << QStringLiteral("bob") << LockOutcome::Locked << QStringLiteral("bob")
                          << QString();
    QTest::newRow("owner unlocks") << true << QStringLiteral("alice") << QStringLiteral("alice")
                                   << LockOutcome::Unlocked << QString() << QString();
    // Nobody to lock it to: stays unlocked, but still counts as a change.
    QTest::newRow("no user") << true << QString() << QString() << LockOutcome::Unlocked << QString() << QString();
}

void TestLockCommand::rules()
{
    QFETCH(bool, open);
    QFETCH(QString, owner);
    QFETCH(QString, user);
    QFETCH(LockOutcome, outcome);
    QFETCH(QString, ownerAfter);
    QFETCH(QString, message);

    ScriptedPrompt prompt;
    VellumCore core(prompt);
    // With saving off, a successful change stays visible as an unsaved one. With it on, as in
    // lockReachesTheSharedFile, nothing is left unsaved after the command.
    core.settings.saveprojectonrevision = false;
    core.settings.user = user;
    if (open) {
        core.project.name = QStringLiteral("Tool");
        core.project.locked = owner;
    }
    // Zeroed before the command so that finding 0.0 afterwards shows a refused command left it
    // alone.
    core.project.modified = 0;
    // A spy records only signals emitted after it was made, so it has to exist before the command
    // runs.
    QSignalSpy refreshes(&core, &VellumCore::refreshRequested);

    QCOMPARE(LockUnlockProject(core), outcome);
    QCOMPARE(core.project.locked, ownerAfter);
    // An empty message marks the rows where the command goes through. For "no user" the modifier
    // must then come out empty too.
    if (message.isEmpty()) {
        QVERIFY(prompt.entries().isEmpty());
        QVERIFY(HasUnsavedChanges(core.project));
        QCOMPARE(core.project.modifier, user);
        QVERIFY(refreshes.count() >= 1);
    } else {
        const ScriptedPrompt::Kind kind =
            message.startsWith(QLatin1String("error:")) ? ScriptedPrompt::Kind::Error : ScriptedPrompt::Kind::Warning;
        // section() keeps what follows the first colon: "error:No project open." becomes "No
        // project open."
        QCOMPARE(prompt.texts(kind), QStringList{message.section(u':', 1)});
        // Counts entries of both kinds, so a second message of the other kind would fail here.
        QCOMPARE(prompt.entries().size(), 1);
        QCOMPARE(core.project.modified, 0.0);
        QCOMPARE(refreshes.count(), 0);
    }
}

void TestLockCommand::lockReachesTheSharedFile()
{
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.saveprojectonrevision = true;
    core.settings.user = QStringLiteral("alice");
    core.settings.projectpath = dir.path();
    core.project.name = QStringLiteral("Tool");
    core.project.filename = dir.filePath(QStringLiteral("Tool.hrp"));
    // The file starts without an owner, so "alice" read back from it can only come from the
    // command.
    QVERIFY(WriteProjectFile(core.project, core.project.filename));

    QCOMPARE(LockUnlockProject(core), LockOutcome::Locked);
    QCOMPARE(ReadProjectLock(core.project.filename), QStringLiteral("alice"));
    QVERIFY(!HasUnsavedChanges(core.project));

    // The same call now releases the lock, because the owner is the current user.
    QCOMPARE(LockUnlockProject(core), LockOutcome::Unlocked);
    QCOMPARE(ReadProjectLock(core.project.filename), QString());
    QCOMPARE(prompt.unexpected(), 0);
}

void TestLockCommand::hint()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    core.project.name = QStringLiteral("Tool");
    QCOMPARE(LockHint(core), QStringLiteral("Unlocked"));
    core.project.locked = QStringLiteral("alice");
    QCOMPARE(LockHint(core), QStringLiteral("Locked to\nalice"));
}

VELLUM_TEST_MAIN(TestLockCommand)
#include "tst_lockcommand.moc"
