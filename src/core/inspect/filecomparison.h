#pragma once

// The comparison window (Tf_comparefiles) without its widgets: its public
// fields, loading and comparing two text files (safe to run on a worker
// thread: nothing here reaches the person), the list items, the search for
// the next difference, and the changed characters of a changed pair.

#include "app/prompt.h"
#include "inspect/comparedtext.h"
#include "inspect/sequencediff.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

struct tsettingsdata;

struct CompareFilesRequest : DialogRequest
{
    QString file1;
    QString file2;
    // What each file is, for the window's titles ("1.0: src/main.c",
    // "Working copy: /home/..."); empty: the file's path.
    QString title1;
    QString title2;
};

struct FileComparison
{
    enum class Result { Compared, Unreadable, TooLarge, Binary, Cancelled };
    Result result = Result::Cancelled;
    ComparedText first;
    ComparedText second;
    DiffOutcome outcome;
    // Binary: whether the two files hold the same bytes.
    bool identical = false;
    // What the person is told for every result but Compared and Cancelled.
    QString message;
};

// Character ranges (start, length) of a line.
using CharRanges = QVector<QPair<int, int>>;

namespace CompareFiles {

QString notComparedText();           // "Not compared yet."
QString statusText(int differences); // "<n> differences found."
// The status line after a comparison: the differences found, or what
// stopped it from being made (never "0 differences found." then).
QString statusText(const FileComparison& comparison);
QString noDifferenceText();   // "No difference found."
QString marker();             // "|--]", in front of lines only one file holds
QStringList headerCaptions(); // "#1", "#2"

// The "Open" dialog of a file field: text files or all files, starting in
// the folder of the field's path, else in the program's folder.
FileDialogRequest openRequest(const QString& fieldText, const tsettingsdata& settings);

// Both fields name existing files (the window then compares when shown).
bool bothExist(const QString& file1, const QString& file2);

// Compares two files line by line (textdecoding.h says how bytes become
// text). Sizes are checked before anything is read; files whose first block
// holds a NUL byte are compared byte for byte instead. `name1` and `name2`
// stand for the files in messages (default: their paths).
FileComparison compare(const QString& file1, const QString& file2, const DiffOptions& options = DiffOptions(),
                       const QString& name1 = QString(), const QString& name2 = QString());

// The list item of a result step: "t||t||" for a common line, the marker
// then "t||||" or "||t||" for a line of one file only.
QString itemText(const FileComparison& comparison, int step);

// The first step after `from` (from the start when `from` is -1) that is
// not common; -1 when none.
int nextDifference(const QVector<DiffStep>& steps, int from);
// The last step before `from` (from the end when `from` is -1) that is not
// common; -1 when none.
int previousDifference(const QVector<DiffStep>& steps, int from);

// Pairs, within each run of differing lines, the k-th line of the first file
// with the k-th of the second: the lines of a change. For each step the
// index of its partner, or -1.
QVector<int> changedPairs(const QVector<DiffStep>& steps);

// The characters that differ between the two lines of a pair, when the two
// are alike enough for that to help (at least half of the shorter line in
// common); false for lines that share too little or are too long to compare.
bool changedCharacters(const QString& first, const QString& second, CharRanges& inFirst, CharRanges& inSecond);

} // namespace CompareFiles
