/*
 * These tests drive a list box whose items are plain strings split into columns by a separator.
 * They cover access to column values, sorting, searching, name=value lookup, progress and check
 * state, export and painting. Each test builds its own list, so nothing carries over except the
 * process-wide default locale, which some tests switch to German and set back. Painting is checked
 * by grabbing the viewport into an image once the window is exposed, then reading single pixels or
 * using the helpers that look for a colour or for dark text. Input tests send mouse and wheel
 * events straight to the viewport.
 */
#include "components/columnlistbox.h"
#include "components/headercontrol.h"
#include "guitestmain.h"

#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// The match is exact, so this suits flat fills and lines but not anti-aliased text. QRect's
// right() and bottom() are the last pixels inside the area, hence the inclusive loops.
bool hasColor(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// Anti-aliased red text: strongly red pixels, whatever the coverage.
bool hasRedInk(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White also has a red value of 255, so the green and blue limits are what keep the
            // background from counting as red.
            if (c.red() > 200 && c.green() < 140 && c.blue() < 140)
                return true;
        }
    }
    return false;
}

// Columns (x ranges) of `image` in `row` that hold a pixel far from white.
QList<int> inkColumns(const QImage& image, const QRect& row)
{
    // The result rises from left to right, so its first entry is the left edge of the text and its
    // last entry the right edge.
    QList<int> xs;
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The limit is a channel sum of 480. White (765), yellow (510) and the odd-line grey
            // (612) stay above it, but a teal column line (0 + 128 + 128 = 256) counts as ink.
            // Tests that use this helper therefore give the column lines the background colour
            // first.
            if (c.red() + c.green() + c.blue() < 3 * 160) {
                xs.append(x);
                // One dark pixel is enough, and leaving here keeps each x in the list at most
                // once.
                break;
            }
        }
    }
    return xs;
}

} // namespace

// Qt Test runs each private slot as a test of its own; sortByColumn_data is not a test but
// supplies the rows for sortByColumn.
class TestColumnListBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void columnAccess();
    void columnsProperty();
    void formatColumnsFromHeader();
    void sortByColumn_data();
    void sortByColumn();
    void sortByDateTime();
    void sideEntriesFollowTheirItems();
    void quickSortAndMoves();
    void find();
    void namesAndValues();
    void progressAndChecks();
    void selectedAndExport();
    void paintsColumnsAndColours();
    void paintsDisabledItems();
    void hidesMarkedParts();
    void extraValuesUseDefaultWidth();
    void mouseWheelMovesSelection();
    void progressPictureAndHint();
};

void TestColumnListBox::defaults()
{
    TOrb_listbox list;
    QCOMPARE(list.ColumnSeparator(), QStringLiteral("||"));
    QCOMPARE(list.DisableString(), QStringLiteral("<!--"));
    QCOMPARE(list.ColumnDefaultWidth(), 92);
    QCOMPARE(list.ColumnSepColor(), QColor(0, 128, 128));
    QCOMPARE(list.LineColorOdd(), QColor(204, 204, 204));
    QCOMPARE(list.LineColorSelected(), QColor(Qt::yellow));
    QVERIFY(list.FontSelected().font.bold());
    QCOMPARE(list.FontSelected().color, QColor(Qt::black));
    QVERIFY(list.FontDisabled().font.italic());
    QCOMPARE(list.FontDisabled().color, QColor(128, 128, 128));
    QCOMPARE(list.ProgressColor(), QColor(0, 255, 0));
    QCOMPARE(list.Columns(), 0);
    // A find position of -1 means that no search has found anything yet.
    QCOMPARE(list.FindPosition(), -1);
}

