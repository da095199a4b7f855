// The revision file list, the comparison window with its Selected Lines
// window, and the file viewer, used as a person would on the offscreen
// platform, on real revisions and files.

#include "../revision/revisiontesthelpers.h"
#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "common/daycount.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "components/columnlistbox.h"
#include "components/elidinglabel.h"
#include "components/headercontrol.h"
#include "components/memo.h"
#include "components/richedit.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "inspect/comparefilesdialog.h"
#include "inspect/compareresultview.h"
#include "inspect/filehistorywindow.h"
#include "inspect/filelistdialog.h"
#include "inspect/inspectbindings.h"
#include "inspect/selectedlineswindow.h"
#include "inspect/viewfiledialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QThread>
#include <QTreeWidget>

#include <atomic>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

namespace {

// A fixed time, so that the tests can place files days apart, or give two versions the same time,
// without depending on the clock.
const QDateTime kArchived(QDate(2024, 3, 10), QTime(9, 30, 0));

// One file shared by the tests of this program, which is why init() removes it and why
// placesAreKept and differencesOnly can read back what a window stored.
QString settingsFile()
{
    return TestEnvironment::instance()->dataDir() + QStringLiteral("/settings.ini");
}

QString numberedLines(int count, int changeEvery)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("    value_%1 = compute(%1);").arg(i);
        if (changeEvery > 0 && i % changeEvery == 7)
            text += QStringLiteral(" // changed");
        text += QLatin1Char('\n');
    }
    return text;
}

// A request for two files of these bytes in the fixture's folder.
CompareFilesRequest twoFiles(const Fixture& f, const QByteArray& first, const QByteArray& second)
{
    // A helper that returns a value cannot use QVERIFY, so a failed write is reported by an empty
    // file1. Callers check for that before running the dialog.
    CompareFilesRequest request;
    request.file1 = f.root + QStringLiteral("/1.txt");
    request.file2 = f.root + QStringLiteral("/2.txt");
    if (!writeFile(request.file1, first) || !writeFile(request.file2, second))
        request.file1.clear();
    return request;
}

// Gives -1 both for no selection and for several rows, so a test that expects a row number also
// proves that exactly one row is selected.
int selectedRow(Tf_comparefiles& dialog)
{
    const auto* view = child<CompareResultView>(&dialog, "lbResult");
    const QModelIndexList rows = view->selectionModel()->selectedIndexes();
    return rows.size() == 1 ? rows.first().row() : -1;
}

QStringList columnTexts(TOrb_listbox* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->Count(); ++i)
        texts << list->GetColValue(i, column);
    return texts;
}

} // namespace

// Each test makes its own Fixture and plays the user from a whileShown callback while run() keeps
// the window open. Questions, file choices and further dialogs go to the fixture's scripted
// prompt, whose answers must be queued before the click that needs them; unexpected() at the end
// shows that nothing else was asked.
class TestInspectDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void compareWalksTheDifferences();
    void identicalFilesAndTheEmptyWindow();
    void largeFilesKeepTheWindowPainting();
    void changedPairAndSelectedLines();
    void fileListSortsAndActs();
    void fileListAgainstAnotherRevision();
    void fileListWithoutItsArchive();
    void viewerEditsAndSaves();
    void placesAreKept();
    void menuEntriesOpenTheWindows();
    void fileHistoryFromTheFileList();
    void closingFileHistoryStopsTheReading();
    void compareSaysWhatEachSideIs();
    void previousDifference();
    void comparisonsNotMadeSaySo();
    void closingTellsNothingOfTheStoppedComparison();
    void fileListComparesOlderOnTheLeft();
    void fileListFillsTheWidth();
    void differencesOnly();
    void tabOrder_data();
    void tabOrder();
};

// The windows restore their places and switches when they are built, so settings left by one test
// would change the next. The result is ignored because the file may not exist yet.
void TestInspectDialogs::init()
{
    QFile::remove(settingsFile());
}

