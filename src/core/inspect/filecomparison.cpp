/*
 * Loads two text files, has their lines compared and turns the resulting steps into list items,
 * pairs of changed lines and ranges of changed characters. compare() fills a FileComparison whose
 * steps refer to lines by index in its two line tables, so tables and outcome must stay together
 * for itemText(). nextDifference() and changedPairs() need the step list alone, while
 * changedCharacters() runs a second, smaller diff over the characters of two lines. Nothing is
 * remembered between calls.
 */
#include "filecomparison.h"

#include "app/settings.h"
#include "common/columntext.h"
#include "common/textfiles.h"
#include "inspect/linediff.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Lines longer than this are shown changed as a whole.
constexpr qsizetype kLongestComparedLine = 10000;

// Positions must arrive in ascending order, because only the last range is looked at: 3, 4, 7
// become (3, 2) and (7, 1).
void appendRange(CharRanges& ranges, int position)
{
    if (!ranges.isEmpty() && ranges.last().first + ranges.last().second == position)
        ++ranges.last().second;
    else
        ranges.append({position, 1});
}

// Gives one number per UTF-16 code unit, so positions in the diff are also indexes into the
// QString. Upper and lower case stay different.
QVector<int> charClasses(const QString& text)
{
    QVector<int> classes(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        classes[i] = text[i].unicode();
    return classes;
}

} // namespace

namespace CompareFiles {

QString notComparedText()
{
    return QStringLiteral("Not compared yet.");
}

QString statusText(int differences)
{
    return QString::number(differences) + QStringLiteral(" differences found.");
}

QString noDifferenceText()
{
    return QStringLiteral("No difference found.");
}

QString marker()
{
    return QStringLiteral("|--]");
}

QStringList headerCaptions()
{
    return {QStringLiteral("#1"), QStringLiteral("#2")};
}

FileDialogRequest openRequest(const QString& fieldText, const tsettingsdata& settings)
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    // absolutePath() drops the last part, so "/a/b.txt" starts the dialog in "/a"; a relative path
    // is resolved against the current directory.
    request.startFolder = fieldText.isEmpty() ? settings.appfolder : QFileInfo(fieldText).absolutePath();
    return request;
}

bool bothExist(const QString& file1, const QString& file2)
{
    // isFile() is false for a folder, so a path that merely exists is not enough.
    return QFileInfo(file1).isFile() && QFileInfo(file2).isFile();
}

FileComparison compare(const QString& file1, const QString& file2, const DiffOptions& options)
{
    FileComparison comparison;
    const QString failed = QStringLiteral("Failed to open source files for comparision.");
    TextLineTable* tables[] = {&comparison.first, &comparison.second};
    const QString files[] = {file1, file2};
    // The first file that cannot be read ends the loop, so the error names one file and the second
    // is not tried after the first failed.
    for (int i = 0; i < 2; ++i) {
        QString text;
        TextFormat format;
        QString reason;
        if (!ReadTextFile(files[i], text, format, &reason)) {
            comparison.result = FileComparison::Result::Unreadable;
            comparison.error =
                failed + QLatin1Char('\n') + QDir::toNativeSeparators(files[i]) + QStringLiteral(": ") + reason;
            return comparison;
        }
        *tables[i] = TextLineTable(std::move(text));
    }
    comparison.outcome = DiffLineLists(comparison.first, comparison.second, options);
    // A cancelled run sets no error text, so callers must go by the result and not by whether the
    // error is empty.
    switch (comparison.outcome.status) {
    case DiffStatus::Ok: comparison.result = FileComparison::Result::Compared; break;
    case DiffStatus::Cancelled: comparison.result = FileComparison::Result::Cancelled; break;
    case DiffStatus::TooDifferent:
        comparison.result = FileComparison::Result::TooDifferent;
        comparison.error = DiffTooDifferentMessage(options);
        break;
    }
    return comparison;
}

QString itemText(const FileComparison& comparison, int step)
{
    // `step` must be a valid index into the steps; at() does no clamping.
    const DiffStep& s = comparison.outcome.steps.at(step);
    const QString separator = ColumnText::defaultSeparator();
    // A common line shows the first file's text in both columns; the second table is not
    // consulted.
    if (s.isCommon()) {
        const QStringView text = comparison.first.at(s.first);
        return text + separator + text + separator;
    }
    // Both separators are written although one column stays empty, which keeps every item at two
    // columns. For a line of the second file the marker stands alone in the first column.
    if (s.onlyInFirst())
        return marker() + comparison.first.at(s.first) + separator + separator;
    return marker() + separator + comparison.second.at(s.second) + separator;
}

int nextDifference(const QVector<DiffStep>& steps, int from)
{
    // Passing the last result back in moves on by one: from 4 the search starts at 5. It does not
    // wrap round, and qMax keeps values below -1 from giving a negative index.
    for (qsizetype i = qMax(0, from + 1); i < steps.size(); ++i) {
        if (!steps.at(i).isCommon())
            return int(i);
    }
    return -1;
}

QVector<int> changedPairs(const QVector<DiffStep>& steps)
{
    QVector<int> partner(steps.size(), -1);
    qsizetype i = 0;
    while (i < steps.size()) {
        if (steps.at(i).isCommon()) {
            ++i;
            continue;
        }
        // Collects one whole run of differing steps, whatever order the two sides come in. The
        // inner loop moves `i` past the run, so the outer loop goes on at the common step that
        // ended it.
        QVector<int> firsts;
        QVector<int> seconds;
        for (; i < steps.size() && !steps.at(i).isCommon(); ++i)
            (steps.at(i).onlyInFirst() ? firsts : seconds).append(int(i));
        // With steps 5 and 6 from the first file and 7 from the second, 5 and 7 become partners
        // and 6 keeps -1.
        for (qsizetype k = 0; k < qMin(firsts.size(), seconds.size()); ++k) {
            partner[firsts[k]] = seconds[k];
            partner[seconds[k]] = firsts[k];
        }
    }
    return partner;
}

bool changedCharacters(const QString& first, const QString& second, CharRanges& inFirst, CharRanges& inSecond)
{
    // The ranges are filled only after the last check, so every false return leaves both empty.
    inFirst.clear();
    inSecond.clear();
    if (first.size() > kLongestComparedLine || second.size() > kLongestComparedLine)
        return false;
    const QVector<int> a = charClasses(first);
    const QVector<int> b = charClasses(second);
    DiffOptions options;
    // The diff gets its own limit, 8 << 20 = 8388608, in place of the default; any status but Ok
    // means no character marks.
    options.memoryBudget = qint64(8) << 20;
    const DiffOutcome outcome = DiffSequences(a.constData(), a.size(), b.constData(), b.size(), options);
    if (outcome.status != DiffStatus::Ok)
        return false;
    // Lines that share too little are simply different: marking nearly
    // every character would say nothing.
    const qsizetype common = (first.size() + second.size() - outcome.differences) / 2;
    // Lengths 10 and 8 with 6 differences share (18 - 6) / 2 = 6, and 12 is not below 8, so they
    // are marked; with 14 differences they share 2, and 4 is below 8. The test for 0 is needed for
    // an empty line, where the second condition would be 0 < 0.
    if (common == 0 || common * 2 < qMin(first.size(), second.size()))
        return false;
    for (const DiffStep& step : outcome.steps) {
        if (step.onlyInFirst())
            appendRange(inFirst, step.first);
        else if (step.onlyInSecond())
            appendRange(inSecond, step.second);
    }
    return true;
}

} // namespace CompareFiles