void TestColumnListBox::columnAccess()
{
    TOrb_listbox list;
    list.SetItems({"a||b||", "a||b", "<!--a||b||", "a||b||c||"});
    // A closing separator ends the last column and does not open another: "a||b||" has two
    // columns, not three.
    QCOMPARE(list.CountColumns(0), 2);
    QCOMPARE(list.GetColValue(0, 1), QStringLiteral("b"));
    // Reading past the last column or past the last row gives an empty string rather than an
    // error.
    QCOMPARE(list.GetColValue(0, 2), QString());
    QCOMPARE(list.GetColValue(0, 5), QString());
    QCOMPARE(list.GetColValue(9, 0), QString());
    // Reading column 0 of a disabled item returns the marker together with the value, while
    // writing that column further down replaces only the text behind the marker.
    QCOMPARE(list.GetColValue(2, 0), QStringLiteral("<!--a"));

    QVERIFY(list.SetColValue(1, 1, QStringLiteral("x")));
    // Writing a value rebuilds the item with a closing separator, even where it had none before:
    // "a||b" becomes "a||x||".
    QCOMPARE(list.GetItem(1), QStringLiteral("a||x||"));
    QVERIFY(list.SetColValue(3, 1, QStringLiteral("x")));
    QCOMPARE(list.GetItem(3), QStringLiteral("a||x||c||"));
    QVERIFY(list.SetColValue(2, 0, QStringLiteral("x")));
    QCOMPARE(list.GetItem(2), QStringLiteral("<!--x||b||"));
    // A row outside the list is refused with false.
    QVERIFY(!list.SetColValue(7, 0, QStringLiteral("x")));

    // Numbers are turned into text with the default locale, so 2.5 is stored as "2,5" here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    list.SetColValue(0, 0, 2.5);
    list.SetColValue(0, 1, qint64(42));
    // The locale goes back before the comparison, because a failing QCOMPARE leaves the function
    // at once and would hand the German locale on to later tests.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(list.GetItem(0), QStringLiteral("2,5||42||"));
}

void TestColumnListBox::columnsProperty()
{
    TOrb_listbox list;
    list.SetColumns(3);
    QCOMPARE(list.Columns(), 3);
    QCOMPARE(list.GetColWidth(0), 92);
    QCOMPARE(list.GetColWidth(2), 92);
    QVERIFY(list.SetColWidth(1, 40));
    // Valid column indexes run from 0 to Columns() - 1. Outside that range setting a width fails
    // and reading one gives -1.
    QVERIFY(!list.SetColWidth(3, 40));
    QCOMPARE(list.GetColWidth(-1), -1);
    QCOMPARE(list.GetColWidth(3), -1);
    // Growing keeps the widths already set and gives new columns the default of 92; shrinking
    // drops the widths beyond the new count.
    list.SetColumns(5);
    QCOMPARE(list.GetColWidth(1), 40);
    QCOMPARE(list.GetColWidth(4), 92);
    list.SetColumns(2);
    QCOMPARE(list.GetColWidth(2), -1);

    // Read back: the widest item, unless the last item has no separator.
    list.SetItems({"a||b||c||d||", "x||"});
    QCOMPARE(list.Columns(), 4);
    list.AddItem(QStringLiteral("plain"));
    // The last item now has no separator, so the count comes from SetColumns(2) again and not from
    // the four columns of the first item.
    QCOMPARE(list.Columns(), 2);
    list.SetColumns(0);
    QCOMPARE(list.GetColWidth(0), -1);
}

void TestColumnListBox::formatColumnsFromHeader()
{
    TOrb_headercontrol header;
    header.AddSection(QStringLiteral("Filename"), 240);
    header.AddSection(QStringLiteral("Rev."), 75);
    header.AddSection(QStringLiteral("Modified"), 125);
    TOrb_listbox list;
    list.FormatColumns(&header);
    QCOMPARE(list.GetColWidth(0), 240);
    QCOMPARE(list.GetColWidth(1), 75);
    QCOMPARE(list.GetColWidth(2), 125);
    // Three header sections give exactly three columns, so index 3 has no width.
    QCOMPARE(list.GetColWidth(3), -1);
    QCOMPARE(header.SectionText(1), QStringLiteral("Rev."));

    list.SetItems({"short||x||", "a much longer name||yy||"});
    // Each column is refitted to its widest text plus the given margin of 4. The third column
    // holds no text in either item, so only the margin is left: 0 + 4 = 4.
    list.RefreshWidths(4);
    const QFontMetrics fm(list.font());
    QCOMPARE(list.GetColWidth(0), fm.horizontalAdvance(QStringLiteral("a much longer name")) + 4);
    QCOMPARE(list.GetColWidth(1), fm.horizontalAdvance(QStringLiteral("yy")) + 4);
    QCOMPARE(list.GetColWidth(2), 4);
}