void TestInspectDialogs::compareWalksTheDifferences()
{
    Fixture f;
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest request = twoFiles(f, "A\nsame\nold\nend\n", "B\nsame\nnew\nend\n");
    QVERIFY(!request.file1.isEmpty());
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Compare Files"));
        QCOMPARE(child<QLineEdit>(&dialog, "edFile1")->text(), request.file1);
        // Shown with two existing files, it compares at once.
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(child<QLabel>(&dialog, "lbStatus")->text(), QStringLiteral("4 differences found."));
        QCOMPARE(dialog.differencesFound(), 4);
        CompareResultModel* model = dialog.resultModel();
        QCOMPARE(model->rowCount(), 6);
        // A replaced line takes two rows, the second file's text first. Row 0 therefore holds "B"
        // alone, with a marker where the first file has no line.
        QCOMPARE(model->data(model->index(0)).toString(), QStringLiteral("|--]||B||"));
        QCOMPARE(model->data(model->index(2)).toString(), QStringLiteral("same||same||"));
        // The first difference, on the very first line, is selected.
        QCOMPARE(selectedRow(dialog), 0);
        auto* next = child<QPushButton>(&dialog, "btNext");
        QList<int> rows;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(next, Qt::LeftButton);
            rows << selectedRow(dialog);
        }
        // Next steps through differing rows, not through pairs: from row 0 to its partner 1, over
        // the equal row 2, then to 3 and 4.
        QCOMPARE(rows, (QList<int>{1, 3, 4}));
        QVERIFY(f.prompt.texts(Kind::Information).isEmpty());
        // Row 4 is the last difference, since row 5 is "end" in both files. The step neither wraps
        // round nor stays silent, and the check before it shows the message did not come early.
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(f.prompt.texts(Kind::Information), QStringList{QStringLiteral("No difference found.")});
        dialog.reject();
    });
    dialog.run(request);
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectDialogs::identicalFilesAndTheEmptyWindow()
{
    Fixture f;
    QVERIFY(writeFile(f.root + QStringLiteral("/1.txt"), "x\ny\n"));
    // The same two lines with other line ends. The comparison further down must find 0
    // differences, so line ends do not count.
    QVERIFY(writeFile(f.root + QStringLiteral("/2.txt"), "x\r\ny\r\n"));
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest empty;
    whileShown(&dialog, [&] {
        // Opened empty from the Tools menu: nothing compared.
        auto* status = child<QLabel>(&dialog, "lbStatus");
        QCOMPARE(status->text(), QStringLiteral("Not compared yet."));
        QVERIFY(!dialog.comparing());
        // "Open" puts the picked file into its field.
        f.prompt.answerFile(f.root + QStringLiteral("/1.txt"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btOpen1"), Qt::LeftButton);
        QCOMPARE(f.prompt.lastFileRequest.filter, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
        QCOMPARE(child<QLineEdit>(&dialog, "edFile1")->text(), f.root + QStringLiteral("/1.txt"));
        // A second file that is not there.
        child<QLineEdit>(&dialog, "edFile2")->setText(f.root + QStringLiteral("/none.txt"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btCompare"), Qt::LeftButton);
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(f.prompt.texts(Kind::Error).size(), 1);
        // Just the start is compared, as the message box may say more than the status line, which
        // must match in full below.
        QVERIFY(f.prompt.texts(Kind::Error)
                    .first()
                    .startsWith(QLatin1String("Failed to open source files for comparision.")));
        // Nothing was compared, so nothing reads as a result.
        QCOMPARE(status->text(), QStringLiteral("Failed to open source files for comparision."));

        child<QLineEdit>(&dialog, "edFile2")->setText(f.root + QStringLiteral("/2.txt"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btCompare"), Qt::LeftButton);
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(status->text(), QStringLiteral("0 differences found."));
        // Equal lines are listed as well, one row for each, so two rows with no difference; hence
        // nothing is selected and Next has nowhere to go.
        QCOMPARE(dialog.resultModel()->rowCount(), 2);
        QCOMPARE(selectedRow(dialog), -1);
        QTest::mouseClick(child<QPushButton>(&dialog, "btNext"), Qt::LeftButton);
        QCOMPARE(f.prompt.lastText(), QStringLiteral("No difference found."));
        dialog.reject();
    });
    dialog.run(empty);
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectDialogs::largeFilesKeepTheWindowPainting()
{
    Fixture f;
    Tf_comparefiles dialog(f.core);
    // The second file differs in 1000 of 100000 lines. That makes 2000 differences, and 99000
    // equal rows plus those 2000 make 101000 rows. The first changed line is number 7, so row 7 is
    // selected.
    CompareFilesRequest request = twoFiles(f, numberedLines(100000, 0).toUtf8(), numberedLines(100000, 100).toUtf8());
    QVERIFY(!request.file1.isEmpty());
    // Every turn of the event loop, from before the dialog shows and starts
    // comparing: the wait below turns it only every 10 ms, and a comparison
    // as quick as that showed no turn to a timer that needs 1 ms to elapse.
    int turnsWhileComparing = 0;
    QTimer beat;
    // Counts only turns seen while a comparison is running, so turns before the start or after the
    // end cannot make the test pass.
    QObject::connect(&beat, &QTimer::timeout, [&] { turnsWhileComparing += dialog.comparing() ? 1 : 0; });
    // An interval of 0 fires on each pass of the event loop.
    beat.start(0);
    whileShown(&dialog, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.comparing(), 60000);
        // Stopped here so that the second comparison, started further down, adds nothing to the
        // count.
        beat.stop();
        QCOMPARE(dialog.differencesFound(), 2000);
        QCOMPARE(dialog.resultModel()->rowCount(), 101000);
        QCOMPARE(selectedRow(dialog), 7);

        // Comparing again and closing at once stops the work.
        dialog.compare();
        QVERIFY(dialog.comparing());
        // reject() has to end the work before it returns: comparing() is read on the next line,
        // with no turn of the event loop between.
        dialog.reject();
        QVERIFY(!dialog.comparing());
    });
    dialog.run(request);
    // The window's event loop went on while the comparison ran.
    QVERIFY2(turnsWhileComparing > 0, qPrintable(QString::number(turnsWhileComparing)));
}

// The changed line gives two rows, the second file's at 1 and the first file's at 2, with "head"
// at 0 and "tail" at 3.
void TestInspectDialogs::changedPairAndSelectedLines()
{
    Fixture f;
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest request = twoFiles(f, "head\nint a = 1;\ntail\n", "head\nint a = 2;\ntail\n");
    QVERIFY(!request.file1.isEmpty());
    whileShown(&dialog, [&] {
        QTRY_VERIFY(!dialog.comparing());
        CompareResultModel* model = dialog.resultModel();
        // "2" then "1": a pair, each with the one changed character.
        QCOMPARE(model->columnText(1, 1), QStringLiteral("int a = 2;"));
        QCOMPARE(model->columnText(2, 0), QStringLiteral("int a = 1;"));
        // Start and length: in "int a = 1;" the digit stands at index 8 and is one character long.
        // Both rows of the pair carry the same range, and the equal row 0 has none.
        const CharRanges expected{{8, 1}};
        QCOMPARE(model->changedCharacters(1), expected);
        QCOMPARE(model->changedCharacters(2), expected);
        QVERIFY(model->changedCharacters(0).isEmpty());
        // Grabbing the view makes it paint, so the drawing of the marked characters runs even
        // though the picture is not compared.
        const QImage picture = child<CompareResultView>(&dialog, "lbResult")->grab().toImage();
        QVERIFY(!picture.isNull());

        auto* view = child<CompareResultView>(&dialog, "lbResult");
        view->selectAll();
        auto* menu = child<QMenu>(&dialog, "pmResult");
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << action->text();
        QCOMPARE(captions, (QStringList{"Go to next difference", "Show selected lines in new window", "", "Cancel"}));
        // The action is looked up by its object name and triggered directly, so the menu need not
        // be popped up.
        menu->findChild<QAction*>(QStringLiteral("acShowSelectedLines"))->trigger();
        Tf_selectedlines* lines = dialog.selectedLinesWindow();
        QVERIFY(lines->isVisible());
        QCOMPARE(lines->windowTitle(), QStringLiteral("Selected Lines"));
        // Four rows are selected but each side shows three lines: a row that belongs to one file
        // is left out of the other's memo, so the two stay complete.
        QCOMPARE(child<TOrb_memo>(lines, "meFirst")->Lines(), (QStringList{"head", "int a = 1;", "tail"}));
        QCOMPARE(child<TOrb_memo>(lines, "meSecond")->Lines(), (QStringList{"head", "int a = 2;", "tail"}));
        lines->resize(500, 401);
        auto* splitter = child<QSplitter>(lines, "spLines");
        // The halves settle after the resize has been handled, hence the retry. One pixel of slack
        // covers a size that does not divide evenly.
        QTRY_VERIFY(qAbs(splitter->sizes().value(0) - splitter->sizes().value(1)) <= 1);
        // Closing the comparison must take its Selected Lines window along.
        dialog.reject();
        QVERIFY(!lines->isVisible());
    });
    dialog.run(request);
}

void TestInspectDialogs::fileListSortsAndActs()
{
    Fixture f;
    // The sizes are chosen for the text sort: 10240 bytes read "10.00 KB" and 9216 read "9.00 KB".
    // The dates put small.txt last and big.txt first, an order that neither name nor size gives.
    QVERIFY(writeFile(f.source + QStringLiteral("/big.txt"), QByteArray(10240, 'b'), kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/small.txt"), QByteArray(9216, 's'), kArchived.addDays(2)));
    QVERIFY(writeFile(f.source + QStringLiteral("/sub/mid.txt"), "mid\n", kArchived.addDays(1)));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // Removed only after the revision is made, so the archive still has the entry and its note
    // says so.
    QVERIFY(QFile::remove(f.source + QStringLiteral("/sub/mid.txt")));

    Tf_filelist dialog(f.core);
    FileListRequest request;
    request.filename = f.archive(QStringLiteral("1.0"));
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Revision File Contents"));
        QCOMPARE(child<QLabel>(&dialog, "lbFileName")->text(), request.filename);
        QCOMPARE(child<QLabel>(&dialog, "lbFileSize")->text(), FormatByteSize(QFileInfo(request.filename).size()));
        auto* list = child<TOrb_listbox>(&dialog, "lbFiles");
        QCOMPARE(columnTexts(list, 0), (QStringList{"big.txt", "small.txt", "sub/mid.txt"}));
        QCOMPARE(list->GetColValue(2, 3), QStringLiteral("Exists in archive only."));

        auto* header = child<TOrb_headercontrol>(&dialog, "hdFiles");
        QCOMPARE(header->SectionText(3), QStringLiteral("Notes"));
        // Sizes sort as text: "10.00 KB" before "4 Byte(s)" before "9.00 KB".
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(columnTexts(list, 1), (QStringList{"10.00 KB", "4 Byte(s)", "9.00 KB"}));
        // Sorting by date puts the newest first: small.txt two days after kArchived, mid.txt one
        // day after, then big.txt.
        dialog.sortByColumn(2);
        QCOMPARE(columnTexts(list, 0), (QStringList{"small.txt", "sub/mid.txt", "big.txt"}));

        // No line selected: the commands do nothing.
        QTest::mouseClick(child<QPushButton>(&dialog, "btViewAsText"), Qt::LeftButton);
        QVERIFY(f.prompt.entries().isEmpty());

        // A double click views the line as text.
        QString viewed;
        QByteArray content;
        f.prompt.answerDialog([&](DialogRequest& r) {
            auto* view = dynamic_cast<ViewFileRequest*>(&r);
            QVERIFY(view);
            viewed = view->filename;
            // The content must be read while the request is being answered. The extracted copy is
            // temporary and is already deleted when the double click returns, as the check below
            // shows.
            content = readFile(view->filename);
        });
        const QRect row = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(QFileInfo(viewed).fileName(), QStringLiteral("mid.txt"));
        QCOMPARE(content, QByteArray("mid\n"));
        QVERIFY(!QFileInfo::exists(viewed));

        // The context menu takes more entries above "Cancel".
        auto* extra = new QAction(QStringLiteral("File History"), &dialog);
        dialog.addContextAction(extra);
        const QList<QAction*> actions = dialog.contextMenu()->actions();
        QCOMPARE(actions.last()->text(), QStringLiteral("Cancel"));
        // Third from the end: "Cancel" is last and one more action stands between it and the added
        // entry.
        QCOMPARE(actions.indexOf(extra), actions.size() - 3);
        QCOMPARE(dialog.selectedEntry(), QStringLiteral("sub/mid.txt"));
        dialog.reject();
    });
    dialog.run(request);
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectDialogs::fileListAgainstAnotherRevision()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "one\n", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/old.txt"), "old\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // Same length and same time as the archived "one", so only the content can tell the two
    // versions apart.
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "two\n", kArchived));
    QVERIFY(QFile::remove(f.source + QStringLiteral("/old.txt")));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));

    Tf_filelist dialog(f.core);
    FileListRequest request;
    request.filename = f.archive(QStringLiteral("1.1"));
    whileShown(&dialog, [&] {
        auto* choice = child<QComboBox>(&dialog, "cbCompareWith");
        // Two revisions exist but one is offered besides the working copy, as the listed revision
        // is not compared with itself.
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->itemText(0), QStringLiteral("Working copy"));
        auto* compare = child<QPushButton>(&dialog, "btCompareToRevision");
        QVERIFY(!compare->isEnabled());
        choice->setCurrentIndex(1);
        // QComboBox emits activated only when a person picks an item, not on setCurrentIndex, so
        // the test has to send it for the list to react.
        Q_EMIT choice->activated(1);
        auto* list = child<TOrb_listbox>(&dialog, "lbFiles");
        QCOMPARE(columnTexts(list, 3), (QStringList{"Differs from 1.0.", "Only in 1.0."}));
        QVERIFY(compare->isEnabled());

        QByteArray first;
        QByteArray second;
        f.prompt.answerDialog([&](DialogRequest& r) {
            auto* files = dynamic_cast<CompareFilesRequest*>(&r);
            QVERIFY(files);
            first = readFile(files->file1);
            second = readFile(files->file2);
        });
        list->SetItemIndex(0);
        QTest::mouseClick(compare, Qt::LeftButton);
        // The listed revision is 1.1, yet the file from 1.0 comes first: the older one goes on the
        // left.
        QCOMPARE(first, QByteArray("one\n"));
        QCOMPARE(second, QByteArray("two\n"));

        // An entry only the other revision has is viewed from its archive.
        list->SetItemIndex(1);
        QCOMPARE(dialog.selectedEntryArchive(), f.archive(QStringLiteral("1.0")));
        QTest::mouseClick(compare, Qt::LeftButton);
        // "old.txt" was removed before 1.1, so there is no second side; the click gives this
        // message and opens no comparison.
        QCOMPARE(f.prompt.lastText(), QStringLiteral("\"old.txt\" is in only one of the two revisions."));

        choice->setCurrentIndex(0);
        Q_EMIT choice->activated(0);
        // Back to the working copy, the line that only 1.0 had must disappear, leaving a.txt
        // alone.
        QCOMPARE(list->Count(), 1);
        QVERIFY(!compare->isEnabled());
        dialog.reject();
    });
    dialog.run(request);
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectDialogs::fileListWithoutItsArchive()
{
    Fixture f;
    Tf_filelist dialog(f.core);
    FileListRequest request;
    // No revision has been made in this fixture, so the path names an archive that does not exist.
    request.filename = f.archive(QStringLiteral("3.0"));
    whileShown(&dialog, [&] {
        auto* list = child<TOrb_listbox>(&dialog, "lbFiles");
        QCOMPARE(list->Items(), QStringList{QStringLiteral("Error: File not found.")});
        QCOMPARE(child<QLabel>(&dialog, "lbFileSize")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(&dialog, "lbDateTime")->text(), QStringLiteral("-"));
        // The error text is an ordinary line that can be selected, but it stands for no entry:
        // saving it must not even ask for a file name.
        list->SetItemIndex(0);
        QTest::mouseClick(child<QPushButton>(&dialog, "btSaveFileAs"), Qt::LeftButton);
        QVERIFY(f.prompt.entries().isEmpty());
        dialog.reject();
    });
    dialog.run(request);
}

void TestInspectDialogs::viewerEditsAndSaves()
{
    Fixture f;
    const QString work = f.root + QStringLiteral("/view/notes.txt");
    QVERIFY(writeFile(work, "first\r\nsecond\r\n"));
    QMainWindow main;
    main.setGeometry(100, 100, 900, 700);
    // The main window is the parent so that the viewer has something to centre on; it is given a
    // geometry but is never shown.
    TF_ViewFile dialog(f.core, &main);
    ViewFileRequest request;
    request.filename = work;
    const QString target = f.root + QStringLiteral("/saved.txt");
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("View File"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Centred on the main window, give or take the frame.
        QVERIFY((dialog.geometry().center() - main.geometry().center()).manhattanLength() <= 4);
        auto* text = child<TOrb_richedit>(&dialog, "reText");
        QCOMPARE(dialog.lines(), (QStringList{"first", "second"}));
        // The typed text must land behind "second", on the last line, because the saved file is
        // compared byte for byte.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral(" line"));
        f.prompt.answerFile(target);
        QTest::mouseClick(child<QPushButton>(&dialog, "btSaveFileAs"), Qt::LeftButton);
        QCOMPARE(f.prompt.lastText(), QStringLiteral("File saved succesfully."));
        QTest::mouseClick(child<QPushButton>(&dialog, "btClose"), Qt::LeftButton);
    });
    dialog.run(request);
    // The CRLF line ends and the closing line break survive the edit, although lines() lists just
    // two lines and no empty third.
    QCOMPARE(readFile(target), QByteArray("first\r\nsecond line\r\n"));

    // A file that is gone shows the error line.
    request.filename = f.root + QStringLiteral("/gone.txt");
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.lines(),
                 QStringList{QStringLiteral("Error: File \"") + request.filename + QStringLiteral("\" doesn't exist")});
        dialog.reject();
    });
    dialog.run(request);
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectDialogs::placesAreKept()
{
    Fixture f;
    // The windows are never shown here. Their geometry is set directly and must be stored by the
    // time the inner scope has destroyed them.
    const QRect place(40, 50, 610, 420);
    {
        Tf_filelist list(f.core);
        list.setGeometry(place);
        child<TOrb_headercontrol>(&list, "hdFiles")->resizeSection(0, 260);
        Tf_comparefiles compare(f.core);
        compare.setGeometry(place);
        TF_ViewFile viewer(f.core);
        viewer.setGeometry(place);
    }
    const IniFile ini(settingsFile());
    // No Selected Lines window is created by name above, yet its section must exist, because the
    // comparison window brings one with it.
    for (const char* section : {"filelist", "comparefiles", "viewfile", "selectedlines"}) {
        QVERIFY2(ini.readInteger(QLatin1String(section), QStringLiteral("width"), -1) > 0, section);
    }
    QCOMPARE(ini.readInteger(QStringLiteral("filelist"), QStringLiteral("width"), -1), 610);
    QCOMPARE(ini.readInteger(QStringLiteral("comparefiles"), QStringLiteral("left"), -1), 40);
    QCOMPARE(ini.readInteger(QStringLiteral("filelist"), QStringLiteral("hc1w0"), -1), 260);
    QCOMPARE(ini.readInteger(QStringLiteral("filelist"), QStringLiteral("hc1w2"), -1), 125);
    // The -1 is the default passed in, so it means the key is absent: the width of the last column
    // is not stored, while the untouched column 2 is stored as 125.
    QCOMPARE(ini.readInteger(QStringLiteral("filelist"), QStringLiteral("hc1w3"), -1), -1);

    // A new window on the same settings must come up with the stored place and column width as
    // soon as it is built, before it is shown.
    Tf_filelist again(f.core);
    QCOMPARE(again.geometry(), place);
    QCOMPARE(child<TOrb_headercontrol>(&again, "hdFiles")->sectionSize(0), 260);
}

