#include "app/folders.h"
#include "app/logbox.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/projectheader.h"
#include "app/projectpages.h"
#include "app/vellumcore.h"
#include "app/widgetprompt.h"
#include "common/clock.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "components/headercontrol.h"
#include "components/label.h"
#include "components/memo.h"
#include "components/pagecontrol.h"
#include "components/progressbar.h"
#include "components/statusbar.h"
#include "components/stringgrid.h"
#include "components/trayicon.h"
#include "guitestmain.h"
#include "model/projectfile.h"
#include "platform/desktopservices.h"
#include "scriptedprompt.h"
#include "session/projectsession.h"
#include "shell/shellcommands.h"
#include "testfiles.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// VELLUM_TEST_DATA has to be a string literal supplied by the build, because it is joined to
// "/shell" at compile time.
const QString kFixture = QStringLiteral(VELLUM_TEST_DATA "/shell");

// The fixture project copied into `folder`, with its side files.
QString copyFixture(const QString& folder)
{
    // QFile::copy does not overwrite, so a second copy into the same folder fails. Any failure
    // gives an empty string, and files copied before it stay in the folder.
    for (const char* name : {"Tool.hrp", "Tool.hrp.notes", "Tool.hrp.todo"}) {
        if (!QFile::copy(kFixture + u'/' + QLatin1String(name), folder + u'/' + QLatin1String(name)))
            return QString();
    }
    return folder + QStringLiteral("/Tool.hrp");
}

// WCAG contrast of two colours: 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is first turned from its sRGB value into linear light, then
    // weighted. The weights add up to 1, so white gives 1 and black gives 0.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Putting the lighter colour on top makes the order of the arguments irrelevant and keeps the
    // result at 1 or more. White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A date as a day count from 30 December 1899, with the time as a fraction of the day. For
// example, day(2026, 3, 6, 8) is 46087 days plus 28800000 / 86400000, about 46087.333. Without a
// time the result is a whole number.
double day(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDate(1899, 12, 30).daysTo(QDate(y, m, d)) + QTime(h, min, s).msecsSinceStartOfDay() / 86400000.0;
}

// The caption as shown: "&" marks the mnemonic, "&&" is a plain "&".
QString withoutMnemonic(QString text)
{
    // One pass from left to right drops each "&" and keeps the character after it: "&Find" becomes
    // "Find", and "&&" becomes a single "&". The second "&" of a pair is already consumed, so it
    // does not start a new match.
    return text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
}

// One run of equally formatted text in a line of the log box, reduced to what the tests compare.
struct Fragment
{
    QString text;
    QColor color;
    bool bold;
};

// Qt joins neighbouring text of the same format into one fragment. The number of entries therefore
// shows how many differently formatted parts a line has, not how many pieces were inserted.
QList<Fragment> fragments(const QTextBlock& block)
{
    QList<Fragment> result;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Any weight from Bold upwards counts as bold, so a heavier font passes as well.
        result.append({f.text(), f.charFormat().foreground().color(), f.charFormat().fontWeight() >= QFont::Bold});
    }
    return result;
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase once, init and cleanup around each test
// and around each row of a _data slot. Rows therefore share no project, prompt or core.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menusHoldEveryItem_data();
    void menusHoldEveryItem();
    void everyItemIsInAMenu();
    void mnemonicsDoNotClash();
    void noItemIsFake();
    void emptyView();
    void refreshShowsTheProject();
    void selectionSurvivesRefresh();
    void shortColumnsFitTheirTexts();
    void selectionStandsOut();
    void newestRowSelectedAfterRefresh();
    void lastColumnAndHeaderNotCutWithRoom();
    void logBox();
    void logFileFailure();
    void closing_data();
    void closing();
    void endingTheSession();
    void endingAtTheSystemsRequest_data();
    void endingAtTheSystemsRequest();
    void loginAndLock();
    void tabHighlighting();
    void fontMenus();
    void settingSwitches();
    void layoutIsSaved();
    void progressDisplay();
    void nameFilters_data();
    void nameFilters();
    void firstActivationOpensCommandLineProject();
    void trayHintAndMinimize_data();
    void trayHintAndMinimize();
    void anotherStartHandsOverItsProject();
    void smallCommands();
    void helpWithoutABrowser();

private:
    // The previous test's folder is deleted, with the project in it, when init puts a new one
    // here.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The core is built on this prompt, so the prompt must outlive it. Declaring it before m_core
    // keeps that order on destruction too.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    // Kept beside the call to DesktopServices::setInstance so that a test can read the recorded
    // requests or make them fail. Use it only between init and cleanup.
    RecordingDesktopServices* m_desktop = nullptr;
};

// The default locale and the clock are process-wide, so setting them once here covers the whole
// run.
void TestMainWindow::initTestCase()
{
    // The fixture's dates are written in the C locale's formats.
    QLocale::setDefault(QLocale::c());
    // With time standing still, a stamp written by the code equals a later Clock::now(). logBox
    // compares the two, and a moving clock could pass a second in between.
    Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 3, 20), QTime(14, 5, 6))));
}

// The order matters: the core takes a reference to the prompt, and the path of settings.ini is
// built from the core's settings after SetWorkingFolders has had them.
void TestMainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    // The window of the test before wrote this file when it was destroyed. Removing it keeps a
    // saved layout, page or last project from reaching the next test. If there is no file, remove
    // just returns false.
    QFile::remove(m_core->settings.mainpath + QStringLiteral("settings.ini"));
    // The expected texts rely on this user: the log lines, the lock and the suggested login name
    // all say "alice".
    m_core->settings.user = QStringLiteral("alice");
    m_core->settings.firstafterinstall = false;
    m_desktop = new RecordingDesktopServices;
    DesktopServices::setInstance(m_desktop);
}

// The count is read first because it needs the prompt alive. Then the core goes before the prompt
// it was built on.
void TestMainWindow::cleanup()
{
    QCOMPARE(m_prompt->unexpected(), 0);
    m_core.reset();
    m_prompt.reset();
    DesktopServices::setInstance(nullptr);
}

