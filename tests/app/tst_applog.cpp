/*
 * Checks the application log and the user and lock rules against a scripted prompt, which records
 * messages instead of showing them. A fixed clock and locale make the timestamps exact strings.
 * Most log cases build their own settings, prompt and AppLog, then watch lineAdded to see what
 * reaches the screen. Clock and default locale are global, so a case that changes them must put
 * them back.
 */
#include "app/applog.h"
#include "app/settings.h"
#include "app/userrules.h"
#include "common/clock.h"
#include "model/projectrecords.h"
#include "scriptedprompt.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestAppLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // en_US renders 14:05:06 as "2:05:06 PM", the form the expected strings below rely on.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 6))));
    }

    void duplicatesAreDropped();
    void lineParts();
    void timestampFollowsClockAndLocale();
    void fileGetsPlainLines();
    void unwritableFileSwitchesLoggingOff();
    void userRule_data();
    void userRule();
    void lockRule();
};

// A line is compared only with the one directly before it. Of A, A, B, A the second is dropped,
// and the last A passes because B came between, which makes three signals.
void TestAppLog::duplicatesAreDropped()
{
    tsettingsdata settings;
    ScriptedPrompt prompt;
    AppLog log(settings, prompt);
    QSignalSpy spy(&log, &AppLog::lineAdded);
    log.addtolog(QStringLiteral("A"), LogType::Normal);
    log.addtolog(QStringLiteral("A"), LogType::Failure); // same text, other type: still dropped
    log.addtolog(QStringLiteral("B"), LogType::Normal);
    log.addtolog(QStringLiteral("A"), LogType::Normal);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(log.ALastLoggedLine, QStringLiteral("A"));
}

void TestAppLog::lineParts()
{
    tsettingsdata settings;
    ScriptedPrompt prompt;
    AppLog log(settings, prompt);
    QSignalSpy spy(&log, &AppLog::lineAdded);
    log.addtolog(QStringLiteral("no user"), LogType::Detail);
    // Set after the log was built: AppLog must read the user for each line, not once at
    // construction. Without a user the "; name" part is left out altogether.
    settings.user = QStringLiteral("alice");
    log.addtolog(QStringLiteral("alert"), LogType::Alert);
    const LogLine first = spy.at(0).at(0).value<LogLine>();
    const LogLine second = spy.at(1).at(0).value<LogLine>();
    QCOMPARE(first.plainText(), QStringLiteral("12/15/2026 2:05:06 PM> no user"));
    QCOMPARE(second.plainText(), QStringLiteral("12/15/2026 2:05:06 PM; alice> alert"));
    QCOMPARE(second.type, LogType::Alert);
}

// Lines of one second share their time's text, but never across a second,
// a change of locale, or the step from midnight itself to just after it.
void TestAppLog::timestampFollowsClockAndLocale()
{
    auto* clock = new FixedClock(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 6, 100)));
    Clock::setInstance(clock);
    tsettingsdata settings;
    ScriptedPrompt prompt;
    AppLog log(settings, prompt);
    QStringList stamps;
    connect(&log, &AppLog::lineAdded, this, [&stamps](const LogLine& line) { stamps << line.timestamp; });
    int n = 0;
    // The counter makes each text different; a repeated text would be dropped as a duplicate and
    // its stamp would be missing.
    const auto add = [&log, &n] { log.addtolog(QString::number(n++), LogType::Normal); };
    add();
    // Still second 6, 800 ms later, so the text must equal the first stamp.
    clock->set(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 6, 900)));
    add();
    clock->set(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 7)));
    add();
    // Only the locale changes and the clock stays at 14:05:07, so a stamp kept from the previous
    // line would show the wrong format.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    add();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Exactly midnight is expected as the bare date, and 400 ms later as "12:00:00 AM". Both lie
    // in the same second, so comparing whole seconds is not enough to reuse a stamp.
    clock->set(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    add();
    clock->set(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 0, 400)));
    add();
    // Puts back the time of initTestCase(), which later cases expect in their output; the locale
    // is already en_US again.
    Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 6))));
    QCOMPARE(stamps,
             QStringList({QStringLiteral("12/15/2026 2:05:06 PM"), QStringLiteral("12/15/2026 2:05:06 PM"),
                          QStringLiteral("12/15/2026 2:05:07 PM"), QStringLiteral("15.12.2026 14:05:07"),
                          QStringLiteral("12/16/2026"), QStringLiteral("12/16/2026 12:00:00 AM")}));
}

