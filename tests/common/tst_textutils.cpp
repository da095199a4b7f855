/*
 * Checks the text helpers: delimited lists, search and replace, number formatting, wildcard
 * matching, one-line escaping, line normalising and hashing, and bit and binary-digit conversions.
 * Most tests are tables of input and expected output, with round trips where a pair of functions
 * should undo each other. The wildcard matcher is also compared with a slow recursive model kept
 * here, over a complete set of short words produced by a small generator. Tests that change the
 * default locale put the former one back before they compare.
 */
#include "common/textutils.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTest>

#include <limits>

namespace {

// The wildcard scan exactly as first designed: recursive, retrying the rest
// after a "*" at every later position. The real routine must agree with it.
bool referenceMatch(const QString& a, const QString& b)
{
    // i walks through a and j through b. Either side may hold wildcards, so the two are treated
    // alike.
    qsizetype i = 0;
    qsizetype j = 0;
    bool result = true;
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    while (result && i < n && j < m) {
        // This test comes before the star tests, so a question mark facing a star uses up one
        // character on each side. For example "?" against "*b" moves both on by one, leaves the
        // "b" over and fails, and the real matcher must give that answer too.
        if (a[i] == QLatin1Char('?') || b[j] == QLatin1Char('?')) {
            ++i;
            ++j;
        } else if (a[i] == QLatin1Char('*')) {
            // A star at the very end takes all that is left of b. The star itself stays unread
            // here and is skipped by the loop at the bottom.
            if (i == n - 1) {
                j = m;
            } else {
                bool found = false;
                // k starts at j, where the star stands for nothing, and each further step lets it
                // cover one more character.
                for (qsizetype k = j; k < m && !found; ++k)
                    found = referenceMatch(a.mid(i + 1), b.mid(k));
                result = found;
                // The recursion has already judged both remainders, so moving both positions to
                // the end stops the loop and lets the closing checks pass with its result.
                i = n;
                j = m;
            }
        } else if (b[j] == QLatin1Char('*')) {
            // The mirror case: it is reached only when a has no wildcard at this position, and it
            // tries the rest of b at each later place in a.
            if (j == m - 1) {
                i = n;
            } else {
                bool found = false;
                for (qsizetype k = i; k < n && !found; ++k)
                    found = referenceMatch(a.mid(k), b.mid(j + 1));
                result = found;
                i = n;
                j = m;
            }
        } else if (a[i] == b[j]) {
            ++i;
            ++j;
        } else {
            result = false;
        }
    }
    if (!result)
        return false;
    // One text has run out. What remains of the other may consist only of stars, since each of
    // them can stand for nothing: "ab" matches "ab*" but not "ab?".
    if (i >= n) {
        while (j < m && b[j] == QLatin1Char('*'))
            ++j;
        return j >= m;
    }
    while (i < n && a[i] == QLatin1Char('*'))
        ++i;
    return i >= n;
}

// Returns the words of every length from zero to maxLength, the empty one included. Each round
// appends each letter of the alphabet to the words of the round before.
QStringList allWords(const QString& alphabet, int maxLength)
{
    QStringList words{QString()};
    // Holds only the words of the previous length. It starts with the empty word, without which
    // the first round would have nothing to extend.
    QStringList last{QString()};
    for (int len = 1; len <= maxLength; ++len) {
        QStringList longer;
        for (const QString& w : last)
            for (const QChar c : alphabet)
                longer << w + c;
        words << longer;
        last = longer;
    }
    return words;
}

} // namespace

class TestTextUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caretList_data();
    void caretList();
    void splitCaretList_data();
    void splitCaretList();
    void caretListToBar();

    void replaceText_data();
    void replaceText();
    void replaceChar();
    void findTextFrom_data();
    void findTextFrom();
    void findLastText_data();
    void findLastText();
    void nordicCase();

    void intToStrPadded_data();
    void intToStrPadded();
    void formatByteSize_data();
    void formatByteSize();
    void formatByteSizeUsesLocaleSeparator();

    void matchWildcard_data();
    void matchWildcard();
    void matchWildcardAgreesWithRecursiveScan();
    void matchWildcardLongTexts();

    void oneLineEscape_data();
    void oneLineEscape();
    void oneLineUnescape_data();
    void oneLineUnescape();

    void normalizeLine_data();
    void normalizeLine();
    void hashLine_data();
    void hashLine();

    void roundUpFloat_data();
    void roundUpFloat();
    void bits();
    void binaryText_data();
    void binaryText();
};

void TestTextUtils::caretList_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << QStringList() << QString();
    // The caret ends a line instead of separating two, so the last line has one as well and an
    // empty line shows up as two carets in a row.
    QTest::newRow("empty line inside") << QStringList{"a", "", "b"} << QString("a^^b^");
    // Ending each line with a caret is what tells a list with one empty line, "^", from an empty
    // list, which gives an empty text.
    QTest::newRow("one empty line") << QStringList{""} << QString("^");
    QTest::newRow("unicode") << QStringList{QString::fromUtf8("Åsa öl"), "x|y"} << QString::fromUtf8("Åsa öl^x|y^");
}

void TestTextUtils::caretList()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QCOMPARE(JoinCaretList(lines), text);
    QCOMPARE(SplitCaretList(text), lines);
    // The overload that fills a given list must replace the old contents, not append to them.
    QStringList out{"stale"};
    SplitCaretList(text, out);
    QCOMPARE(out, lines);
}

void TestTextUtils::splitCaretList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no caret") << QString("abc") << QStringList();
    // Only a caret completes a line, so the "b" after the last one is not returned.
    QTest::newRow("trailing piece dropped") << QString("a^b") << QStringList{"a"};
    // CR and LF are removed and do not end a line: the text breaks after "ab", yet "abcd" comes
    // back as one piece.
    QTest::newRow("CR LF inside a line joins it") << QString("ab\r\ncd^e^") << QStringList{"abcd", "e"};
    QTest::newRow("edited into lines") << QString("a^\r\nb^\n") << QStringList{"a", "b"};
    QTest::newRow("lone LF and CR") << QString("a\rb\nc^") << QStringList{"abc"};
}

void TestTextUtils::splitCaretList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitCaretList(text), lines);
}

void TestTextUtils::caretListToBar()
{
    QCOMPARE(CaretListToBar("*.obj^*.tmp^"), QString("*.obj|*.tmp|"));
    // The list rules apply here too: the line break vanishes, and the last mask is dropped because
    // no caret follows it.
    QCOMPARE(CaretListToBar("*.obj^\r\n*.tmp"), QString("*.obj|"));
    QCOMPARE(CaretListToBar(QString()), QString());
    QStringList list{"old"};
    SplitStrings("a,b,,c", list, QLatin1Char(','));
    // With another separator the rules stay the same: the empty piece between the two commas is
    // kept and the unfinished "c" is lost.
    QCOMPARE(list, (QStringList{"a", "b", ""}));
    QCOMPARE(JoinStrings({"a", "b"}, QLatin1Char(';')), QString("a;b;"));
}

void TestTextUtils::replaceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all occurrences") << "a.b.c"
                                     << "."
                                     << "--" << false << "a--b--c";
    QTest::newRow("case sensitive") << "Abc abc"
                                    << "abc"
                                    << "x" << false << "Abc x";
    QTest::newRow("ignore case") << "Abc aBC"
                                 << "abc"
                                 << "x" << true << "x x";
    // When the old and new texts are identical nothing changes, even though a search that ignores
    // case would find "Abc" and could turn it into "abc".
    QTest::newRow("old equals new") << "Abc"
                                    << "abc"
                                    << "abc" << true << "Abc";
    // An empty search text would match at every position, so it has to leave the text as it is.
    QTest::newRow("empty old") << "abc"
                               << ""
                               << "x" << false << "abc";
    // Inserted text is not searched again: the two letters become four, where a search restarting
    // at the insertion would go on finding new matches.
    QTest::newRow("new contains old") << "aa"
                                      << "a"
                                      << "aa" << false << "aaaa";
    // The check for identical texts must itself respect case, or this replacement would be
    // skipped.
    QTest::newRow("differs only in case") << "abc"
                                          << "b"
                                          << "B" << false << "aBc";
}

