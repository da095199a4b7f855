/*
 * Checks two text widgets against real Qt documents: TOrb_memo first, then TOrb_richedit. The
 * tests set text, move the caret or send events, then compare what the widget's own line methods
 * report with the QTextDocument and cursor beneath them. The widgets are built on the stack inside
 * the tests, so no text or caret passes from one test to the next. Tests that depend on layout,
 * such as scrolling, word lookup by point and typing, show the widget and wait for exposure first.
 */
#include "components/memo.h"
#include "components/richedit.h"
#include "guitestmain.h"
#include "testfiles.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <sys/stat.h>

namespace {

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

} // namespace

class TestMemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoLines();
    // Qt Test pairs this with memoMaxLines by the _data suffix and runs that test once per row, so
    // the two names must change together.
    void memoMaxLines_data();
    void memoMaxLines();
    void memoCaretAndInsert();
    void memoFind();
    void memoMouseOverLook();
    void memoScrollEvents();
    void richLogLinesOnTop();
    void richMaxLines();
    void richWords();
    void richSyntax();
    void richOpenFileFast();
};

// A QTextDocument holds at least one block even when empty, yet an empty memo must count 0 lines.
// Likewise the newline that ends "a\nb\n" opens a third block which is not reported, while an
// empty line between two others is kept.
void TestMemo::memoLines()
{
    TOrb_memo memo;
    QCOMPARE(memo.LineCount(), 0);
    QCOMPARE(memo.Lines(), QStringList());
    memo.setPlainText(QStringLiteral("a\nb\n"));
    QCOMPARE(memo.Lines(), (QStringList{"a", "b"}));
    memo.setPlainText(QStringLiteral("a\n\nb"));
    QCOMPARE(memo.Lines(), (QStringList{"a", "", "b"}));
    memo.SetLines({"x", "y"});
    QCOMPARE(memo.toPlainText(), QStringLiteral("x\ny"));
}

void TestMemo::memoMaxLines_data()
{
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("caretAtEnd");

    QTest::newRow("caret low: oldest lines go")
        << 6 << QStringList{"line 3", "line 4", "line 5", "line 6", "line 7"} << true;
    QTest::newRow("caret high: last lines go")
        << 1 << QStringList{"line 0", "line 1", "line 2", "line 3", "line 4"} << false;
}

void TestMemo::memoMaxLines()
{
    QFETCH(int, caretLine);
    QFETCH(QStringList, expected);
    QFETCH(bool, caretAtEnd);

    TOrb_memo memo;
    memo.SetLines(numberedLines(8));
    // Limits of 2 and 1 are refused and leave MaxLines at 0. All eight lines must survive these
    // calls, or the expected lists below could not come out.
    memo.SetMaxLines(2);
    QCOMPARE(memo.MaxLines(), 0);
    memo.SetMaxLines(1);
    QCOMPARE(memo.MaxLines(), 0);
    // The caret must be placed before the limit is set, because the cut happens inside SetMaxLines
    // and the caret's line decides which end loses lines.
    memo.SetPos(2, caretLine);
    memo.SetMaxLines(5);
    QCOMPARE(memo.MaxLines(), 5);
    QCOMPARE(memo.Lines(), expected);
    if (caretAtEnd)
        QVERIFY(memo.textCursor().atEnd());
    else
        QVERIFY(memo.textCursor().atStart());

    // Later changes keep the limit.
    memo.moveCursor(QTextCursor::End);
    // The memo is full at five lines, so this makes six and one has to go. The caret was moved to
    // the end first, which puts both data rows in the low caret case: the oldest line goes and the
    // new one stays.
    memo.insertPlainText(QStringLiteral("\nnewest"));
    QCOMPARE(memo.LineCount(), 5);
    QCOMPARE(memo.Lines().last(), QStringLiteral("newest"));
}

