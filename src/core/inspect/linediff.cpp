/*
 * Turns the steps of a line comparison into marked text lines. DiffLines has DiffLineLists compare
 * the two lists and formats the steps it returns one by one with DiffResultLine, so the output
 * keeps the order of the steps.
 */
#include "linediff.h"

#include "common/textutils.h"

bool IsBlankLine(QStringView line)
{
    // Trimming blanks and control characters is the only way a line
    // normalises to the empty text.
    for (const QChar c : line) {
        if (c.unicode() > u' ')
            return false;
    }
    return true;
}

QString DiffResultLine(const DiffStep& step, const QStringList& first, const QStringList& second)
{
    if (step.isCommon())
        return QLatin1Char('0') + first.at(step.first);
    // A step that is not common has one index at -1, so the tests must settle which list to read
    // before at() is called.
    if (step.onlyInFirst())
        return QLatin1Char('1') + first.at(step.first);
    return QLatin1Char('2') + second.at(step.second);
}

int DiffLines(const QStringList& first, const QStringList& second, QStringList* result)
{
    if (!result || (first.isEmpty() && second.isEmpty()))
        return 0;
    result->clear();
    const DiffOutcome outcome = DiffLineLists(first, second);
    if (outcome.status != DiffStatus::Ok)
        return -1;
    result->reserve(outcome.steps.size());
    for (const DiffStep& step : outcome.steps)
        result->append(DiffResultLine(step, first, second));
    return outcome.differences;
}

QString DiffTooDifferentMessage(const DiffOptions& options)
{
    return QStringLiteral("The files are too different to compare: the comparison would need more than %1 of "
                          "memory.")
        .arg(FormatByteSize(options.memoryBudget));
}
