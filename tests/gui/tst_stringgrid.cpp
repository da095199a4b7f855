/*
 * Drives TOrb_stringgrid through its public calls and checks the resulting row heights, painted
 * pixels, cell order, selection, exported HTML and signals. Each test builds its own grid, so
 * nothing carries over between tests except the process-wide default locale, which two tests
 * change. Row heights are measured lazily during painting, so tests about heights or colours show
 * the grid, wait until it is exposed, force a paint and only then look. Header tests go through
 * FormatColumns, which copies section widths into the grid.
 */
#include "components/headercontrol.h"
#include "components/stringgrid.h"
#include "guitestmain.h"
#include "testfiles.h"

#include <QFile>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The main window's grid settings.
void configureLikeMainWindow(TOrb_stringgrid& grid)
{
    // The size is fixed in pixels so that one line of text fits the default row height of 24.
    // Several tests rely on this when they expect exactly 24 for a single line.
    QFont font = grid.font();
    font.setPixelSize(14);
    grid.setFont(font);
    grid.SetFixedRows(0);
    grid.SetFixedCols(0);
    grid.SetOptions(TOrb_stringgrid::goFixedHorzLine | TOrb_stringgrid::goHorzLine | TOrb_stringgrid::goRangeSelect
                    | TOrb_stringgrid::goRowSelect | TOrb_stringgrid::goThumbTracking);
    grid.SetFontFocused(QColor(128, 0, 128));
    grid.SetFontSelected(QColor(0, 0, 128));
    grid.SetColorFocused(QColor(192, 192, 192));
    grid.SetColorSelected(QColor(240, 240, 240));
    grid.SetVerAlign(TOrb_stringgrid::taAlignTop);
}

// Repaints before returning, which is what makes the grid measure the rows it shows. Events are
// then processed so that work queued by the paint is done before the test reads heights or pixels.
void paintNow(TOrb_stringgrid& grid)
{
    grid.viewport()->repaint();
    QCoreApplication::processEvents();
}

// Returns the x of the rightmost dark pixel in the area, or -1 when there is none. Columns are
// scanned from left to right, so the last assignment wins.
int lastInkX(const QImage& image, const QRect& area)
{
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Dark means an average channel below 160, a sum under 480. The background greys of
            // the main window's settings stay above it (3 * 192 = 576, 3 * 240 = 720), while its
            // text colours fall below it (128 + 0 + 128 = 256).
            if (c.red() + c.green() + c.blue() < 3 * 160)
                last = x;
        }
    return last;
}

// Builds a text of 1 to 4 lines from the row number, with a bare carriage return as the break.
// Rows 3 and 5003 both leave 3 when divided by 4, so they get four lines; row 4 gets one.
QString revisionText(int r)
{
    QString text = QStringLiteral("Revision %1 changes the export").arg(r);
    for (int line = 0; line < r % 4; ++line)
        text += QStringLiteral("\rline %1 of the description").arg(line);
    return text;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. It does not run sort_data as a
// test of its own: it calls it before sort, which then runs once for each data row.
class TestStringGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void rowHeightFollowsText();
    void rowHeightFollowsColumnWidth();
    void onlyShownRowsAreMeasured();
    void ampersandShownAsIs();
    void paintsStateColours();
    void sort_data();
    void sort();
    void sortByDateTime();
    void clearAndFormatColumns();
    void refillBeforeFormatColumns();
    void selectionBookkeeping();
    void conversions();
    void autoWidth();
    void exportFile();
    void exportNameLinks();
    void mouseCellTracking();
    void destroyEventAndLoaded();
};