void TestColumnListBox::sortByColumn_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");

    // Text order compares character by character, so "10" comes before "9". It also shows that
    // only the column value is compared: in the raw items "0" sorts before "|", which would put
    // "10||" ahead of "1||".
    QTest::newRow("numbers sort as text")
        << QStringList{"10||", "9||", "1||"} << 0 << true << QStringList{"1||", "10||", "9||"};
    // Upper-case letters have lower character codes than lower-case ones, so "B" comes before "a".
    // The equal first column shows that the chosen column decides.
    QTest::newRow("case-sensitive") << QStringList{"x||b||", "x||B||", "x||a||"} << 1 << true
                                    << QStringList{"x||B||", "x||a||", "x||b||"};
    QTest::newRow("descending") << QStringList{"b||", "c||", "a||"} << 0 << false << QStringList{"c||", "b||", "a||"};
    // The shorter value wins when it is a prefix of the other. Comparing whole items would give
    // the reverse, since "b" has a lower code than "|".
    QTest::newRow("prefix first") << QStringList{"ab||", "a||"} << 0 << true << QStringList{"a||", "ab||"};
    QTest::newRow("single item") << QStringList{"z||"} << 0 << true << QStringList{"z||"};
}

void TestColumnListBox::sortByColumn()
{
    QFETCH(QStringList, items);
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);

    TOrb_listbox list;
    list.SetItems(items);
    list.SortByColumn(column, ascending, false);
    QCOMPARE(list.Items(), expected);
}

void TestColumnListBox::sortByDateTime()
{
    // The dates are written day first with dots, as the German locale has them, so this locale
    // must be in force while the list sorts.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOrb_listbox list;
    // Day numbers of 1920 have fewer digits than those of today; they must still sort by date.
    list.SetItems({"p1||01.02.2024 10:00:00||", "p2||15.03.2024 09:30:00||", "p3||31.12.1920||", "p4||not a date||",
                   "p5||01.02.2024 09:00:00||"});
    // The third argument makes the column compare as dates, and false as the second asks for the
    // newest first.
    list.SortByColumn(1, false, true);
    QLocale::setDefault(QLocale::c());
    // The value that is no date lands ahead of every date in this descending order. Its row is
    // checked apart from the dated ones.
    QCOMPARE(list.GetColValue(0, 0), QStringLiteral("p4"));
    QStringList dated;
    for (int i = 1; i < list.Count(); ++i)
        dated << list.GetColValue(i, 0);
    // p1 and p5 share a day and differ only in the hour, so 10:00 comes before 09:00. p3 has no
    // time at all and still takes its place as a date, as the oldest.
    QCOMPARE(dated, (QStringList{"p2", "p1", "p5", "p3"}));
}

void TestColumnListBox::sideEntriesFollowTheirItems()
{
    TOrb_listbox list;
    list.SetItems({"c||", "a||", "b||"});
    // Progress is set on "c" and the check mark on "b". Sorting moves "c" from row 0 to 2 and "b"
    // from row 2 to 1, and both states must move with them.
    list.SetProgress(0, 30);
    list.Checked(2, true);
    list.SortByColumn(0, true, false);
    QCOMPARE(list.Items(), (QStringList{"a||", "b||", "c||"}));
    QCOMPARE(list.GetProgress(2), 30.0);
    QCOMPARE(list.GetProgress(0), -1.0);
    QVERIFY(list.Checked(1));
    QVERIFY(!list.Checked(2));
}

void TestColumnListBox::quickSortAndMoves()
{
    TOrb_listbox list;
    list.SetItems({"d", "c", "B", "a", "e"});
    // Both bounds are included: only rows 1 to 3 are ordered, "c", "B", "a" becoming "B", "a",
    // "c", while "d" and "e" keep their places.
    list.QuickSort(1, 3);
    QCOMPARE(list.Items(), (QStringList{"d", "B", "a", "c", "e"}));

    list.SetProgress(0, 10);
    // A move past either end, or of a row that does not exist, returns false and leaves the order
    // as it was.
    QVERIFY(!list.MoveItemUp(0));
    QVERIFY(!list.MoveItemDown(4));
    QVERIFY(!list.MoveItemDown(-1));
    QVERIFY(!list.MoveItemUp(5));
    QCOMPARE(list.Items(), (QStringList{"d", "B", "a", "c", "e"}));
    QVERIFY(list.MoveItemDown(0));
    QCOMPARE(list.Items(), (QStringList{"B", "d", "a", "c", "e"}));
    // The progress was set on "d" in row 0 and went with it to row 1.
    QCOMPARE(list.GetProgress(1), 10.0);
    QVERIFY(list.MoveItemUp(4));
    QCOMPARE(list.Items(), (QStringList{"B", "d", "a", "e", "c"}));
}

