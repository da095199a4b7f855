/*
 * Works the login, log settings, log book and about dialogs through their real widgets and checks
 * what they leave in the request objects, the settings file and the recorded desktop calls. For a
 * dialog that blocks, a test first schedules its clicks with whenModal and then calls Execute,
 * which returns once those clicks have closed the dialog. Every test gets a new prompt, core and
 * desktop recorder from init. Answers the dialogs will ask the prompt for have to be queued before
 * Execute, and cleanup fails a test whose prompt was asked anything unexpected.
 */
#include "app/folders.h"
#include "app/settings.h"
#include "app/shelldialogs.h"
#include "app/vellumcore.h"
#include "common/inifile.h"
#include "components/checkbox.h"
#include "components/typededit.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "platform/desktopservices.h"
#include "scriptedprompt.h"
#include "shell/shellcommands.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the modal dialog once it is up, so that exec() returns.
void whenModal(const std::function<void(QWidget*)>& act)
{
    // The timer has no parent and frees itself only after it has found a modal widget, so each
    // call must be followed by an Execute that opens one.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before `act` runs: `act` may turn the event loop, and a second timeout would
            // then run it again. The timer is inside its own signal here, hence deleteLater and
            // not delete.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

} // namespace

class TestShellDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void loginTakesTheTypedName();
    void loginClosedOtherwiseChangesNothing();
    void logSettings();
    void logBookShowsTheFile();
    void logBookRemembersItsPlace();
    void aboutBox();

private:
    // The core is built on *m_prompt, so it is declared after it: members are destroyed in reverse
    // order, the core first.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    // Kept only to read the recorded requests; this class never deletes it.
    RecordingDesktopServices* m_desktop = nullptr;
    QTemporaryDir m_dir;
};

void TestShellDialogs::init()
{
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    m_desktop = new RecordingDesktopServices;
    // With the recorder installed, the link in aboutBox ends up in a list instead of opening a
    // browser.
    DesktopServices::setInstance(m_desktop);
}

void TestShellDialogs::cleanup()
{
    QCOMPARE(m_prompt->unexpected(), 0);
    m_core.reset();
    DesktopServices::setInstance(nullptr);
}

