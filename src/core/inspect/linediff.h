#pragma once

// DiffLines: the line comparison of the compare window and `vellum-cli diff`.
// Its result lists every line of both inputs once, in output order, as a
// digit and the line: "0" common (the first input's text), "1" only in the
// first input, "2" only in the second. It is the longest common subsequence
// of lines; where two choices keep it equally long, the second input's line
// comes first.
//
// Lines are equal when they are identical, and lines holding nothing but
// blanks and control characters (those that normalise to empty text) all
// match each other.

#include "inspect/sequencediff.h"

#include <QString>
#include <QStringList>

#include <QHash>

bool IsBlankLine(QStringView line);

// Gives each line a class number, equal for equal lines (0 for blank
// lines). `Lines` is a QStringList or a TextLineTable.
template <typename Lines>
void ClassifyLines(const Lines& first, const Lines& second, QVector<int>& firstClasses, QVector<int>& secondClasses)
{
    // Views into the inputs, which outlive the table.
    QHash<QStringView, int> classes;
    classes.reserve(first.size() + second.size());
    const auto classify = [&classes](const Lines& lines, QVector<int>& out) {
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
}

template <typename Lines>
DiffOutcome DiffLineLists(const Lines& first, const Lines& second, const DiffOptions& options = DiffOptions())
{
    QVector<int> a;
    QVector<int> b;
    ClassifyLines(first, second, a, b);
    return DiffSequences(a.constData(), a.size(), b.constData(), b.size(), options);
}

// The result lines of `outcome` ("0", "1" or "2" followed by the line).
QString DiffResultLine(const DiffStep& step, const QStringList& first, const QStringList& second);

// Fills `result` and returns the number of lines marked "1" or "2". Without
// `result`, or with both inputs empty, returns 0 and leaves `result` alone.
// Inputs too different for the memory budget empty `result` and return -1.
int DiffLines(const QStringList& first, const QStringList& second, QStringList* result);

// The message for inputs too different for the memory budget.
QString DiffTooDifferentMessage(const DiffOptions& options = DiffOptions());
