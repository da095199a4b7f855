// The table commands in the main window on the offscreen platform: the
// find box stays open and walks down the table, the selections of the
// real grids reach Sum Hours and Copy to Clipboard, the clipboard holds
// the copied text, and Go to Revision moves to the revisions page.

#include "app/folders.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/projectpages.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "components/memo.h"
#include "components/stringgrid.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "platform/desktopservices.h"
#include "revision/finddialog.h"
#include "scriptedprompt.h"
#include "session/projectsession.h"
#include "tableproject.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using Kind = ScriptedPrompt::Kind;

class TestTableCommandsGui : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void itemsAreEnabled();
    void findBoxStaysOpenAndWalksDown();
    void findStartsBelowTheRowKeptOverARefresh();
    void findBoxPlace_data();
    void findBoxPlace();
    void findBoxBesideTheTableAndKept();
    void selectionReachesSumAndCopy();
    void memoCopyTakesTheTypedText();
    void goToRevisionShowsTheRevisionsPage();

private:
    // Selects whole rows, from column 0 to the last one, with both top and bottom included.
    void selectRows(TOrb_stringgrid* grid, int top, int bottom)
    {
        grid->SetSelection({0, top, grid->ColCount() - 1, bottom});
    }

    // The core is built on the prompt and the window on the core, so they have to be destroyed in
    // reverse order. The declaration order ensures this, and cleanup follows the same sequence.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
    std::unique_ptr<TFVellum> m_window;
};

// Runs once before all tests. The C locale and a fixed clock keep number texts and times the same
// on every machine.
void TestTableCommandsGui::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 3, 20), QTime(14, 5, 6))));
}

void TestTableCommandsGui::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    // Settings saved by an earlier test would otherwise be found again in the shared working
    // folder. The user and the first-start flag are then set by hand.
    QFile::remove(m_core->settings.mainpath + QStringLiteral("settings.ini"));
    m_core->settings.user = QStringLiteral("alice");
    m_core->settings.firstafterinstall = false;
    DesktopServices::setInstance(new RecordingDesktopServices);
    const QString file = m_dir->filePath(QStringLiteral("Tool.hrp"));
    QVERIFY(TableProject::write(file));
    m_window = std::make_unique<TFVellum>(*m_core);
    // The project is opened through a session on the core, not through the window, so RefreshView
    // has to bring it into the tables before the window is shown.
    QVERIFY(ProjectSession(*m_core).openProject(file));
    m_window->RefreshView();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Drops whatever was recorded during opening, so the tests see only messages they cause
    // themselves.
    m_prompt->clear();
}

void TestTableCommandsGui::cleanup()
{
    // Fails the test that just ran if a prompt came up that it had not planned for.
    QCOMPARE(m_prompt->unexpected(), 0);
    m_window.reset();
    m_core.reset();
    m_prompt.reset();
    DesktopServices::setInstance(nullptr);
}

void TestTableCommandsGui::itemsAreEnabled()
{
    using A = MainAction;
    for (const A id : {A::Find, A::SumHours, A::GoToRevision, A::CopyRevisions, A::CopyReleases, A::CopyMemo,
                       A::SendEmail, A::SendEmailRelease})
        QVERIFY2(m_window->Action(id)->isEnabled(), MainActions::spec(id).objectName);
    // The contrast case: without it, a window that simply enabled everything would pass.
    QVERIFY(!m_window->Action(MainAction::FindInFiles)->isEnabled());
}

