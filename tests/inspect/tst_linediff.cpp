/*
 * Compares the line diff with a small model that fills a complete table of common-suffix lengths
 * and walks it from the start. Hand-written cases fix the output format and the tie rule. Random
 * inputs then go through both the model and DiffLines, which must agree on every output line and
 * on the count. Inputs too large for the table are checked by rebuilding both sides from the steps
 * of DiffLineLists, and the last test covers the memory budget, progress reports and cancelling.
 */
#include "common/textutils.h"
#include "inspect/linediff.h"
#include "testenvironment.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

// Two lines whose normalised form hashes to 0 without being blank: a
// literal reading of "equal hash, and the hash 0 or the same text" would
// match them with each other and with every blank line.
const QString kHashZeroA = QStringLiteral("\uFF21\u0DED,<@");
const QString kHashZeroB = QStringLiteral("\uFF21\u0DED+L@");

// The normalised form decides only whether a line is blank: two blank lines match and a blank
// never matches a non-blank.
bool referenceEqual(const QString& a, const QString& b)
{
    const QString na = NormalizeLine(a);
    const QString nb = NormalizeLine(b);
    if (na.isEmpty() || nb.isEmpty())
        return na.isEmpty() && nb.isEmpty();
    // The raw texts are compared here, so "a = b" and "a=b" stay different whatever they normalise
    // to.
    return HashLine(na) == HashLine(nb) && a == b;
}

// The plain table of suffix LCS lengths (wide cells) and the walk over it.
int referenceDiff(const QStringList& first, const QStringList& second, QStringList& result)
{
    const qsizetype n = first.size();
    const qsizetype m = second.size();
    // The extra row and column stand for an empty rest of either input. They stay 0, so the
    // look-ups at i + 1 and j + 1 need no bounds check.
    std::vector<int> cell(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return cell[size_t(i * (m + 1) + j)]; };
    // Filled from the end, because each cell needs its right, lower and diagonal neighbours.
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) =
                referenceEqual(first[i], second[j]) ? at(i + 1, j + 1) + 1 : std::max(at(i, j + 1), at(i + 1, j));
    }
    result.clear();
    int differences = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n && j < m) {
        if (referenceEqual(first[i], second[j])) {
            // A match puts out the first input's text, which matters for blank lines: "   "
            // against "" gives "0   ".
            result << QLatin1Char('0') + first[i++];
            ++j;
            continue;
        }
        ++differences;
        // A strict comparison, so a tie takes the second input's line. For A,B against B,A both
        // neighbours hold 1, which gives 2B first, then 0A and 1B.
        if (at(i + 1, j) > at(i, j + 1))
            result << QLatin1Char('1') + first[i++];
        else
            result << QLatin1Char('2') + second[j++];
    }
    // One input is used up here, so at most one of these two loops runs, and each line left over
    // counts as a difference.
    for (; i < n; ++i, ++differences)
        result << QLatin1Char('1') + first[i];
    for (; j < m; ++j, ++differences)
        result << QLatin1Char('2') + second[j];
    return differences;
}

QStringList randomLines(QRandomGenerator& random, const QStringList& alphabet, int maxLength)
{
    QStringList lines;
    // bounded() leaves out its upper limit, so the + 1 allows maxLength itself. Length 0 is
    // possible too and yields an empty input.
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        lines << alphabet.at(int(random.bounded(int(alphabet.size()))));
    return lines;
}

// The numbers make the lines of one list distinct, so a line can match only its own counterpart.
QStringList numbered(int count, const QString& prefix)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

} // namespace

// Each slot is a test of its own, and a slot ending in _data supplies the rows for the slot of the
// same name.
class TestLineDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void examples_data();
    void examples();
    void bothEmptyOrNoResultLeavesResultAlone();
    void equalToTheTableOnRandomInputs_data();
    void equalToTheTableOnRandomInputs();
    void largeInputsWithFewChanges();
    void budgetAndCancel();
};