void TestTextUtils::replaceText()
{
    QFETCH(QString, text);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, expected);
    // The text is changed in place, so the variable fetched from the row is also the result.
    ReplaceText(text, oldText, newText, ignoreCase);
    QCOMPARE(text, expected);
}

void TestTextUtils::replaceChar()
{
    QString s("a\\b\\c");
    ReplaceChar(s, QLatin1Char('\\'), QLatin1Char('/'));
    QCOMPARE(s, QString("a/b/c"));
}

void TestTextUtils::findTextFrom_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // Positions count from 1 and 0 means not found, so the "x" at the front is reported as 1. A
    // start below 1 acts like 1.
    QTest::newRow("start 0") << "x"
                             << "xax" << false << 0 << 1;
    QTest::newRow("start 1") << "x"
                             << "xax" << false << 1 << 1;
    // The search begins at the start position itself, here the "a", and the result still counts
    // from the beginning of the text, not from the start.
    QTest::newRow("start 2") << "x"
                             << "xax" << false << 2 << 3;
    QTest::newRow("start negative") << "x"
                                    << "xax" << false << -5 << 1;
    QTest::newRow("start at last") << "x"
                                   << "xax" << false << 3 << 3;
    // A start past the last character is no error; it gives the same 0 as a failed search.
    QTest::newRow("start beyond") << "x"
                                  << "xax" << false << 4 << 0;
    QTest::newRow("not found") << "y"
                               << "xax" << false << 1 << 0;
    QTest::newRow("case differs") << "X"
                                  << "xax" << false << 1 << 0;
    QTest::newRow("ignore case") << "AX"
                                 << "xax" << true << 1 << 2;
    QTest::newRow("ignore case nordic") << QString::fromUtf8("ÖL") << QString::fromUtf8("säöl") << true << 1 << 3;
    QTest::newRow("empty pattern") << ""
                                   << "abc" << false << 1 << 0;
    QTest::newRow("empty text") << "a"
                                << "" << false << 0 << 0;
}

void TestTextUtils::findTextFrom()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, ignoreCase);
    QFETCH(int, start);
    QFETCH(int, expected);
    QCOMPARE(FindTextFrom(pattern, text, ignoreCase, start), expected);
}

void TestTextUtils::findLastText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("expected");
    // Matches may overlap: "aa" fits at 1 and at 2, and the later one counts. Stepping over whole
    // matches from the front would stop at 1.
    QTest::newRow("overlapping") << "aa"
                                 << "aaa" << false << 2;
    QTest::newRow("last of several") << "\\"
                                     << "c:\\a\\b" << false << 5;
    QTest::newRow("none") << "z"
                          << "abc" << false << 0;
    QTest::newRow("ignore case") << "B"
                                 << "abcb" << true << 4;
    QTest::newRow("empty pattern") << ""
                                   << "abc" << false << 0;
}

void TestTextUtils::findLastText()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, ignoreCase);
    QFETCH(int, expected);
    QCOMPARE(FindLastText(pattern, text, ignoreCase), expected);
}

void TestTextUtils::nordicCase()
{
    // The sample sets letters that must change beside letters that must not. General Unicode
    // conversion would also change é and turn ß into "SS", so QString's own case functions would
    // fail here.
    const QString mixed = QString::fromUtf8("AbZ åäöü ÅÄÖÜ éÉ ß 1!");
    QCOMPARE(LowerCaseNordic(mixed), QString::fromUtf8("abz åäöü åäöü éÉ ß 1!"));
    QCOMPARE(UpperCaseNordic(mixed), QString::fromUtf8("ABZ ÅÄÖÜ ÅÄÖÜ éÉ ß 1!"));
}