void TestTableCommandsGui::findBoxStaysOpenAndWalksDown()
{
    TOrb_stringgrid* grid = m_window->RevisionGrid();
    m_window->Action(MainAction::Find)->trigger();
    auto* box = m_window->findChild<Tf_find*>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    auto* edit = child<QLineEdit>(box, "editFindWhat");
    auto* next = child<QPushButton>(box, "buttonFindNext");
    QVERIFY(!next->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("FIX"));
    QVERIFY(next->isEnabled());

    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(grid->Row(), 0);
    QCOMPARE(grid->SelectedRow(), 0);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(grid->Row(), 2);
    QCOMPARE(grid->Selection().Top, 2);
    QCOMPARE(grid->Selection().Bottom, 2);
    QVERIFY(m_prompt->entries().isEmpty());
    QTest::mouseClick(next, Qt::LeftButton);
    // The end of the list is told in the box itself, not in a box over it.
    QCOMPARE(box->Result(), QStringLiteral("Couldn't locate \"FIX\" from the revision list."));
    QVERIFY(m_prompt->entries().isEmpty());
    QCOMPARE(grid->Row(), 2);
    QVERIFY(box->isVisible());

    // The releases page searches the releases table.
    m_window->Pages()->setCurrentIndex(int(Page::Releases));
    edit->setText(QStringLiteral("farm"));
    QCOMPARE(box->Result(), QString());
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_window->ReleaseGrid()->Row(), 1);
    QCOMPARE(box->Result(), QString());
    QVERIFY(box->isVisible());

    // Choosing Find again brings the same box back.
    QTest::mouseClick(child<QPushButton>(box, "buttonCancel"), Qt::LeftButton);
    QVERIFY(!box->isVisible());
    m_window->Action(MainAction::Find)->trigger();
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(m_window->findChildren<Tf_find*>().size(), 1);
    QCOMPARE(edit->text(), QStringLiteral("farm"));
}

void TestTableCommandsGui::findStartsBelowTheRowKeptOverARefresh()
{
    TOrb_stringgrid* grid = m_window->RevisionGrid();
    // Row 1 has no match but row 0 does. If the refresh lost the current row, the search would
    // start at the top and stop at 0 instead of 2.
    grid->SetRow(1);
    m_window->RefreshView();
    QCOMPARE(m_core->view.revisionRow, 1);
    m_window->Action(MainAction::Find)->trigger();
    auto* box = m_window->findChild<Tf_find*>();
    box->SetFindText(QStringLiteral("fix"));
    QTest::mouseClick(child<QPushButton>(box, "buttonFindNext"), Qt::LeftButton);
    QCOMPARE(grid->Row(), 2);
}

void TestTableCommandsGui::findBoxPlace_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("table");
    QTest::addColumn<QPoint>("place");
    // The box is 400 x 110 with its frame, the screen 1366 x 768.
    QTest::newRow("room on the right") << QRect(100, 50, 800, 600) << QRect(110, 230, 780, 380) << QPoint(900, 230);
    QTest::newRow("room on the left") << QRect(500, 50, 800, 600) << QRect(510, 230, 780, 380) << QPoint(100, 230);
    QTest::newRow("maximized: over the log") << QRect(0, 0, 1366, 768) << QRect(6, 230, 1354, 380) << QPoint(959, 610);
    QTest::newRow("table to the bottom: above it")
        << QRect(0, 0, 1366, 768) << QRect(6, 230, 1354, 530) << QPoint(959, 120);
}

// Beside the window when the screen has room there, else over the log
// below the table (or above it), never over the rows.
void TestTableCommandsGui::findBoxPlace()
{
    QFETCH(QRect, window);
    QFETCH(QRect, table);
    QFETCH(QPoint, place);
    const QSize box(400, 110);
    const QPoint placed = Tf_find::PlaceBeside(window, table, box, QRect(0, 0, 1366, 768));
    QCOMPARE(placed, place);
    QVERIFY(!QRect(placed, box).intersects(table));
}