void TestInspectDialogs::menuEntriesOpenTheWindows()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "a\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QWidget window;
    MainActions actions;
    DialogRegistry registry;
    // Registering creates the windows as children of the given widget, so the test can find them
    // with findChild before any request is made.
    RegisterInspectDialogs(registry, &window, f.core);
    BindInspectActions(actions, f.core);
    QVERIFY(actions.isBound(MainAction::ViewFiles) && actions.isBound(MainAction::CompareFiles));
    // The GUI prompt's windows answer the requests.
    f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });
    f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });

    auto* compare = window.findChild<Tf_comparefiles*>();
    QVERIFY(compare);
    whileShown(compare, [&] {
        QCOMPARE(child<QLineEdit>(compare, "edFile1")->text(), QString());
        compare->reject();
    });
    actions[MainAction::CompareFiles]->trigger();

    auto* list = window.findChild<Tf_filelist*>();
    QVERIFY(list);
    // View Files acts on the selected revision, so the selection has to be made before the action
    // is triggered.
    f.selectRevision(QStringLiteral("1.0"));
    // Starts as false, so the test also fails if the file list never appears and the callback does
    // not run.
    bool shown = false;
    whileShown(list, [&] {
        shown = list->filename() == f.archive(QStringLiteral("1.0"));
        list->reject();
    });
    actions[MainAction::ViewFiles]->trigger();
    QVERIFY(shown);
    QCOMPARE(f.prompt.unexpected(), 0);
}

