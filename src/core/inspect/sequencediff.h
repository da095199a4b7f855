#pragma once

// The exact comparison under the line and character differences: the
// longest common subsequence of two sequences of class numbers, walked from
// the start so that, where two choices keep it equally long, an element of
// the second sequence comes out before one of the first. The result is the
// one a full table of suffix lengths gives, without the table.
//
// The walk needs, at every difference, to know which of two neighbouring
// points lies closer to the ends. Those suffix edit distances come from a
// Myers search run backwards from the ends, O((N+M)·D) time at worst for D
// differences. Its waves are kept while they fit a budget linear in the
// input; past it the walk is divided at the wave halfway between its start
// and the ends, and each part is searched again, so memory stays linear
// whatever D is. Elements whose class occurs in one sequence only can never
// be common: the search leaves them out and the walk steps over them.

#include "common/cancelflag.h"

#include <QVector>

#include <functional>

// One step of the result: an element common to both sequences (both indices
// set), one only in the first (second is -1) or one only in the second
// (first is -1).
struct DiffStep
{
    qint32 first = -1;
    qint32 second = -1;

    bool isCommon() const { return first >= 0 && second >= 0; }
    bool onlyInFirst() const { return second < 0; }
    bool onlyInSecond() const { return first < 0; }
};

enum class DiffStatus {
    Ok,
    TooDifferent, // the search would take more work than `workLimit` allows
    Cancelled,
};

struct DiffOptions
{
    // Checked between the search's waves; set from another thread to stop.
    const CancelFlag* cancel = nullptr;
    // Percent of the work done; called only when the value changes.
    std::function<void(int percent)> progress;
    // Wave entries the search may compute before it gives up; 0 sets no
    // limit. For comparisons made while painting, which must stay short.
    qint64 workLimit = 0;
    // Wave entries kept at once; 0 is the default, linear in the input.
    // Tests make it tiny to divide small inputs.
    qint64 storeLimit = 0;
    // A bound from a quick alignment lets the search skip diagonals no
    // shortest path reaches; tests compare the search with and without it.
    bool useBound = true;
};

struct DiffOutcome
{
    DiffStatus status = DiffStatus::Ok;
    QVector<DiffStep> steps;
    // Steps that are not common.
    int differences = 0;
};

// Elements are equal when their numbers are.
DiffOutcome DiffSequences(const int* first, qsizetype firstCount, const int* second, qsizetype secondCount,
                          const DiffOptions& options = DiffOptions());

// The same for class numbers 0 .. classCount - 1.
DiffOutcome DiffClassSequences(const int* first, qsizetype firstCount, const int* second, qsizetype secondCount,
                               int classCount, const DiffOptions& options = DiffOptions());
