/*
 * Checks the TypedText functions against tables of single keys, typed or pasted texts, and
 * readings of text as numbers. QtTest runs a slot that has a _data partner once for each row, and
 * the slot fetches the columns by name. The edit mode travels through the tables as an int and is
 * cast back to torbeditmode at the call. All slots share the process-wide default locale, which is
 * set before the first of them and set to C after the last.
 */
#include "common/typedtext.h"
#include "testenvironment.h"

#include <QLocale>
#include <QTest>

// The decimal field of the revision dialog writes "0,0": the cases run
// under a comma locale, so a hard-coded point would show up here.
class TestTypedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QLocale objects constructed without arguments take this default, so it must be in force
    // before the first slot makes one.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void checkKey_data();
    void checkKey();
    void filter_data();
    void filter();
    void readings_data();
    void readings();
    void floatText();
};

void TestTypedText::checkKey_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QChar>("key");
    // Positions count from 1: a sign passes at 1 and is refused at 2.
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("whole: minus first") << int(mNumEdit) << QChar(u'-') << 1 << true;
    QTest::newRow("whole: plus first") << int(mNumEdit) << QChar(u'+') << 1 << true;
    QTest::newRow("whole: minus after a digit") << int(mNumEdit) << QChar(u'-') << 2 << false;
    QTest::newRow("whole: digit later") << int(mNumEdit) << QChar(u'7') << 5 << true;
    QTest::newRow("whole: comma") << int(mNumEdit) << QChar(u',') << 2 << false;
    QTest::newRow("whole: backspace") << int(mNumEdit) << QChar(u'\b') << 3 << true;
    QTest::newRow("whole: return") << int(mNumEdit) << QChar(u'\r') << 3 << true;
    // The separator needs something before it: refused as the first character, accepted from
    // position 2 on.
    QTest::newRow("decimal: separator first") << int(mFloatEdit) << QChar(u',') << 1 << false;
    QTest::newRow("decimal: separator later") << int(mFloatEdit) << QChar(u',') << 2 << true;
    QTest::newRow("decimal: point is not the separator") << int(mFloatEdit) << QChar(u'.') << 2 << false;
    QTest::newRow("decimal: minus later") << int(mFloatEdit) << QChar(u'-') << 2 << false;
    QTest::newRow("decimal: minus first") << int(mFloatEdit) << QChar(u'-') << 1 << true;
    QTest::newRow("text: anything") << int(mTextEdit) << QChar(u'\u00e4') << 4 << true;
    QTest::newRow("hex: G") << int(mHexEdit) << QChar(u'G') << 1 << false;
    QTest::newRow("hex: f") << int(mHexEdit) << QChar(u'f') << 3 << true;
    QTest::newRow("hex: minus") << int(mHexEdit) << QChar(u'-') << 1 << false;
    QTest::newRow("binary: 1") << int(nBinEdit) << QChar(u'1') << 9 << true;
    QTest::newRow("binary: 2") << int(nBinEdit) << QChar(u'2') << 1 << false;
    // U+0663 is the Arabic-Indic digit three, for which QChar::isDigit() is true; only a check
    // against the ASCII digits refuses it.
    QTest::newRow("restricted: wide digit") << int(mNumEdit) << QChar(u'\u0663') << 1 << false;
}

void TestTypedText::checkKey()
{
    QFETCH(int, mode);
    QFETCH(QChar, key);
    QFETCH(int, position);
    QFETCH(bool, accepted);

    // CheckKey() changes the key it is given, so it works on a copy and the fetched one stays for
    // the comparison. A refused key comes back as the null QChar, an accepted one unchanged.
    QChar k = key;
    QCOMPARE(TypedText::CheckKey(torbeditmode(mode), k, position), accepted);
    QCOMPARE(k, accepted ? key : QChar());
}

