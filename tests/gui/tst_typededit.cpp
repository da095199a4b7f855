/*
 * Drives TOrb_edit with real key, focus and clipboard events. Keys are filtered one by one as they
 * are typed, while pasted text and text set by the program stay as they are until Enter, loss of
 * focus, Filter() or certain setters clean the whole field. Cleaning drops misplaced characters,
 * rounds to the set decimals, applies the value range and puts a zero into an empty float or
 * hexadecimal field. The as... accessors convert between the text and numbers, and focus and mouse
 * events choose the colours and font.
 */
#include "components/typededit.h"
#include "guitestmain.h"

#include <QClipboard>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

class TestTypedEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Makes the comma the decimal separator whatever the machine's own settings are; the expected
    // texts below depend on it.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void defaults();
    void wholeNumberTyping();
    void decimalFieldLikeHours();
    void hexAndBinary();
    void conversions();
    void readOnlyDiscardsTypingOnly();
    void enterReachesDefaultButton();
    void rangeSettersIgnoreBadBounds();
    void look();
    void roundedCorners();

private:
    void focusOn(TOrb_edit& edit);
};

// Gives a top-level edit real keyboard focus. Activation goes through the window system, so it has
// to be waited for. A failed check returns only from this helper; the calling slot runs on,
// already marked as failed.
void TestTypedEdit::focusOn(TOrb_edit& edit)
{
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    edit.setFocus();
    QTRY_VERIFY(edit.hasFocus());
}

void TestTypedEdit::defaults()
{
    TOrb_edit edit;
    QCOMPARE(edit.EditMode(), mTextEdit);
    QCOMPARE(edit.Decimals(), 2);
    QVERIFY(!edit.ValueRange());
    QCOMPARE(edit.ColorIn(), QColor(202, 255, 202));
    QCOMPARE(edit.ColorMouse(), QColor(255, 255, 183));
    QCOMPARE(edit.ColorOut(), QColor(Qt::white));
    QCOMPARE(edit.Color(), QColor(Qt::white));
    QCOMPARE(edit.EllipticRadius(), 5);
    QCOMPARE(edit.size(), QSize(80, 22));
}