void TestMainWindow::menusHoldEveryItem_data()
{
    QTest::addColumn<MainAction>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    using A = MainAction;
    // A choice of items with their captions, mnemonics left out, and their shortcuts; an empty
    // shortcut means that the item must have none. Menu membership of the complete table is
    // checked in everyItemIsInAMenu.
    const struct
    {
        MainAction item;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {A::Login, "Login", "Ctrl+L"},
        {A::NewProject, "New Project", ""},
        {A::OpenProject, "Open Project", "Ctrl+O"},
        {A::SaveProject, "Save Project", "Ctrl+S"},
        {A::SaveProjectAs, "Save Project As", ""},
        {A::CloseProject, "Close Project", ""},
        {A::Recent0, "[no project]", ""},
        {A::Recent3, "[no project]", ""},
        {A::MinimizeToTray, "Minimize to Tray", ""},
        {A::Exit, "Exit", ""},
        {A::Find, "Find", "Ctrl+F"},
        {A::FindInFiles, "Find in Files..", ""},
        {A::ProjectInformation, "Project Information", "Ctrl+P"},
        {A::LockUnlockProject, "Lock/Unlock Project", "Ctrl+Alt+L"},
        {A::ExportRevisionHistory, "Export Revision History", ""},
        {A::NewRevision, "New Revision", "Ctrl+N"},
        {A::ViewModify, "View / Modify", "Ctrl+I"},
        {A::ViewFiles, "View File(s)", ""},
        {A::DeleteRevision, "Delete Revision", ""},
        {A::Release, "Release", ""},
        {A::Distribute, "Distribute", ""},
        {A::SendEmail, "Send eMail", ""},
        {A::ExtractTo, "Extract To..", "Ctrl+E"},
        {A::CommandPrompt, "Command Prompt", ""},
        {A::Notepad, "Notepad", ""},
        {A::CompareFiles, "Compare Files", ""},
        {A::SetBackupLocations, "Set backup location(s)", ""},
        {A::ApplicationLog, "Application Log", ""},
        {A::ExploreAppData, "Explore Application Data Folder", ""},
        {A::AllowCustomizeLocation, "Allow Customize Project Location", ""},
        {A::ClearOnExtract, "Clear target before Extract", ""},
        {A::NoSourceBackup, "Do not backup source files on Revision", ""},
        {A::DisableBakFiles, "Disable Creating .BAK Files", ""},
        {A::DisableMonitoring, "Disable Project Folder Monitoring", ""},
        {A::ExportChanges, "Export and View change description on Revision", ""},
        {A::ExportAutomatically, "Export and View history on Release", ""},
        {A::MaximizeOnStartup, "Maximize on Startup", ""},
        {A::RememberLastProject, "Remember Last Project", ""},
        {A::RememberLastUser, "Remember Last User", ""},
        {A::SaveAutomatically, "Save Changes Automatically", ""},
        {A::StartWithSystem, "Start with Windows (Minimized to tray)", ""},
        {A::MemoFont8, "8", ""},
        {A::TableFont12, "12", ""},
        {A::About, "About Vellum", "Ctrl+F1"},
        {A::Help, "Help", "F1"},
        {A::HomePage, "Home Page", ""},
        {A::InternetUpdate, "Internet Update", ""},
        {A::DistributeRevision, "Distribute", ""},
        {A::CopyRevisions, "Copy to Clipboard", "Ctrl+C"},
        {A::SumHours, "Sum Hours", ""},
        {A::ViewModifyRelease, "View / Modify", ""},
        {A::DistributeRelease, "Distribute", ""},
        {A::SendEmailRelease, "Send eMail", ""},
        {A::DeleteRelease, "Delete Release", ""},
        {A::GoToRevision, "Go to Revision", ""},
        {A::CopyReleases, "Copy to Clipboard", ""},
        {A::ResetProjectLocation, "Reset Project Location", ""},
        {A::CopyMemo, "Copy to Clipboard", ""},
    };
    // The row is named after the action's object name because captions repeat: "Distribute" and
    // "Copy to Clipboard" each occur three times.
    for (const auto& item : items)
        QTest::newRow(MainActions::spec(item.item).objectName)
            << item.item << QString::fromLatin1(item.caption) << QString::fromLatin1(item.shortcut);
}

void TestMainWindow::menusHoldEveryItem()
{
    QFETCH(MainAction, item);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    TFVellum window(*m_core);
    QAction* action = window.Action(item);
    QCOMPARE(withoutMnemonic(action->text()), caption);
    // An empty text gives an empty key sequence, which equals that of an action without a
    // shortcut. The "" rows thus fail if an item gains a shortcut.
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    bool inMenu = false;
    // An action lists each object it was added to, which can include widgets that are not menus.
    // The cast gives null for those, so one real menu among the holders is enough.
    for (QObject* holder : action->associatedObjects())
        inMenu = inMenu || qobject_cast<QMenu*>(holder);
    QVERIFY(inMenu);
}

// Walks the specification table itself, so an entry added there is checked without adding a row to
// menusHoldEveryItem_data.
void TestMainWindow::everyItemIsInAMenu()
{
    TFVellum window(*m_core);
    for (const MainActionSpec& spec : kMainActionSpecs) {
        bool inMenu = false;
        for (QObject* holder : window.Action(spec.id)->associatedObjects())
            inMenu = inMenu || qobject_cast<QMenu*>(holder);
        QVERIFY2(inMenu, spec.objectName);
    }
}

void TestMainWindow::mnemonicsDoNotClash()
{
    // Alt+letter in an open menu must reach exactly one item.
    TFVellum window(*m_core);
    // The entries of the menu bar form the first group. Letters are compared within a group only,
    // so two different menus may use the same one.
    QList<QList<QAction*>> groups{window.menuBar()->actions()};
    // The search goes down through all children of the window, so submenus and the context menus
    // it owns are included.
    for (QMenu* menu : window.findChildren<QMenu*>())
        groups.append(menu->actions());
    for (const QList<QAction*>& group : std::as_const(groups)) {
        QHash<QChar, QString> seen;
        for (QAction* action : group) {
            const QString text = action->text();
            const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (action->isSeparator() || at < 0)
                continue;
            // Upper case, because Alt+f and Alt+F are the same key. The pattern needs a character
            // after the "&", so at + 1 is inside the text.
            const QChar key = text.at(at + 1).toUpper();
            // On a clash the message shows both captions, the one seen first and the current one.
            QVERIFY2(!seen.contains(key), qPrintable(seen.value(key) + QStringLiteral(" / ") + text));
            seen.insert(key, text);
        }
    }
}