// Pins what a grid reports before anything is set. Row and column queries answer -1 while no cell
// is selected or under the mouse, and the selected colour starts out equal to the background, so
// selection is invisible until a caller sets a colour.
void TestStringGrid::defaults()
{
    TOrb_stringgrid grid;
    QVERIFY(grid.MultilineCells());
    QVERIFY(grid.WordWrap());
    QCOMPARE(grid.ColorFocused(), QColor(255, 255, 0));
    QCOMPARE(grid.ColorSelected(), grid.Color());
    QCOMPARE(grid.FontFixed(), grid.FontColor());
    QCOMPARE(grid.VerAlign(), TOrb_stringgrid::taAlignBottom);
    QCOMPARE(grid.HorAlign(), TOrb_stringgrid::taLeftJustify);
    QCOMPARE(grid.SelectedRow(), -1);
    QCOMPARE(grid.SelectedCol(), -1);
    QCOMPARE(grid.MouseRow(), -1);
    QCOMPARE(grid.MouseCol(), -1);
    QCOMPARE(grid.DefaultRowHeight(), 24);
    QCOMPARE(grid.RowHeights(0), 24);
}

// Checks the two ways a height comes about: an explicit CalculateRowHeight on a grid that is never
// shown, and the measuring a shown grid does by itself while painting. Both must agree for the
// same text.
void TestStringGrid::rowHeightFollowsText()
{
    TOrb_stringgrid grid;
    configureLikeMainWindow(grid);
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetColWidths(0, 125);
    grid.SetColWidths(1, 125);
    grid.SetCells(0, 0, QStringLiteral("first\rsecond"));
    // Row 2 mixes both other kinds of line break. Its tallest cell is in column 1 while column 0
    // is empty, so the height has to come from the whole row, not just the first column.
    grid.SetCells(1, 2, QStringLiteral("one\r\ntwo\nthree"));
    for (int r = 0; r < 3; ++r)
        grid.CalculateRowHeight(r);
    // The lower bounds below allow one pixel less per line than the font height. The upper bound
    // of three lines for row 0 shows that a bare carriage return counts as one break, not two.
    const int line = QFontMetrics(grid.font()).height();
    QVERIFY(grid.RowHeights(0) >= 2 * line - 2);
    QVERIFY(grid.RowHeights(0) < 3 * line);
    QVERIFY(grid.RowHeights(0) > 24);
    QCOMPARE(grid.RowHeights(1), 24);
    QVERIFY(grid.RowHeights(2) >= 3 * line - 3);

    // Shown, the rows get their heights without being asked.
    TOrb_stringgrid shown;
    configureLikeMainWindow(shown);
    shown.resize(300, 200);
    shown.SetColCount(1);
    shown.SetRowCount(2);
    shown.SetColWidths(0, 125);
    shown.SetCells(0, 0, QStringLiteral("first\rsecond"));
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    paintNow(shown);
    QCOMPARE(shown.RowHeights(0), grid.RowHeights(0));
    QCOMPARE(shown.RowHeights(1), 24);
    // A changed text is measured again at the next paint.
    shown.SetCells(0, 1, QStringLiteral("a\rb"));
    // The two texts swap roles: row 0 becomes empty and has to shrink back to 24, while row 1 now
    // has two lines and has to reach the height that row 0 of the first grid got.
    shown.SetCells(0, 0, QString());
    paintNow(shown);
    QCOMPARE(shown.RowHeights(0), 24);
    QCOMPARE(shown.RowHeights(1), grid.RowHeights(0));
}

// The text never changes here, only the column width does. Heights measured at the old width
// therefore have to be dropped by FormatColumns, in both directions: taller when narrowed, and
// back to 24 when widened.
void TestStringGrid::rowHeightFollowsColumnWidth()
{
    TOrb_stringgrid grid;
    configureLikeMainWindow(grid);
    grid.resize(400, 200);
    TOrb_headercontrol header;
    header.AddSection(QStringLiteral("Date"), 300);
    grid.SetColCount(1);
    grid.SetRowCount(2);
    grid.SetCells(0, 0, QStringLiteral("words that wrap when narrow"));
    grid.FormatColumns(&header);
    // FormatColumns makes a column one pixel narrower than its section, 300 giving 299. The
    // missing pixel is the gap between columns, which keeps columns and sections aligned.
    QCOMPARE(grid.ColWidths(0), 299);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    paintNow(grid);
    QCOMPARE(grid.RowHeights(0), 24);

    header.SetSectionWidth(0, 60);
    grid.FormatColumns(&header);
    paintNow(grid);
    QVERIFY(grid.RowHeights(0) > 2 * QFontMetrics(grid.font()).height());

    header.SetSectionWidth(0, 390);
    grid.FormatColumns(&header);
    paintNow(grid);
    QCOMPARE(grid.RowHeights(0), 24);
}