// The file list's "File History" shows the file through the revisions; two
// versions that exist are compared, older first, and one is saved.
void TestInspectDialogs::fileHistoryFromTheFileList()
{
    Fixture f;
    // Stays in the project throughout, so revision 1.2 still has a file in it after a.txt is
    // removed.
    QVERIFY(writeFile(f.source + QStringLiteral("/keep.txt"), "k\n"));
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "one\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "two\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));
    QVERIFY(QFile::remove(f.source + QStringLiteral("/a.txt")));
    QVERIFY(f.makeRevision(QStringLiteral("1.2")));
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "three\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.3")));

    QWidget window;
    DialogRegistry registry;
    RegisterInspectDialogs(registry, &window, f.core);
    auto* list = window.findChild<Tf_filelist*>();
    auto* history = window.findChild<Tf_filehistory*>();
    QVERIFY(list && history);
    auto* action = list->findChild<QAction*>(QStringLiteral("acFileHistory"));
    QVERIFY(action && list->contextMenu()->actions().contains(action));
    QCOMPARE(action->text(), QStringLiteral("File History"));
    // This one answer goes to the File History request. The comparison started from inside that
    // window gets its own answer later, in useHistory.
    f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });

    QStringList changes;
    QByteArray first;
    QByteArray second;
    bool compareWithAbsent = true;
    const QString saved = f.root + QStringLiteral("/saved.txt");
    const auto useHistory = [&] {
        QTRY_VERIFY(!history->reading());
        QCOMPARE(child<QLabel>(history, "lbPath")->text(), QStringLiteral("a.txt"));
        auto* versions = child<QTreeWidget>(history, "lvVersions");
        for (int i = 0; i < versions->topLevelItemCount(); ++i)
            changes << versions->topLevelItem(i)->text(1);
        auto* compare = child<QPushButton>(history, "btCompare");
        auto* save = child<QPushButton>(history, "btSaveFileAs");
        versions->topLevelItem(0)->setSelected(true);
        versions->topLevelItem(2)->setSelected(true);
        compareWithAbsent = compare->isEnabled();
        versions->clearSelection();
        // The newer version is selected first on purpose: the older must still come out on the
        // left, so the order cannot come from the clicks.
        versions->topLevelItem(3)->setSelected(true);
        versions->topLevelItem(0)->setSelected(true);
        QVERIFY(compare->isEnabled());
        QVERIFY(!save->isEnabled());
        f.prompt.answerDialog([&](DialogRequest& r) {
            auto* files = dynamic_cast<CompareFilesRequest*>(&r);
            QVERIFY(files);
            // Both files are read while the request is being answered, since the copies may not
            // outlast it.
            first = readFile(files->file1);
            second = readFile(files->file2);
        });
        QTest::mouseClick(compare, Qt::LeftButton);
        versions->clearSelection();
        versions->topLevelItem(1)->setSelected(true);
        QVERIFY(save->isEnabled());
        f.prompt.answerFile(saved);
        QTest::mouseClick(save, Qt::LeftButton);
        history->accept();
    };
    whileShown(list, [&] {
        auto* lines = child<TOrb_listbox>(list, "lbFiles");
        QCOMPARE(columnTexts(lines, 0), (QStringList{"a.txt", "keep.txt"}));
        lines->SetItemIndex(0);
        // The inner callback has to be set up before the action is triggered, because trigger()
        // does not return until the history window has closed.
        whileShown(history, useHistory);
        action->trigger();
        list->reject();
    });
    FileListRequest request;
    // Opened from 1.1, but the history must cover the revisions after it too, as the last two
    // changes in the expected list show.
    request.filename = f.archive(QStringLiteral("1.1"));
    list->run(request);

    QCOMPARE(changes, (QStringList{"appeared", "changed", "disappeared", "appeared"}));
    QVERIFY(!compareWithAbsent);
    QCOMPARE(first, QByteArray("one\n"));
    QCOMPARE(second, QByteArray("three\n"));
    QCOMPARE(readFile(saved), QByteArray("two\n"));
    QCOMPARE(f.prompt.unexpected(), 0);
}