void TestTypedText::filter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("rangeOn");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("expected");

    // A sign survives only in first place: the plus stays, the minus between the digits is dropped
    // and the digits close up.
    QTest::newRow("whole: pasted signs") << int(mNumEdit) << "+12-3" << 2 << false << 0.0 << 0.0 << "+123";
    // The limits may be fractions while the result is whole: 250 is clamped to 99.9 and cut to 99;
    // in the next row -5 is raised to 1.5 and cut to 1.
    QTest::newRow("whole: above range") << int(mNumEdit) << "250" << 2 << true << 1.0 << 99.9 << "99";
    QTest::newRow("whole: below range") << int(mNumEdit) << "-5" << 2 << true << 1.5 << 10.0 << "1";
    // A range counts only when max is greater than min, so 5 to 5 limits nothing even though it is
    // switched on.
    QTest::newRow("whole: range with max not above min") << int(mNumEdit) << "250" << 2 << true << 5.0 << 5.0 << "250";
    QTest::newRow("decimal: rounds to one place") << int(mFloatEdit) << "2,26" << 1 << false << 0.0 << 0.0 << "2,3";
    QTest::newRow("decimal: empty") << int(mFloatEdit) << "" << 1 << false << 0.0 << 0.0 << "0,0";
    // Text that does not convert as a whole becomes zero in the asked number of places, the same
    // result as empty text.
    QTest::newRow("decimal: two separators") << int(mFloatEdit) << "1,2,3" << 1 << false << 0.0 << 0.0 << "0,0";
    QTest::newRow("decimal: letters dropped") << int(mFloatEdit) << "1a,5" << 2 << false << 0.0 << 0.0 << "1,50";
    QTest::newRow("decimal: clamped") << int(mFloatEdit) << "12,5" << 1 << true << 0.0 << 10.0 << "10,0";
    QTest::newRow("decimal: no decimals keeps text") << int(mFloatEdit) << "1,25" << 0 << false << 0.0 << 0.0 << "1,25";
    // Rounded to one place, -0.01 is a negative zero; its sign must not reach the text.
    QTest::newRow("decimal: tiny negative has no sign")
        << int(mFloatEdit) << "-0,01" << 1 << false << 0.0 << 0.0 << "0,0";
    QTest::newRow("text: untouched") << int(mTextEdit) << " a-b " << 2 << true << 0.0 << 5.0 << " a-b ";
    QTest::newRow("hex: empty") << int(mHexEdit) << "" << 2 << false << 0.0 << 0.0 << "0";
    // The limits are plain numbers whatever the base of the text: ff is 255, is clamped to 16 and
    // is written as hex 10. Likewise binary 111 is 7, is clamped to 5 and gives 101.
    QTest::newRow("hex: clamped") << int(mHexEdit) << "ff" << 2 << true << 0.0 << 16.0 << "10";
    QTest::newRow("hex: letters") << int(mHexEdit) << "xyz1f" << 2 << false << 0.0 << 0.0 << "1f";
    QTest::newRow("binary: clamped") << int(nBinEdit) << "111" << 2 << true << 0.0 << 5.0 << "101";
    QTest::newRow("binary: other digits dropped") << int(nBinEdit) << "1021" << 2 << false << 0.0 << 0.0 << "101";
}

void TestTypedText::filter()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, rangeOn);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, expected);

    TypedText::Range range;
    range.on = rangeOn;
    range.min = min;
    range.max = max;
    QCOMPARE(TypedText::Filter(text, torbeditmode(mode), decimals, range), expected);
}

void TestTypedText::readings_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<double>("asFloat");

    QTest::newRow("decimal truncates towards zero") << int(mFloatEdit) << "-2,7" << qint64(-2) << -2.7;
    QTest::newRow("whole read as float") << int(mNumEdit) << "21" << qint64(21) << 21.0;
    QTest::newRow("whole with sign") << int(mNumEdit) << "+123" << qint64(123) << 123.0;
    // Digits alone are still read in base 16: 2*256 + 5*16 + 5 = 597.
    QTest::newRow("hex digits") << int(mHexEdit) << "255" << qint64(597) << 597.0;
    QTest::newRow("hex letters") << int(mHexEdit) << "fF" << qint64(255) << 255.0;
    QTest::newRow("binary") << int(nBinEdit) << "0110" << qint64(6) << 6.0;
    // One bad character voids the whole text: the reading is 0, not the leading 12.
    QTest::newRow("unconvertible") << int(mNumEdit) << "12a" << qint64(0) << 0.0;
    QTest::newRow("two separators") << int(mFloatEdit) << "1,2,3" << qint64(0) << 0.0;
    QTest::newRow("text mode") << int(mTextEdit) << "7" << qint64(7) << 7.0;
    QTest::newRow("empty") << int(mHexEdit) << "" << qint64(0) << 0.0;
}

void TestTypedText::readings()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(qint64, asInteger);
    QFETCH(double, asFloat);

    QCOMPARE(TypedText::AsInteger(text, torbeditmode(mode)), asInteger);
    // QCOMPARE allows doubles a small relative difference, but an expected 0.0 matches nothing
    // except zero.
    QCOMPARE(TypedText::AsFloat(text, torbeditmode(mode)), asFloat);
}

void TestTypedText::floatText()
{
    QCOMPARE(TypedText::FloatText(2.5), QStringLiteral("2,5"));
    // No grouping: German number text could otherwise read 1.234.567,25.
    QCOMPARE(TypedText::FloatText(1234567.25), QStringLiteral("1234567,25"));
    QCOMPARE(TypedText::FloatText(0), QStringLiteral("0"));
}

VELLUM_TEST_MAIN(TestTypedText)
#include "tst_typedtext.moc"
