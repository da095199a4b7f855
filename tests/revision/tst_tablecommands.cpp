// Find, Sum Hours, Go to Revision and Copy to Clipboard through the
// command interface, the person's answers scripted.

#include "app/applog.h"
#include "app/folders.h"
#include "app/vellumcore.h"
#include "revision/tablecommands.h"
#include "scriptedprompt.h"
#include "tableproject.h"
#include "testenvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using Kind = ScriptedPrompt::Kind;

// QtTest runs init() before and cleanup() after each test function and each data row, so every row
// works on its own core, project and scripted prompt. The tests put a page and row state into
// m_core->view, call one method of a TableCommands object, then compare the view, the signals and
// the prompt's entries. A row may therefore change the locale or the project without touching the
// next one.
class TestTableCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void findMovesDownAndStops();
    void find_data();
    void find();
    void sumHours_data();
    void sumHours();
    void goToRevision();
    void goToRevisionRefuses_data();
    void goToRevisionRefuses();
    void clipboardText_data();
    void clipboardText();
    void clipboardTakesTheMemoAsShownOrTheSideFile();

private:
    // Sets the two view values that stand for a selection in a window. The callback ignores the
    // page it is asked for and gives the same rows for all of them. It holds its own copy of the
    // list, because it is called after this function has returned.
    void select(Page page, QList<int> rows)
    {
        m_core->view.activePage = page;
        m_core->view.selectedRows = [rows](Page) { return rows; };
    }

    // The core is built on *m_prompt, so the prompt is declared first and destroyed last.
    // cleanup() resets the two in that same order.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<VellumCore> m_core;
};

void TestTableCommands::init()
{
    // The default locale is shared by the whole process and decides the decimal sign in
    // sumHours(), so each test starts from the C locale.
    QLocale::setDefault(QLocale::c());
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_core = std::make_unique<VellumCore>(*m_prompt);
    SetWorkingFolders(m_core->settings);
    m_core->project = TableProject::make();
    m_core->settings.user = QStringLiteral("alice");
}

void TestTableCommands::cleanup()
{
    // Read before the prompt is reset. A count other than zero fails the test function even when
    // its own checks have passed.
    QCOMPARE(m_prompt->unexpected(), 0);
    m_core.reset();
    m_prompt.reset();
    QLocale::setDefault(QLocale::c());
}

// A search starts below the current row and makes the row it finds the current one, so repeating
// it walks down the table. Here revisionRow goes to 0, then to 2, and the third search leaves it
// at 2.
void TestTableCommands::findMovesDownAndStops()
{
    QSignalSpy shown(m_core.get(), &VellumCore::pageRequested);
    TableCommands commands(*m_core);

    // "fix" is in 1.3 (row 0) and, folded, in "Fixed" of 1.1 (row 2).
    QVERIFY(commands.find(QStringLiteral("fix")));
    QCOMPARE(m_core->view.revisionRow, 0);
    QVERIFY(commands.find(QStringLiteral("fix")));
    QCOMPARE(m_core->view.revisionRow, 2);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).at(0).value<Page>(), Page::Revisions);
    // The signal carries the page and the row, so the second emission has to name row 2, the same
    // row the view now holds.
    QCOMPARE(shown.at(1).at(1).toInt(), 2);
    QVERIFY(m_prompt->entries().isEmpty());

    // Below the last match: a warning, no wrap to the top, the row stays.
    QVERIFY(!commands.find(QStringLiteral("fix")));
    QCOMPARE(m_core->view.revisionRow, 2);
    QCOMPARE(m_prompt->texts(Kind::Warning),
             QStringList{QStringLiteral("Couldn't locate \"fix\" from the revision list.")});
    // Still two emissions: a search that fails asks for no page to be shown.
    QCOMPARE(shown.size(), 2);
}