// Guards the cost of large tables. With 10000 rows, measuredRowCount is a running total, so each
// phase is judged by how much the total grows, and only rows that come into view may add to it.
void TestStringGrid::onlyShownRowsAreMeasured()
{
    TOrb_stringgrid grid;
    configureLikeMainWindow(grid);
    grid.resize(600, 300);
    grid.Clear(true);
    grid.SetColCount(3);
    grid.SetRowCount(10000);
    for (int r = 0; r < 10000; ++r)
        grid.SetRowTexts(r, {QStringLiteral("01.01.2024"), QStringLiteral("r%1").arg(r), revisionText(r)});
    grid.SetColWidths(2, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    paintNow(grid);

    const qint64 afterShow = grid.measuredRowCount();
    // A height of 300 pixels holds about 13 rows of 24 pixels, so 60 leaves room for a few
    // repeated paints but fails at once if rows outside the view are measured.
    QVERIFY2(afterShow > 0 && afterShow < 60, qPrintable(QString::number(afterShow)));
    const int line = QFontMetrics(grid.font()).height();
    QVERIFY(grid.RowHeights(3) >= 4 * line - 4);
    // Far away rows keep the default height until they are shown.
    QCOMPARE(grid.RowHeights(5003), 24);

    grid.SetTopRow(5000);
    paintNow(grid);
    QVERIFY(grid.RowHeights(5003) >= 4 * line - 4);
    QCOMPARE(grid.TopRow(), 5000);
    QVERIFY(grid.measuredRowCount() - afterShow < 60);

    // A refill invalidates what was measured; again only the shown rows are measured.
    const qint64 beforeRefill = grid.measuredRowCount();
    // The 10000 writes are bracketed as one update. Row 5003 was at least four lines high before;
    // finding 24 afterwards proves that the old height went away with the old text.
    grid.BeginUpdate();
    for (int r = 0; r < 10000; ++r)
        grid.SetCells(2, r, QStringLiteral("single line"));
    grid.EndUpdate();
    paintNow(grid);
    QCOMPARE(grid.RowHeights(5003), 24);
    QVERIFY(grid.measuredRowCount() - beforeRefill < 60);
}

// Compares ink widths instead of exact pixels, so it does not depend on how the font is drawn. Row
// 1 holds the same letters without the ampersand and serves as the yardstick.
void TestStringGrid::ampersandShownAsIs()
{
    TOrb_stringgrid grid;
    configureLikeMainWindow(grid);
    grid.resize(300, 120);
    grid.SetColCount(1);
    grid.SetRowCount(2);
    grid.SetColWidths(0, 200);
    grid.SetCells(0, 0, QStringLiteral("A&B"));
    grid.SetCells(0, 1, QStringLiteral("AB"));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    paintNow(grid);
    const QImage image = grid.viewport()->grab().toImage();
    // The strips are 20 pixels high, less than the row height of 24, so the grid line at the lower
    // edge of a row cannot be mistaken for ink.
    const QRect row0(0, grid.rowViewportPosition(0), 200, 20);
    const QRect row1(0, grid.rowViewportPosition(1), 200, 20);
    // Taken as a mnemonic, "A&B" would be as wide as "AB".
    QVERIFY(lastInkX(image, row0) > lastInkX(image, row1) + 3);
}

// The cells stay empty, so a pixel taken inside one shows its pure background. The focused colour
// only appears while the grid has the keyboard focus, hence the wait for hasFocus before painting.
void TestStringGrid::paintsStateColours()
{
    TOrb_stringgrid grid;
    configureLikeMainWindow(grid);
    grid.resize(400, 200);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus();
    QTRY_VERIFY(grid.hasFocus());
    grid.SetRow(1);
    grid.SetCol(1);
    paintNow(grid);
    QImage image = grid.viewport()->grab().toImage();
    auto centre = [&](int col, int row) {
        return QPoint(grid.columnViewportPosition(col) + 10, grid.rowViewportPosition(row) + 10);
    };
    QCOMPARE(image.pixelColor(centre(1, 1)), QColor(192, 192, 192)); // focused cell
    QCOMPARE(image.pixelColor(centre(0, 1)), QColor(240, 240, 240)); // rest of the current row
    QCOMPARE(image.pixelColor(centre(2, 1)), QColor(240, 240, 240));
    QCOMPARE(image.pixelColor(centre(0, 2)), QColor(Qt::white));
    // Horizontal lines only, as the main window sets.
    const int lineY = grid.rowViewportPosition(2) - 1;
    QCOMPARE(image.pixelColor(QPoint(5, lineY)), grid.GridLineColor());

    // Without the focus the current cell reads as selected; fixed cells keep their own colour.
    grid.clearFocus();
    // Column 0 becomes fixed only now, so cell (0, 2), which was white above, has to switch to the
    // fixed colour.
    grid.SetFixedCols(1);
    paintNow(grid);
    image = grid.viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(centre(1, 1)), QColor(240, 240, 240));
    QCOMPARE(image.pixelColor(centre(0, 2)), grid.FixedColor());
}