// Closing File History while it reads stops the reading at the next
// archive instead of waiting for the rest of them.
void TestInspectDialogs::closingFileHistoryStopsTheReading()
{
    Fixture f;
    Tf_filehistory history(f.core);
    // Atomic because the reading function runs off the window's thread: it blocks in a loop while
    // the callback below goes on checking these flags.
    std::atomic<bool> reading{false};
    std::atomic<bool> stopped{false};
    FileHistoryRequest request;
    request.path = QStringLiteral("a.txt");
    // As the archives of a long history on a slow share.
    request.read = [&](const CancelFlag& cancel) {
        reading = true;
        // The limit of 20 seconds keeps a cancel that never arrives from hanging the test. In that
        // case stopped stays false and the last check fails.
        const QDeadlineTimer deadline(20000);
        while (!cancel.requested() && !deadline.hasExpired())
            QThread::msleep(1);
        stopped = cancel.requested();
        return QVector<FileVersion>();
    };
    bool closed = false;
    whileShown(&history, [&] {
        // Waits until the reading has really begun; closing earlier would not show that work under
        // way is stopped.
        QTRY_VERIFY(reading);
        QVERIFY(history.reading());
        QCOMPARE(child<QLabel>(&history, "lbStatus")->text(), QStringLiteral("Reading the revisions..."));
        QTest::mouseClick(child<QPushButton>(&history, "btClose"), Qt::LeftButton);
        // Read straight after the click, so the window must be hidden and the reading over by the
        // time the click returns.
        closed = !history.isVisible() && !history.reading();
    });
    history.run(request);
    QVERIFY(closed);
    QVERIFY(stopped);
}