void TestTextUtils::intToStrPadded_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 4 << qint64(7) << "0007";
    QTest::newRow("no padding") << 0 << qint64(7) << "7";
    // A minimum below zero means no padding, just as zero does.
    QTest::newRow("negative digits") << -3 << qint64(7) << "7";
    QTest::newRow("longer than minimum") << 2 << qint64(12345) << "12345";
    // The minimum counts digits only; the minus sign comes on top, so four digits make five
    // characters.
    QTest::newRow("minus before padding") << 4 << qint64(-7) << "-0007";
    QTest::newRow("zero") << 3 << qint64(0) << "000";
    // This value has no positive counterpart in 64 bits, so an implementation that simply negates
    // it before writing the digits would overflow.
    QTest::newRow("lowest 64-bit") << 1 << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TestTextUtils::intToStrPadded()
{
    QFETCH(int, digits);
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(IntToStrPadded(digits, value), expected);
}

void TestTextUtils::formatByteSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    // Below 1024 the number is written whole, without decimals; 1024 is the first value to use the
    // next unit.
    QTest::newRow("below KB") << qint64(1023) << "1023 Byte(s)";
    QTest::newRow("zero") << qint64(0) << "0 Byte(s)";
    QTest::newRow("negative") << qint64(-5) << "-5 Byte(s)";
    QTest::newRow("1 KB") << qint64(1024) << "1.00 KB";
    QTest::newRow("1.5 KB") << qint64(1536) << "1.50 KB";
    // The unit is chosen from the byte count before rounding: 1048575 / 1024 is about 1023.999,
    // which two decimals turn into 1024.00, still in KB.
    QTest::newRow("just below MB") << qint64(1048575) << "1024.00 KB";
    QTest::newRow("1 MB") << qint64(1048576) << "1.00 MB";
    QTest::newRow("1 GB") << qint64(1073741824) << "1.00 GB";
    // GB is the largest unit expected, so bigger amounts simply get more digits.
    QTest::newRow("many GB") << qint64(5000) * 1073741824 << "5000.00 GB";
}

void TestTextUtils::formatByteSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const QString got = FormatByteSize(bytes);
    // The default goes back before the comparison, because a failing QCOMPARE leaves the function
    // at once and would skip a later restore.
    QLocale::setDefault(saved);
    QCOMPARE(got, expected);
}

void TestTextUtils::formatByteSizeUsesLocaleSeparator()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString kb = FormatByteSize(1536);
    // The value is multiplied in 64 bits; 5000 GB is far beyond what an int can hold.
    const QString gb = FormatByteSize(qint64(5000) * 1073741824);
    QLocale::setDefault(saved);
    QCOMPARE(kb, QString("1,50 KB"));
    // No group separator sneaks into large values.
    QCOMPARE(gb, QString("5000,00 GB"));
}