void TestShellDialogs::loginTakesTheTypedName()
{
    Tf_login dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
    LoginRequest request;
    request.user = QStringLiteral("alice");
    QString shown;
    whenModal([&shown](QWidget* modal) {
        auto* edit = child<TOrb_edit>(modal, "loginEdit");
        shown = edit->text();
        edit->setText(QStringLiteral("bob"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Blocks until the script above has pressed Return, so `shown` and the request are settled
    // afterwards.
    dialog.Execute(request);
    QCOMPARE(shown, QStringLiteral("alice"));
    QVERIFY(request.execute);
    QCOMPARE(request.user, QStringLiteral("bob"));

    // The Ok button does the same; an emptied field logs out.
    whenModal([](QWidget* modal) {
        child<TOrb_edit>(modal, "loginEdit")->clear();
        child<QAbstractButton>(modal, "loginOk")->click();
    });
    dialog.Execute(request);
    QVERIFY(request.execute);
    // An empty name together with `execute` set means logging out, which is how it differs from a
    // closed dialog, where `execute` stays false.
    QVERIFY(request.user.isEmpty());
}

void TestShellDialogs::loginClosedOtherwiseChangesNothing()
{
    Tf_login dialog;
    LoginRequest request;
    request.user = QStringLiteral("alice");
    whenModal([](QWidget* modal) {
        // The field is changed before Escape to prove that typing alone does not reach the
        // request.
        child<TOrb_edit>(modal, "loginEdit")->setText(QStringLiteral("mallory"));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    dialog.Execute(request);
    QVERIFY(!request.execute);
    QCOMPARE(request.user, QStringLiteral("alice"));
}

void TestShellDialogs::logSettings()
{
    Tf_logsettings dialog(*m_core);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Log Settings"));
    LogSettingsRequest request;
    request.logfile = m_dir.filePath(QStringLiteral("old.txt"));
    request.enablelogfile = false;
    // Both answers are used up by the clicks below: Browse takes the file name, Show takes the
    // dialog and must ask for a log book.
    m_prompt->answerFile(m_dir.filePath(QStringLiteral("new.txt")));
    m_prompt->answerDialog([](DialogRequest& shown) { QVERIFY(dynamic_cast<LogBookRequest*>(&shown)); });
    QString field;
    whenModal([&field](QWidget* modal) {
        // Read before Browse is clicked, because the chosen file replaces the text.
        field = child<TOrb_edit>(modal, "logFilename")->text();
        child<QAbstractButton>(modal, "logBrowse")->click();
        child<QAbstractButton>(modal, "logShow")->click();
        // A click toggles the box. It starts unchecked from enablelogfile = false, so one click
        // makes it true.
        child<TOrb_checkbox>(modal, "logEnable")->click();
        child<QAbstractButton>(modal, "logOk")->click();
    });
    dialog.Execute(request);
    QCOMPARE(field, m_dir.filePath(QStringLiteral("old.txt")));
    QVERIFY(request.execute);
    QCOMPARE(request.logfile, m_dir.filePath(QStringLiteral("new.txt")));
    QVERIFY(request.enablelogfile);
    QCOMPARE(m_prompt->lastFileRequest.filter, QStringLiteral("Log Files (*.txt)|*.txt"));
    // Only the file name is proposed, without the folder that the field shows.
    QCOMPARE(m_prompt->lastFileRequest.proposedName, QStringLiteral("old.txt"));

    // Closed without Ok: the request keeps its values.
    LogSettingsRequest second;
    second.logfile = QStringLiteral("/x.txt");
    whenModal([](QWidget* modal) {
        child<TOrb_edit>(modal, "logFilename")->setText(QStringLiteral("/y.txt"));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    dialog.Execute(second);
    QVERIFY(!second.execute);
    QCOMPARE(second.logfile, QStringLiteral("/x.txt"));
}

void TestShellDialogs::logBookShowsTheFile()
{
    Tf_logbook book(*m_core);
    QCOMPARE(book.windowTitle(), QStringLiteral("Log Book"));
    book.Load(m_dir.filePath(QStringLiteral("none.txt")));
    QCOMPARE(book.Memo()->toPlainText(), QStringLiteral("No log file defined."));
    const QString log = m_dir.filePath(QStringLiteral("log.txt"));
    // The file ends its line with CR LF, while the memo's plain text has a bare \n, so the
    // expected text below differs in that one character.
    QVERIFY(writeFile(log, "1 Mar 2026 10:00:00; alice> Project \"Tool\" saved.\r\n"));
    book.Load(log);
    QCOMPARE(book.Memo()->toPlainText(), QStringLiteral("1 Mar 2026 10:00:00; alice> Project \"Tool\" saved.\n"));
}

void TestShellDialogs::logBookRemembersItsPlace()
{
    const QString settings = SettingsFileName(m_core->settings);
    {
        // The scope ends this IniFile before the log book is created and reads the same file.
        IniFile ini(settings);
        ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("left"), -30);
        ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("top"), 50);
        ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("width"), 500);
        ini.writeInteger(QStringLiteral("logbook"), QStringLiteral("height"), 300);
        QVERIFY(ini.save());
    }
    {
        // The place is read when the book is created and must be in the file once the book is
        // destroyed, so the closing brace is part of the test.
        Tf_logbook book(*m_core);
        // Pulled back onto the screen.
        QCOMPARE(book.geometry(), QRect(0, 50, 500, 300));
        book.setGeometry(60, 70, 520, 310);
    }
    const IniFile ini(settings);
    QCOMPARE(ini.readInteger(QStringLiteral("logbook"), QStringLiteral("left"), 0), 60);
    QCOMPARE(ini.readInteger(QStringLiteral("logbook"), QStringLiteral("width"), 0), 520);
}

void TestShellDialogs::aboutBox()
{
    Tf_about about(*m_core);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    AboutRequest request =
        MakeAboutRequest(QCoreApplication::applicationFilePath(), QStringLiteral("https://vellum.example.org/"));
    QString revision;
    whenModal([&revision](QWidget* modal) {
        revision = child<QLabel>(modal, "aboutRevision")->text();
        // The signal carries "home", yet the recorded address is the one from the request: the
        // dialog opens its request's address and not the link text.
        Q_EMIT child<QLabel>(modal, "aboutLink")->linkActivated(QStringLiteral("home"));
        QTest::keyClick(modal, Qt::Key_Return);
    });
    about.Execute(request);
    QCOMPARE(revision, request.revision);
    QCOMPARE(m_desktop->requests, QStringList{QStringLiteral("url https://vellum.example.org/")});
}

VELLUM_GUI_TEST_MAIN(TestShellDialogs)
#include "tst_shelldialogs.moc"