void TestAppLog::fileGetsPlainLines()
{
    QTemporaryDir dir;
    tsettingsdata settings;
    settings.enablelogfile = true;
    settings.logfile = dir.filePath(QStringLiteral("log.txt"));
    settings.user = QStringLiteral("bob");
    ScriptedPrompt prompt;
    AppLog log(settings, prompt);
    log.addtolog(QStringLiteral("first"), LogType::Normal);
    // Only the text before the line break is expected in the file, and each entry ends in CR LF.
    log.addtolog(QStringLiteral("two\nlines"), LogType::Failure);
    // Takes effect on the existing log, so the third line must not reach the file. The file is
    // read while the log still exists, so entries must be written out by then.
    settings.enablelogfile = false;
    log.addtolog(QStringLiteral("screen only"), LogType::Normal);
    QCOMPARE(readFile(settings.logfile),
             QByteArray("12/15/2026 2:05:06 PM; bob> first\r\n12/15/2026 2:05:06 PM; bob> two\r\n"));
    QVERIFY(prompt.entries().isEmpty());
}

void TestAppLog::unwritableFileSwitchesLoggingOff()
{
    tsettingsdata settings;
    settings.enablelogfile = true;
    // The folder does not exist, so the file cannot be created. The first failure clears
    // enablelogfile in the caller's settings; the second line therefore makes no new attempt and
    // only one error is recorded.
    settings.logfile = QStringLiteral("/nonexistent-folder/vellum/log.txt");
    ScriptedPrompt prompt;
    AppLog log(settings, prompt);
    QSignalSpy spy(&log, &AppLog::lineAdded);
    log.addtolog(QStringLiteral("one"), LogType::Normal);
    log.addtolog(QStringLiteral("two"), LogType::Normal);
    QCOMPARE(spy.count(), 2); // the screen keeps every line
    QVERIFY(!settings.enablelogfile);
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Error),
             QStringList{QStringLiteral("Failed to save log message to file.\nLogging to file disabled.")});
}

void TestAppLog::userRule_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("logFile");
    // The rule travels as an int and is turned back into a UserRule in userRule(). An empty
    // refusal means that the user is accepted.
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("refusal");
    const QString plain = QStringLiteral("No user name specified.");
    const QString login = QStringLiteral("No user name specified.\nPlease login first.");
    // Always refuses a missing name even without a log file, while the other two rules refuse only
    // when logging to file is on. They differ in the text: the login variant adds a second line.
    QTest::newRow("save without user") << "" << false << int(UserRule::Always) << plain;
    QTest::newRow("save with user") << "bob" << true << int(UserRule::Always) << "";
    QTest::newRow("command, no log file") << "" << false << int(UserRule::WhenLogFileEnabled) << "";
    QTest::newRow("command, log file") << "" << true << int(UserRule::WhenLogFileEnabled) << plain;
    QTest::newRow("revision, no log file") << "" << false << int(UserRule::WhenLogFileEnabledLogin) << "";
    QTest::newRow("revision, log file") << "" << true << int(UserRule::WhenLogFileEnabledLogin) << login;
}

void TestAppLog::userRule()
{
    QFETCH(QString, user);
    QFETCH(bool, logFile);
    QFETCH(int, rule);
    QFETCH(QString, refusal);
    tsettingsdata settings;
    settings.user = user;
    settings.enablelogfile = logFile;
    ScriptedPrompt prompt;
    // The result and the recorded errors are checked together, so a silent refusal fails, and so
    // does an error shown for an accepted user.
    QCOMPARE(CheckUser(settings, prompt, UserRule(rule)), refusal.isEmpty());
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Error), refusal.isEmpty() ? QStringList() : QStringList{refusal});
}

void TestAppLog::lockRule()
{
    tprojectrecord project;
    tsettingsdata settings;
    ScriptedPrompt prompt;
    // Neither a lock nor a user is set: an unlocked project is open even to someone without a
    // name.
    QVERIFY(CheckLock(project, settings, prompt, LockRule::Changes));
    project.locked = QStringLiteral("alice");
    settings.user = QStringLiteral("alice");
    QVERIFY(CheckLock(project, settings, prompt, LockRule::Changes));
    settings.user = QStringLiteral("bob");
    QVERIFY(!CheckLock(project, settings, prompt, LockRule::Changes));
    settings.user.clear(); // nobody logged in never owns a lock
    QVERIFY(!CheckLock(project, settings, prompt, LockRule::Revisions));
    // Two refusals give two warnings in call order, and the accepted calls add none. The rule
    // selects the text: Changes gives the general one, Revisions names the holder of the lock.
    QCOMPARE(prompt.texts(ScriptedPrompt::Kind::Warning),
             QStringList({QStringLiteral("Project is locked by another user."),
                          QStringLiteral("Project is locked by alice.\nNo-one else is allowed to create revisions\n"
                                         "to this project until it's released.")}));
}

VELLUM_TEST_MAIN(TestAppLog)
#include "tst_applog.moc"