void TestMemo::memoCaretAndInsert()
{
    TOrb_memo memo;
    memo.SetLines({"first", "second", "third"});
    memo.SetPos(3, 1);
    QCOMPARE(memo.Line(), 1);
    QCOMPARE(memo.Col(), 3);
    // SetPos takes the column first and counts it from 1, while lines count from 0. "first" and
    // its line break take positions 0 to 5, so "second" starts at 6 and column 3 is 6 + 2 = 8.
    QCOMPARE(memo.textCursor().position(), 8);
    // The new line goes in front of the line with the given index. An index past the end, such as
    // 99 below, appends instead.
    memo.Insert(1, QStringLiteral("inserted"));
    QCOMPARE(memo.Lines(), (QStringList{"first", "inserted", "second", "third"}));
    memo.Insert(0, QStringLiteral("top"));
    memo.Insert(99, QStringLiteral("end"));
    QCOMPARE(memo.Lines(), (QStringList{"top", "first", "inserted", "second", "third", "end"}));

    // Inserting into an empty memo must not leave the document's initial empty block behind as a
    // second line.
    TOrb_memo empty;
    empty.Insert(0, QStringLiteral("only"));
    QCOMPARE(empty.Lines(), QStringList{"only"});

    memo.SetTabWidth(16);
    QCOMPARE(memo.TabWidth(), 16);
    QVERIFY(!memo.tabChangesFocus());
}

void TestMemo::memoFind()
{
    TOrb_memo memo;
    memo.SetLines({"Alpha beta", "gamma beta delta", "BETA Gamma"});
    QCOMPARE(memo.FindText(QStringLiteral("missing"), 0, false), 0);
    QVERIFY(!memo.FindText(QStringLiteral("missing")));
    QVERIFY(memo.FindText(QStringLiteral("delta")));
    QVERIFY(!memo.FindText(QStringLiteral("Delta")));
    QCOMPARE(memo.FindText(QStringLiteral("beta"), 0, false), 7);
    QCOMPARE(memo.FindText(QStringLiteral("beta"), 8, true), 18);
    QCOMPARE(memo.textCursor().selectedText(), QStringLiteral("beta"));
    // A start position past the end of the text does not fail: the search begins at the top again
    // and finds the first match.
    QCOMPARE(memo.FindText(QStringLiteral("beta"), 999, false), 7);

    QCOMPARE(memo.FindLineFromMultiple({"beta", "gamma"}, false), 1);
    QCOMPARE(memo.FindLineFromMultiple({"BETA", "gamma"}, false), 1);
    QCOMPARE(memo.FindLineFromMultiple({"BETA", "Gamma"}, true), 2);
    QCOMPARE(memo.FindLineFromMultiple({"beta", "omega"}, false), -1);
    QCOMPARE(memo.FindLineFromMultiple({}, false), -1);
}

void TestMemo::memoMouseOverLook()
{
    TOrb_memo memo;
    QSignalSpy entered(&memo, &TOrb_memo::OnMouseEnter);
    // sendEvent delivers at once and does not take ownership, so these two stack objects can be
    // sent repeatedly.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    // The program's memos: hover colour equal to the background, so nothing changes.
    QApplication::sendEvent(&memo, &enter);
    QCOMPARE(memo.Color(), QColor(Qt::white));
    QApplication::sendEvent(&memo, &leave);
    QCOMPARE(entered.count(), 1);

    memo.SetMouseOverColor(QColor(255, 255, 183));
    QFont bold = memo.font();
    bold.setBold(true);
    memo.SetFontMouseOver(TOrb_font(bold, Qt::blue));
    QApplication::sendEvent(&memo, &enter);
    QCOMPARE(memo.Color(), QColor(255, 255, 183));
    QVERIFY(memo.font().bold());
    // Leaving must bring back background, font weight and text colour together. The hover font
    // carries blue as well as bold, hence the check for black text.
    QApplication::sendEvent(&memo, &leave);
    QCOMPARE(memo.Color(), QColor(Qt::white));
    QVERIFY(!memo.font().bold());
    QCOMPARE(memo.palette().color(QPalette::Text), QColor(Qt::black));
}