void TestStringGrid::sort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");

    // Comparison goes by character code: "B" (66) comes before "a" (97) and "b" (98).
    QTest::newRow("case-sensitive ascending") << 1 << true << QStringList{"B", "a", "b"};
    QTest::newRow("descending") << 1 << false << QStringList{"b", "a", "B"};
    // The grid in sort has two columns, so -1 and 2 are the nearest indexes outside the valid
    // range 0 to 1. Sorting by either must leave the rows as they were.
    QTest::newRow("column -1 unchanged") << -1 << true << QStringList{"b", "B", "a"};
    QTest::newRow("column count unchanged") << 2 << true << QStringList{"b", "B", "a"};
}

void TestStringGrid::sort()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);

    TOrb_stringgrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(3);
    const QStringList keys{"b", "B", "a"};
    for (int r = 0; r < 3; ++r)
        grid.SetRowTexts(r, {QStringLiteral("row of ") + keys.at(r), keys.at(r)});
    // The last argument selects plain text comparison; sortByDateTime passes true for it.
    grid.SortByColumn(column, ascending, false);
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(grid.Cells(1, r), expected.at(r));
        // Whole rows move.
        QCOMPARE(grid.Cells(0, r), QStringLiteral("row of ") + expected.at(r));
    }
}

void TestStringGrid::sortByDateTime()
{
    // The sort reads dates by the default locale, so the German one has to be set before
    // SortByColumn runs.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOrb_stringgrid grid;
    grid.SetColCount(1);
    grid.SetRowCount(5);
    // Plain text order would be 02.01.2024, 1.1.2024, 10.01.2024, 15.03.1901, Zeta, so the
    // expected result can only come from comparing real dates. A date without a time counts from
    // the start of its day.
    const QStringList texts{"02.01.2024 08:00:00", "1.1.2024", "15.03.1901 12:00:00", "10.01.2024", "Zeta"};
    for (int r = 0; r < texts.size(); ++r)
        grid.SetCells(0, r, texts.at(r));
    grid.SortByColumn(0, true, true);
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // the later tests would run with the German locale.
    QLocale::setDefault(QLocale::c());
    QStringList sorted;
    for (int r = 0; r < grid.RowCount(); ++r)
        sorted << grid.Cells(0, r);
    // Dates by date and time; "Zeta" against a date compares as text (digits before letters).
    QCOMPARE(sorted, (QStringList{"15.03.1901 12:00:00", "1.1.2024", "02.01.2024 08:00:00", "10.01.2024", "Zeta"}));
}

