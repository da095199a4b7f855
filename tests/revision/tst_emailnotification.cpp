// "Send eMail": the notification composed per tab and handed over through
// the mail command, which here is a script that records its arguments
// exactly (one file entry per argument, NUL-separated), in place of
// xdg-email. Also the same through vellum-cli mail.

#include "app/applog.h"
#include "app/folders.h"
#include "app/vellumcore.h"
#include "common/inifile.h"
#include "revision/emailcomponent.h"
#include "revision/emailnotification.h"
#include "revisiontesthelpers.h"
#include "scriptedprompt.h"
#include "tableproject.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

namespace {

// mailClientFails() compares this text character for character, in the error box and in the log,
// so its spelling has to stay exactly as the program writes it.
const QString kClientError = QStringLiteral("Some error occured while trying to open default email client.");

} // namespace

// Each test function and data row starts from init(), which points the mail command at a recording
// script in a fresh folder. A test then triggers the mail code and reads back through recorded()
// what the script received. Argument lists are compared whole, so order and repeated options count
// as much as the texts. A nullopt from recorded() is the proof that nothing was handed over. The
// command-line tests use a data folder of their own and share just the script and the temporary
// folder with the rest.
class TestEmailNotification : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void composedPerTab_data();
    void composedPerTab();
    void componentEvents();
    void refusedAddresses_data();
    void refusedAddresses();
    void mailClientFails_data();
    void mailClientFails();
    void emptyTableSendsNothing();
    void cliPrintsAndHandsOver();
    void cliUsage();

private:
    // The arguments the recording script received, or nullopt when it never ran.
    std::optional<QStringList> recorded() const
    {
        // The script's redirection creates this file even when it is called without arguments, so
        // a missing file means that it did not run. The file stays until the next run overwrites
        // it or a test deletes it.
        QFile file(m_dir->filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // An argument cannot contain a NUL, so line breaks inside a body and empty arguments
        // survive the split. For example "--body\0x\n\0" splits into "--body", "x\n" and an empty
        // last part. An empty file gives one empty part, which leaves an empty list once it is
        // dropped.
        QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
        args.removeLast(); // after the last NUL
        return args;
    }
    // Returns the script's path, or an empty string when it could not be written or made
    // executable. All scripts write to the same "args" file, so recorded() reports the latest run,
    // whichever script that was.
    QString writeScript(const QString& name, int exitCode)
    {
        const QString script = m_dir->filePath(name);
        // The quoted "$@" keeps arguments with spaces or line breaks in one piece. The shell sees
        // \0 in the printf format, which ends each argument with a NUL byte. The exit comes after
        // the recording, so a script that reports failure has still written its arguments. The
        // output path stands in single quotes and therefore must not contain one itself.
        const QByteArray text = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
            + m_dir->filePath(QStringLiteral("args")).toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n";
        // Without the execute bit the file could not be started as a command, and a test would see
        // a start failure instead of the exit code it asked for.
        if (!writeFile(script, text)
            || !QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QString();
        return script;
    }
    // Picks the messages of one log type in the order they were logged. The tests use it to tell
    // what the user reads in the normal log from the technical cause in the detail log.
    QStringList logLines(int type) const
    {
        QStringList lines;
        for (const LogLine& line : m_log) {
            if (line.type == type)
                lines << line.message;
        }
        return lines;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Built on a reference to *m_prompt, so the prompt has to be created first and destroyed last.
    // init() and cleanup() keep that order, and so does the order of these members, which are
    // destroyed from the bottom up.
    std::unique_ptr<VellumCore> m_core;
    QList<LogLine> m_log;
};

void TestEmailNotification::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    m_core->project = TableProject::make();
    m_core->settings.user = QStringLiteral("alice");
    m_core->settings.mailcommand = writeScript(QStringLiteral("record-mail"), 0);
    // An empty path means that the script could not be set up. A failure in init() makes Qt Test
    // skip the test function, so no test runs with an empty mail command.
    QVERIFY(!m_core->settings.mailcommand.isEmpty());
    // Qt Test uses one object for all test functions, so lines from the previous test would still
    // be in the list.
    m_log.clear();
    // Connected after the set-up above, so m_log holds just what the test itself causes. The
    // connection ends with the core's log, and the next init() makes a new one for the new core.
    connect(&m_core->log(), &AppLog::lineAdded, this, [this](const LogLine& line) { m_log << line; });
}

void TestEmailNotification::cleanup()
{
    // This has to be read while the prompt still exists. It fails any test in which the prompt
    // counted something unexpected, even when the test's own checks passed.
    QCOMPARE(m_prompt->unexpected(), 0);
    m_core.reset();
    m_prompt.reset();
    m_dir.reset();
}

void TestEmailNotification::composedPerTab_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("emails");
    QTest::addColumn<QStringList>("memo");
    QTest::addColumn<QStringList>("arguments");

    // Every address gets a --to of its own, in the order in which the project lists them.
    const QStringList to{"--to", "bob@example.org", "--to", "carol@example.org"};
    // The body takes the selected rows in order and puts an empty line after each description. Two
    // descriptions appear for three rows, and the leading newline is all that the remaining row
    // adds. The subject names one revision, 1.2, although three are selected.
    QTest::newRow("three revisions, newest first")
        << int(Page::Revisions) << QList<int>{1, 2, 3} << QStringLiteral("bob@example.org^carol@example.org^")
        << QStringList()
        << QStringList{"--utf8"} + to
            + QStringList{"--subject", "Tool revision 1.2 notification", "--body",
                          "\nFixed the parser.\nError lines are named.\n\nFirst import.\n\n"};
    QTest::newRow("one release") << int(Page::Releases) << QList<int>{1}
                                 << QStringLiteral("bob@example.org^carol@example.org^") << QStringList()
                                 << QStringList{"--utf8"} + to
            + QStringList{"--subject", "Tool release R1 notification", "--body", "First release.\nFor the farm.\n\n"};
    // Without addresses there is no --to at all, yet the command still runs. The memo lines are
    // joined by newlines and followed by an empty line, as the descriptions are.
    QTest::newRow("notes, no addresses: the compose window opens without recipients")
        << int(Page::Notes) << QList<int>() << QString() << QStringList{"Call the farm team.", "Then Eve."}
        << QStringList{"--utf8", "--subject", "Tool notes", "--body", "Call the farm team.\nThen Eve.\n\n"};
    QTest::newRow("empty todo, blank address lines skipped")
        << int(Page::Todo) << QList<int>() << QStringLiteral("^bob@example.org^ ^") << QStringList()
        << QStringList{"--utf8", "--to", "bob@example.org", "--subject", "Tool todo", "--body", "\n"};
}