void TestTextUtils::matchWildcard_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("expected");
    QTest::newRow("extension mask") << "report.txt"
                                    << "*.TXT" << true << true;
    QTest::newRow("extension mask, case kept") << "report.txt"
                                               << "*.TXT" << false << false;
    QTest::newRow("question mark") << "abc"
                                   << "a?c" << true << true;
    // Two texts match only as a whole: an empty mask does not accept everything.
    QTest::newRow("against empty") << "abc"
                                   << "" << true << false;
    QTest::newRow("empty against star") << ""
                                        << "*" << true << true;
    QTest::newRow("both empty") << ""
                                << "" << true << true;
    QTest::newRow("empty against star-x") << ""
                                          << "*x" << true << false;
    // Both sides may be masks: the star in front covers the "a", and the star at the end then
    // stands for the "b".
    QTest::newRow("two masks") << "a*"
                               << "*b" << true << true;
    // The first dot is followed by "bak", so the matcher must go on and try the star at a later
    // dot.
    QTest::newRow("star in middle") << "archive.bak.zip"
                                    << "*.zip" << true << true;
    QTest::newRow("star needs the tail") << "archive.zip.bak"
                                         << "*.zip" << true << false;
    QTest::newRow("question needs a character") << "ab"
                                                << "ab?" << true << false;
    QTest::newRow("star matches nothing") << "ab"
                                          << "ab*" << true << true;
    QTest::newRow("nordic case") << QString::fromUtf8("Ärende.TXT") << QString::fromUtf8("ä*.txt") << true << true;
    // Ignoring case reaches no further than the nordic conversions do, so é and É remain different
    // letters.
    QTest::newRow("other letters keep case")
        << QString::fromUtf8("é.txt") << QString::fromUtf8("É.txt") << true << false;
    // The dot in the mask is an ordinary character, so a name without one is refused.
    QTest::newRow("dot star dot") << "noext"
                                  << "*.*" << true << false;
    // A head and a tail that share characters must not share them in the text.
    QTest::newRow("head and tail overlap") << "ABA"
                                           << "AB*BA" << false << false;
    QTest::newRow("head and tail overlap, mask first") << "AB*BA"
                                                       << "ABA" << false << false;
    // Head and tail may touch with nothing between them: "AB" and "BA" fill the four letters
    // exactly and the star is empty.
    QTest::newRow("head and tail meet") << "ABBA"
                                        << "AB*BA" << false << true;
}

void TestTextUtils::matchWildcard()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, expected);
    QCOMPARE(MatchWildcard(first, second, ignoreCase), expected);
}

void TestTextUtils::matchWildcardAgreesWithRecursiveScan()
{
    // Every pair of words up to four characters over a small alphabet with
    // both wildcards: the quadratic matcher must give the scan's answer.
    const QStringList words = allWords(QStringLiteral("ab*?"), 4);
    // The alphabet has four characters, which gives 1 + 4 + 16 + 64 + 256 = 341 words and 341 ×
    // 341 = 116281 pairs. Both orders of a pair are tried, so wildcards on either side are
    // covered.
    int checked = 0;
    for (const QString& a : words) {
        for (const QString& b : words) {
            const bool want = referenceMatch(a, b);
            if (MatchWildcard(a, b, false) != want)
                QFAIL(qPrintable(QStringLiteral("\"%1\" vs \"%2\": expected %3").arg(a, b).arg(want)));
            ++checked;
        }
    }
    // Guards against passing without a single comparison if the word list ever came out empty.
    QVERIFY(checked > 0);
}

void TestTextUtils::matchWildcardLongTexts()
{
    // Far beyond 255 characters, and a pattern of many stars that would take
    // exponential time if tried naively.
    const QString longName = QString(600, QLatin1Char('a')) + QStringLiteral(".zip");
    QVERIFY(MatchWildcard(longName, QStringLiteral("*.ZIP"), true));
    QVERIFY(!MatchWildcard(longName, QStringLiteral("*.txt"), true));
    // Sixty times "*a" and then a "b". A text of 400 "a" fits all but the last letter, in a vast
    // number of ways, so a matcher that tries them all would not finish.
    QString stars;
    for (int k = 0; k < 60; ++k)
        stars += QStringLiteral("*a");
    stars += QStringLiteral("b");
    const QString text(400, QLatin1Char('a'));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!MatchWildcard(text, stars, false));
    QVERIFY(MatchWildcard(text + QLatin1Char('b'), stars, false));
    // The limit covers both calls above, the failing and the matching one, and is generous enough
    // for slow machines.
    QVERIFY2(timer.elapsed() < 5000, "star-heavy mask did not finish promptly");
}