void TestMemo::memoScrollEvents()
{
    TOrb_memo memo;
    memo.resize(200, 80);
    memo.SetLines(numberedLines(100));
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QSignalSpy scrolled(&memo, &TOrb_memo::OnVScroll);
    // triggerAction acts like a click in the scroll bar's groove, and one such step must give
    // exactly one OnVScroll.
    memo.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(scrolled.count(), 1);
    memo.ScrollToBottom();
    QCOMPARE(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
    // Scrolling moves the view only. The caret stays at the start, although the last line is now
    // showing.
    QVERIFY(memo.textCursor().atStart());
    memo.ScrollToTop();
    QCOMPARE(memo.verticalScrollBar()->value(), 0);
}

void TestMemo::richLogLinesOnTop()
{
    TOrb_richedit log;
    log.setUndoRedoEnabled(false);
    // The log's own rule: at most 101 lines, newest on top.
    for (int i = 0; i < 250; ++i) {
        // Trimming runs before the insert, so the log may reach 100 + 1 lines. After message 249
        // the oldest one left is 249 - 100 = 149.
        while (log.LineCount() > 100)
            log.DeleteLine(log.LineCount() - 1);
        log.InsertLineAtTop(
            {{QStringLiteral("12:00; "), QColor(0, 128, 128), false},
             {QStringLiteral("message %1").arg(i), i % 2 ? QColor(Qt::red) : QColor(0, 0, 128), i % 2 == 1}});
    }
    QCOMPARE(log.LineCount(), 101);
    QCOMPARE(log.Lines().first(), QStringLiteral("12:00; message 249"));
    QCOMPARE(log.Lines().last(), QStringLiteral("12:00; message 149"));
    QCOMPARE(log.GetCaretPos(), QPoint(0, 0));

    // Each part keeps its own colour and weight.
    const QTextBlock first = log.document()->firstBlock();
    QTextCursor cursor(first);
    // charFormat describes the character before the cursor. The time part is 7 characters long, so
    // offset 2 reads inside it and offset 10 reads inside the message. Message 249 is odd, thus
    // red and bold; 248 below it is even, thus dark blue and normal.
    cursor.setPosition(first.position() + 2);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(0, 128, 128));
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Normal));
    cursor.setPosition(first.position() + 10);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    const QTextBlock second = first.next();
    cursor.setPosition(second.position() + 10);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(0, 0, 128));
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Normal));
}

void TestMemo::richMaxLines()
{
    TOrb_richedit edit;
    edit.setPlainText(numberedLines(8).join(u'\n'));
    edit.SetMaxLines(2);
    QCOMPARE(edit.MaxLines(), 0);
    edit.SetCaretPos(QPoint(1, 6));
    QCOMPARE(edit.PosX(), 1);
    QCOMPARE(edit.PosY(), 6);
    edit.SetMaxLines(5);
    QCOMPARE(edit.Lines(), (QStringList{"line 3", "line 4", "line 5", "line 6", "line 7"}));
}