// In the expected lists the first character is 0 for a common line, 1 for one only in the first
// input and 2 for one only in the second. The count covers the 1 and 2 lines, so a replaced line
// counts twice.
void TestLineDiff::examples_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("count");

    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    QTest::newRow("identical") << QStringList{a, b} << QStringList{a, b} << QStringList{"0A", "0B"} << 0;
    QTest::newRow("tie puts the second input's line first")
        << QStringList{a, b} << QStringList{b, a} << QStringList{"2B", "0A", "1B"} << 2;
    QTest::newRow("one changed line") << QStringList{"x", "old", "y"} << QStringList{"x", "new", "y"}
                                      << QStringList{"0x", "2new", "1old", "0y"} << 2;
    QTest::newRow("blanks inside a line count")
        << QStringList{"a = b"} << QStringList{"a=b"} << QStringList{"2a=b", "1a = b"} << 2;
    QTest::newRow("blank lines match, first text kept")
        << QStringList{"x", "   ", "y"} << QStringList{"x", "", "y"} << QStringList{"0x", "0   ", "0y"} << 0;
    QTest::newRow("control characters are blank")
        << QStringList{"\t\r "} << QStringList{QString()} << QStringList{"0\t\r "} << 0;
    QTest::newRow("empty first") << QStringList{} << QStringList{"p", "q", "r"} << QStringList{"2p", "2q", "2r"} << 3;
    QTest::newRow("empty second") << QStringList{"p", "q"} << QStringList{} << QStringList{"1p", "1q"} << 2;
    // The lone "2" is the prefix followed by the blank line's empty text. Dropping either first
    // line leaves one match, z, so the tie rule puts the second input's line ahead.
    QTest::newRow("hash 0 is no blank") << QStringList{kHashZeroA, "z"} << QStringList{"", "z"}
                                        << QStringList{"2", "1" + kHashZeroA, "0z"} << 2;
    QTest::newRow("two hash-0 lines differ")
        << QStringList{kHashZeroA} << QStringList{kHashZeroB} << QStringList{"2" + kHashZeroB, "1" + kHashZeroA} << 2;
}

void TestLineDiff::examples()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, expected);
    QFETCH(int, count);
    // Guards the two hash-0 rows: if hashing or normalising changed, they would still pass but no
    // longer test the special case.
    QCOMPARE(HashLine(NormalizeLine(kHashZeroA)), 0u);
    QCOMPARE(HashLine(NormalizeLine(kHashZeroB)), 0u);

    // Starts filled to show that DiffLines replaces old content instead of appending to it.
    QStringList result{QStringLiteral("stale")};
    QCOMPARE(DiffLines(first, second, &result), count);
    QCOMPARE(result, expected);
}

// Two empty inputs return 0 without clearing the list. A null result also returns 0, even for "a"
// against "b", which would otherwise count 2.
void TestLineDiff::bothEmptyOrNoResultLeavesResultAlone()
{
    QStringList result{QStringLiteral("kept")};
    QCOMPARE(DiffLines({}, {}, &result), 0);
    QCOMPARE(result, QStringList{QStringLiteral("kept")});
    QCOMPARE(DiffLines({QStringLiteral("a")}, {QStringLiteral("b")}, nullptr), 0);
}

void TestLineDiff::equalToTheTableOnRandomInputs_data()
{
    QTest::addColumn<QStringList>("alphabet");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("rounds");

    // Few distinct lines make many ties and long common runs; blank and
    // whitespace-only lines make matches between different texts.
    QTest::newRow("two lines") << QStringList{"a", "b"} << 10 << 4000;
    QTest::newRow("blanks and look-alikes")
        << QStringList{"a", "b", "", " ", "\t", "  \t ", "a ", " a", "x = y", "x=y", kHashZeroA, kHashZeroB} << 12
        << 6000;
    QTest::newRow("longer, mostly equal") << QStringList{"a", "b", "c", "", "}"} << 40 << 1500;
}

void TestLineDiff::equalToTheTableOnRandomInputs()
{
    QFETCH(QStringList, alphabet);
    QFETCH(int, maxLength);
    QFETCH(int, rounds);
    // The fixed seed makes a failing round repeatable, and adding maxLength gives each row its own
    // sequence.
    QRandomGenerator random(20240314u + quint32(maxLength));
    for (int round = 0; round < rounds; ++round) {
        const QStringList first = randomLines(random, alphabet, maxLength);
        QStringList second = randomLines(random, alphabet, maxLength);
        if (round % 3 == 0) {
            // An edited copy, the usual case: a few lines replaced.
            second = first;
            for (qsizetype i = 0; i < second.size(); ++i) {
                if (random.bounded(4) == 0)
                    second[i] = alphabet.at(int(random.bounded(int(alphabet.size()))));
            }
        }
        QStringList expected;
        const int expectedCount = referenceDiff(first, second, expected);
        QStringList result;
        const int count = DiffLines(first, second, &result);
        if (first.isEmpty() && second.isEmpty())
            continue;
        // The inputs are printed before comparing, because a failing QCOMPARE leaves the function
        // at once.
        if (result != expected || count != expectedCount) {
            qWarning() << "first" << first << "second" << second;
            QCOMPARE(result, expected);
            QCOMPARE(count, expectedCount);
        }
    }
}

