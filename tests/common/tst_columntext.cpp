/*
 * Pins down how items that hold several columns in one separator-joined string are counted, read
 * and rewritten, and the exact HTML and bytes that the table exporters and the file writer
 * produce. Two of the tests are data-driven and run once per table row; the others compare whole
 * outputs, so a changed space, anchor or line ending fails them. The tests share no state, and
 * those that touch the disk create their own temporary directory.
 */
#include "common/columntext.h"
#include "common/htmltable.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test finds the private slots through the meta-object and pairs a slot ending in _data with
// the test of the same name, so the two must be renamed together.
class TestColumnText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data();
    void columns();
    void setColValue_data();
    void setColValue();
    void listExport();
    void gridExport();
    void gridExportFile();
    void gridExportFileFailure();
};

void TestColumnText::columns_data()
{
    // QFETCH looks these up by name and type, so both must match its use in columns().
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("values");

    const QString bars = QStringLiteral("||");
    // The count is of separators, not values: the two in "a||b||" give three values, the last one
    // empty.
    QTest::newRow("written by the program") << "a||b||" << bars << 2 << QStringList{"a", "b", ""};
    QTest::newRow("no trailing separator") << "a||b" << bars << 1 << QStringList{"a", "b"};
    QTest::newRow("no separator") << "plain" << bars << 0 << QStringList{"plain"};
    QTest::newRow("empty item") << "" << bars << 0 << QStringList{""};
    // Occurrences start at 0, 1 and 2, hence a count of three; splitting uses those at 0 and 2,
    // which also leaves three values.
    QTest::newRow("empty values") << "||||" << bars << 3 << QStringList{"", "", ""};
    // Counting lets an occurrence start inside the previous one; splitting does not.
    QTest::newRow("three bars") << "a|||b" << bars << 2 << QStringList{"a", "|b"};
    QTest::newRow("disable marker stays in column 0") << "<!--a||b||" << bars << 2 << QStringList{"<!--a", "b", ""};
    QTest::newRow("case-sensitive separator") << "aXbxc"
                                              << "X" << 1 << QStringList{"a", "bxc"};
}

void TestColumnText::columns()
{
    QFETCH(QString, item);
    QFETCH(QString, separator);
    QFETCH(int, count);
    QFETCH(QStringList, values);

    QCOMPARE(ColumnText::CountColumns(item, separator), count);
    for (int c = 0; c < values.size(); ++c)
        QCOMPARE(ColumnText::GetColValue(item, c, separator), values.at(c));
    // First index past the end. QCOMPARE treats a null and an empty QString as equal, so this asks
    // only for no text.
    QCOMPARE(ColumnText::GetColValue(item, int(values.size()), separator), QString());
    // No row has more than three values, so 5 is past the end for each of them.
    QCOMPARE(ColumnText::GetColValue(item, 5, separator), QString());
    QCOMPARE(ColumnText::GetColValue(item, -1, separator), QString());
}

void TestColumnText::setColValue_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("expected");

    // Writing a column also ends it with a separator, even where the old value had none.
    QTest::newRow("last column gets a separator") << "a||b" << 1 << true << "a||x||";
    QTest::newRow("middle column") << "a||b||c||" << 1 << true << "a||x||c||";
    QTest::newRow("first column") << "a||b||" << 0 << true << "x||b||";
    // The second separator opens an empty column 2 that can be written; "a||b" has no such column,
    // so the same index is refused there.
    QTest::newRow("empty column after the last separator") << "a||b||" << 2 << true << "a||b||x||";
    // Reading column 0 returns the marker as part of the value, but writing it puts the new value
    // behind the marker.
    QTest::newRow("disabled item keeps its marker") << "<!--a||b||" << 0 << true << "<!--x||b||";
    QTest::newRow("disabled item, later column") << "<!--a||b||" << 1 << true << "<!--a||x||";
    QTest::newRow("column beyond the item") << "a||b" << 2 << false << "a||b";
    QTest::newRow("negative column") << "a||b||" << -1 << false << "a||b||";
    QTest::newRow("item without separator") << "a" << 0 << true << "x||";
}

void TestColumnText::setColValue()
{
    QFETCH(QString, item);
    QFETCH(int, column);
    QFETCH(bool, changed);
    QFETCH(QString, expected);

    // SetColValue edits its argument in place. The text is compared even when false is expected,
    // which shows that a refused column leaves the item untouched.
    QString text = item;
    QCOMPARE(ColumnText::SetColValue(text, column, QStringLiteral("x"), QStringLiteral("||"), QStringLiteral("<!--")),
             changed);
    QCOMPARE(text, expected);
}