void TestColumnListBox::find()
{
    TOrb_listbox list;
    QCOMPARE(list.FindPrev(QStringLiteral("a"), true), -1);
    list.SetItems({"alpha||", "beta||", "|--]gamma||||", "alphabet||", "Alpha||"});
    // With false as the last argument the row is found but not selected. The find position is
    // still recorded, so the next call continues from row 1.
    QCOMPARE(list.FindNext(QStringLiteral("alpha"), false), 0);
    QCOMPARE(list.ItemIndex(), -1);
    // The search matches part of an item, so "alphabet" counts, and it respects case, so "Alpha"
    // in row 4 does not.
    QCOMPARE(list.FindNext(QStringLiteral("alpha"), true), 3);
    QCOMPARE(list.ItemIndex(), 3);
    QCOMPARE(list.FindNext(QStringLiteral("alpha"), true), -1);
    // A miss returns -1 but leaves the find position on the last hit, so FindPrev starts from row
    // 3 and gets back to row 0.
    QCOMPARE(list.FindPosition(), 3);
    QCOMPARE(list.FindPrev(QStringLiteral("alpha"), true), 0);
    QCOMPARE(list.ItemIndex(), 0);
    QCOMPARE(list.FindPrev(QStringLiteral("alpha"), true), -1);
    // The marker and the separators are part of the searched text.
    QCOMPARE(list.FindText(QStringLiteral("|--]"), 0, false), 2);
    QCOMPARE(list.FindText(QStringLiteral("||||"), 0, false), 2);
    // The start row limits the search: "beta" is in row 1 and is not reached from row 2. The
    // search does not wrap round, and start rows outside the list find nothing.
    QCOMPARE(list.FindText(QStringLiteral("beta"), 2, false), -1);
    QCOMPARE(list.FindText(QStringLiteral("beta"), 5, false), -1);
    QCOMPARE(list.FindText(QStringLiteral("beta"), -1, false), -1);
    // Clearing the items keeps the find position.
    list.Clear();
    // FindText records its hits as well. The last one was row 2, and the misses after it did not
    // change that.
    QCOMPARE(list.FindPosition(), 2);
}

void TestColumnListBox::namesAndValues()
{
    // German is kept for all the lookups, because "2,5" is read as 2.5, and 2.5 is matched against
    // it, only with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOrb_listbox list;
    list.SetItems({"port=21", "<!--rate=2,5", "12=x", "port=99", "novalue", "big=9000000000"});
    // The disable marker is not part of the name, and an item without "=" has an empty name.
    QCOMPARE(list.GetName(1), QStringLiteral("rate"));
    QCOMPARE(list.GetName(4), QString());
    QCOMPARE(list.GetName(10), QString());
    QCOMPARE(list.GetNameIndex(QStringLiteral("port")), 0);
    QCOMPARE(list.GetNameIndex(QStringLiteral("Port")), -1);
    QCOMPARE(list.GetValue(QStringLiteral("port")), QStringLiteral("21"));
    // Row 3 holds "port=99" and still yields "21": the row is turned into its name, and the first
    // item with that name, row 0, supplies the value. Duplicate names therefore hide later values
    // from GetValue, though GetValueIndex still finds 99 in row 3.
    QCOMPARE(list.GetValue(3), QStringLiteral("21"));
    QCOMPARE(list.GetValue(QStringLiteral("none")), QString());
    QCOMPARE(list.GetValueAsInt(0), 21);
    QCOMPARE(list.GetValueAsInt(QStringLiteral("port")), 21);
    QCOMPARE(list.GetValueAsFloat(1), 2.5);
    QCOMPARE(list.GetValueAsFloat(QStringLiteral("rate")), 2.5);
    QCOMPARE(list.GetValueAsInt64(5), qint64(9000000000));
    // 9000000000 is beyond the 32-bit limit of 2147483647, so the int reading gives 0 and not a
    // truncated number.
    QCOMPARE(list.GetValueAsInt(5), 0);
    QCOMPARE(list.GetNameAsInt(2), 12);
    QCOMPARE(list.GetNameAsInt(0), 0);
    QCOMPARE(list.GetValueIndex(QStringLiteral("x")), 2);
    QCOMPARE(list.GetValueIndex(qint64(99)), 3);
    QCOMPARE(list.GetValueIndex(2.5), 1);
    QCOMPARE(list.GetValueIndex(QStringLiteral("missing")), -1);
    // The whole item "port=21" is not a number, so it reads as 0.
    QCOMPARE(list.GetItemAsInt(0), 0);
    QVERIFY(list.IsDisabled(1));
    QVERIFY(!list.IsDisabled(0));
    QVERIFY(!list.IsDisabled(-1));
    QLocale::setDefault(QLocale::c());
}