// Each side is titled with what it is, not with the temporary path of a
// copy; opened empty, the titles are the paths the fields name.
void TestInspectDialogs::compareSaysWhatEachSideIs()
{
    Fixture f;
    QVERIFY(writeFile(f.root + QStringLiteral("/view/a.txt"), "old\n"));
    QVERIFY(writeFile(f.root + QStringLiteral("/src/a.txt"), "new\n"));
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest request;
    request.file1 = f.root + QStringLiteral("/view/a.txt");
    request.title1 = QStringLiteral("1.0: a.txt");
    request.file2 = f.root + QStringLiteral("/src/a.txt");
    request.title2 = QStringLiteral("Working copy: ") + request.file2;
    // The labels exist from construction on, so they can be looked up once, outside the callback,
    // and used there.
    auto* title1 = child<ElidingLabel>(&dialog, "lbTitle1");
    auto* title2 = child<ElidingLabel>(&dialog, "lbTitle2");
    whileShown(&dialog, [&] {
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(title1->text(), request.title1);
        QCOMPARE(title2->text(), request.title2);
        QCOMPARE(title2->toolTip(), request.title2);
        // Both halves of the list, under the "#1" and "#2" captions as before.
        auto* header = child<TOrb_headercontrol>(&dialog, "hdResult");
        QCOMPARE(header->Text(), QStringLiteral("#1^#2^"));
        QVERIFY(title2->x() >= header->sectionViewportPosition(1));
        // Another file typed into a field is titled by its path.
        child<QLineEdit>(&dialog, "edFile1")->setText(request.file2);
        dialog.compare();
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(title1->text(), QDir::toNativeSeparators(request.file2));
        QCOMPARE(title2->text(), request.title2);
        dialog.reject();
    });
    dialog.run(request);
    QCOMPARE(f.prompt.unexpected(), 0);
}

void TestInspectDialogs::previousDifference()
{
    Fixture f;
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest request = twoFiles(f, "A\nsame\nold\nend\n", "B\nsame\nnew\nend\n");
    QVERIFY(!request.file1.isEmpty());
    whileShown(&dialog, [&] {
        QTRY_VERIFY(!dialog.comparing());
        auto* previous = child<QPushButton>(&dialog, "btPrevious");
        QCOMPARE(previous->text(), QStringLiteral("Previous"));
        // Rows: 2B 1A 0same 2new 1old 0end; the first difference is selected.
        QCOMPARE(selectedRow(dialog), 0);
        // Row 0 is already the first difference, so there is no earlier one. Like Next, the
        // command gives the message and does not wrap round.
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(f.prompt.lastText(), QStringLiteral("No difference found."));
        // With nothing selected the search starts from the end, so the first click lands on row 4;
        // then come 3, 1 and 0, passing over the equal row 2.
        child<CompareResultView>(&dialog, "lbResult")->clearSelection();
        QList<int> rows;
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(previous, Qt::LeftButton);
            rows << selectedRow(dialog);
        }
        QCOMPARE(rows, (QList<int>{4, 3, 1, 0}));
        dialog.reject();
    });
    dialog.run(request);
}