void TestColumnText::listExport()
{
    const QString bars = QStringLiteral("||");
    const QString tableFont = QStringLiteral("<font size=2 color=#000000>");
    const QString headerFont = QStringLiteral("<font size=2 color=#ffffff>");

    // An empty list gives the table's opening and closing lines, plus the header row when labelled.
    QCOMPARE(ColumnText::ExportHtml({}, bars, {}, headerFont, "#333333", tableFont, "#ffffff"),
             QStringLiteral("<table width=100% border=0>\r\n</table>\r\n"));
    QCOMPARE(ColumnText::ExportHtml({}, bars, {"Name"}, headerFont, "#333333", tableFont, "#ffffff"),
             QStringLiteral("<table width=100% border=0>\r\n"
                            "<tr><td bgcolor=#333333><font size=2 color=#ffffff>Name</td></tr>\r\n"
                            "</table>\r\n"));

    // Item 0 sets the column count: longer items are cut, shorter ones give empty cells.
    const QString html =
        ColumnText::ExportHtml({"a||b||", "c||d||e||", "f||"}, bars, {}, headerFont, "#333333", tableFont, "#ffffff");
    // Item 0 has two columns, so "e" is dropped and "f||" is padded with an empty cell. Column
    // anchors appear only in row 0, ahead of the font tag.
    QCOMPARE(html,
             QStringLiteral("<table width=100% border=0>\r\n"
                            "<tr><a name=\"row0\"></a>"
                            "<td bgcolor=#ffffff><a name=\"col0\"></a><font size=2 color=#000000>a</td>"
                            "<td bgcolor=#ffffff><a name=\"col1\"></a><font size=2 color=#000000>b</td></tr>\r\n"
                            "<tr><a name=\"row1\"></a>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000>c</td>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000>d</td></tr>\r\n"
                            "<tr><a name=\"row2\"></a>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000>f</td>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000></td></tr>\r\n"
                            "</table>\r\n"));
}

void TestColumnText::gridExport()
{
    const QStringList cells{"a", "<b>", "c", "d"};
    // The column comes first, then the row. Cells are stored row by row, so (1, 0) is index 1,
    // "<b>", and (0, 1) is index 2, "c"; swapped arguments would exchange these two.
    auto cell = [&](int c, int r) { return cells.at(r * 2 + c); };
    const QString html = ExportHtmlTable(2, 2, cell, true, "#ffffff", "size=2 color=#000000", "width=100% border=0");
    // Row 0 carries a column anchor and a row-and-column anchor in every
    // cell, later rows only the row-and-column anchor; markup is not escaped.
    QCOMPARE(html,
             QStringLiteral("<table width=100% border=0>\r\n"
                            "<tr><a name=\"row0\"></a>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000><a name=\"col0\"></a>"
                            "<a name=\"r0c0\"></a>a</td>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000><a name=\"col1\"></a>"
                            "<a name=\"r0c1\"></a><b></td></tr>\r\n"
                            "<tr><a name=\"row1\"></a>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000><a name=\"r1c0\"></a>c</td>"
                            "<td bgcolor=#ffffff><font size=2 color=#000000><a name=\"r1c1\"></a>d</td></tr>\r\n"
                            "</table>\r\n"));
}

void TestColumnText::gridExportFile()
{
    // Declared before the QFile objects so that they are destroyed, and thus closed, before the
    // directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.html"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // These 55 bytes outnumber the 47 expected below, so a writer that did not truncate would
    // leave 8 stale bytes and fail the comparison.
    old.write("an older, longer file that must be replaced completely\n");
    // Closing flushes the buffered text before the writer opens the same path.
    old.close();

    // Mixes CR LF, a lone CR and a lone LF; a CR LF pair must count as one break, not two.
    const QString text = QStringLiteral("<table x>\r\n<tr>one\rtwo\nthree</tr>\r\n</table>\r\n");
    QVERIFY(WriteTextLinesCrLf(path, text));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Every line break of a cell becomes its own CR LF line.
    QCOMPARE(written.readAll(), QByteArray("<table x>\r\n<tr>one\r\ntwo\r\nthree</tr>\r\n</table>\r\n"));
}

void TestColumnText::gridExportFileFailure()
{
    QTemporaryDir dir;
    // The parent folders do not exist, so the writer has to report failure.
    QVERIFY(!WriteTextLinesCrLf(dir.filePath(QStringLiteral("missing/folder/table.html")), QStringLiteral("x")));
}

// The moc include stays after the class, because Q_OBJECT is used in a .cpp file and the generated
// code needs the class definition.
VELLUM_TEST_MAIN(TestColumnText)
#include "tst_columntext.moc"
