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

// A line's normalised form and its hash, worked out once per line.
struct ReferenceLine
{
    QString text;
    bool blank = false;
    quint32 hash = 0;
};

QVector<ReferenceLine> referenceLines(const QStringList& lines)
{
    QVector<ReferenceLine> result;
    for (const QString& line : lines) {
        const QString normal = NormalizeLine(line);
        result.append({line, normal.isEmpty(), HashLine(normal)});
    }
    return result;
}

bool referenceEqual(const ReferenceLine& a, const ReferenceLine& b)
{
    if (a.blank || b.blank)
        return a.blank && b.blank;
    return a.hash == b.hash && a.text == b.text;
}

// The plain table of suffix LCS lengths (wide cells) and the walk over it.
int referenceDiff(const QStringList& firstLines, const QStringList& secondLines, QStringList& result)
{
    const QVector<ReferenceLine> first = referenceLines(firstLines);
    const QVector<ReferenceLine> second = referenceLines(secondLines);
    const qsizetype n = first.size();
    const qsizetype m = second.size();
    std::vector<int> cell(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> int& { return cell[size_t(i * (m + 1) + j)]; };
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
            result << QLatin1Char('0') + first[i++].text;
            ++j;
            continue;
        }
        ++differences;
        if (at(i + 1, j) > at(i, j + 1))
            result << QLatin1Char('1') + first[i++].text;
        else
            result << QLatin1Char('2') + second[j++].text;
    }
    for (; i < n; ++i, ++differences)
        result << QLatin1Char('1') + first[i].text;
    for (; j < m; ++j, ++differences)
        result << QLatin1Char('2') + second[j].text;
    return differences;
}

// The result lines ("0", "1" or "2" and the line) of an outcome.
QStringList resultLines(const QStringList& first, const QStringList& second, const DiffOutcome& outcome)
{
    QStringList result;
    for (const DiffStep& step : outcome.steps) {
        if (step.isCommon())
            result << QLatin1Char('0') + first.at(step.first);
        else if (step.onlyInFirst())
            result << QLatin1Char('1') + first.at(step.first);
        else
            result << QLatin1Char('2') + second.at(step.second);
    }
    return result;
}

// The steps hold every line of both inputs once, in order, common ones
// equal; returns the steps that are not common.
int checkedDifferences(const QStringList& first, const QStringList& second, const DiffOutcome& outcome)
{
    QStringList rebuiltFirst;
    QStringList rebuiltSecond;
    int differences = 0;
    for (const DiffStep& step : outcome.steps) {
        if (step.first >= 0)
            rebuiltFirst << first.at(step.first);
        if (step.second >= 0)
            rebuiltSecond << second.at(step.second);
        if (step.isCommon() && first.at(step.first) != second.at(step.second))
            return -1;
        differences += step.isCommon() ? 0 : 1;
    }
    return rebuiltFirst == first && rebuiltSecond == second ? differences : -1;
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
    void largeInputsFarApartInLinearMemory();
    void moreDifferencesThanAnyWaveStore();
    void anyNumbers();
    void cancel();
    void workLimit();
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
    QTest::addColumn<QStringList>("secondAlphabet");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("storeLimit");
    QTest::addColumn<bool>("useBound");

    // Few distinct lines make many ties and long common runs; blank and
    // whitespace-only lines make matches between different texts; lines of
    // one input only are stepped over without the search.
    const QStringList two{"a", "b"};
    const QStringList lookAlikes{"a", "b", "", " ", "\t", "  \t ", "a ", " a", "x = y", "x=y", kHashZeroA, kHashZeroB};
    const QStringList some{"a", "b", "c", "", "}"};
    const QStringList mine{"a", "b", "c", "p", "q", "r", ""};
    const QStringList theirs{"a", "b", "c", "x", "y", "z", " "};
    // A store of a few entries divides every walk down to two differences.
    for (const int store : {0, 1}) {
        for (const bool bound : {true, false}) {
            const QByteArray how = QByteArray(store ? ", divided" : ", stored") + (bound ? ", bounded" : "");
            const auto row = [&how](const char* name) -> QTestData& {
                return QTest::newRow(QByteArray(name + how).constData());
            };
            row("two lines") << two << two << 10 << 3000 << store << bound;
            row("blanks and look-alikes") << lookAlikes << lookAlikes << 12 << 3000 << store << bound;
            row("longer, mostly equal") << some << some << 40 << 800 << store << bound;
            row("lines of one input only") << mine << theirs << 24 << 2000 << store << bound;
        }
    }
}