// The find box opens where it hides none of the rows it finds; Escape
// closes it, from the box and from the table; a new start brings it back
// where the person left it, with its text.
void TestTableCommandsGui::findBoxBesideTheTableAndKept()
{
    m_window->setGeometry(QRect(QPoint(20, 20), m_window->minimumSize()));
    m_window->Action(MainAction::Find)->trigger();
    auto* box = m_window->findChild<Tf_find*>();
    QTRY_VERIFY(box->isVisible());
    const QRect table(m_window->Pages()->mapToGlobal(QPoint(0, 0)), m_window->Pages()->size());
    QVERIFY2(!box->frameGeometry().intersects(table), qPrintable(QStringLiteral("%1,%2").arg(box->x()).arg(box->y())));

    QTest::keyClick(child<QLineEdit>(box, "editFindWhat"), Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    m_window->Action(MainAction::Find)->trigger();
    QTRY_VERIFY(box->isVisible());
    m_window->RevisionGrid()->setFocus();
    QTest::keyClick(m_window->RevisionGrid(), Qt::Key_Escape);
    QVERIFY(!box->isVisible());

    m_window->Action(MainAction::Find)->trigger();
    QTRY_VERIFY(box->isVisible());
    box->SetFindText(QStringLiteral("farm"));
    box->move(box->pos() + QPoint(7, 5));
    const QPoint left = box->pos();
    box->hide();
    m_window.reset();
    m_window = std::make_unique<TFVellum>(*m_core);
    m_window->show();
    m_window->Action(MainAction::Find)->trigger();
    box = m_window->findChild<Tf_find*>();
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->FindText(), QStringLiteral("farm"));
    QCOMPARE(box->pos(), left);
}

void TestTableCommandsGui::selectionReachesSumAndCopy()
{
    TOrb_stringgrid* grid = m_window->RevisionGrid();
    selectRows(grid, 2, 3);
    // Every activation refreshes the window (after each message box, say);
    // the range stays selected.
    m_window->RefreshView();
    QCOMPARE(grid->Selection().Top, 2);
    QCOMPARE(grid->Selection().Bottom, 3);
    m_window->Action(MainAction::SumHours)->trigger();
    QCOMPARE(m_prompt->lastText(), QStringLiteral("Hours spend on selected revisions:\n3.5 hours"));

    // Emptied first, so that the text checked below can only come from this copy.
    QGuiApplication::clipboard()->clear();
    // Ctrl+C in the table is the revisions menu's "Copy to Clipboard".
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Each revision is followed by an empty line, and line breaks inside a text are written as CR
    // LF.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Fixed the parser.\r\nError lines are named.\r\n\r\nFirst import.\r\n\r\n"));

    m_window->Pages()->setCurrentIndex(int(Page::Releases));
    selectRows(m_window->ReleaseGrid(), 0, 0);
    m_window->Action(MainAction::CopyReleases)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hotfix.\r\n\r\n"));
}

void TestTableCommandsGui::memoCopyTakesTheTypedText()
{
    m_window->Pages()->setCurrentIndex(int(Page::Notes));
    TOrb_memo* notes = m_window->NotesMemo();
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("typed, not saved"));
    m_window->Action(MainAction::CopyMemo)->trigger();
    // Copying adds a line break after the typed text.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("typed, not saved\r\n"));
    // The text came from the memo: the side file does not hold it yet.
    QFile side(m_dir->filePath(QStringLiteral("Tool.hrp.notes")));
    // Passes when the side file cannot be opened as well as when it lacks the typed text.
    QVERIFY(!side.open(QIODevice::ReadOnly) || !side.readAll().contains("typed"));
}

void TestTableCommandsGui::goToRevisionShowsTheRevisionsPage()
{
    m_window->Pages()->setCurrentIndex(int(Page::Releases));
    m_window->ReleaseGrid()->SetRow(1); // R1, made from 1.1
    m_window->Action(MainAction::GoToRevision)->trigger();
    QCOMPARE(m_window->Pages()->currentIndex(), int(Page::Revisions));
    // Revision 1.1 stands in row 2 of the revisions table. The core's stored row has to follow the
    // grid, since a later refresh restores the row from there.
    QCOMPARE(m_window->RevisionGrid()->Row(), 2);
    QCOMPARE(m_core->view.revisionRow, 2);
    QVERIFY(m_prompt->entries().isEmpty());
}

VELLUM_GUI_TEST_MAIN(TestTableCommandsGui)
#include "tst_tablecommandsgui.moc"