void TestColumnListBox::progressAndChecks()
{
    TOrb_listbox list;
    list.SetItems({"a", "b", "c"});
    list.SetProgress(0, 150);
    list.SetProgress(1, -5);
    list.SetProgress(7, 50);
    // Values are clamped to 0 to 100. A progress of 0 differs from -1, which means that the row
    // has none; row 7 does not exist, so setting it has no effect.
    QCOMPARE(list.GetProgress(0), 100.0);
    QCOMPARE(list.GetProgress(1), 0.0);
    QCOMPARE(list.GetProgress(2), -1.0);
    QCOMPARE(list.GetProgress(7), -1.0);
    list.DeleteProgress(0);
    QCOMPARE(list.GetProgress(0), -1.0);

    list.Checked(1, true);
    list.Checked(9, true);
    QVERIFY(list.Checked(1));
    QVERIFY(!list.Checked(9));
    // Check states follow the item count; a click toggles with CheckOnClick.
    list.Clear();
    list.SetItems({"x", "y"});
    // The check mark belongs to the row here, not to the text: row 1 was checked before Clear()
    // and the new "y" in that row is checked too.
    QVERIFY(list.Checked(1));
    list.SetCheckOnClick(true);
    list.resize(200, 100);
    list.show();
    // The list must be on screen first, so that the item rectangles used as click targets are laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    QVERIFY(list.Checked(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    QVERIFY(!list.Checked(0));
}

void TestColumnListBox::selectedAndExport()
{
    TOrb_listbox list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.SetItems({"a||1||", "b||2||", "c||3||"});
    list.item(2)->setSelected(true);
    list.item(0)->setSelected(true);
    QStringList selected{"stale"};
    list.GetSelected(selected);
    // The rows come back in list order although row 2 was selected first, and the old content of
    // the list is replaced.
    QCOMPARE(selected, (QStringList{"a||1||", "c||3||"}));

    QString html = QStringLiteral("old");
    // The export overwrites the string it is given: the text starts with the table, not with
    // "old".
    QVERIFY(list.ExportHtmlText(html));
    QVERIFY(
        html.startsWith(QStringLiteral("<table width=100% border=0>\r\n<tr><a name=\"row0\"></a>"
                                       "<td bgcolor=#ffffff><a name=\"col0\"></a><font size=2 color=#000000>a</td>")));
    QVERIFY(html.endsWith(QStringLiteral("</tr>\r\n</table>\r\n")));
    // The optional arguments add a heading row, with one cell for each title, in the given
    // background colour and with the given markup before the title.
    QVERIFY(list.ExportHtmlText(html, {"Name", "Value"}, "<b>", "#000000", "<i>", "#eeeeee"));
    QVERIFY(
        html.contains(QStringLiteral("<tr><td bgcolor=#000000><b>Name</td><td bgcolor=#000000><b>Value</td></tr>")));
}

void TestColumnListBox::paintsColumnsAndColours()
{
    TOrb_listbox list;
    list.resize(300, 120);
    list.SetColumns(2);
    list.SetColWidth(0, 60);
    list.SetItems({"a||b||", "c||d||", "e||f||"});
    list.SetItemIndex(1);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.viewport()->grab().toImage();

    const QRect row0 = list.visualItemRect(list.item(0));
    const QRect row1 = list.visualItemRect(list.item(1));
    const QRect row2 = list.visualItemRect(list.item(2));
    // Even lines white, the selected line yellow, odd lines grey.
    QCOMPARE(image.pixelColor(row0.right() - 2, row0.center().y()), QColor(Qt::white));
    QCOMPARE(image.pixelColor(row1.right() - 2, row1.center().y()), QColor(Qt::yellow));
    // Row 1 has to lose the selection before its odd-line grey can be seen, because the selection
    // colour covers it.
    list.SetItemIndex(0);
    const QImage image2 = list.viewport()->grab().toImage();
    QCOMPARE(image2.pixelColor(row1.right() - 2, row1.center().y()), QColor(204, 204, 204));
    QCOMPARE(image2.pixelColor(row2.right() - 2, row2.center().y()), QColor(Qt::white));
    // A teal column line one pixel left of the end of each column.
    QCOMPARE(image2.pixelColor(row2.left() + 59, row2.center().y()), QColor(0, 128, 128));
    QCOMPARE(image2.pixelColor(row2.left() + 59 + 92, row2.center().y()), QColor(0, 128, 128));

    // With the line colour equal to the background there are no column lines.
    list.SetColumnSepColor(Qt::white);
    const QImage image3 = list.viewport()->grab().toImage();
    QVERIFY(!hasColor(image3, row2, QColor(0, 128, 128)));
}