// Clear(false) empties the cells and keeps the size, while Clear(true) also shrinks the grid.
void TestStringGrid::clearAndFormatColumns()
{
    TOrb_stringgrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.SetCells(2, 3, QStringLiteral("x"));
    grid.Clear(false);
    QCOMPARE(grid.RowCount(), 4);
    QCOMPARE(grid.Cells(2, 3), QString());

    grid.Clear(true);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.ColCount(), 1);

    TOrb_headercontrol header;
    for (const auto& [caption, width] :
         {std::pair{"Date", 125}, {"Revision", 90}, {"By", 125}, {"Description", 370}, {"Notes", 220}})
        header.AddSection(QString::fromLatin1(caption), width);
    grid.FormatColumns(&header);
    QCOMPARE(grid.ColCount(), 5);
    QCOMPARE(grid.ColWidths(0), 124);
    QCOMPARE(grid.ColWidths(3), 369);
    // The grid's columns start where the header's sections start.
    grid.resize(1000, 100);
    // The first four sections add up to 125 + 90 + 125 + 370 = 710, the column widths only to 124
    // + 89 + 124 + 369 = 706. The positions match because each column is followed by one pixel.
    QCOMPARE(grid.columnViewportPosition(4), header.sectionPosition(4));

    grid.SetFixedRows(2);
    grid.SetRowCount(6);
    // With two fixed rows, Clear(true) stops at those rows instead of one, and the five columns
    // stay.
    grid.Clear(true);
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.ColCount(), 5);
}

void TestStringGrid::refillBeforeFormatColumns()
{
    // The main window's refresh: Clear(true) leaves one column, the cells of
    // all columns are written, and only then FormatColumns sets the columns.
    TOrb_stringgrid grid;
    TOrb_headercontrol header;
    for (const char* caption : {"Date", "Revision", "By", "Description", "Notes"})
        header.AddSection(QString::fromLatin1(caption), 100);
    grid.Clear(true);
    grid.SetRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            grid.SetCells(c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
    // Texts written beyond the column count are kept but read back as empty until the column
    // exists. Without this the refresh would lose all columns but the first.
    QCOMPARE(grid.ColCount(), 1);
    QCOMPARE(grid.Cells(4, 1), QString());
    grid.FormatColumns(&header);
    QCOMPARE(grid.Cells(4, 1), QStringLiteral("r1c4"));
    QCOMPARE(grid.RowTexts(0), (QStringList{"r0c0", "r0c1", "r0c2", "r0c3", "r0c4"}));
    QString html;
    grid.ExportHtmlText(html, false, "#fff", "", "");
    QVERIFY(html.contains(QStringLiteral("r1c4")));

    // Columns that go away keep their texts until they come back; Clear empties them too.
    grid.SetColCount(2);
    QCOMPARE(grid.RowTexts(1), (QStringList{"r1c0", "r1c1"}));
    grid.SetColCount(5);
    QCOMPARE(grid.Cells(3, 1), QStringLiteral("r1c3"));
    grid.SetColCount(2);
    // Clears while columns 2 to 4 are hidden. If their texts survived, they would reappear as
    // stale data once the columns return.
    grid.Clear(false);
    grid.SetColCount(5);
    QCOMPARE(grid.Cells(3, 1), QString());
}

void TestStringGrid::selectionBookkeeping()
{
    TOrb_stringgrid grid;
    configureLikeMainWindow(grid);
    grid.resize(400, 300);
    grid.SetColCount(3);
    grid.SetRowCount(10);
    QSignalSpy selectSpy(&grid, &TOrb_stringgrid::OnSelectCell);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid.hasFocus());
    // Taking the focus makes a cell current but does not accept it.
    QCOMPARE(grid.SelectedRow(), -1);

    grid.SetRow(6);
    QCOMPARE(grid.SelectedRow(), 6);
    QCOMPARE(selectSpy.count(), 1);
    // Argument 1 of OnSelectCell is the row. In OnMouseEnterCell argument 1 is the column and
    // argument 2 the row.
    QCOMPARE(selectSpy.last().at(1).toInt(), 6);

    // A refill keeps the row number of the last accepted cell.
    grid.Clear(true);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    // The kept number may lie beyond the last row, here 6 with only 3 rows, so check it against
    // RowCount before using it as an index.
    QCOMPARE(grid.SelectedRow(), 6);

    grid.SetRowCount(10);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      QPoint(grid.columnViewportPosition(2) + 5, grid.rowViewportPosition(4) + 5));
    QCOMPARE(grid.SelectedRow(), 4);
    QCOMPARE(grid.SelectedCol(), 2);
    // Shift extends the range from the cell clicked before, giving rows 4 to 7.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(grid.columnViewportPosition(0) + 5, grid.rowViewportPosition(7) + 5));
    const TOrb_stringgrid::TGridRect range = grid.Selection();
    QCOMPARE(range.Top, 4);
    QCOMPARE(range.Bottom, 7);

    // The rectangle is given as left, top, right, bottom.
    grid.SetSelection({0, 1, 2, 2});
    QCOMPARE(grid.Selection().Top, 1);
    QCOMPARE(grid.Selection().Bottom, 2);
}