// Compares the actions without a command with a fixed list, in both directions: an item that loses
// its command fails the test, and so does an item that gains one while still on the list.
void TestMainWindow::noItemIsFake()
{
    TFVellum window(*m_core);
    using A = MainAction;
    // The items whose commands are still to be built; binding one takes it
    // off this list. Find in Files stays disabled for good.
    const QList<MainAction> notBuilt{A::FindInFiles};
    QList<QByteArray> unbound;
    for (MainAction id : window.Actions().unbound())
        unbound << MainActions::spec(id).objectName;
    QList<QByteArray> expected;
    for (MainAction id : notBuilt)
        expected << MainActions::spec(id).objectName;
    // Sorted on both sides so that the order in which unbound() reports the items does not matter.
    std::sort(unbound.begin(), unbound.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(unbound, expected);
    // An item without a command must also look unavailable, so that nobody can choose it and see
    // nothing happen.
    for (MainAction id : notBuilt)
        QVERIFY2(!window.Action(id)->isEnabled(), MainActions::spec(id).objectName);
    // Every context menu ends with its Cancel item.
    for (const char* menu : {"menuRevisionTable", "menuReleaseTable", "menuLocation", "menuMemo"}) {
        auto* popup = window.findChild<QMenu*>(QString::fromLatin1(menu));
        // Ends the test here if a menu was renamed or removed, as the next line uses the pointer.
        QVERIFY(popup);
        QCOMPARE(popup->actions().constLast()->text(), QStringLiteral("Cancel"));
    }
}

// The window is built on a core that never had a project opened, so these are the texts and states
// of a plain start.
void TestMainWindow::emptyView()
{
    TFVellum window(*m_core);
    QCOMPARE(window.ValueLabel(QStringLiteral("Name"))->text(), QString());
    QCOMPARE(window.ValueLabel(QStringLiteral("Latest Revision"))->text(), QStringLiteral("No revisions"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Last Updated"))->text(), QStringLiteral("-"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Last Release"))->text(), QStringLiteral("-"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Location"))->text(), QStringLiteral("-"));
    // An empty table keeps one blank row, so a row count of 1 does not tell "no records" from "one
    // record". The joined texts of the row decide: they are empty only if each cell is.
    QCOMPARE(window.RevisionGrid()->RowCount(), 1);
    QCOMPARE(window.RevisionGrid()->RowTexts(0).join(QString()), QString());
    QCOMPARE(window.ReleaseGrid()->RowCount(), 1);
    QVERIFY(window.NotesMemo()->document()->isEmpty());
    // The window is not shown in this test, and isVisible() would be false for every widget in it.
    // isHidden() tells whether the widget itself was hidden.
    QVERIFY(window.ProjectInfoButton()->isHidden());
    QVERIFY(window.ExtractButton()->isHidden());
    QCOMPARE(window.LockPicture(), QString());
    QCOMPARE(window.Tray()->Hint(), QStringLiteral("Vellum\nNo project open."));
    QVERIFY(window.ProgressStatusBar()->isHidden());
    // The empty window says how to begin.
    QLabel* hint = window.Header()->noProjectLabel();
    QVERIFY(!hint->isHidden());
    QVERIFY(hint->text().contains(QLatin1String("File > New Project")));
    QVERIFY(hint->text().contains(QLatin1String("File > Open Project")));
    QVERIFY(window.DescriptionLabel()->isHidden());
}

// Follows one window through three states: the project opened by alice, the same project seen by
// bob, and the project closed. The release grid has one row before and after, so its texts are
// compared as well.
void TestMainWindow::refreshShowsTheProject()
{
    const QString file = copyFixture(m_dir->path());
    QVERIFY(!file.isEmpty());
    TFVellum window(*m_core);
    // The session object is a temporary. What it opens stays in the core, from where RefreshView
    // fetches it.
    QVERIFY(ProjectSession(*m_core).openProject(file));
    window.RefreshView();

    QCOMPARE(window.ValueLabel(QStringLiteral("Name"))->text(), QStringLiteral("Tool"));
    QVERIFY(window.Header()->noProjectLabel()->isHidden());
    QVERIFY(!window.DescriptionLabel()->isHidden());
    QCOMPARE(window.ValueLabel(QStringLiteral("Latest Revision"))->text(), QStringLiteral("1.0.1.0"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Last Updated"))->text(),
             LocaleFormat::DateTimeToStr(day(2026, 3, 9)) + QStringLiteral(" by alice"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Last Release"))->text(),
             QStringLiteral("R1 (") + LocaleFormat::DateTimeToStr(day(2026, 3, 6, 8))
                 + QStringLiteral("), R1 distributed ") + LocaleFormat::DateTimeToStr(day(2026, 3, 7, 11, 30)));
    QCOMPARE(window.ValueLabel(QStringLiteral("Location"))->text(), QStringLiteral("/srv/src/tool"));
    // Black marks the project's common folder; a folder of the user's own is shown in green
    // further down.
    QCOMPARE(window.ValueLabel(QStringLiteral("Location"))->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(window.DescriptionLabel()->text(),
             QStringLiteral("Command line tool for the build farm.\nKeeps the nightly jobs in step."));

    TOrb_stringgrid* revisions = window.RevisionGrid();
    QCOMPARE(revisions->RowCount(), 3);
    // Row 0 is the newest revision and row 2 the oldest, 1.0.0.1. The list stands in extra
    // parentheses because the macro would otherwise split it at its commas.
    QCOMPARE(revisions->RowTexts(0),
             (QStringList{QStringLiteral("9 Mar 2026"), QStringLiteral("1.0.1.0"), QStringLiteral("alice"),
                          QStringLiteral("Release candidate."), QStringLiteral("Tested on the farm.\nReady.")}));
    // Cells takes the column first and then the row: this is the description, column 3, of the
    // second newest revision. Line breaks in a description survive in the cell.
    QCOMPARE(revisions->Cells(3, 1),
             QStringLiteral("Parser rewritten.\nError messages name the line.\nOld switches kept."));
    QCOMPARE(revisions->Cells(4, 1), QStringLiteral("Needs a second look at & in paths."));
    QCOMPARE(revisions->Cells(0, 1), LocaleFormat::DateTimeToStr(day(2026, 3, 5, 16, 40, 12)));
    QCOMPARE(revisions->Cells(1, 2), QStringLiteral("1.0.0.1"));
    QCOMPARE(window.ReleaseGrid()->RowCount(), 1);
    QCOMPARE(
        window.ReleaseGrid()->RowTexts(0),
        (QStringList{LocaleFormat::DateTimeToStr(day(2026, 3, 6, 8)), QStringLiteral("R1"), QStringLiteral("1.0.0.2"),
                     QStringLiteral("dave"), QStringLiteral("First release.\nFor the farm."), QString()}));
    // Column widths follow the header strips.
    QCOMPARE(revisions->ColCount(), 5);
    QCOMPARE(window.ReleaseGrid()->ColCount(), 6);
    // A header section covers the column and its grid line. With a line of 1 pixel, a section of
    // 200 belongs to a column of 199.
    QCOMPARE(revisions->ColWidths(3), window.RevisionHeader()->sectionSize(3) - revisions->GridLineWidth());

    QCOMPARE(window.NotesMemo()->Lines(),
             (QStringList{QStringLiteral("Ask the farm team about the new agents."),
                          QStringLiteral("Keep the old switches until June.")}));
    QCOMPARE(window.TodoMemo()->Lines(), QStringList{QStringLiteral("Write the manual page.")});
    QCOMPARE(window.Tray()->Hint(), QStringLiteral("Vellum\nOpen: Tool"));
    QCOMPARE(window.LockPicture(), QStringLiteral("unlock"));
    QVERIFY(!window.ProjectInfoButton()->isHidden());
    // Opening a project also puts it first in the recent list, with its path in the platform's own
    // separators.
    QCOMPARE(window.Action(MainAction::Recent0)->text(), QDir::toNativeSeparators(file));
    QVERIFY(!window.Action(MainAction::LockUnlockProject)->isChecked());

    // Bob has a folder of his own: shown in green with his name.
    m_core->settings.user = QStringLiteral("bob");
    // The user was changed directly in the settings, so the window has to be refreshed to show the
    // folder that belongs to the new one.
    window.RefreshView();
    QCOMPARE(window.ValueLabel(QStringLiteral("Location"))->text(), QStringLiteral("/home/bob/tool (bob)"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Location"))->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    // Closing the project empties everything again.
    m_core->project.modified = 0;
    QVERIFY(ProjectSession(*m_core).closeProject());
    window.RefreshView();
    // Back to the single blank row of an empty table, where three revisions stood before.
    QCOMPARE(window.RevisionGrid()->RowCount(), 1);
    QVERIFY(window.NotesMemo()->document()->isEmpty());
    QCOMPARE(window.LockPicture(), QString());
}

void TestMainWindow::selectionSurvivesRefresh()
{
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    TFVellum window(*m_core);
    // Selecting in the grid must reach the core's view state, because the commands work on the
    // core's selection and not on the widget.
    window.RevisionGrid()->SetRow(1);
    QCOMPARE(m_core->view.revisionRow, 1);
    QCOMPARE(m_core->selectedRevisionIndex(), 1);
    // A refresh fills the table anew, which could easily lose the current row. Both the core's row
    // and the grid's row must still be 1.
    window.RefreshView();
    QCOMPARE(m_core->view.revisionRow, 1);
    QCOMPARE(window.RevisionGrid()->Row(), 1);
    QVERIFY(!window.ExtractButton()->isHidden());
    // No archive in the backup location: no file-list icon.
    QVERIFY(window.FileListButton()->isHidden());

    // The row a command asks for is shown and selected.
    m_core->showPage(Page::Releases, 0);
    QCOMPARE(window.Pages()->currentIndex(), 1);
    QCOMPARE(m_core->view.releaseRow, 0);
    QCOMPARE(m_core->view.activePage, Page::Releases);
}

// A date, a name or a user is never cut: a column narrower than its texts
// widens at the refresh; a wide text column keeps the width it has.
void TestMainWindow::shortColumnsFitTheirTexts()
{
    const QString file = copyFixture(m_dir->path());
    TFVellum window(*m_core);
    QVERIFY(ProjectSession(*m_core).openProject(file));
    // Much narrower than the texts, so a column that is not widened by the refresh is sure to
    // fail.
    for (int column : {0, 1, 2, 3})
        window.RevisionHeader()->resizeSection(column, 20);
    window.ReleaseHeader()->resizeSection(1, 20);
    window.RefreshView();
    // Measured with the font of the grid itself, since the table font can be changed from the
    // menu.
    const QFontMetrics cells(window.RevisionGrid()->font());
    for (int column : {0, 1, 2}) {
        for (int row = 0; row < window.RevisionGrid()->RowCount(); ++row) {
            const QString text = window.RevisionGrid()->Cells(column, row);
            // Strictly less, so that a text which fills its column to the last pixel does not
            // pass.
            QVERIFY2(cells.horizontalAdvance(text) < window.RevisionHeader()->sectionSize(column), qPrintable(text));
        }
    }
    QVERIFY(window.ReleaseHeader()->sectionSize(1) > 20);
    // Column 3 holds the descriptions. It must keep even this useless width, because fitting it to
    // a long text would push the other columns out of view.
    QCOMPARE(window.RevisionHeader()->sectionSize(3), 20);
}

// The selected row of either table is seen at a glance: its band against
// the other rows, and its text against its band, as painted.
void TestMainWindow::selectionStandsOut()
{
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    TFVellum window(*m_core);
    window.resize(1000, 700);
    window.show();
    // The colours are read from a painted picture and the row positions from the laid-out table,
    // so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const Page page : {Page::Revisions, Page::Releases}) {
        window.Pages()->setCurrentIndex(int(page));
        TOrb_stringgrid* grid = page == Page::Revisions ? window.RevisionGrid() : window.ReleaseGrid();
        // A focused row has colours of its own, so the picture is taken with the focus in the
        // table, as when a person works in it.
        grid->setFocus();
        grid->SetRow(0);
        const QImage picture = grid->viewport()->grab().toImage();
        const QRect row = grid->visualRect(grid->model()->index(0, 1));
        // Two pixels in from the lower right corner of the cell, to stay off the grid line and
        // away from the text.
        const QColor band = picture.pixelColor(row.right() - 2, row.bottom() - 2);
        // The fixture has three revisions but one release. For revisions the colour to compare
        // comes from the same spot in row 1; for releases there is no such row, so it is taken
        // from the empty area 8 pixels below.
        const QColor other = grid->RowCount() > 1
            ? picture.pixelColor(row.right() - 2, grid->visualRect(grid->model()->index(1, 1)).bottom() - 2)
            : picture.pixelColor(row.right() - 2, row.bottom() + 8);
        // WCAG asks for a contrast of 3 between parts of a control and of 4.5 for normal text. The
        // band needs the first, the text on it the second, with and without focus.
        QVERIFY2(contrast(band, other) >= 3, qPrintable(band.name() + u' ' + other.name()));
        QVERIFY2(contrast(grid->FontSelected(), grid->ColorSelected()) >= 4.5, qPrintable(grid->objectName()));
        QVERIFY2(contrast(grid->FontFocused(), grid->ColorFocused()) >= 4.5, qPrintable(grid->objectName()));
    }
}

// After a start (or any refresh that finds no row selected) the newest
// record is selected, with the icons and commands that go with it; a row
// the person chose stays chosen.
void TestMainWindow::newestRowSelectedAfterRefresh()
{
    const QString file = copyFixture(m_dir->path());
    QVERIFY(ProjectSession(*m_core).openProject(file));
    const QString archive = m_core->settings.projectpath + QStringLiteral("/Tool/Tool1.0.1.0.zip");
    QVERIFY(writeFile(archive, "PK"));
    TFVellum window(*m_core);
    QCOMPARE(m_core->view.revisionRow, 0);
    QCOMPARE(m_core->view.releaseRow, 0);
    QCOMPARE(window.RevisionGrid()->Row(), 0);
    // The current row and the selected row are separate things in Qt. Checking the selection model
    // makes sure that the row is also marked as selected.
    QVERIFY(window.RevisionGrid()->selectionModel()->isRowSelected(0, {}));
    QVERIFY(window.ReleaseGrid()->selectionModel()->isRowSelected(0, {}));
    QVERIFY(window.Action(MainAction::ExtractTo)->isEnabled());
    QVERIFY(!window.ExtractButton()->isHidden());
    QVERIFY(!window.FileListButton()->isHidden());
    // Choosing the oldest row shows that the refresh falls back to row 0 only when nothing is
    // selected.
    window.RevisionGrid()->SetRow(2);
    window.RefreshView();
    QCOMPARE(m_core->view.revisionRow, 2);
    // A project without revisions selects nothing.
    m_core->project.modified = 0;
    QVERIFY(ProjectSession(*m_core).closeProject());
    window.RefreshView();
    // -1 stands for no selection, although the empty table still has its one blank row.
    QCOMPARE(m_core->view.revisionRow, -1);
    QVERIFY(window.ExtractButton()->isHidden());
}

// With room enough, the last column of each table ends inside the table,
// the Description column giving way, and the header's values are whole.
void TestMainWindow::lastColumnAndHeaderNotCutWithRoom()
{
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    // Held by a pointer so that the test can destroy the window before its end and then look at
    // the layout left in the core.
    auto owned = std::make_unique<TFVellum>(*m_core);
    TFVellum& window = *owned;
    window.resize(860, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const Page page : {Page::Revisions, Page::Releases}) {
        window.Pages()->setCurrentIndex(int(page));
        TOrb_stringgrid* grid = page == Page::Revisions ? window.RevisionGrid() : window.ReleaseGrid();
        TOrb_headercontrol* header = page == Page::Revisions ? window.RevisionHeader() : window.ReleaseHeader();
        // The columns are adjusted while events are handled, so the check is repeated until it
        // holds or times out. The length of the header is the sum of its sections.
        QTRY_VERIFY2(header->length() <= grid->viewport()->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(header->length()).arg(grid->viewport()->width())));
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    }
    // With more room Description comes back to the width it was given, and
    // that width is what the layout keeps.
    const int wanted = window.ReleaseHeader()->sectionSize(4);
    window.resize(1400, 600);
    // 350 is the width the column was given. It must come back exactly, not grow with the window.
    QTRY_COMPARE(window.ReleaseHeader()->sectionSize(4), 350);
    // Makes sure that the column really had been squeezed at 860 pixels; otherwise the comparison
    // above would prove nothing.
    QVERIFY(wanted < 350);
    window.resize(860, 600);
    // Narrowing again must lead to the same squeezed width, so that resizing back and forth does
    // not make the column drift.
    QTRY_COMPARE(window.ReleaseHeader()->sectionSize(4), wanted);
    for (const char* caption : {"Last Release", "Last Updated", "Location"}) {
        QLabel* value = window.ValueLabel(QLatin1String(caption));
        // The full text is measured against the space inside the label, so a value that is cut off
        // fails.
        QTRY_VERIFY2(value->fontMetrics().horizontalAdvance(value->text()) <= value->contentsRect().width(), caption);
    }
    // At the smallest size the banner and the description give the values
    // all the room they can.
    window.resize(window.minimumSize());
    QTRY_VERIFY(window.Header()->descriptionLabel()->width() < 200);
    // The layout keeps the width Description was given, not the one shown.
    owned.reset();
    QCOMPARE(m_core->layout.releaseColumns.value(4), 350);
}

void TestMainWindow::logBox()
{
    TFVellum window(*m_core);
    TLogBox* box = window.LogBox();
    // Each text is different because an immediate repeat is not written again.
    for (int i = 1; i <= 102; ++i)
        m_core->addtolog(QStringLiteral("line %1").arg(i), LogType::Normal);
    QCOMPARE(box->LineCount(), 101);
    QVERIFY(box->Lines().constFirst().endsWith(QLatin1String("> line 102")));
    QVERIFY(box->Lines().constLast().endsWith(QLatin1String("> line 2")));

    // The same message twice in a row is written once, whatever its type.
    m_core->addtolog(QStringLiteral("line 102"), LogType::Failure);
    QVERIFY(box->Lines().constFirst().endsWith(QLatin1String("> line 102")));
    QVERIFY(box->Lines().at(1).endsWith(QLatin1String("> line 101")));

    m_core->addtolog(QStringLiteral("changed by bob!"), LogType::Alert);
    // The first block is the newest line.
    const QList<Fragment> alert = fragments(box->document()->firstBlock());
    const QString stamp = LocaleFormat::DateTimeToStr(Clock::now());
    // The parts in order: time stamp, "; ", user, "> " and message. Each differs in format from
    // the one beside it, so none are joined.
    QCOMPARE(alert.size(), 5);
    QCOMPARE(alert.at(0).text, stamp);
    QCOMPARE(alert.at(0).color, QColor(0, 128, 128));
    QVERIFY(!alert.at(0).bold);
    QCOMPARE(alert.at(1).text, QStringLiteral("; "));
    QCOMPARE(alert.at(2).text, QStringLiteral("alice"));
    QCOMPARE(alert.at(2).color, QColor(0, 128, 0));
    QVERIFY(!alert.at(2).bold);
    QCOMPARE(alert.at(3).text, QStringLiteral("> "));
    QCOMPARE(alert.at(4).text, QStringLiteral("changed by bob!"));
    QCOMPARE(alert.at(4).color, QColor(255, 0, 0));
    QVERIFY(alert.at(4).bold);

    // Without a user the line has no "; " part; a detail is gray.
    m_core->settings.user.clear();
    m_core->addtolog(QStringLiteral("monitoring"), LogType::Detail);
    const QList<Fragment> detail = fragments(box->document()->firstBlock());
    // Without a user only the stamp, "> " and the message remain, so the message moves from index
    // 4 to index 2.
    QCOMPARE(detail.size(), 3);
    QCOMPARE(detail.at(2).color, QColor(128, 128, 128));
    QVERIFY(!detail.at(2).bold);
    QCOMPARE(box->LineCount(), 101);

    // A message with a line break stays one log line.
    m_core->addtolog(QStringLiteral("two\nlines"), LogType::Failure);
    QCOMPARE(box->LineCount(), 101);
    // The line count stays at 101 in any case once the box is full. What shows that the break did
    // not split the message is that both words are in the first line.
    QVERIFY(box->Lines().constFirst().contains(QLatin1String("two")));
    QVERIFY(box->Lines().constFirst().contains(QLatin1String("lines")));
}

void TestMainWindow::logFileFailure()
{
    TFVellum window(*m_core);
    const int before = window.LogBox()->LineCount();
    m_core->settings.enablelogfile = true;
    // The folder does not exist, so the log file cannot be created.
    m_core->settings.logfile = m_dir->filePath(QStringLiteral("missing/folder/log.txt"));
    m_core->addtolog(QStringLiteral("first"), LogType::Normal);
    m_core->addtolog(QStringLiteral("second"), LogType::Normal);
    // The first message fails, reports the error and switches the log file off. The second no
    // longer tries, so there is one error and not two.
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Error),
             QStringList{QStringLiteral("Failed to save log message to file.\nLogging to file disabled.")});
    QVERIFY(!m_core->settings.enablelogfile);
    // Both messages reach the box even though the file failed, and the error adds no line of its
    // own.
    QCOMPARE(window.LogBox()->LineCount(), before + 2);
}

// "answers" holds the scripted replies, and its length is also the number of questions expected.
// The row with unsaved changes has none: the project is saved without asking.
void TestMainWindow::closing_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("shuttingDown");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("closes");
    QTest::newRow("asked, stays") << false << false << QList<bool>{false} << false;
    QTest::newRow("asked, closes") << false << false << QList<bool>{true} << true;
    QTest::newRow("session ends") << false << true << QList<bool>{} << true;
    QTest::newRow("unsaved, saved on the way out") << true << false << QList<bool>{} << true;
}

void TestMainWindow::closing()
{
    QFETCH(bool, unsaved);
    QFETCH(bool, shuttingDown);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, closes);
    const QString file = copyFixture(m_dir->path());
    QVERIFY(ProjectSession(*m_core).openProject(file));
    // Cleared so that a path found here afterwards can only have been put there by the closing.
    m_core->settings.lastproject.clear();
    m_core->project.modified = unsaved ? Clock::now() : 0;
    for (bool answer : answers)
        m_prompt->answer(answer);

    auto* window = new TFVellum(*m_core);
    window->SetShuttingDown(shuttingDown);
    window->show();
    // close() returns whether the window accepted it, so a "no" from the person comes back as
    // false.
    QCOMPARE(window->close(), closes);
    QCOMPARE(window->isVisible(), !closes);
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Question).size(), answers.size());
    // A window that closed must leave nothing unsaved; for one that stayed open this check always
    // holds.
    QVERIFY(!HasUnsavedChanges(m_core->project) || !closes);
    // The last project is noted only when the window really closes. After a refusal the setting is
    // still empty.
    QCOMPARE(m_core->settings.lastproject, closes ? m_core->project.filename : QString());
    // Destroyed here and not at the end of the test, because the file compared below is written by
    // the destructor.
    delete window;
    // Destroying the window wrote the settings.
    const IniFile ini(m_core->settings.mainpath + QStringLiteral("settings.ini"));
    QCOMPARE(ini.readString(QStringLiteral("common"), QStringLiteral("lastproject")), m_core->settings.lastproject);
}