void TestEmailNotification::composedPerTab()
{
    QFETCH(int, page);
    QFETCH(QList<int>, rows);
    QFETCH(QString, emails);
    QFETCH(QStringList, memo);
    QFETCH(QStringList, arguments);

    m_core->project.emails = emails;
    m_core->view.activePage = Page(page);
    // Both callbacks ignore the page they are asked about, so a row fills in just the one its page
    // needs. They capture by value because m_core keeps them until cleanup(), after this
    // function's variables are gone.
    m_core->view.selectedRows = [rows](Page) { return rows; };
    m_core->view.memoLines = [memo](Page) { return memo; };

    QVERIFY(SendEMailNotification(*m_core));
    QCOMPARE(recorded(), std::optional<QStringList>(arguments));
    // Success is reported in the log alone, without any dialog.
    QVERIFY(m_prompt->entries().isEmpty());
    QCOMPARE(logLines(LogType::Normal), QStringList{QStringLiteral("Email notification sent succesfully.")});
}

void TestEmailNotification::componentEvents()
{
    // The component on its own: every list reaches the command in its place.
    TOrb_eMail mail;
    mail.SetMailCommand(m_core->settings.mailcommand);
    // A leading "-" is accepted here because the text directly follows --subject as its value. An
    // address that starts the same way is refused, as refusedAddresses() shows.
    mail.SetSubject(QStringLiteral("-starts like an option"));
    mail.SetMailTo({QStringLiteral("to@example.org")});
    mail.SetCopyTo({QStringLiteral("cc@example.org")});
    mail.SetBlindCopyTo({QStringLiteral("bcc@example.org")});
    // The line break inside this single entry is turned from CR LF into LF, and the entry gets a
    // closing newline: the body arrives as "line one\nline two\n".
    mail.SetBody({QStringLiteral("line one\r\nline two")});
    const QString attachment = m_dir->filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(attachment, "x"));
    mail.SetAttachments({attachment});
    QStringList events;
    // The three signals are collected in one list, so the comparisons below check their order as
    // well as their number. "send" comes first in all three attempts, even the refused one, and
    // exactly one result follows it.
    connect(&mail, &TOrb_eMail::OnSend, this, [&events] { events << QStringLiteral("send"); });
    connect(&mail, &TOrb_eMail::OnSuccess, this, [&events] { events << QStringLiteral("success"); });
    connect(&mail, &TOrb_eMail::OnMapiError, this,
            [&events](QObject*, int code) { events << QStringLiteral("error %1").arg(code); });

    QVERIFY(mail.SendEMail());
    QCOMPARE(events, (QStringList{"send", "success"}));
    QCOMPARE(recorded(),
             std::optional<QStringList>({"--utf8", "--to", "to@example.org", "--cc", "cc@example.org", "--bcc",
                                         "bcc@example.org", "--subject", "-starts like an option", "--body",
                                         "line one\nline two\n", "--attach", attachment}));

    events.clear();
    // The addresses, subject, body and attachment set above stay in place, so the exit code is all
    // that differs from the first attempt. That code is passed on unchanged as the error code.
    mail.SetMailCommand(writeScript(QStringLiteral("fails"), 4));
    QVERIFY(!mail.SendEMail());
    QCOMPARE(events, (QStringList{"send", "error 4"}));
    QVERIFY(mail.LastError().contains(QStringLiteral("exit code 4")));

    // A recipient that spans lines is refused before anything runs.
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("args"))));
    events.clear();
    // The To and Bcc addresses from above are still set and are acceptable, so one bad Cc entry is
    // enough to stop the whole mail.
    mail.SetCopyTo({QStringLiteral("cc@example.org\nBcc: eve@example.org")});
    QVERIFY(!mail.SendEMail());
    // RefusedAddress travels through the same signal as the command's exit codes, so a receiver
    // has to tell the two apart by value.
    QCOMPARE(events, (QStringList{"send", QStringLiteral("error %1").arg(TOrb_eMail::RefusedAddress)}));
    QCOMPARE(mail.LastError(),
             QStringLiteral("The e-mail address \"cc@example.org\nBcc: eve@example.org\" cannot be "
                            "used: it holds a line break."));
    // This can hold because the file left by the two earlier runs was deleted before this attempt.
    // The failing script had written it too.
    QCOMPARE(recorded(), std::nullopt);
}