void TestTextUtils::oneLineEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "C:/Program Files"
                           << "C:/Program Files";
    // Every backslash is doubled, so two in a row become four.
    QTest::newRow("backslashes") << "C:\\a\\\\b"
                                 << "C:\\\\a\\\\\\\\b";
    QTest::newRow("line breaks") << "one\r\ntwo\n"
                                 << "one\\r\\ntwo\\n";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tb";
    // A backslash followed by "n" in the text is not a line break. Doubling the backslash keeps
    // the two apart, so that reading back gives the same two characters.
    QTest::newRow("escape-like text") << "\\n is no break"
                                      << "\\\\n is no break";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextUtils::oneLineEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeOneLine(text), escaped);
    // The purpose of the escaping is that the result fits on one line, so neither line-break
    // character may remain in it.
    QVERIFY(!escaped.contains(u'\n') && !escaped.contains(u'\r'));
    QCOMPARE(UnescapeOneLine(escaped), text);
}

void TestTextUtils::oneLineUnescape_data()
{
    // Forms only other writers make.
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("text");
    // A blank may arrive as \s, although EscapeOneLine leaves blanks as they are. This form is
    // therefore tested in one direction only.
    QTest::newRow("blank") << "a\\sb"
                           << "a b";
    // A pair that is not known keeps its backslash, so a later reader with its own escapes still
    // finds it.
    QTest::newRow("other pair kept for the next level") << "\\\"x\\\" \\$"
                                                        << "\\\"x\\\" \\$";
    // With no character after it the backslash forms no pair; it is kept, and reading must not run
    // past the end.
    QTest::newRow("lone backslash at the end") << "a\\"
                                               << "a\\";
}

void TestTextUtils::oneLineUnescape()
{
    QFETCH(QString, escaped);
    QFETCH(QString, text);
    QCOMPARE(UnescapeOneLine(escaped), text);
}

void TestTextUtils::normalizeLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    // Blanks beside punctuation disappear and so do those at the ends, so lines that differ only
    // in such spacing compare equal.
    QTest::newRow("padded condition") << "  if ( x == y )  "
                                      << "if(x==y)";
    QTest::newRow("comma") << "a , b"
                           << "a,b";
    QTest::newRow("assignment") << "x  =  y ;"
                                << "x=y;";
    // Between two words one blank has to stay, or "int a" would become a different text; longer
    // runs shrink to that one.
    QTest::newRow("words stay apart") << "int   a  b"
                                      << "int a b";
    QTest::newRow("tabs and controls trimmed") << "\t\x01 x \r\n"
                                               << "x";
    // Control characters are removed at the ends only; a tab between words is neither dropped nor
    // turned into a blank.
    QTest::newRow("inner tab kept") << "a\tb"
                                    << "a\tb";
    QTest::newRow("only blanks") << "    "
                                 << "";
    QTest::newRow("bar and backslash") << "a | b \\ c"
                                       << "a|b\\c";
    // Quotes are treated like other punctuation, so blanks just inside a string literal are lost
    // too. The result serves for comparing and cannot replace the line.
    QTest::newRow("quote and angle") << "s = \" x \" < y"
                                     << "s=\"x\"<y";
}

void TestTextUtils::normalizeLine()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeLine(line), expected);
}

void TestTextUtils::hashLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<quint32>("expected");
    // Values of the classic ELF hash on byte strings: for ASCII the 16-bit
    // codes are the same numbers.
    QTest::newRow("empty") << "" << quint32(0);
    QTest::newRow("a") << "a" << quint32(0x61);
    // Each step shifts the sum by four bits and adds the next code: 0x61, then 0x610 + 0x62 =
    // 0x672, then 0x6720 + 0x63 = 0x6783.
    QTest::newRow("abc") << "abc" << quint32(0x6783);
    QTest::newRow("printf") << "printf" << quint32(0x077905a6);
    // Sixteen letters push the sum past 28 bits, so the top four bits are mixed back in and
    // cleared; the shorter rows never get that far.
    QTest::newRow("long folds high bits") << "abcdefghijklmnop" << quint32(0x0bb9a310);
    // A character enters as one 16-bit code, not as two bytes, so a single one gives its own code
    // as the hash.
    QTest::newRow("wide character") << QString(QChar(0x4e2d)) << quint32(0x4e2d);
}