// selectedRow is where the search starts, with -1 for no selection, so that row 0 is searched too.
// An empty warning next to a foundRow of -1 means that find() fails without telling the person.
void TestTableCommands::find_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("foundRow"); // -1: the warning
    QTest::addColumn<QString>("warning");

    const int revisions = int(Page::Revisions);
    const int releases = int(Page::Releases);
    QTest::newRow("nordic letters fold") << revisions << -1 << QStringLiteral("ärger") << 0 << QString();
    QTest::newRow("upper case finds lower") << revisions << -1 << QStringLiteral("öL PATHS") << 0 << QString();
    QTest::newRow("any column: the modifier") << revisions << -1 << QStringLiteral("CAROL") << 1 << QString();
    // The match is in "Error lines are named.", the second line of the description in row 2, so
    // the whole text is searched and not just its first line.
    QTest::newRow("second line of a description") << revisions << -1 << QStringLiteral("lines are") << 2 << QString();
    // This row and the next search for the same text. From row 0 it is found in row 3; from row 3
    // nothing lies below, and neither the starting row nor the rows above are tried.
    QTest::newRow("starts below the selected row") << revisions << 0 << QStringLiteral("import") << 3 << QString();
    QTest::newRow("the selected row itself is skipped")
        << revisions << 3 << QStringLiteral("import") << -1
        << QStringLiteral("Couldn't locate \"import\" from the revision list.");
    QTest::newRow("no match anywhere") << revisions << -1 << QStringLiteral("zebra") << -1
                                       << QStringLiteral("Couldn't locate \"zebra\" from the revision list.");
    QTest::newRow("releases: the revision column") << releases << -1 << QStringLiteral("R17") << 0 << QString();
    QTest::newRow("releases: a later row") << releases << 0 << QStringLiteral("farm") << 1 << QString();
    // Release row 0 does hold "Hotfix.", as clipboardText_data() shows, so starting at row 1
    // proves that this page does not wrap to the top either.
    QTest::newRow("releases: not found") << releases << 1 << QStringLiteral("hotfix") << -1
                                         << QStringLiteral("Couldn't locate \"hotfix\" from the releases list.");
    QTest::newRow("notes page: nothing") << int(Page::Notes) << -1 << QStringLiteral("fix") << -1 << QString();
    QTest::newRow("todo page: nothing") << int(Page::Todo) << -1 << QStringLiteral("fix") << -1 << QString();
}

void TestTableCommands::find()
{
    QFETCH(int, page);
    QFETCH(int, selectedRow);
    QFETCH(QString, text);
    QFETCH(int, foundRow);
    QFETCH(QString, warning);

    m_core->view.activePage = Page(page);
    int& row = Page(page) == Page::Releases ? m_core->view.releaseRow : m_core->view.revisionRow;
    row = selectedRow;
    QCOMPARE(TableCommands(*m_core).find(text), foundRow >= 0);
    // A failed search must leave the selection where it was.
    QCOMPARE(row, foundRow >= 0 ? foundRow : selectedRow);
    QCOMPARE(m_prompt->texts(Kind::Warning), warning.isEmpty() ? QStringList() : QStringList{warning});
    // Counts prompts of every kind, so a question or an error beside the expected warning fails
    // the row as well.
    QCOMPARE(m_prompt->entries().size(), warning.isEmpty() ? 0 : 1);
}

// The sums always have one decimal. Revision row 1 alone gives 0.3 and rows 0 and 1 give 4.3, so
// row 0 adds 4.0.
void TestTableCommands::sumHours_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("shown"); // empty: no box

    // Compared character for character with the box, line break included. %1 takes the sum as the
    // locale writes it.
    const QString text = QStringLiteral("Hours spend on selected revisions:\n%1 hours");
    const int revisions = int(Page::Revisions);
    QTest::newRow("two rows, point") << "en_US" << revisions << QList<int>{2, 3} << text.arg("3.5");
    // The same rows as above with the same sum; just the decimal sign follows the locale.
    QTest::newRow("two rows, comma") << "de_DE" << revisions << QList<int>{2, 3} << text.arg("3,5");
    QTest::newRow("top two rows") << "en_US" << revisions << QList<int>{0, 1} << text.arg("4.3");
    QTest::newRow("current row only") << "en_US" << revisions << QList<int>{1} << text.arg("0.3");
    QTest::newRow("releases") << "en_US" << int(Page::Releases) << QList<int>{0, 1} << text.arg("4.3");
    // Row 4 lies below the last revision. It adds nothing, yet the box still appears, unlike on
    // the notes page.
    QTest::newRow("the empty row of a table") << "en_US" << revisions << QList<int>{4} << text.arg("0.0");
    QTest::newRow("notes page") << "en_US" << int(Page::Notes) << QList<int>{0} << QString();
}

void TestTableCommands::sumHours()
{
    QFETCH(QString, locale);
    QFETCH(int, page);
    QFETCH(QList<int>, rows);
    QFETCH(QString, shown);

    // Has to be set before the command runs, because sumHours() is given no locale and formats
    // with the default one. cleanup() puts the C locale back.
    QLocale::setDefault(QLocale(locale));
    select(Page(page), rows);
    TableCommands(*m_core).sumHours();
    QCOMPARE(m_prompt->texts(Kind::Information), shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(m_prompt->entries().size(), shown.isEmpty() ? 0 : 1);
}

// The path runs from the selected release to the revision it names, then to that revision's row:
// release row 1 names 1.1, which is in row 2. Both the view and the signal must carry the new page
// and row.
void TestTableCommands::goToRevision()
{
    QSignalSpy shown(m_core.get(), &VellumCore::pageRequested);
    m_core->view.activePage = Page::Releases;
    m_core->view.releaseRow = 1; // R1, made from 1.1
    QVERIFY(TableCommands(*m_core).goToRevision());
    QCOMPARE(m_core->view.activePage, Page::Revisions);
    QCOMPARE(m_core->view.revisionRow, 2);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).value<Page>(), Page::Revisions);
    QCOMPARE(shown.at(0).at(1).toInt(), 2);
    QVERIFY(m_prompt->entries().isEmpty());
}