void TestMainWindow::endingTheSession()
{
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    // With automatic saving the change would be stored without a question, and the first half of
    // this test would have nothing to refuse.
    m_core->settings.saveprojectonrevision = false;
    TFVellum window(*m_core);
    window.show();
    // Unsaved changes are still asked about; keeping them keeps the session waiting.
    m_core->project.modified = Clock::now();
    m_prompt->answer(false);
    QVERIFY(!window.EndSession());
    QVERIFY(window.isVisible());
    // After a refusal the shutting-down mark must not remain, because a marked window closes
    // without the exit question, as the "session ends" row in closing shows.
    QVERIFY(!window.ShuttingDown());
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Question),
             QStringList{QStringLiteral("Last project is not saved, exit anyway?")});
    // Nothing unsaved: closes without the exit question.
    m_core->project.modified = 0;
    QVERIFY(window.EndSession());
    QVERIFY(!window.isVisible());
    // Still the one question from the first attempt.
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Question).size(), 1);
}

void TestMainWindow::endingAtTheSystemsRequest_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("saving automatically") << true;
    QTest::newRow("saving by hand") << false;
}

// Asked to end by the system (SIGTERM) while a dialog is open and the
// project has unsaved changes: the dialog goes as if cancelled, nothing is
// asked, and the window ends, writing the settings.
void TestMainWindow::endingAtTheSystemsRequest()
{
    QFETCH(bool, autoSave);
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    m_core->settings.saveprojectonrevision = autoSave;
    m_core->settings.language = QStringLiteral("Deutsch"); // chosen in this run
    const QString settingsFile = m_core->settings.mainpath + QStringLiteral("settings.ini");
    // Removed after the project was opened, so the values read at the end must come from the
    // ending of the window.
    QFile::remove(settingsFile);
    auto* window = new TFVellum(*m_core);
    window->show();
    m_core->project.description = QStringLiteral("changed^");
    m_core->project.modified = Clock::now();

    // As in the program, the main loop runs, and the dialog's loop inside it.
    QEventLoop mainLoop;
    // -1 means that the dialog has not returned. Rejected is 0 in Qt, so the poll below can test
    // for 0 or more.
    int dialogResult = -1;
    QTimer::singleShot(0, window, [&]() {
        QDialog dialog(window);
        dialog.setModal(true);
        // Queued before exec() blocks, so it runs in the dialog's own loop, while the dialog is
        // open.
        QTimer::singleShot(0, window, [window]() { window->EndUnattended(); });
        dialogResult = dialog.exec();
    });
    QTimer poll;
    // Two things must have happened, in either order: the dialog has returned and the window is
    // gone. They are polled because they come from different loops.
    connect(&poll, &QTimer::timeout, &mainLoop, [&]() {
        if (dialogResult >= 0 && !window->isVisible())
            mainLoop.quit();
    });
    poll.start(10);
    // A limit of ten seconds. If the ending gets stuck, the loop stops and the checks below fail,
    // instead of the test hanging.
    QTimer::singleShot(10000, &mainLoop, &QEventLoop::quit);
    mainLoop.exec();

    QCOMPARE(dialogResult, int(QDialog::Rejected));
    QVERIFY(!window->isVisible());
    QVERIFY(m_prompt->texts(ScriptedPrompt::Kind::Question).isEmpty());
    // With automatic saving nothing is left unsaved. When saving by hand the change is
    // deliberately not stored, since nobody can be asked, and it stays marked as unsaved.
    QCOMPARE(HasUnsavedChanges(m_core->project), !autoSave);
    tprojectrecord stored;
    QVERIFY(ReadProjectFile(stored, m_core->project.filename));
    // Reads the file back to see what reached the disk: the new description must be there with
    // automatic saving and must be absent without it.
    QCOMPARE(stored.description == QStringLiteral("changed^"), autoSave);
    delete window;
    const IniFile ini(settingsFile);
    QCOMPARE(ini.readString(QStringLiteral("common"), QStringLiteral("language")), QStringLiteral("Deutsch"));
    QCOMPARE(ini.readString(QStringLiteral("common"), QStringLiteral("lastproject")), m_core->project.filename);
    m_core->prompt().setUnattended(false);
}