void TestTypedEdit::wholeNumberTyping()
{
    TOrb_edit edit;
    edit.SetEditMode(mNumEdit);
    focusOn(edit);
    // A minus is accepted only as the first character, so the second minus and the letter are
    // dropped and -123 remains.
    QTest::keyClicks(&edit, QStringLiteral("-12-a3"));
    QCOMPARE(edit.text(), QStringLiteral("-123"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("-12"));

    // Pasted text is cleaned on Enter.
    edit.clear();
    // Pasting bypasses the key filter, so the stray minus stays in the text until Enter removes
    // it.
    QGuiApplication::clipboard()->setText(QStringLiteral("+12-3"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("+12-3"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), QStringLiteral("+123"));
    QCOMPARE(edit.asInteger(), qint64(123));

    // The port field: written and read as a whole number.
    edit.asInteger(21);
    QCOMPARE(edit.text(), QStringLiteral("21"));
    QCOMPARE(edit.asFloat(), 21.0);
}

void TestTypedEdit::decimalFieldLikeHours()
{
    QWidget window;
    // Two fields share one window so that focus can move between them: losing focus is what cleans
    // the hours field.
    auto* hours = new TOrb_edit(&window);
    auto* other = new TOrb_edit(&window);
    other->move(0, 30);
    hours->SetEditMode(mFloatEdit);
    hours->SetDecimals(1);
    hours->setText(QStringLiteral("0,0"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    hours->setFocus();
    QTRY_VERIFY(hours->hasFocus());

    hours->clear();
    // The leading comma is refused, then 2,26 goes in as typed. The limit of one decimal is not
    // applied while typing; leaving the field rounds it to 2,3.
    QTest::keyClicks(hours, QStringLiteral(",2,26"));
    QCOMPARE(hours->text(), QStringLiteral("2,26"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(hours->text(), QStringLiteral("2,3"));
    QCOMPARE(hours->asFloat(), 2.3);

    hours->setFocus();
    QTRY_VERIFY(hours->hasFocus());
    hours->selectAll();
    // A field may be empty while it is edited. On leaving it becomes zero, written with the set
    // number of decimals.
    QTest::keyClick(hours, Qt::Key_Backspace);
    QCOMPARE(hours->text(), QString());
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(hours->text(), QStringLiteral("0,0"));

    // Written by the program in general format, rounded only by the next cleaning.
    hours->asFloat(1.25);
    QCOMPARE(hours->text(), QStringLiteral("1,25"));
    // A half rounds away from zero: 1.25 is exact in binary, and rounding halves to even would
    // give 1,2.
    hours->Filter();
    QCOMPARE(hours->text(), QStringLiteral("1,3"));
    hours->setText(QStringLiteral("-2,7"));
    // The fraction is cut off towards zero: -2,7 gives -2, not -3.
    QCOMPARE(hours->asInteger(), qint64(-2));
}

void TestTypedEdit::hexAndBinary()
{
    TOrb_edit edit;
    edit.SetEditMode(mHexEdit);
    // Switching the mode cleans the text: an empty hexadecimal field reads "0".
    QCOMPARE(edit.text(), QStringLiteral("0"));
    focusOn(edit);
    edit.clear();
    // Only the G is refused, and the accepted letter keeps its case.
    QTest::keyClicks(&edit, QStringLiteral("fG1"));
    QCOMPARE(edit.text(), QStringLiteral("f1"));
    edit.clear();
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), QStringLiteral("0"));

    // The setter writes decimal digits even in hexadecimal mode, but the getter reads the text as
    // hexadecimal: 255 comes back as 2*256 + 5*16 + 5 = 597. Writing and reading are therefore not
    // inverses in this mode.
    edit.asInteger(255);
    QCOMPARE(edit.text(), QStringLiteral("255"));
    edit.Filter();
    QCOMPARE(edit.asInteger(), qint64(597));
    QCOMPARE(edit.asBinary(), QStringLiteral("1001010101"));

    edit.SetEditMode(nBinEdit);
    edit.SetValueRange(true);
    edit.SetValueMax(5);
    edit.clear();
    // The 2 is refused, leaving 111, which is 7. The range is not applied while typing; Enter
    // clamps the value to 5, binary 101.
    QTest::keyClicks(&edit, QStringLiteral("1121"));
    QCOMPARE(edit.text(), QStringLiteral("111"));
    QTest::keyClick(&edit, Qt::Key_Enter);
    QCOMPARE(edit.text(), QStringLiteral("101"));
    QCOMPARE(edit.asInteger(), qint64(5));
    // Text given to the setter is cleaned at once: the a and the 2 are dropped.
    edit.asBinary(QStringLiteral("10a21"));
    QCOMPARE(edit.text(), QStringLiteral("101"));
}

void TestTypedEdit::conversions()
{
    TOrb_edit edit;
    edit.SetEditMode(mFloatEdit);
    edit.SetDecimals(0);
    edit.asFloat(7.5);
    QCOMPARE(edit.Multiply(2), 15.0);
    QCOMPARE(edit.text(), QStringLiteral("15"));
    // Multiply() and Divide() write the unrounded result, so 3,75 appears although Decimals is 0.
    QCOMPARE(edit.Divide(4), 3.75);
    QCOMPARE(edit.text(), QStringLiteral("3,75"));
    // Dividing by zero yields 0 and writes it into the field.
    QCOMPARE(edit.Divide(0), 0.0);
    QCOMPARE(edit.text(), QStringLiteral("0"));
    edit.asDateTime(45000.5);
    QCOMPARE(edit.asDateTime(), 45000.5);
    edit.setText(QStringLiteral("1,2,3"));
    // Text that is not a number reads as 0; with two commas no leading part such as 1,2 is used.
    QCOMPARE(edit.asFloat(), 0.0);
}

void TestTypedEdit::readOnlyDiscardsTypingOnly()
{
    TOrb_edit edit;
    edit.SetEditMode(mNumEdit);
    edit.SetReadOnly(true);
    edit.setText(QStringLiteral("42"));
    focusOn(edit);
    // Puts the cursor behind the text without selecting it, so Backspace would have a digit to
    // delete if the field let it through.
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("17"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("42"));
    edit.asInteger(7);
    QCOMPARE(edit.text(), QStringLiteral("7"));
}

void TestTypedEdit::enterReachesDefaultButton()
{
    TOrb_edit edit;
    edit.SetEditMode(mFloatEdit);
    edit.SetDecimals(1);
    QCOMPARE(edit.text(), QStringLiteral("0,0"));
    focusOn(edit);
    edit.clear();
    // Enter has to clean the text and still emit returnPressed exactly once; swallowing the key
    // would keep it from a dialog's default button.
    QSignalSpy returned(&edit, &QLineEdit::returnPressed);
    QTest::keyClicks(&edit, QStringLiteral("3,14"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(returned.count(), 1);
    QCOMPARE(edit.text(), QStringLiteral("3,1"));
}

void TestTypedEdit::rangeSettersIgnoreBadBounds()
{
    TOrb_edit edit;
    edit.SetEditMode(mNumEdit);
    // A minimum above the default maximum of 0 is refused.
    edit.SetValueMin(10);
    QCOMPARE(edit.ValueMin(), 0.0);
    // The order matters: once the maximum is 20, a minimum of 10 is accepted. The later maximum of
    // 5 lies below that minimum and is refused in turn.
    edit.SetValueMax(20);
    edit.SetValueMin(10);
    QCOMPARE(edit.ValueMin(), 10.0);
    edit.SetValueMax(5);
    QCOMPARE(edit.ValueMax(), 20.0);
    edit.SetValueRange(true);
    edit.setText(QStringLiteral("99"));
    edit.Filter();
    QCOMPARE(edit.text(), QStringLiteral("20"));
    edit.setText(QStringLiteral("3"));
    // An accepted bound cleans the text at once, without Filter(): 3 rises to the minimum of 10.
    edit.SetValueMax(30);
    QCOMPARE(edit.text(), QStringLiteral("10"));
}

void TestTypedEdit::look()
{
    QWidget window;
    auto* edit = new TOrb_edit(&window);
    auto* other = new TOrb_edit(&window);
    other->move(0, 40);
    // Bold marks the editing look and italic the hover look, so the font alone tells which one is
    // applied.
    QFont bold = edit->font();
    bold.setBold(true);
    edit->SetFontEditing(TOrb_font(bold, Qt::black));
    QFont italic = edit->font();
    italic.setItalic(true);
    edit->SetFontMouseOver(TOrb_font(italic, Qt::blue));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    // The event is sent by hand because the real pointer may be anywhere on the screen.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(edit, &enter);
    QCOMPARE(edit->Color(), QColor(255, 255, 183));
    QVERIFY(edit->font().italic());
    QCOMPARE(edit->CurrentFont().color, QColor(Qt::blue));

    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // The editing look takes precedence over the hover look, and the Leave event below must not
    // disturb it while the field has focus.
    QCOMPARE(edit->Color(), QColor(202, 255, 202));
    QVERIFY(edit->font().bold());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit, &leave);
    QCOMPARE(edit->Color(), QColor(202, 255, 202));
    QVERIFY(edit->font().bold());

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(edit->Color(), QColor(Qt::white));
    QVERIFY(!edit->font().bold());
    QVERIFY(!edit->font().italic());
    // The other field never had a special look, so its colour serves as the normal one.
    QCOMPARE(edit->CurrentFont().color, other->CurrentFont().color);

    // Disabled while it is edited: it drops the editing look, takes no hover
    // look, and keeps the style's disabled colours.
    edit->setFocus();
    // Waits for the bold font rather than for focus, so the editing look is certainly on before
    // the field is disabled.
    QTRY_VERIFY(edit->font().bold());
    edit->setEnabled(false);
    QVERIFY(!edit->font().bold());
    QEnterEvent again(QPointF(5, 5), QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(edit, &again);
    QVERIFY(!edit->font().italic());
    QCOMPARE(edit->Color(), QColor(Qt::white));
    QCOMPARE(edit->palette().color(QPalette::Disabled, QPalette::Text),
             QApplication::palette(edit).color(QPalette::Disabled, QPalette::Text));
}

void TestTypedEdit::roundedCorners()
{
    TOrb_edit edit;
    edit.resize(80, 22);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // An empty mask means that the widget is not clipped, so this is the plain rectangular state.
    QVERIFY(edit.mask().isEmpty());
    edit.SetElliptic(true);
    QVERIFY(!edit.mask().isEmpty());
    QVERIFY(!edit.mask().contains(QPoint(0, 0)));
    QVERIFY(edit.mask().contains(QPoint(40, 11)));
    // The mask has to be rebuilt on resize: the point (110, 15) lies outside the old width of 80
    // and would be clipped by a stale mask.
    edit.resize(120, 30);
    QVERIFY(edit.mask().contains(QPoint(110, 15)));
    edit.SetElliptic(false);
    QVERIFY(edit.mask().isEmpty());
}

VELLUM_GUI_TEST_MAIN(TestTypedEdit)
#include "tst_typededit.moc"