void TestMemo::richWords()
{
    TOrb_richedit edit;
    edit.resize(400, 200);
    edit.setPlainText(QStringLiteral("first second\nthird"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    QTextCursor cursor(edit.document());
    cursor.setPosition(9);
    const QRect secondWord = edit.cursorRect(cursor);
    QCOMPARE(edit.GetWordAtPoint(secondWord.center().x(), secondWord.center().y()), QStringLiteral("second"));
    cursor.setPosition(0);
    const QRect firstWord = edit.cursorRect(cursor);
    // The rectangle at position 0 lies on the left edge of the first letter, so 2 pixels are added
    // to land on the word itself.
    QCOMPARE(edit.GetWordAtPoint(firstWord.center().x() + 2, firstWord.center().y()), QStringLiteral("first"));
    // Beyond the end of a line, or below the text, there is no word.
    QCOMPARE(edit.GetWordAtPoint(390, secondWord.center().y()), QString());
    QCOMPARE(edit.GetWordAtPoint(10, 190), QString());

    edit.SetCaretPos(QPoint(2, 1));
    QCOMPARE(edit.GetWord(), QStringLiteral("third"));
    // Column 5 is just behind the last letter of "first", and a caret touching the end of a word
    // still counts as in it.
    edit.SetCaretPos(QPoint(5, 0));
    QCOMPARE(edit.GetWord(), QStringLiteral("first"));
    QCOMPARE(edit.GetFirstVisibleLine(), 0);
    QCOMPARE(edit.GetLastVisibleLine(), 1);
}

void TestMemo::richSyntax()
{
    TOrb_richedit edit;
    QTextCharFormat red;
    red.setForeground(Qt::red);
    QTextCharFormat blue;
    blue.setForeground(Qt::blue);
    edit.AddSyntax(QStringLiteral("if"), red);
    edit.AddSyntax(QStringLiteral("else"), red);
    // Words with an equal format share one item, and count is the number of items. Giving "if"
    // another format moves it to a new item instead of listing it twice; deleting "else" empties
    // the red item, which then disappears.
    QCOMPARE(edit.Syntax().count, 1);
    QCOMPARE(edit.Syntax().items.first().words, (QStringList{"if", "else"}));
    edit.AddSyntax(QStringLiteral("if"), blue);
    QCOMPARE(edit.Syntax().count, 2);
    QCOMPARE(edit.Syntax().items.first().words, QStringList{"else"});
    QCOMPARE(edit.Syntax().items.last().words, QStringList{"if"});
    edit.DeleteSyntax(QStringLiteral("else"));
    QCOMPARE(edit.Syntax().count, 1);
    QCOMPARE(edit.Syntax().items.first().font.foreground().color(), QColor(Qt::blue));

    // Typing colours the recorded words of the current line; whole words only.
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("iffy if x"));
    QTextCursor cursor(edit.document());
    // In "iffy if x" cursor position 2 reads the first "f" of "iffy", 6 reads the "i" of the
    // single "if", and 9 reads "x". Only the middle one may be blue.
    cursor.setPosition(2);
    QVERIFY(cursor.charFormat().foreground().color() != QColor(Qt::blue));
    cursor.setPosition(6);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::blue));
    cursor.setPosition(9);
    QVERIFY(cursor.charFormat().foreground().color() != QColor(Qt::blue));

    // With stMatchCase alone a match may be part of a word, so "iff" is marked inside "iffy".
    edit.SetSearchType(TOrb_richedit::stMatchCase);
    edit.MarkWords(QStringLiteral("iff"), red);
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
}

void TestMemo::richOpenFileFast()
{
    TOrb_richedit edit;
    edit.setPlainText(QStringLiteral("unchanged"));
    QTemporaryDir dir;
    QVERIFY(!edit.OpenFileFast(dir.filePath(QStringLiteral("missing.txt"))));
    QCOMPARE(edit.toPlainText(), QStringLiteral("unchanged"));
    const QString path = dir.filePath(QStringLiteral("file.txt"));
    // The two escaped bytes are one letter in UTF-8, so a reader that took bytes for characters
    // would fail the comparison below.
    QVERIFY(writeFile(path, "one\ntwo \xc3\xa4\n"));
    QVERIFY(edit.OpenFileFast(path));
    QCOMPARE(edit.Lines(), (QStringList{"one", QStringLiteral("two \u00e4")}));

    // Past the cap, or a pipe that would never end: refused, text kept.
    QVERIFY(!edit.OpenFileFast(path, 4));
    QCOMPARE(edit.Lines(), (QStringList{"one", QStringLiteral("two \u00e4")}));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a pipe for reading normally blocks until a writer appears, and here none does, so a
    // plain open would hang the test.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!edit.OpenFileFast(fifo));
    QCOMPARE(edit.Lines(), (QStringList{"one", QStringLiteral("two \u00e4")}));
}

VELLUM_GUI_TEST_MAIN(TestMemo)
#include "tst_memo.moc"