void TestMainWindow::loginAndLock()
{
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    m_core->settings.saveprojectonrevision = false;
    TFVellum window(*m_core);
    window.show();
    QAction* lock = window.Action(MainAction::LockUnlockProject);

    // Alice locks by clicking the picture.
    QTest::mouseClick(window.LockImage(), Qt::LeftButton);
    QCOMPARE(m_core->project.locked, QStringLiteral("alice"));
    QVERIFY(lock->isChecked());
    QCOMPARE(window.LockPicture(), QStringLiteral("lock"));
    QEvent enter(QEvent::Enter);
    // The tooltip text is set when the pointer enters the picture. The event is sent directly,
    // which does not depend on where the real pointer is; after the unlocking it has to be sent
    // again.
    QApplication::sendEvent(window.LockImage(), &enter);
    QCOMPARE(window.LockImage()->toolTip(), QStringLiteral("Locked to\nalice"));

    // Bob logs in through the File menu and may not touch Alice's lock.
    m_prompt->answerDialog([](DialogRequest& request) {
        auto& login = dynamic_cast<LoginRequest&>(request);
        QCOMPARE(login.user, QStringLiteral("alice"));
        login.user = QStringLiteral("bob");
        login.execute = true;
    });
    window.Action(MainAction::Login)->trigger();
    QCOMPARE(m_core->settings.user, QStringLiteral("bob"));
    QCOMPARE(window.ValueLabel(QStringLiteral("Location"))->text(), QStringLiteral("/home/bob/tool (bob)"));
    // Triggering a checkable action flips its mark before the command can refuse. The command must
    // therefore set the mark back, which is checked below together with the unchanged lock.
    lock->trigger();
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Warning),
             QStringList{QStringLiteral("Project is locked by another user.")});
    QCOMPARE(m_core->project.locked, QStringLiteral("alice"));
    QVERIFY(lock->isChecked());

    // Back to Alice, who unlocks.
    m_core->settings.user = QStringLiteral("alice");
    lock->trigger();
    QVERIFY(m_core->project.locked.isEmpty());
    QVERIFY(!lock->isChecked());
    QCOMPARE(window.LockPicture(), QStringLiteral("unlock"));
    QApplication::sendEvent(window.LockImage(), &enter);
    QCOMPARE(window.LockImage()->toolTip(), QStringLiteral("Unlocked"));

    // Without a project the command refuses.
    m_core->project.modified = 0;
    QVERIFY(ProjectSession(*m_core).closeProject());
    // Refused with an error this time, not with the warning about another user, and the picture
    // stays empty.
    lock->trigger();
    QCOMPARE(m_prompt->texts(ScriptedPrompt::Kind::Error), QStringList{QStringLiteral("No project open.")});
    QCOMPARE(window.LockPicture(), QString());
}