void TestLineDiff::largeInputsWithFewChanges()
{
    // 100,000 lines with every 97th changed and a block moved: the steps
    // must rebuild both inputs, and the count is the changed lines twice
    // plus the moved block's lines twice.
    QStringList first = numbered(100000, QStringLiteral("line "));
    QStringList second = first;
    int changed = 0;
    for (qsizetype i = 5; i < second.size(); i += 97, ++changed)
        second[i] += QStringLiteral(" changed");
    // Taken after the edits, so the moved block carries its changed lines along.
    const QStringList block = second.mid(50000, 300);
    second.remove(50000, 300);
    second.append(block);

    const DiffOutcome outcome = DiffLineLists(first, second);
    QCOMPARE(outcome.status, DiffStatus::Ok);
    QStringList rebuiltFirst;
    QStringList rebuiltSecond;
    int differences = 0;
    for (const DiffStep& step : outcome.steps) {
        // A negative index means that the step has no line on that side. Common steps have both
        // indexes and so feed both rebuilt lists.
        if (step.first >= 0)
            rebuiltFirst << first.at(step.first);
        if (step.second >= 0)
            rebuiltSecond << second.at(step.second);
        if (step.isCommon())
            QCOMPARE(first.at(step.first), second.at(step.second));
        else
            ++differences;
    }
    QCOMPARE(rebuiltFirst, first);
    QCOMPARE(rebuiltSecond, second);
    QCOMPARE(outcome.differences, differences);
    // Lines changed inside the moved block count once as moved.
    int changedInBlock = 0;
    for (qsizetype i = 5; i < 100000; i += 97)
        changedInBlock += (i >= 50000 && i < 50300) ? 1 : 0;
    // Here 1031 lines are changed, 3 of them (50057, 50154 and 50251) inside the block, so the
    // count is 2 * 1028 + 600 = 2656.
    QCOMPARE(differences, 2 * (changed - changedInBlock) + 2 * 300);
}

void TestLineDiff::budgetAndCancel()
{
    // The prefixes differ, so no line matches and all 3000 + 3000 lines are differences, the
    // costliest case for this size.
    const QStringList first = numbered(3000, QStringLiteral("a"));
    const QStringList second = numbered(3000, QStringLiteral("b"));

    DiffOptions tight;
    // This is 1,048,576 bytes, which the message below shows as 1.00 MB.
    tight.memoryBudget = qint64(1) << 20;
    const DiffOutcome refused = DiffLineLists(first, second, tight);
    QCOMPARE(refused.status, DiffStatus::TooDifferent);
    QVERIFY(refused.steps.isEmpty());
    QCOMPARE(DiffTooDifferentMessage(tight),
             QStringLiteral("The files are too different to compare: the comparison would need more than 1.00 MB "
                            "of memory."));

    // The default budget holds 6,000 differences.
    const DiffOutcome done = DiffLineLists(first, second);
    QCOMPARE(done.status, DiffStatus::Ok);
    QCOMPARE(done.differences, 6000);
    QStringList result;
    QCOMPARE(DiffLines(first, second, &result), 6000);

    std::atomic<bool> cancel{false};
    DiffOptions cancellable;
    int reports = 0;
    cancellable.cancel = &cancel;
    cancellable.progress = [&](int percent) {
        // A failure here is recorded but returns only from the lambda, so the comparison itself
        // carries on.
        QVERIFY(percent >= 0 && percent <= 100);
        if (++reports == 3)
            cancel = true;
    };
    QCOMPARE(DiffLineLists(first, second, cancellable).status, DiffStatus::Cancelled);
    // The flag is set during the third report, so exactly 3 shows that no further progress is
    // reported after cancelling.
    QCOMPARE(reports, 3);
}

VELLUM_TEST_MAIN(TestLineDiff)
#include "tst_linediff.moc"
