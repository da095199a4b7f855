#pragma once

// DiffLines: the line comparison on lists of lines, as the compare window
// and `vellum-cli diff` make it. Its result lists every line of both inputs
// once, in output order, as a digit and the line: "0" common (the first
// input's text), "1" only in the first input, "2" only in the second. It is
// the longest common subsequence of lines; where two choices keep it equally
// long, the second input's line comes first.
//
// Lines are equal when they are identical, and lines holding nothing but
// blanks and control characters (those that normalise to empty text) all
// match each other.

#include "inspect/sequencediff.h"

#include <QString>
#include <QStringList>

bool IsBlankLine(QStringView line);

// Gives each line a class number, equal for equal lines (0 for blank
// lines); returns the number of classes.
int ClassifyLines(const QStringList& first, const QStringList& second, QVector<int>& firstClasses,
                  QVector<int>& secondClasses);

DiffOutcome DiffLineLists(const QStringList& first, const QStringList& second,
                          const DiffOptions& options = DiffOptions());

// Fills `result` and returns the number of lines marked "1" or "2". Without
// `result`, or with both inputs empty, returns 0 and leaves `result` alone.
int DiffLines(const QStringList& first, const QStringList& second, QStringList* result);