void TestMainWindow::tabHighlighting()
{
    QVERIFY(ProjectSession(*m_core).openProject(copyFixture(m_dir->path())));
    TFVellum window(*m_core);
    TOrb_PageControl* pages = window.Pages();
    pages->setCurrentIndex(0);
    // Called directly, so the test does not have to wait for the real timer.
    window.TimerTick();
    // Pages 2 and 3 hold the notes and the to-do list, which both have text in the fixture. A tab
    // is highlighted when its memo has text and it is not the current page.
    QVERIFY(pages->IsHighlighted(2));
    QVERIFY(pages->IsHighlighted(3));
    QVERIFY(!pages->IsHighlighted(0));
    pages->setCurrentIndex(2);
    window.TimerTick();
    QVERIFY(!pages->IsHighlighted(2));
    QVERIFY(pages->IsHighlighted(3));
    // With the text gone the highlight must go too, although the page was never opened.
    window.TodoMemo()->clear();
    window.TimerTick();
    QVERIFY(!pages->IsHighlighted(3));
}

void TestMainWindow::fontMenus()
{
    TFVellum window(*m_core);
    QCOMPARE(window.TableFontPointSize(), 8);
    QCOMPARE(window.MemoFontPointSize(), 10);
    window.Action(MainAction::TableFont12)->trigger();
    window.Action(MainAction::MemoFont8)->trigger();
    QCOMPARE(window.RevisionGrid()->font().pointSize(), 12);
    QCOMPARE(window.ReleaseGrid()->font().pointSize(), 12);
    // The log box follows the memo size and not the table size.
    QCOMPARE(window.NotesMemo()->font().pointSize(), 8);
    QCOMPARE(window.LogBox()->font().pointSize(), 8);
    const MainWindowLayout& layout = m_core->layout;
    // font2 belongs to the tables and font1 to the memos. Of the three flags in a group exactly
    // one may be set, so the old size must be cleared when another is chosen.
    QVERIFY(layout.font2size12 && !layout.font2size8 && !layout.font2size10);
    QVERIFY(layout.font1size8 && !layout.font1size10 && !layout.font1size12);
    QVERIFY(window.Action(MainAction::TableFont12)->isChecked());
    QVERIFY(!window.Action(MainAction::TableFont8)->isChecked());
}