void TestTextUtils::hashLine()
{
    QFETCH(QString, line);
    QFETCH(quint32, expected);
    QCOMPARE(HashLine(line), expected);
}

void TestTextUtils::roundUpFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole") << 2.0 << 2;
    QTest::newRow("fraction") << 2.1 << 3;
    // Up means towards positive infinity, so -2.5 becomes -2 and not -3.
    QTest::newRow("negative") << -2.5 << -2;
    QTest::newRow("tiny positive") << 0.0001 << 1;
    QTest::newRow("zero") << 0.0 << 0;
    // Values outside the range of int stop at its limits; converting them directly would be
    // undefined behaviour in C++.
    QTest::newRow("too large") << 1e20 << std::numeric_limits<int>::max();
    QTest::newRow("too small") << -1e20 << std::numeric_limits<int>::min();
}

void TestTextUtils::roundUpFloat()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RoundUpFloat(value), expected);
}

void TestTextUtils::bits()
{
    int v = 0;
    // The last argument chooses the numbering: false counts bits from 1 and true from 0. Bit 1 is
    // therefore the lowest bit here, and two lines further down it is the second, which makes 1 +
    // 2 = 3.
    SetBitValue(v, 1, true, false);
    QCOMPARE(v, 1);
    SetBitValue(v, 1, true, true);
    QCOMPARE(v, 3);
    // The same number names two different bits: counted from 1, bit 2 is the one just set; counted
    // from 0, it is the next one and still clear.
    QVERIFY(GetBitValue(v, 2, false));
    QVERIFY(!GetBitValue(v, 2, true));
    SetBitValue(v, 0, false, true);
    QCOMPARE(v, 2);
    // Counted from 1, bit 32 is the sign bit, so the highest bit must be reachable as well.
    SetBitValue(v, 32, true, false);
    QCOMPARE(v, int(0x80000002u));
    QVERIFY(GetBitValue(v, 31, true));
    // Bit numbers outside the integer change nothing.
    SetBitValue(v, 0, true, false);
    SetBitValue(v, 40, true, true);
    QCOMPARE(v, int(0x80000002u));
    // All bits of -1 are set, so a false answer can only come from the range check.
    QVERIFY(!GetBitValue(-1, 32, true));
}

void TestTextUtils::binaryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("leading zero") << "0110" << qint64(6) << "110";
    // Leading zeros are never written, so zero has no digits left and becomes an empty text, which
    // in turn reads as zero.
    QTest::newRow("zero is empty") << "0" << qint64(0) << "";
    QTest::newRow("empty") << "" << qint64(0) << "";
    // An unknown character still takes up a place: "1x1" reads as 101, which is 4 + 1 = 5.
    QTest::newRow("other characters count as 0") << "1x1" << qint64(5) << "101";
    // Thirty-two ones must give 4294967295; a 32-bit signed result would turn them into -1.
    QTest::newRow("32 digits") << QString(32, QLatin1Char('1')) << qint64(0xFFFFFFFF) << QString(32, QLatin1Char('1'));
    QTest::newRow("40 digits") << "1" + QString(39, QLatin1Char('0')) << (qint64(1) << 39)
                               << "1" + QString(39, QLatin1Char('0'));
}

void TestTextUtils::binaryText()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(QString, canonical);
    QCOMPARE(BinStrToInt(text), value);
    QCOMPARE(IntToBinStr(value), canonical);
    // The text may lose its leading zeros on the way, but the value has to survive both
    // conversions.
    QCOMPARE(BinStrToInt(IntToBinStr(value)), value);
}

VELLUM_TEST_MAIN(TestTextUtils)
#include "tst_textutils.moc"
