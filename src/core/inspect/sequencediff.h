#pragma once

// The exact comparison under the line and character differences: the
// longest common subsequence of two sequences of class numbers, walked from
// the start so that, where two choices keep it equally long, an element of
// the second sequence comes out before one of the first.
//
// The walk needs, at every difference, to know which of two neighbouring
// points lies closer to the end. Those suffix edit distances come from a
// Myers search run backwards from the ends: O((N+M)·D) time at worst and
// O(D²) memory for D differences, instead of a table of N·M cells.

#include <QVector>

#include <atomic>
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
    TooDifferent, // the search would need more memory than the budget allows
    Cancelled,
};

// What the search may hold. 256 MiB keeps about 11,500 differences between
// inputs of similar length, and the time such a search takes within seconds.
constexpr qint64 kDefaultDiffMemoryBudget = qint64(256) << 20;

struct DiffOptions
{
    qint64 memoryBudget = kDefaultDiffMemoryBudget;
    // Checked between the search's waves; set from another thread to stop.
    const std::atomic<bool>* cancel = nullptr;
    // Percent of the way from the inputs' ends to their starts, as far as the
    // search has come; called only when the value changes.
    std::function<void(int percent)> progress;
};

struct DiffOutcome
{
    DiffStatus status = DiffStatus::Ok;
    QVector<DiffStep> steps;
    // Steps that are not common.
    int differences = 0;
};

// Elements are equal when their class numbers are.
DiffOutcome DiffSequences(const int* first, qsizetype firstCount, const int* second, qsizetype secondCount,
                          const DiffOptions& options = DiffOptions());