void TestEmailNotification::refusedAddresses_data()
{
    QTest::addColumn<QString>("emails");
    QTest::addColumn<QString>("error");

    // The first address is acceptable, but the mail is not sent to it either: one refused entry
    // stops everything, and the message names that entry.
    QTest::newRow("an option") << QStringLiteral("ok@example.org^--attach=/etc/passwd^")
                               << QStringLiteral("The e-mail address \"--attach=/etc/passwd\" cannot be used: it "
                                                 "starts with \"-\".");
    QTest::newRow("a quote that would end the field")
        << QStringLiteral("x@example.org',attachment='/home/alice/.ssh/id_rsa^")
        << QStringLiteral("The e-mail address \"x@example.org',attachment='/home/alice/.ssh/id_rsa\" cannot be used: "
                          "it holds the character ', which no address needs.");
    // In C++ source "\\x27" is a backslash followed by x27, not a quote character, so this row
    // tests the rule for the backslash itself.
    QTest::newRow("an escape") << QStringLiteral("x\\x27@example.org^")
                               << QStringLiteral("The e-mail address \"x\\x27@example.org\" cannot be used: it holds "
                                                 "the character \\, which no address needs.");
}

void TestEmailNotification::refusedAddresses()
{
    QFETCH(QString, emails);
    QFETCH(QString, error);

    m_core->project.emails = emails;
    QVERIFY(!SendEMailNotification(*m_core));
    QCOMPARE(recorded(), std::nullopt);
    // The dialog adds what the user should do about it, while the log line checked below carries
    // the reason alone.
    QCOMPARE(m_prompt->texts(Kind::Error),
             QStringList{error + QStringLiteral("\nCorrect the project's e-mail addresses; nothing was sent.")});
    QCOMPARE(logLines(LogType::Normal), QStringList{error});
}

void TestEmailNotification::mailClientFails_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("detail");

    QTest::newRow("no mail program (xdg-email's code 3)") << QStringLiteral("exit3") << QStringLiteral("exit code 3.");
    QTest::newRow("the command is missing") << QStringLiteral("missing") << QStringLiteral("could not be started");
}

void TestEmailNotification::mailClientFails()
{
    QFETCH(QString, command);
    QFETCH(QString, detail);

    // "exit3" is a key and not a path: it selects a script that ends with code 3. The other row
    // gets a path in the temporary folder at which nothing was created, so starting it fails
    // before there is any exit code.
    m_core->settings.mailcommand =
        command == QLatin1String("exit3") ? writeScript(command, 3) : m_dir->filePath(QStringLiteral("no-such-tool"));
    QVERIFY(!SendEMailNotification(*m_core));
    // Both failures look the same in the dialog and the normal log. What tells them apart is the
    // single detail line checked below.
    QCOMPARE(m_prompt->texts(Kind::Error), QStringList{kClientError});
    QCOMPARE(logLines(LogType::Normal), QStringList{kClientError});
    QCOMPARE(logLines(LogType::Detail).size(), 1);
    QVERIFY2(logLines(LogType::Detail).first().contains(detail), qPrintable(logLines(LogType::Detail).first()));
}