void TestStringGrid::conversions()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOrb_stringgrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(1);
    grid.SetCells(0, 0, QStringLiteral("12a"));
    grid.SetCells(1, 0, QStringLiteral("1,5"));
    // A text that is only partly a number gives 0, not its leading digits. A cell outside the grid
    // also reads as 0 instead of failing, as (7, 7) shows below.
    QCOMPARE(grid.GetAsInteger(0, 0), 0);
    QCOMPARE(grid.GetAsFloat(1, 0), 1.5);
    QCOMPARE(grid.GetAsFloat(7, 7), 0.0);
    grid.SetCells(0, 0, QStringLiteral("-42"));
    QCOMPARE(grid.GetAsInteger(0, 0), -42);
    QLocale::setDefault(QLocale::c());
}

void TestStringGrid::autoWidth()
{
    TOrb_stringgrid grid;
    grid.resize(500, 200);
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetCells(0, 0, QStringLiteral("short"));
    grid.SetCells(0, 2, QStringLiteral("a much longer text"));
    const int wide = QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("a much longer text"));
    // A width of -1 means the widest text in the column; any other value is taken as it is. The
    // last argument is added in both cases, so 20 and 5 give 25 below, and an empty column
    // measured with 3 extra pixels ends up 3 wide.
    grid.AutoWidthColumn(0, -1, 5);
    QVERIFY(qAbs(grid.ColWidths(0) - (wide + 5)) <= 1);
    grid.AutoWidthColumn(0, 20, 5);
    QCOMPARE(grid.ColWidths(0), 25);
    grid.AutoWidthAllColumns(-1, 3);
    QCOMPARE(grid.ColWidths(1), 3);
    // Columns 2 and -1 do not exist. The calls must do nothing, and above all must not create a
    // column.
    grid.AutoWidthColumn(2, -1, 5);
    grid.AutoWidthColumn(-1, -1, 5);
    QCOMPARE(grid.ColCount(), 2);
}

