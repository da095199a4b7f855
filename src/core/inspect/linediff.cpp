#include "linediff.h"

#include <QHash>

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

int ClassifyLines(const QStringList& first, const QStringList& second, QVector<int>& firstClasses,
                  QVector<int>& secondClasses)
{
    // Views into the inputs, which outlive the table.
    QHash<QStringView, int> classes;
    classes.reserve(first.size() + second.size());
    const auto classify = [&classes](const QStringList& lines, QVector<int>& out) {
        out.resize(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringView line(lines.at(i));
            if (IsBlankLine(line)) {
                out[i] = 0;
                continue;
            }
            // A new line's entry is made by the lookup, so its number is the new size.
            int& number = classes[line];
            if (number == 0)
                number = int(classes.size());
            out[i] = number;
        }
    };
    classify(first, firstClasses);
    classify(second, secondClasses);
    return int(classes.size()) + 1;
}

DiffOutcome DiffLineLists(const QStringList& first, const QStringList& second, const DiffOptions& options)
{
    QVector<int> a;
    QVector<int> b;
    const int classCount = ClassifyLines(first, second, a, b);
    return DiffClassSequences(a.constData(), a.size(), b.constData(), b.size(), classCount, options);
}

int DiffLines(const QStringList& first, const QStringList& second, QStringList* result)
{
    if (!result || (first.isEmpty() && second.isEmpty()))
        return 0;
    result->clear();
    const DiffOutcome outcome = DiffLineLists(first, second);
    result->reserve(outcome.steps.size());
    for (const DiffStep& step : outcome.steps) {
        if (step.isCommon())
            result->append(QLatin1Char('0') + first.at(step.first));
        else if (step.onlyInFirst())
            result->append(QLatin1Char('1') + first.at(step.first));
        else
            result->append(QLatin1Char('2') + second.at(step.second));
    }
    return outcome.differences;
}