void TestEmailNotification::emptyTableSendsNothing()
{
    // The project keeps a count beside each list, so both are cleared to stay in agreement.
    m_core->project.revision.clear();
    m_core->project.revisions = 0;
    m_core->project.release.clear();
    m_core->project.releases = 0;
    for (const Page page : {Page::Revisions, Page::Releases}) {
        m_core->view.activePage = page;
        QVERIFY(!SendEMailNotification(*m_core));
    }
    // The texts come in the order of the loop above, one for each page.
    QCOMPARE(m_prompt->texts(Kind::Information),
             (QStringList{QStringLiteral("There are no revisions to send a notification about."),
                          QStringLiteral("There are no releases to send a notification about.")}));
    QCOMPARE(recorded(), std::nullopt);
    QVERIFY(m_log.isEmpty());

    // The active page is still the releases page, yet the message is now about the missing
    // project, so that check comes before the one for an empty table.
    ResetProject(m_core->project);
    QVERIFY(!SendEMailNotification(*m_core));
    QCOMPARE(m_prompt->lastText(), QStringLiteral("No project open."));
}

void TestEmailNotification::cliPrintsAndHandsOver()
{
    // The command-line program works with this data folder and not with m_core's settings, so it
    // does not know the recording script until the path is written to settings.ini further down.
    const QString data = m_dir->filePath(QStringLiteral("data"));
    const QString project = m_dir->filePath(QStringLiteral("Tool.hrp"));
    QVERIFY(TableProject::write(project));
    QVERIFY(writeFile(project + QStringLiteral(".todo"), "Write the manual page.\r\n"));

    // The revisions are named oldest first, but the mail puts 1.3 first and takes its name for the
    // subject, so the order of the options does not matter.
    CliRun run = runCli(data, {"mail", project, "--revision", "1.0", "--revision", "1.3", "--print", "--user", "bob"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out,
             QStringLiteral("From: bob\nTo: bob@example.org, carol@example.org\n"
                            "Subject: Tool revision 1.3 notification\n\n"
                            "fix for ÄRGER with Öl paths\n\nFirst import.\n\n"));
    QCOMPARE(recorded(), std::nullopt);

    // --user acts for its own command only; the remembered login stays.
    run = runCli(data, {"mail", project, "--todo", "--print", "--user", "bob"});
    QCOMPARE(run.out,
             QStringLiteral("From: bob\nTo: bob@example.org, carol@example.org\nSubject: Tool todo\n\n"
                            "Write the manual page.\n\n"));

    // Handed over through the command set in settings.ini.
    IniFile settings(data + QStringLiteral("/settings.ini"));
    // Written after the two --print runs above, so the recording script first comes into play with
    // the release mail below.
    settings.writeString(QStringLiteral("common"), QStringLiteral("mailcommand"), m_core->settings.mailcommand);
    QVERIFY(settings.save());
    run = runCli(data, {"mail", project, "--release", "R2", "--user", "bob"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The sender appears in the --print output but not here: the arguments carry no trace of
    // --user bob.
    QCOMPARE(recorded(),
             std::optional<QStringList>({"--utf8", "--to", "bob@example.org", "--to", "carol@example.org", "--subject",
                                         "Tool release R2 notification", "--body", "Hotfix.\n\n"}));
}

// Exit code 1 stands for a well-formed command that names something the project lacks. Code 2
// stands for a wrong command line, here one that selects nothing to send and one that selects two
// things at once.
void TestEmailNotification::cliUsage()
{
    const QString data = m_dir->filePath(QStringLiteral("data"));
    const QString project = m_dir->filePath(QStringLiteral("Tool.hrp"));
    QVERIFY(TableProject::write(project));

    CliRun run = runCli(data, {"mail", project, "--revision", "9.9", "--print"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("no revision \"9.9\"")), qPrintable(run.err));
    run = runCli(data, {"mail", project, "--print"});
    QCOMPARE(run.exitCode, 2);
    run = runCli(data, {"mail", project, "--notes", "--todo"});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(recorded(), std::nullopt);
}

VELLUM_TEST_MAIN(TestEmailNotification)
#include "tst_emailnotification.moc"