// A comparison that is not made never reads as "0 differences found.".
void TestInspectDialogs::comparisonsNotMadeSaySo()
{
    Fixture f;
    const QString picture1 = f.root + QStringLiteral("/logo1.png");
    const QString picture2 = f.root + QStringLiteral("/logo2.png");
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. The 17th byte, "1" or "2", is the one that differs, so the pictures have equal size but
    // different content.
    QVERIFY(writeFile(picture1, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR1", 17)));
    QVERIFY(writeFile(picture2, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR2", 17)));
    const QString large = f.root + QStringLiteral("/large.log");
    QVERIFY(writeFile(large, QByteArray(8000, 'x') + '\n'));
    // One byte over the limit. Writing a short start and extending the file is much quicker than
    // writing that many bytes, and the file still begins as plain text.
    QVERIFY(QFile::resize(large, kMostBytesCompared + 1));
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest request;
    request.file1 = picture1;
    request.title1 = QStringLiteral("1.0: logo.png");
    request.file2 = picture2;
    request.title2 = QStringLiteral("Working copy: logo.png");
    auto* status = child<QLabel>(&dialog, "lbStatus");
    whileShown(&dialog, [&] {
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(status->text(),
                 QStringLiteral("Binary files \"1.0: logo.png\" and \"Working copy: logo.png\" differ."));
        QCOMPARE(dialog.resultModel()->rowCount(), 0);
        // A binary difference is an answer, not a failure: it stands in the status line, names the
        // sides by their titles, and brings up no message.
        QVERIFY(f.prompt.texts(Kind::Error).isEmpty());

        // Both fields name the same file. It is refused for its size all the same, and is not
        // reported as 0 differences.
        child<QLineEdit>(&dialog, "edFile1")->setText(large);
        child<QLineEdit>(&dialog, "edFile2")->setText(large);
        dialog.compare();
        QTRY_VERIFY(!dialog.comparing());
        QCOMPARE(f.prompt.texts(Kind::Error).size(), 1);
        QVERIFY(status->text().startsWith(QLatin1String("The files are not compared: ")));
        QVERIFY(!status->text().contains(QLatin1String("differences found")));
        dialog.reject();
    });
    dialog.run(request);
}

// Closed while it compares, the window stops the comparison and says
// nothing afterwards of what it would have found.
void TestInspectDialogs::closingTellsNothingOfTheStoppedComparison()
{
    Fixture f;
    const QString large = f.root + QStringLiteral("/large.log");
    QVERIFY(writeFile(large, QByteArray(8000, 'x') + '\n'));
    QVERIFY(QFile::resize(large, kMostBytesCompared + 1));
    Tf_comparefiles dialog(f.core);
    CompareFilesRequest request = twoFiles(f, "a\n", "b\n");
    QVERIFY(!request.file1.isEmpty());
    QSignalSpy finished(&dialog, &Tf_comparefiles::compareFinished);
    bool stopped = false;
    whileShown(&dialog, [&] {
        QTRY_VERIFY(!dialog.comparing());
        // Drops the signal of the first, completed comparison, so that the single one counted
        // below belongs to the stopped one.
        finished.clear();
        // The oversized pair would bring up an error message if the comparison were allowed to
        // report, as comparisonsNotMadeSaySo shows; here there must be none.
        child<QLineEdit>(&dialog, "edFile1")->setText(large);
        child<QLineEdit>(&dialog, "edFile2")->setText(large);
        dialog.compare();
        // Before the comparison's end has reached the window.
        dialog.reject();
        // Even a stopped comparison must signal its end, exactly once, and must do so before
        // reject() returns.
        stopped = !dialog.comparing() && finished.size() == 1;
    });
    dialog.run(request);
    QVERIFY(stopped);
    QCOMPARE(f.prompt.texts(Kind::Error), QStringList());
    // The status goes back to the text of an empty window, so the result of the first, finished
    // comparison is not left standing for the new files.
    QCOMPARE(child<QLabel>(&dialog, "lbStatus")->text(), QStringLiteral("Not compared yet."));
}

// "Compare to Revision" puts the older revision on the left whichever is
// listed, and the window titles both sides with the revision and entry.
void TestInspectDialogs::fileListComparesOlderOnTheLeft()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "one\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "two\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));
    // Differs from both archived versions in text, length and date, so each of the two comparisons
    // shows its own pair of words.
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "three\n", kArchived.addDays(1)));

    QWidget window;
    DialogRegistry registry;
    RegisterInspectDialogs(registry, &window, f.core);
    auto* list = window.findChild<Tf_filelist*>();
    auto* compare = window.findChild<Tf_comparefiles*>();
    QVERIFY(list && compare);
    QStringList seen;
    // Serves both comparisons. Row 0 holds the right side's line and row 1 the left side's, so
    // "two one" means that "one" is on the left.
    const auto look = [&] {
        QTRY_VERIFY(!compare->comparing());
        const CompareResultModel* model = compare->resultModel();
        seen << child<ElidingLabel>(compare, "lbTitle1")->text() + QStringLiteral(" | ")
                + child<ElidingLabel>(compare, "lbTitle2")->text() + QStringLiteral(" | ") + model->columnText(0, 1)
                + QLatin1Char(' ') + model->columnText(1, 0);
        compare->reject();
    };
    whileShown(list, [&] {
        // One answer for each of the two compare buttons. They are passed to the real windows
        // through the registry, so the titles are those a person would see.
        f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });
        f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });
        auto* choice = child<QComboBox>(list, "cbCompareWith");
        choice->setCurrentIndex(choice->findText(QStringLiteral("1.1")));
        Q_EMIT choice->activated(choice->currentIndex());
        child<TOrb_listbox>(list, "lbFiles")->SetItemIndex(0);
        // Set up again before each click, as one call covers one showing of the window.
        whileShown(compare, look);
        QTest::mouseClick(child<QPushButton>(list, "btCompareToRevision"), Qt::LeftButton);
        whileShown(compare, look);
        QTest::mouseClick(child<QPushButton>(list, "btCompareToActive"), Qt::LeftButton);
        list->reject();
    });
    FileListRequest request;
    // The older revision is the listed one here, the reverse of fileListAgainstAnotherRevision,
    // and it must still be on the left.
    request.filename = f.archive(QStringLiteral("1.0"));
    list->run(request);
    const QString working = QDir::toNativeSeparators(f.source + QStringLiteral("/a.txt"));
    QCOMPARE(seen,
             (QStringList{QStringLiteral("1.0: a.txt | 1.1: a.txt | two one"),
                          QStringLiteral("1.0: a.txt | Working copy: ") + working + QStringLiteral(" | three one")}));
    QCOMPARE(f.prompt.unexpected(), 0);
}