void TestStringGrid::exportFile()
{
    TOrb_stringgrid grid;
    // Leaves exactly one row, which is why only the column count is set before the cells are
    // written.
    grid.Clear(true);
    grid.SetColCount(2);
    grid.SetCells(0, 0, QStringLiteral("a"));
    grid.SetCells(1, 0, QStringLiteral("b"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.html"));
    QVERIFY(grid.ExportHtmlFile(path, false));
    QCOMPARE(readFile(path),
             QByteArray("<table width=100% border=0>\r\n"
                        "<tr><td bgcolor=#ffffff><font size=2 color=#000000>a</td>"
                        "<td bgcolor=#ffffff><font size=2 color=#000000>b</td></tr>\r\n"
                        "</table>\r\n"));
    QVERIFY(!grid.ExportHtmlFile(dir.filePath(QStringLiteral("no/such/folder/grid.html")), false));
}

// With name links on, each row and each cell gets an anchor, but a column anchor appears only
// once, in the first row. That is why "col" is counted twice for two columns and two rows, and why
// r1c0 follows its font tag directly.
void TestStringGrid::exportNameLinks()
{
    TOrb_stringgrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetRowTexts(0, {"a", "b"});
    grid.SetRowTexts(1, {"c", "d"});
    QString html = QStringLiteral("replaced");
    QVERIFY(grid.ExportHtmlText(html, true, "#fff", "size=1", "border=1"));
    QVERIFY(html.startsWith(QStringLiteral("<table border=1>\r\n<tr><a name=\"row0\"></a>")));
    QCOMPARE(html.count(QStringLiteral("name=\"col")), 2);
    QCOMPARE(html.count(QStringLiteral("name=\"r1c")), 2);
    QVERIFY(html.contains(QStringLiteral("<a name=\"col1\"></a><a name=\"r0c1\"></a>b</td>")));
    QVERIFY(html.contains(QStringLiteral("<font size=1><a name=\"r1c0\"></a>c</td>")));
}

void TestStringGrid::mouseCellTracking()
{
    TOrb_stringgrid grid;
    grid.resize(400, 200);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy entered(&grid, &TOrb_stringgrid::OnMouseEnterCell);
    QSignalSpy left(&grid, &TOrb_stringgrid::OnMouseLeaveCell);
    auto moveTo = [&](int col, int row) {
        const QPointF at(grid.columnViewportPosition(col) + 5, grid.rowViewportPosition(row) + 5);
        // The event is delivered straight to the viewport, so the test does not depend on where
        // the real pointer is.
        QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    };
    moveTo(0, 0);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 0);
    moveTo(0, 0);
    QCOMPARE(entered.count(), 1);
    moveTo(2, 1);
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.last().at(1).toInt(), 0);
    QCOMPARE(entered.last().at(1).toInt(), 2);
    QCOMPARE(entered.last().at(2).toInt(), 1);
    QCOMPARE(grid.MouseCol(), 2);
    QCOMPARE(grid.MouseRow(), 1);
    // The leave event goes to the grid itself, not to its viewport as the moves do. It must reset
    // the tracked cell to -1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&grid, &leave);
    QCOMPARE(grid.MouseCol(), -1);
    QCOMPARE(grid.MouseRow(), -1);
}

void TestStringGrid::destroyEventAndLoaded()
{
    // Allocated on the heap because the test has to delete the grid itself and look at the flag
    // afterwards. The lambda captures locals by reference, which is fine as the grid dies before
    // they do.
    auto* grid = new TOrb_stringgrid;
    bool fired = false;
    connect(grid, &TOrb_stringgrid::OnDestroy, this, [&](QObject* sender) { fired = sender == grid; });
    QFont big = grid->font();
    big.setPixelSize(40);
    grid->setFont(big);
    // Loaded adapts the default row height to the font, so the font has to be set first. With 40
    // pixel text the old default of 24 would be too low.
    grid->Loaded();
    QVERIFY(grid->DefaultRowHeight() >= 40);
    delete grid;
    QVERIFY(fired);
}

VELLUM_GUI_TEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