void TestMainWindow::settingSwitches()
{
    // Set before the window is built, which takes the check marks of its menu items from the
    // settings.
    m_core->settings.saveprojectonrevision = true;
    m_core->settings.nosourcebackup = false;
    TFVellum window(*m_core);
    QAction* save = window.Action(MainAction::SaveAutomatically);
    QAction* noBackup = window.Action(MainAction::NoSourceBackup);
    QVERIFY(save->isChecked());
    QVERIFY(!noBackup->isChecked());
    save->trigger();
    QVERIFY(!save->isChecked());
    QVERIFY(!m_core->settings.saveprojectonrevision);

    // Giving up the source backup needs a confirmation, unlike the switch above. After a "no" both
    // the mark, which the click has already flipped, and the setting must be as before.
    m_prompt->answer(false);
    noBackup->trigger();
    QVERIFY(!noBackup->isChecked());
    QVERIFY(!m_core->settings.nosourcebackup);
    m_prompt->answer(true);
    noBackup->trigger();
    QVERIFY(noBackup->isChecked());
    QVERIFY(m_core->settings.nosourcebackup);
}

void TestMainWindow::layoutIsSaved()
{
    {
        // The inner block ends the window, and its destructor writes the layout that is read
        // below.
        TFVellum window(*m_core);
        window.RevisionHeader()->resizeSection(3, 444);
        window.Pages()->setCurrentIndex(3);
        window.resize(900, 650);
        window.move(40, 30);
    }
    const IniFile ini(m_core->settings.mainpath + QStringLiteral("settings.ini"));
    // The key counts the columns from zero, so "sec3" is the section that was set to 444 above.
    QCOMPARE(ini.readInteger(QStringLiteral("list"), QStringLiteral("sec3"), 0), 444);
    // The last of the six release columns was not touched. It is written all the same, with its
    // starting width.
    QCOMPARE(ini.readInteger(QStringLiteral("list2"), QStringLiteral("sec5"), 0), 220);
    QCOMPARE(ini.readInteger(QStringLiteral("common"), QStringLiteral("activepage"), 0), 3);
    QCOMPARE(ini.readInteger(QStringLiteral("form"), QStringLiteral("width"), 0), 900);
    QCOMPARE(ini.readInteger(QStringLiteral("form"), QStringLiteral("left"), 0), 40);
    QCOMPARE(ini.readString(QStringLiteral("common"), QStringLiteral("lastuser")), QStringLiteral("alice"));
}

void TestMainWindow::progressDisplay()
{
    TFVellum window(*m_core);
    window.show();
    // The real prompt and not the scripted one, as the test is about how it drives the progress
    // display. Declared after the window, it is destroyed first and so never outlives the display
    // it points to.
    WidgetPrompt prompt;
    prompt.setProgressDisplay(window.Progress());
    QVERIFY(window.ProgressStatusBar()->isHidden());
    prompt.progressShow();
    QVERIFY(window.ProgressStatusBar()->isVisible());
    // 1536 bytes are 1536 / 1024 = 1.50 KB, and 2 * 1048576 bytes are 2.00 MB: each number gets
    // the unit that suits its own size.
    prompt.progressUpdate(50, QStringLiteral("src/main.cpp"), 1536, 2 * 1048576);
    QCOMPARE(window.ProgressBar()->Position(), 50.0);
    QCOMPARE(window.ProgressText()->text(), QStringLiteral("src/main.cpp (1.50 KB of 2.00 MB)"));
    // The same percentage again leaves the display alone.
    prompt.progressUpdate(50, QStringLiteral("other.cpp"), 10, 20);
    QCOMPARE(window.ProgressText()->text(), QStringLiteral("src/main.cpp (1.50 KB of 2.00 MB)"));
    // A new percentage with an empty text leaves the last text in place.
    prompt.progressUpdate(100, QString(), 0, 0);
    QCOMPARE(window.ProgressText()->text(), QStringLiteral("src/main.cpp (1.50 KB of 2.00 MB)"));
    prompt.progressHide();
    QVERIFY(window.ProgressStatusBar()->isHidden());
}

// The filter is a list of caption and mask pairs, separated by "|". The mask is added in
// parentheses unless the caption already shows it, and ";" between masks becomes the space that Qt
// expects: "Texts|*.txt;*.log" gives "Texts (*.txt *.log)". An empty filter gives an empty list.
void TestMainWindow::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("filters");
    QTest::newRow("one") << QStringLiteral("Log Files (*.txt)|*.txt")
                         << QStringList{QStringLiteral("Log Files (*.txt)")};
    QTest::newRow("two") << QStringLiteral("Revision Projects (*.hrp)|*.hrp|All Files|*.*")
                         << QStringList{QStringLiteral("Revision Projects (*.hrp)"), QStringLiteral("All Files (*.*)")};
    QTest::newRow("several masks") << QStringLiteral("Texts|*.txt;*.log")
                                   << QStringList{QStringLiteral("Texts (*.txt *.log)")};
    QTest::newRow("none") << QString() << QStringList{};
}

void TestMainWindow::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, filters);
    QCOMPARE(WidgetPrompt::NameFilters(filter), filters);
}