void TestLineDiff::equalToTheTableOnRandomInputs()
{
    QFETCH(QStringList, alphabet);
    QFETCH(QStringList, secondAlphabet);
    QFETCH(int, maxLength);
    QFETCH(int, rounds);
    QFETCH(int, storeLimit);
    QFETCH(bool, useBound);
    DiffOptions options;
    options.storeLimit = storeLimit;
    options.useBound = useBound;
    QRandomGenerator random(20240314u + quint32(maxLength));
    for (int round = 0; round < rounds; ++round) {
        const QStringList first = randomLines(random, alphabet, maxLength);
        QStringList second = randomLines(random, secondAlphabet, maxLength);
        if (round % 3 == 0) {
            // An edited copy, the usual case: a few lines replaced.
            second = first;
            for (qsizetype i = 0; i < second.size(); ++i) {
                if (random.bounded(4) == 0)
                    second[i] = secondAlphabet.at(int(random.bounded(int(secondAlphabet.size()))));
            }
        }
        QStringList expected;
        const int expectedCount = referenceDiff(first, second, expected);
        const DiffOutcome outcome = DiffLineLists(first, second, options);
        const QStringList result = resultLines(first, second, outcome);
        if (result != expected || outcome.differences != expectedCount) {
            qWarning() << "first" << first << "second" << second;
            QCOMPARE(result, expected);
            QCOMPARE(outcome.differences, expectedCount);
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
    const QStringList block = second.mid(50000, 300);
    second.remove(50000, 300);
    second.append(block);

    const DiffOutcome outcome = DiffLineLists(first, second);
    QCOMPARE(outcome.status, DiffStatus::Ok);
    const int differences = checkedDifferences(first, second, outcome);
    QCOMPARE(outcome.differences, differences);
    // Lines changed inside the moved block count once as moved.
    int changedInBlock = 0;
    for (qsizetype i = 5; i < 100000; i += 97)
        changedInBlock += (i >= 50000 && i < 50300) ? 1 : 0;
    QCOMPARE(differences, 2 * (changed - changedInBlock) + 2 * 300);
}

// Two inputs of 3,000 lines from a few texts, in another order: thousands
// of differences, no line of one input only, and no anchor for the bound.
// Once the whole table needed 9,000,000 cells and the waves of the search
// hundreds of megabytes; the divided walk gives the table's result with a
// store of a few thousand entries.
void TestLineDiff::largeInputsFarApartInLinearMemory()
{
    QRandomGenerator random(7);
    const QStringList alphabet{"{", "}", "", "return 0;", "x++;"};
    QStringList first;
    QStringList second;
    for (int i = 0; i < 3000; ++i) {
        first << alphabet.at(int(random.bounded(5)));
        second << alphabet.at(int(random.bounded(5)));
    }
    QStringList expected;
    const int expectedCount = referenceDiff(first, second, expected);
    QVERIFY(expectedCount > 1500);
    DiffOptions options;
    options.storeLimit = 4096;
    const DiffOutcome outcome = DiffLineLists(first, second, options);
    QCOMPARE(outcome.status, DiffStatus::Ok);
    QCOMPARE(outcome.differences, expectedCount);
    QCOMPARE(resultLines(first, second, outcome), expected);
}

// 14,000 differences between two inputs of 20,000 lines: the waves of a
// search that kept them all would take about 400 MB (the old refusal came
// at 256 MB). The result must still rebuild both inputs and keep the
// longest common subsequence, measured here with two rows of the table.
void TestLineDiff::moreDifferencesThanAnyWaveStore()
{
    QRandomGenerator random(11);
    const QStringList alphabet{"{", "}", "return 0;", "x++;"};
    QStringList first;
    QStringList second;
    std::vector<int> a;
    std::vector<int> b;
    for (int i = 0; i < 20000; ++i) {
        a.push_back(int(random.bounded(4)));
        b.push_back(int(random.bounded(4)));
        first << alphabet.at(a.back());
        second << alphabet.at(b.back());
    }
    const DiffOutcome outcome = DiffLineLists(first, second);
    QCOMPARE(outcome.status, DiffStatus::Ok);
    QCOMPARE(checkedDifferences(first, second, outcome), outcome.differences);

    std::vector<int> row(size_t(second.size()) + 1, 0);
    std::vector<int> below(row);
    for (qsizetype i = first.size() - 1; i >= 0; --i) {
        for (qsizetype j = second.size() - 1; j >= 0; --j)
            row[size_t(j)] = a[size_t(i)] == b[size_t(j)] ? below[size_t(j) + 1] + 1
                                                          : std::max(row[size_t(j) + 1], below[size_t(j)]);
        std::swap(row, below);
    }
    const int common = below[0];
    QCOMPARE(outcome.differences, int(first.size() + second.size()) - 2 * common);
    QVERIFY2(outcome.differences > 12000, qPrintable(QString::number(outcome.differences)));
}

// Any numbers compare, negative and far apart ones too (no table of them is made).
void TestLineDiff::anyNumbers()
{
    const int first[] = {-7, 5, 2000000000, -7, 3};
    const int second[] = {5, -7, 2000000000, 3, -1};
    const DiffOutcome outcome = DiffSequences(first, 5, second, 5);
    QCOMPARE(outcome.status, DiffStatus::Ok);
    QStringList walk;
    for (const DiffStep& step : outcome.steps)
        walk << (step.isCommon()          ? QStringLiteral("0")
                     : step.onlyInFirst() ? QStringLiteral("1")
                                          : QStringLiteral("2"));
    QCOMPARE(walk, (QStringList{"2", "0", "1", "0", "1", "0", "2"}));
    QCOMPARE(outcome.differences, 4);
}

void TestLineDiff::cancel()
{
    const QStringList first = numbered(3000, QStringLiteral("a"));
    QStringList second = first;
    for (qsizetype i = 0; i < second.size(); i += 2)
        second[i] = first.at(second.size() - 1 - i);
    CancelFlag stop;
    DiffOptions cancellable;
    int reports = 0;
    cancellable.cancel = &stop;
    cancellable.progress = [&](int percent) {
        QVERIFY(percent >= 0 && percent <= 100);
        if (++reports == 3)
            stop.request();
    };
    const DiffOutcome outcome = DiffLineLists(first, second, cancellable);
    QCOMPARE(outcome.status, DiffStatus::Cancelled);
    QVERIFY(outcome.steps.isEmpty());
    QCOMPARE(reports, 3);
}

void TestLineDiff::workLimit()
{
    const QStringList first = numbered(2000, QStringLiteral("a"));
    QStringList second = first;
    std::reverse(second.begin(), second.end());
    DiffOptions limited;
    limited.workLimit = 10000;
    QCOMPARE(DiffLineLists(first, second, limited).status, DiffStatus::TooDifferent);
    limited.workLimit = 0;
    const DiffOutcome done = DiffLineLists(first, second, limited);
    QCOMPARE(done.status, DiffStatus::Ok);
    QCOMPARE(done.differences, 2 * 1999);
}

VELLUM_TEST_MAIN(TestLineDiff)
#include "tst_linediff.moc"