void TestColumnListBox::paintsDisabledItems()
{
    TOrb_listbox list;
    list.resize(300, 80);
    list.SetDisableString(QStringLiteral("|--]"));
    list.SetLineColoring(false);
    // Hiding the column lines leaves the text as the only ink in the rows.
    list.SetColumnSepColor(list.palette().color(QPalette::Base));
    // The font is copied and only its colour changed, so the other settings of the disabled font
    // stay in force.
    TOrb_font disabled = list.FontDisabled();
    disabled.color = Qt::red;
    list.SetFontDisabled(disabled);
    list.SetColumns(2);
    list.SetItems({"|--]left||||", "left||||"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.viewport()->grab().toImage();
    const QRect row0 = list.visualItemRect(list.item(0));
    const QRect row1 = list.visualItemRect(list.item(1));
    // Drawn in the disabled font's red, with the marker hidden: the text
    // starts where the ordinary line's text starts.
    QVERIFY(hasRedInk(image, QRect(row0.left(), row0.top(), 92, row0.height())));
    QVERIFY(!hasRedInk(image, QRect(row1.left(), row1.top(), 92, row1.height())));
    // The fallbacks differ, -1 against -2, so that two rows without any ink cannot pass as equal.
    QCOMPARE(inkColumns(image, row0.adjusted(0, 0, 0, -1)).value(0, -1),
             inkColumns(image, row1.adjusted(0, 0, 0, -1)).value(0, -2));
    // The marker is hidden only in the drawing; a search still finds it in the item.
    QCOMPARE(list.FindText(QStringLiteral("|--]"), 0, false), 0);
}

void TestColumnListBox::hidesMarkedParts()
{
    TOrb_listbox list;
    list.resize(300, 80);
    list.SetLineColoring(false);
    list.SetColumnSepColor(list.palette().color(QPalette::Base));
    list.SetItems({"name (12)||", "name||"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QRect row0 = list.visualItemRect(list.item(0)).adjusted(0, 0, 0, -1);
    const QRect row1 = list.visualItemRect(list.item(1)).adjusted(0, 0, 0, -1);
    QImage image = list.viewport()->grab().toImage();
    // Before any part is hidden the first row must reach further right. Otherwise the equality
    // checked next would prove nothing.
    QVERIFY(inkColumns(image, row0).last() > inkColumns(image, row1).last());

    list.SetHideEndAfterString(QStringLiteral(" ("));
    image = list.viewport()->grab().toImage();
    // Equal ink columns mean that the two rows are drawn alike: the text from " (" onwards is
    // gone, the delimiter included.
    QCOMPARE(inkColumns(image, row0), inkColumns(image, row1));

    list.SetHideEndAfterString(QString());
    list.SetItems({"prefix:name||", "name||"});
    list.SetHideBeginToString(QStringLiteral(":"));
    image = list.viewport()->grab().toImage();
    // Everything up to and including ":" is hidden, and the rest moves to the left edge, so
    // "prefix:name" looks just like "name".
    QCOMPARE(inkColumns(image, row0), inkColumns(image, row1));
}

void TestColumnListBox::extraValuesUseDefaultWidth()
{
    TOrb_listbox list;
    list.resize(400, 60);
    list.SetLineColoring(false);
    list.SetColumnSepColor(list.palette().color(QPalette::Base));
    list.SetColumns(1);
    list.SetColWidth(0, 30);
    // The first value is clipped to its configured column; the extra ones
    // start 92 pixels apart and are not clipped.
    list.SetItems({"WWWWWWWWWW||x||a longer third value||"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.viewport()->grab().toImage();
    const QRect row = list.visualItemRect(list.item(0)).adjusted(0, 0, 0, -1);
    const QList<int> ink = inkColumns(image, row);
    QVERIFY(!ink.isEmpty());
    // x = 29 is the last pixel of the 30-pixel column. It stays blank although the row of W's is
    // far wider than the column.
    QVERIFY(std::none_of(ink.cbegin(), ink.cend(), [](int x) { return x >= 29 && x < 30; }));
    QVERIFY(ink.contains(30) || ink.contains(31) || ink.contains(32));
    // The third value starts one default width after the second, at 30 + 92 = 122.
    QVERIFY(std::any_of(ink.cbegin(), ink.cend(), [](int x) { return x >= 122 && x < 125; }));
    // Ink beyond 122 + 92 = 214 shows that the third value runs on past the width of a default
    // column.
    QVERIFY(std::any_of(ink.cbegin(), ink.cend(), [](int x) { return x > 122 + 92; }));
}

void TestColumnListBox::mouseWheelMovesSelection()
{
    TOrb_listbox list;
    list.resize(200, 100);
    list.SetItems({"a", "b", "c"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto wheel = [&](int delta) {
        const QPointF at(10, 10);
        // The angle delta carries the movement: 120 is one notch of an ordinary wheel, positive
        // away from the user and negative towards them.
        QWheelEvent event(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &event);
    };
    wheel(-120);
    QCOMPARE(list.ItemIndex(), -1);
    list.SetMouseMoveIndex(true);
    // Turning upwards with nothing selected leaves the index at -1; only a downward turn picks the
    // first row.
    wheel(120);
    QCOMPARE(list.ItemIndex(), -1);
    wheel(-120);
    QCOMPARE(list.ItemIndex(), 0);
    wheel(-120);
    wheel(-120);
    wheel(-120);
    // The three notches would lead from row 0 to 3, but the selection stops at the last row.
    QCOMPARE(list.ItemIndex(), 2);
    wheel(120);
    QCOMPARE(list.ItemIndex(), 1);
}

void TestColumnListBox::progressPictureAndHint()
{
    TOrb_listbox list;
    list.resize(300, 100);
    list.SetLineColoring(false);
    list.SetColumnSepColor(list.palette().color(QPalette::Base));
    // The first three items are empty so that no text covers the pixels sampled below.
    list.SetItems({"", "", "", "last"});
    list.SetProgress(0, 50);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QRect row0 = list.visualItemRect(list.item(0));
    const QRect row1 = list.visualItemRect(list.item(1));
    QImage image = list.viewport()->grab().toImage();
    // The progress is stored already, but no bar is drawn until SetProgressExists(true).
    QCOMPARE(image.pixelColor(row0.left() + 5, row0.center().y()), QColor(Qt::white));

    list.SetProgressExists(true);
    image = list.viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(row0.left() + 5, row0.center().y()), QColor(0, 255, 0));
    // At 50 percent the bar ends at half the row width. In a row 298 pixels wide, x = 146 is still
    // green and x = 152 is white.
    QCOMPARE(image.pixelColor(row0.left() + row0.width() / 2 - 3, row0.center().y()), QColor(0, 255, 0));
    QCOMPARE(image.pixelColor(row0.left() + row0.width() / 2 + 3, row0.center().y()), QColor(Qt::white));
    QVERIFY(list.VisibleLinesCount() > 0);

    // The picture is anchored at the list's top-left corner and drawn over the line colour.
    QPixmap picture(40, 40);
    picture.fill(Qt::blue);
    list.SetPicture(picture);
    image = list.viewport()->grab().toImage();
    // Row 1 is sampled because it has no progress bar. The picture is 40 pixels wide, so x = 30
    // lies on it and x = 50 beside it.
    QCOMPARE(image.pixelColor(row1.left() + 30, row1.center().y()), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(row1.left() + 50, row1.center().y()), QColor(Qt::white));

    list.SetShowLinesAsHint(true);
    auto moveTo = [&](const QPoint& at) {
        // The move is sent with no button held, as in plain hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
    };
    moveTo(list.visualItemRect(list.item(3)).center());
    QCOMPARE(list.toolTip(), QStringLiteral("last"));
    moveTo(QPoint(5, list.viewport()->height() - 2));
    // Below the last item there is no row under the pointer, so the hint of the row before is
    // cleared.
    QCOMPARE(list.toolTip(), QString());
}

// The class is declared in a .cpp file and uses Q_OBJECT, so its generated moc code has to be
// included after it.
VELLUM_GUI_TEST_MAIN(TestColumnListBox)
#include "tst_columnlistbox.moc"
