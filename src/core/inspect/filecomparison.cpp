/*
 * Compares two files and prepares the result for display. compare() probes both files first: if
 * either looks binary they are only tested for equal bytes, otherwise both are read, split into
 * lines, turned into class numbers and diffed into steps. Those steps then feed the list texts,
 * the jumps between differences and the pairing of changed lines, whose differing characters are
 * found by a second diff over single characters. Everything travels in the returned FileComparison
 * or in the arguments, and no state is kept between calls.
 */
#include "filecomparison.h"

#include "app/settings.h"
#include "common/boundedread.h"
#include "common/columntext.h"
#include "common/textutils.h"
#include "inspect/lineclasses.h"
#include "platform/nativefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstring>

namespace {

// Lines longer than this are shown changed as a whole.
constexpr qsizetype kLongestComparedLine = 10000;

// Positions must arrive in ascending order, since only the last range can grow: 3, 4, 7 become
// (3,2) and (7,1).
void appendRange(CharRanges& ranges, int position)
{
    if (!ranges.isEmpty() && ranges.last().first + ranges.last().second == position)
        ++ranges.last().second;
    else
        ranges.append({position, 1});
}

// Each UTF-16 code unit is its own class, so all values lie below 0x10000, the class count
// changedCharacters passes to the diff.
QVector<int> charClasses(const QString& text)
{
    QVector<int> classes(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        classes[i] = text[i].unicode();
    return classes;
}

// Binary files are only the same or not: sizes first, then block by block.
FileComparison& compareBytes(FileComparison& comparison, const QString (&files)[2], const QString (&names)[2],
                             const qint64 (&sizes)[2], const DiffOptions& options)
{
    comparison.result = FileComparison::Result::Binary;
    // Different sizes settle the answer here: both loops below test `identical` first, so neither
    // file is opened or read. Two empty files pass as identical without a block being read.
    comparison.identical = sizes[0] == sizes[1];
    constexpr qint64 kBlock = qint64(1) << 20;
    NativeFile file[2];
    QByteArray block[2];
    for (int i = 0; i < 2 && comparison.identical; ++i) {
        bool notRegular = false;
        block[i].resize(kBlock);
        if (!file[i].openRegularRead(files[i], &notRegular)) {
            comparison.result = FileComparison::Result::Unreadable;
            comparison.message = QStringLiteral("Failed to open source files for comparision.\n") + names[i]
                + QStringLiteral(": ") + file[i].errorString();
            return comparison;
        }
    }
    for (qint64 at = 0; comparison.identical && at < sizes[0]; at += kBlock) {
        if (options.cancel && options.cancel->requested()) {
            comparison.result = FileComparison::Result::Cancelled;
            return comparison;
        }
        const qint64 n0 = file[0].readAt(at, block[0].data(), kBlock);
        const qint64 n1 = file[1].readAt(at, block[1].data(), kBlock);
        // The lengths must agree before memcmp runs, which keeps it within bytes that both reads
        // have filled.
        comparison.identical =
            n0 >= 0 && n0 == n1 && std::memcmp(block[0].constData(), block[1].constData(), size_t(n0)) == 0;
        if (n0 <= 0)
            break;
        // The percentage is that of the block's start, so a file of 3 MiB reports 0, 33 and 66,
        // and never 100.
        if (options.progress)
            options.progress(int(at * 100 / sizes[0]));
    }
    comparison.message =
        QStringLiteral("Binary files \"%1\" and \"%2\" %3.")
            .arg(names[0], names[1], comparison.identical ? QStringLiteral("are identical") : QStringLiteral("differ"));
    return comparison;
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

QString statusText(const FileComparison& comparison)
{
    switch (comparison.result) {
    case FileComparison::Result::Compared: return statusText(comparison.outcome.differences);
    case FileComparison::Result::Cancelled: return notComparedText();
    // Messages about unreadable files carry the name and reason on a second line; the status line
    // has room for the first only.
    default: return comparison.message.section(QLatin1Char('\n'), 0, 0);
    }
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
    // absolutePath drops the file name and resolves a relative entry against the working
    // directory. The folder is not checked for existence here.
    request.startFolder = fieldText.isEmpty() ? settings.appfolder : QFileInfo(fieldText).absolutePath();
    return request;
}

bool bothExist(const QString& file1, const QString& file2)
{
    // isFile is false for an empty field and for a folder, and follows a symbolic link to its
    // target.
    return QFileInfo(file1).isFile() && QFileInfo(file2).isFile();
}

FileComparison compare(const QString& file1, const QString& file2, const DiffOptions& options, const QString& name1,
                       const QString& name2)
{
    FileComparison comparison;
    const QString files[] = {file1, file2};
    const QString names[] = {name1.isEmpty() ? QDir::toNativeSeparators(file1) : name1,
                             name2.isEmpty() ? QDir::toNativeSeparators(file2) : name2};
    const auto unreadable = [&](int i, const QString& reason) {
        comparison.result = FileComparison::Result::Unreadable;
        comparison.message =
            QStringLiteral("Failed to open source files for comparision.\n") + names[i] + QStringLiteral(": ") + reason;
        return comparison;
    };
    const auto tooLarge = [&](const QString& why) {
        comparison.result = FileComparison::Result::TooLarge;
        comparison.message = QStringLiteral("The files are not compared: ") + why;
        return comparison;
    };

    // Both files' sizes and first blocks before either is read.
    qint64 sizes[2];
    // One binary file is enough to make the whole comparison binary. The loop still goes on to the
    // second file, so a file that can't be opened is reported ahead of the binary result.
    bool binary = false;
    for (int i = 0; i < 2; ++i) {
        NativeFile file;
        bool notRegular = false;
        if (!file.openRegularRead(files[i], &notRegular))
            return unreadable(i, notRegular ? QStringLiteral("it is not a regular file") : file.errorString());
        sizes[i] = file.size();
        QByteArray head(kBinaryProbeBytes, Qt::Uninitialized);
        const qint64 got = file.readAt(0, head.data(), head.size());
        if (sizes[i] < 0 || got < 0)
            return unreadable(i, file.errorString());
        // The buffer starts uninitialized; without the cut, a short file would be probed on stray
        // bytes and could pass for binary.
        head.truncate(got);
        binary = binary || LooksBinary(head);
    }
    // This comes before the size limit because the binary comparison holds only one block of each
    // file at a time, so large binary files are still compared.
    if (binary)
        return compareBytes(comparison, files, names, sizes, options);
    for (int i = 0; i < 2; ++i) {
        if (sizes[i] > kMostBytesCompared)
            return tooLarge(QStringLiteral("\"%1\" holds %2, more than the %3 a comparison reads of each file.")
                                .arg(names[i], FormatByteSize(sizes[i]), FormatByteSize(kMostBytesCompared)));
    }

    // Reading and splitting large files takes a while of its own.
    const auto stopped = [&options] { return options.cancel && options.cancel->requested(); };
    ComparedText* texts[] = {&comparison.first, &comparison.second};
    for (int i = 0; i < 2; ++i) {
        // `result` still has its initial value Cancelled here, so returning the comparison
        // untouched reports the stop.
        if (stopped())
            return comparison;
        // The limit is applied again while reading, because the file may have grown since its size
        // was taken.
        BoundedRead read = readBounded(files[i], kMostBytesCompared);
        if (read.failure == BoundedRead::Failure::TooLarge)
            return tooLarge(QStringLiteral("\"%1\" grew past the %2 a comparison reads of each file.")
                                .arg(names[i], FormatByteSize(kMostBytesCompared)));
        if (!read.ok())
            return unreadable(i, read.reason);
        if (!texts[i]->setData(std::move(read.data)))
            return tooLarge(QStringLiteral("\"%1\" holds more than %2 lines, the most a comparison reads of each file.")
                                .arg(names[i], QLocale().toString(qint64(kMostLinesCompared))));
    }
    if (stopped())
        return comparison;
    std::vector<int> a;
    std::vector<int> b;
    // The diff works on one integer per line in `a` and `b`, so it needs neither the bytes nor the
    // decoded text. The lines stay in `comparison` for itemText.
    const int classCount = ClassifyComparedLines(comparison.first, comparison.second, a, b);
    comparison.outcome =
        DiffClassSequences(a.data(), qsizetype(a.size()), b.data(), qsizetype(b.size()), classCount, options);
    // Every status other than Ok ends as Cancelled, so an incomplete outcome is never shown as a
    // count of differences.
    comparison.result = comparison.outcome.status == DiffStatus::Ok ? FileComparison::Result::Compared
                                                                    : FileComparison::Result::Cancelled;
    return comparison;
}

QString itemText(const FileComparison& comparison, int step)
{
    const DiffStep& s = comparison.outcome.steps.at(step);
    const QString separator = ColumnText::defaultSeparator();
    if (s.isCommon()) {
        // Both columns of a common line show the first file's text.
        const QString text = comparison.first.line(s.first);
        return text + separator + text + separator;
    }
    if (s.onlyInFirst())
        return marker() + comparison.first.line(s.first) + separator + separator;
    return marker() + separator + comparison.second.line(s.second) + separator;
}

int nextDifference(const QVector<DiffStep>& steps, int from)
{
    // With -1 the search starts at step 0. For the steps common, first only, second only, a start
    // of 1 gives 2 and a start of 2 gives -1.
    for (qsizetype i = qMax(0, from + 1); i < steps.size(); ++i) {
        if (!steps.at(i).isCommon())
            return int(i);
    }
    return -1;
}

int previousDifference(const QVector<DiffStep>& steps, int from)
{
    // A negative `from` begins at the last step, while 0 has nothing before it and gives -1.
    // `from` must not exceed the number of steps, as the loop reads the step just below it.
    for (qsizetype i = (from < 0 ? steps.size() : from) - 1; i >= 0; --i) {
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
        QVector<int> firsts;
        QVector<int> seconds;
        // A run ends at the next common step. Its steps are sorted by side, so the pairing doesn't
        // depend on how the diff interleaved them.
        for (; i < steps.size() && !steps.at(i).isCommon(); ++i)
            (steps.at(i).onlyInFirst() ? firsts : seconds).append(int(i));
        // The longer side's surplus keeps -1: first-file steps 3, 4, 5 and second-file steps 6, 7
        // pair as 3 with 6 and 4 with 7, leaving 5 alone. The link is stored in both directions,
        // so either step leads to the other.
        for (qsizetype k = 0; k < qMin(firsts.size(), seconds.size()); ++k) {
            partner[firsts[k]] = seconds[k];
            partner[seconds[k]] = firsts[k];
        }
    }
    return partner;
}

bool changedCharacters(const QString& first, const QString& second, CharRanges& inFirst, CharRanges& inSecond)
{
    // Cleared before any return, so a false result always leaves both lists empty.
    inFirst.clear();
    inSecond.clear();
    if (first.size() > kLongestComparedLine || second.size() > kLongestComparedLine)
        return false;
    const QVector<int> a = charClasses(first);
    const QVector<int> b = charClasses(second);
    // Drawn while painting: a pair that would take long is shown changed as a whole.
    DiffOptions options;
    // The limit bounds the diff's effort; when it doesn't end with Ok, the pair gets no character
    // ranges.
    options.workLimit = qint64(4) << 20;
    const DiffOutcome outcome = DiffClassSequences(a.constData(), a.size(), b.constData(), b.size(), 0x10000, options);
    if (outcome.status != DiffStatus::Ok)
        return false;
    // Lines that share too little are simply different: marking nearly
    // every character would say nothing.
    const qsizetype common = (first.size() + second.size() - outcome.differences) / 2;
    // Each common character counts once in both lengths, hence the halving above. "color" and
    // "colour" differ in one character: (5 + 6 - 1) / 2 = 5 in common, well over half of 5, so the
    // range (4,1) is marked in the second. The test for zero is needed for an empty line, which
    // would otherwise pass as 0 < 0 is false.
    if (common == 0 || common * 2 < qMin(first.size(), second.size()))
        return false;
    // Steps follow the order of the characters, which is what appendRange needs to merge
    // neighbours.
    for (const DiffStep& step : outcome.steps) {
        if (step.onlyInFirst())
            appendRange(inFirst, step.first);
        else if (step.onlyInSecond())
            appendRange(inSecond, step.second);
    }
    return true;
}

} // namespace CompareFiles