void TestMainWindow::firstActivationOpensCommandLineProject()
{
    TFVellumOptions options;
    options.projectFile = copyFixture(m_dir->path());
    // A path that does not exist, to show that the project from the command line goes before the
    // remembered one.
    m_core->settings.lastproject = QStringLiteral("/not/this.hrp");
    TFVellum window(*m_core, options);
    QVERIFY(window.FirstTime());
    // Called directly in place of a real activation. The first call does the work of the start,
    // here opening the project, and clears FirstTime().
    window.FormActivate();
    QVERIFY(!window.FirstTime());
    QCOMPARE(window.ValueLabel(QStringLiteral("Name"))->text(), QStringLiteral("Tool"));
    QCOMPARE(window.RevisionGrid()->RowCount(), 3);
    // Later activations only refresh.
    m_core->settings.user.clear();
    window.FormActivate();
    QVERIFY(m_prompt->texts(ScriptedPrompt::Kind::Dialog).isEmpty());
}

void TestMainWindow::trayHintAndMinimize_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

// With a tray the window hides into it; without one it must stay within
// reach: minimized on the task bar, or at a minimized start not at all.
// Either way the tray icon and another start bring it back.
void TestMainWindow::trayHintAndMinimize()
{
    QFETCH(bool, tray);
    // Overrides what the desktop really offers, for the whole process, until it is reset at the
    // end of this test.
    TrayIconTesting::setTrayAvailable(tray);
    TFVellumOptions options;
    options.startMinimized = true;
    TFVellum window(*m_core, options);
    QStringList logged;
    // The explanation for a missing tray is given as a log line and not as a dialog, so the lines
    // are collected here.
    connect(&m_core->log(), &AppLog::lineAdded, &window, [&logged](const LogLine& line) { logged << line.message; });
    QCOMPARE(window.Tray()->Hint(), QStringLiteral("Vellum\nNo project open."));
    window.FormActivate();
    const QString noTray = QStringLiteral("No notification area on this desktop: ");
    if (tray) {
        // Waits, because hiding may take effect only after further events have been handled.
        QTRY_VERIFY(window.isHidden());
    } else {
        QVERIFY(window.isVisible() && !window.isMinimized());
        QVERIFY(logged.contains(noTray + QStringLiteral("started as a window.")));
    }
    // Emits the click signal itself, which works even where no tray icon can be clicked.
    Q_EMIT window.Tray()->OnClick();
    QTRY_VERIFY(window.isVisible() && !window.isMinimized());

    window.Action(MainAction::MinimizeToTray)->trigger();
    QTRY_VERIFY(window.isMinimized() || window.isHidden());
    // Hidden only when there is a tray to return from; otherwise the window has to be minimized.
    QCOMPARE(window.isHidden(), tray);
    QCOMPARE(logged.contains(noTray + QStringLiteral("minimized to the task bar.")), !tray);
    // An empty path means that the other start brought no project: the window comes up and nothing
    // is opened.
    window.ShowFromAnotherStart(QString());
    QTRY_VERIFY(window.isVisible() && !window.isMinimized());
    // Hands the decision back to the real desktop, as the override would otherwise last into the
    // tests that follow.
    TrayIconTesting::setTrayAvailable(std::nullopt);
}

void TestMainWindow::anotherStartHandsOverItsProject()
{
    const QString file = copyFixture(m_dir->path());
    TFVellum window(*m_core);
    // Handed over before the first activation: the window comes up, runs
    // it, and opens the project afterwards.
    window.ShowFromAnotherStart(file);
    QTRY_VERIFY(window.isVisible());
    // Opening happens after the first activation has run, so the label is polled and not read at
    // once.
    QTRY_COMPARE(window.ValueLabel(QStringLiteral("Name"))->text(), QStringLiteral("Tool"));
    QCOMPARE(m_core->project.filename, file);
}

void TestMainWindow::smallCommands()
{
    TFVellumOptions options;
    options.homePage = QStringLiteral("https://home.example.org/vellum");
    TFVellum window(*m_core, options);
    for (MainAction item : {MainAction::Help, MainAction::HomePage, MainAction::CommandPrompt, MainAction::Notepad,
                            MainAction::ExploreAppData})
        window.Action(item)->trigger();
    const QString page = m_core->settings.mainpath + QStringLiteral("vellum.html");
    // The requests are recorded in the order of the calls, so this also shows that each command
    // made exactly one.
    QCOMPARE(m_desktop->requests,
             (QStringList{QStringLiteral("open ") + page, QStringLiteral("url https://home.example.org/vellum"),
                          QStringLiteral("terminal"), QStringLiteral("editor"),
                          QStringLiteral("explore ") + m_core->settings.mainpath}));
    // The help page is the one built into the program.
    QFile help(page);
    QVERIFY(help.open(QIODevice::ReadOnly));
    QVERIFY(help.readAll().contains("<title>Vellum Help</title>"));
    // None of these commands may ask or report anything when the desktop does its part.
    QVERIFY(m_prompt->entries().isEmpty());
}

// A desktop without a browser: the page opens in the program's own window,
// and its links lead through the page and back.
void TestMainWindow::helpWithoutABrowser()
{
    // The desktop still records the request but reports failure, which sends the help command down
    // its other path.
    m_desktop->succeed = false;
    TFVellum window(*m_core);
    window.show();
    // Passes the request on to the window's real dialogs, because this test needs the actual help
    // window and not a scripted answer.
    m_prompt->answerDialog([&window](DialogRequest& request) { window.Dialogs().show(request); });
    window.Action(MainAction::Help)->trigger();
    QVERIFY(m_prompt->texts(ScriptedPrompt::Kind::Error).isEmpty());
    auto* help = window.findChild<QDialog*>(QStringLiteral("Tf_help"));
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    // Not modal, so the main window can be used while the help is open.
    QVERIFY(!help->isModal());
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vellum Help"));
    QCOMPARE(browser->verticalScrollBar()->value(), 0);

    // A click on the contents' last link, "Files", scrolls to that heading.
    QTextCursor link = browser->document()->find(QStringLiteral("Files"));
    // The word may also stand in plain text. The search goes on from each find until the match is
    // a link; if there is none the cursor becomes null, which the check below catches.
    while (!link.isNull() && !link.charFormat().isAnchor())
        link = browser->document()->find(QStringLiteral("Files"), link);
    QVERIFY(!link.isNull());
    // One character into the word, so the point to click lies inside the link and not on its edge.
    // cursorRect gives viewport coordinates, which is why the viewport gets the click.
    link.setPosition(link.selectionStart() + 1);
    const QPoint at = browser->cursorRect(link).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(browser->source().fragment(), QStringLiteral("files"));
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    auto* back = help->findChild<QPushButton*>(QStringLiteral("helpBack"));
    QVERIFY(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(browser->verticalScrollBar()->value(), 0);
    // Still the single failed request from the start: following a link within the page does not go
    // to the desktop.
    QVERIFY(m_desktop->requests.size() == 1);

    // Shown again, the window comes to the front with the page from its top.
    m_prompt->answerDialog([&window](DialogRequest& request) { window.Dialogs().show(request); });
    window.Action(MainAction::Help)->trigger();
    // The same pointer as before: the help window is used again and not built anew. Its history is
    // gone, so Back is disabled.
    QVERIFY(help->isVisible());
    QVERIFY(!back->isEnabled());
}

// Supplies the main function that runs the class. The moc file is included after it because a
// Q_OBJECT class declared in a .cpp file needs its generated code in the same unit.
VELLUM_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