// The first two cases are told to the person but not logged. In the third, the release names a
// revision that is no longer in the list; that is logged too, with the release name added.
void TestTableCommands::goToRevisionRefuses_data()
{
    QTest::addColumn<bool>("projectOpen");
    QTest::addColumn<int>("releaseRow");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logged");

    QTest::newRow("no project") << false << 0 << QStringLiteral("No project open.") << QString();
    QTest::newRow("no release selected") << true << -1 << QStringLiteral("No release selected.") << QString();
    QTest::newRow("the revision was deleted") << true << 0 << QStringLiteral("Failed to locate revision \"r17\".")
                                              << QStringLiteral("Failed to locate revision \"r17\" (release R2).");
}

void TestTableCommands::goToRevisionRefuses()
{
    QFETCH(bool, projectOpen);
    QFETCH(int, releaseRow);
    QFETCH(QString, error);
    QFETCH(QString, logged);

    if (!projectOpen)
        ResetProject(m_core->project);
    QList<LogLine> log;
    connect(&m_core->log(), &AppLog::lineAdded, this, [&log](const LogLine& line) { log << line; });
    QSignalSpy shown(m_core.get(), &VellumCore::pageRequested);
    m_core->view.activePage = Page::Releases;
    // A value that a successful jump in these tests would not leave behind, so the last check
    // shows that a refusal does not move the selection.
    m_core->view.revisionRow = 3;
    m_core->view.releaseRow = releaseRow;

    QVERIFY(!TableCommands(*m_core).goToRevision());
    QCOMPARE(m_prompt->texts(Kind::Error), QStringList{error});
    QCOMPARE(m_prompt->entries().size(), 1);
    QCOMPARE(log.size(), logged.isEmpty() ? 0 : 1);
    if (!logged.isEmpty()) {
        QCOMPARE(log.at(0).message, logged);
        QCOMPARE(log.at(0).type, LogType::Failure);
    }
    QCOMPARE(shown.size(), 0);
    QCOMPARE(m_core->view.activePage, Page::Releases);
    QCOMPARE(m_core->view.revisionRow, 3);
}

// Each description line ends in CR LF, and one more CR LF closes each row. Row 2 has two lines and
// so gives two line ends plus the blank line; row 3 has one line and gives one plus the blank
// line.
void TestTableCommands::clipboardText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("text");

    const int revisions = int(Page::Revisions);
    QTest::newRow("two lines, then one line")
        << revisions << QList<int>{2, 3}
        << QStringLiteral("Fixed the parser.\r\nError lines are named.\r\n\r\nFirst import.\r\n\r\n");
    // Row 1 has no description lines, so just its closing CR LF remains: one line end, not two.
    QTest::newRow("an empty description is one empty line")
        << revisions << QList<int>{1, 2} << QStringLiteral("\r\nFixed the parser.\r\nError lines are named.\r\n\r\n");
    QTest::newRow("releases") << int(Page::Releases) << QList<int>{0, 1}
                              << QStringLiteral("Hotfix.\r\n\r\nFirst release.\r\nFor the farm.\r\n\r\n");
    // The row below the last revision gives no text at all, in contrast to a real revision with an
    // empty description, which still gives its CR LF.
    QTest::newRow("the empty row copies nothing") << revisions << QList<int>{4} << QString();
}

void TestTableCommands::clipboardText()
{
    QFETCH(int, page);
    QFETCH(QList<int>, rows);
    QFETCH(QString, text);

    select(Page(page), rows);
    QCOMPARE(TableCommands(*m_core).clipboardText(), text);
    QVERIFY(m_prompt->entries().isEmpty());
}

void TestTableCommands::clipboardTakesTheMemoAsShownOrTheSideFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tool.hrp"));
    m_core->project.filename = file;
    // The side file's name is the full project file name with ".notes" added, here
    // "Tool.hrp.notes".
    QFile notes(file + QStringLiteral(".notes"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("Saved line one\r\nSaved line two\r\n");
    // Closing writes the buffered text to disk, so the command can read it.
    notes.close();

    // No window: the side file.
    m_core->view.activePage = Page::Notes;
    QCOMPARE(TableCommands(*m_core).clipboardText(), QStringLiteral("Saved line one\r\nSaved line two\r\n"));
    m_core->view.activePage = Page::Todo;
    QCOMPARE(TableCommands(*m_core).clipboardText(), QString());

    // A window: its memo, typed and not saved yet, whatever rows are selected.
    m_core->view.memoLines = [](Page page) {
        // The empty middle item must survive as a line of its own: three items give three line
        // ends, "typed", a blank line and "not saved".
        return page == Page::Todo ? QStringList{QStringLiteral("typed"), QString(), QStringLiteral("not saved")}
                                  : QStringList();
    };
    QCOMPARE(TableCommands(*m_core).clipboardText(), QStringLiteral("typed\r\n\r\nnot saved\r\n"));
}

VELLUM_TEST_MAIN(TestTableCommands)
#include "tst_tablecommands.moc"