// Maximised, the file names take the width the other columns leave and are
// shortened in the middle; the notes are never cut.
void TestInspectDialogs::fileListFillsTheWidth()
{
    Fixture f;
    const QString deep = QStringLiteral("module00/sub00/deep/deeper/deepest/even/deeper/still/file.c");
    QVERIFY(writeFile(f.source + QLatin1Char('/') + deep, "x\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // Same content but an hour older than the archived file. This yields the long "Later in
    // archive" note, which needs a wide last column.
    QVERIFY(writeFile(f.source + QLatin1Char('/') + deep, "x\n", kArchived.addSecs(-3600)));
    Tf_filelist dialog(f.core);
    dialog.resize(1200, 500);
    FileListRequest request;
    request.filename = f.archive(QStringLiteral("1.0"));
    whileShown(&dialog, [&] {
        auto* header = child<TOrb_headercontrol>(&dialog, "hdFiles");
        auto* list = child<TOrb_listbox>(&dialog, "lbFiles");
        // Measured once and used again after the window shrinks, so the second comparison also
        // proves that these three columns kept their widths.
        const int others = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3);
        QTRY_COMPARE(header->sectionSize(0), list->viewport()->width() - others);
        QVERIFY(header->sectionSize(0) > 600);
        const QString note = list->GetColValue(0, RevisionFileList::Notes);
        QVERIFY(note.startsWith(QLatin1String("Later in archive (")));
        QVERIFY(header->sectionSize(3) >= QFontMetrics(list->font()).horizontalAdvance(note));
        // At the size it opens with, the names give way so the notes still show whole.
        dialog.resize(800, 460);
        QTRY_COMPARE(header->sectionSize(0), list->viewport()->width() - others);
        // The path is now wider than its column, so it has to be shortened, while the notes keep
        // their room.
        QVERIFY(header->sectionSize(0) < QFontMetrics(list->font()).horizontalAdvance(deep));
        // The line is exactly as wide as the columns together, so the full length of the path does
        // not make the list scroll sideways.
        QCOMPARE(list->itemTextWidth(0), header->length());
        dialog.reject();
    });
    dialog.run(request);
}

void TestInspectDialogs::differencesOnly()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/same.txt"), "same\n", kArchived));
    QVERIFY(writeFile(f.source + QStringLiteral("/gone.txt"), "gone\n", kArchived));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(QFile::remove(f.source + QStringLiteral("/gone.txt")));
    // Added after the revision was made, so it is in the working copy alone; it may appear only
    // once the switch is on.
    QVERIFY(writeFile(f.source + QStringLiteral("/added.txt"), "added\n", kArchived));
    {
        Tf_filelist dialog(f.core);
        FileListRequest request;
        request.filename = f.archive(QStringLiteral("1.0"));
        whileShown(&dialog, [&] {
            auto* list = child<TOrb_listbox>(&dialog, "lbFiles");
            auto* only = child<QCheckBox>(&dialog, "cbDifferencesOnly");
            QCOMPARE(only->text(), QStringLiteral("Differences only"));
            // Off at first: the list as it always was.
            QVERIFY(!only->isChecked());
            QCOMPARE(columnTexts(list, 0), (QStringList{"gone.txt", "same.txt"}));
            only->setChecked(true);
            // "same.txt" drops out and "added.txt" joins. It comes after the archive's entries and
            // not in alphabetical place.
            QCOMPARE(columnTexts(list, 0), (QStringList{"gone.txt", "added.txt"}));
            QCOMPARE(columnTexts(list, 3), (QStringList{"Exists in archive only.", "Exists in working copy only."}));
            // A file of the working copy only is in no archive to view.
            list->SetItemIndex(1);
            QTest::mouseClick(child<QPushButton>(&dialog, "btViewAsText"), Qt::LeftButton);
            QCOMPARE(f.prompt.lastText(), QStringLiteral("\"added.txt\" exists in the working copy only."));
            dialog.reject();
        });
        dialog.run(request);
    }
    // Read after the inner scope has destroyed the dialog. The default is false, so a setting that
    // was never written would fail.
    QVERIFY(IniFile(settingsFile()).readBool(QStringLiteral("filelist"), QStringLiteral("differencesonly"), false));
    Tf_filelist again(f.core);
    QVERIFY(child<QCheckBox>(&again, "cbDifferencesOnly")->isChecked());
    QCOMPARE(f.prompt.unexpected(), 0);
}

// The window name serves twice in tabOrder: it selects the class to build and must equal the
// dialog's object name.
void TestInspectDialogs::tabOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("compare") << QStringLiteral("Tf_comparefiles")
                             << QStringList{"edFile1",   "btOpen1",  "edFile2",    "btOpen2",
                                            "btCompare", "lbResult", "btPrevious", "btNext"};
    QTest::newRow("file list") << QStringLiteral(
        "Tf_filelist") << QStringList{"cbCompareWith",     "cbDifferencesOnly",   "lbFiles",      "btViewAsText",
                                      "btCompareToActive", "btCompareToRevision", "btSaveFileAs", "btClose"};
}

// The layouts come from Designer files; Tab goes where it always went.
void TestInspectDialogs::tabOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    Fixture f;
    // Declared after the fixture, so the dialog is destroyed first, while the core it was built on
    // still exists.
    std::unique_ptr<QDialog> dialog;
    if (window == QLatin1String("Tf_comparefiles"))
        dialog = std::make_unique<Tf_comparefiles>(f.core);
    else
        dialog = std::make_unique<Tf_filelist>(f.core);
    QCOMPARE(dialog->objectName(), window);
    QStringList chain;
    QWidget* at = dialog.get();
    // Starts at the dialog and moves on before looking, so the ring is walked once and ends at the
    // dialog again. Names are not filtered here: a helper widget that takes Tab would show up in
    // the list and fail the test.
    do {
        at = at->nextInFocusChain();
        if (at->focusPolicy() & Qt::TabFocus)
            chain << at->objectName();
    } while (at != dialog.get());
    QCOMPARE(chain, order);
}

VELLUM_GUI_TEST_MAIN(TestInspectDialogs)
#include "tst_inspectdialogs.moc"
