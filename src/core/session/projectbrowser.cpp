/*
 * Builds the text lines of the project list, puts them in order and turns a picked line back into
 * a file path. Each line comes from a peek into one project file, and sortLines and pathOfLine
 * later read their values back out of its columns, so the column order must agree throughout.
 * projectLines gathers the lines location by location, folders file by file and object stores with
 * several threads. Widths, sort column and location filter pass through StoredState to and from
 * the settings section. The functions keep no state between calls.
 */
#include "projectbrowser.h"

#include "app/settings.h"
#include "app/windowstore.h"
#include "common/cancelscope.h"
#include "common/columntext.h"
#include "common/daycount.h"
#include "common/fileutils.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "common/sorttext.h"
#include "model/projectfile.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

#include <algorithm>
#include <numeric>

namespace ProjectBrowser {

QString allLocations()
{
    return QStringLiteral("All Locations");
}

QStringList headerCaptions()
{
    return {QStringLiteral("Filename"), QStringLiteral("Rev."),   QStringLiteral("Modified"),
            QStringLiteral("By"),       QStringLiteral("Locked"), QStringLiteral("Location")};
}

QList<int> designedWidths()
{
    return {240, 75, 125, 150, 50, 100};
}

namespace {

QString widthKey(int section)
{
    return QStringLiteral("hc1w") + QString::number(section);
}

const QString kSortBy = QStringLiteral("sortby");
const QString kLocationFilter = QStringLiteral("locationfilter");

} // namespace

QString settingsSection()
{
    return QStringLiteral("browseproject");
}

// A missing width falls back to the designed one. The sort column is forced into 0 to 5, so a
// stored 9 becomes 5 and a stored -1 becomes 0, and it can index a column as it is.
StoredState readStoredState(const WindowStore& store)
{
    const QString section = settingsSection();
    StoredState state;
    state.widths = designedWidths();
    for (int i = 0; i < ColumnCount; ++i)
        state.widths[i] = store.readInteger(section, widthKey(i), state.widths.at(i));
    state.sortby = qBound(0, store.readInteger(section, kSortBy, 0), ColumnCount - 1);
    state.locationfilter = store.readString(section, kLocationFilter);
    return state;
}

void writeStoredState(WindowStore& store, const StoredState& state)
{
    const QString section = settingsSection();
    // Runs over the widths given, not over ColumnCount: a shorter list leaves the remaining width
    // keys unwritten.
    for (int i = 0; i < state.widths.size(); ++i)
        store.writeInteger(section, widthKey(i), state.widths.at(i));
    store.writeInteger(section, kSortBy, state.sortby);
    store.writeString(section, kLocationFilter, state.locationfilter);
}

QStringList locationItems(const tsettingsdata& settings)
{
    QStringList items{allLocations()};
    for (const QString& location : settings.backuplocation)
        items << location;
    return items;
}

int locationIndex(const QStringList& items, const QString& remembered)
{
    const int found = int(items.indexOf(remembered));
    // indexOf gives -1 for a text that is gone from the list, for example a location since removed
    // from the settings; that selects entry 0 too.
    return found > 0 ? found : 0;
}

namespace {

// The fields must stand in the order of the Column enum, since readers fetch them by index. The
// last field gets a separator as well.
QString lineOf(const QString& location, const QString& fileName, const ProjectFilePeek& peek, double modified)
{
    const QString sep = ColumnText::defaultSeparator();
    return fileName + sep + peek.lastRevisionName + sep + LocaleFormat::DateTimeToStr(modified) + sep
        + peek.lastRevisionModifier + sep + (peek.lock.isEmpty() ? QStringLiteral("-") : QStringLiteral("LOCKED")) + sep
        + location + sep;
}

// The project files of a location on a store: one listing, then the files
// read by several connections at once, since each read waits on the network.
QStringList storedProjectLines(const QString& location)
{
    const std::shared_ptr<BackupStore> store = StoreFor(location);
    QVector<StoreEntry> entries;
    if (!store->list(location, QStringLiteral("*.hrp"), entries))
        return QStringList();
    // Sized before the threads start, so each reader fills its own slot and the vector never grows
    // under them. A file that could not be read keeps a default peek and is still listed.
    QVector<ProjectFilePeek> peeks(entries.size());
    std::atomic<qsizetype> next{0};
    // One thread per entry up to 16: 3 entries start 3 threads, 40 start 16, and an empty listing
    // starts none.
    const int threads = int(qMin<qsizetype>(16, entries.size()));
    std::vector<std::thread> readers;
    // Taken on the calling thread and installed in each reader by its own scope, so that
    // cancelling the caller's work also stops the readers from taking further entries.
    const CancelFlag* cancel = CurrentCancelFlag();
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            const CancelScope scope(cancel);
            // The shared counter hands out each index once, so a slow read holds up one thread
            // while the others go on with the next entries.
            for (qsizetype i = next++; i < entries.size() && !CurrentWorkCancelled(); i = next++) {
                const StoreRead read = store->read(entries[i].path, IniFile::MaxFileSize);
                if (read.ok())
                    peeks[i] = PeekProjectData(read.data);
            }
        });
    }
    // The readers use this function's locals by reference, so all must have ended before the peeks
    // are read or the function returns.
    for (std::thread& t : readers)
        t.join();
    QStringList lines;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries[i].isFolder)
            lines << lineOf(location, entries[i].name, peeks[i], DateTimeToDays(entries[i].modified.toLocalTime()));
    }
    return lines;
}

} // namespace

QString projectLine(const QString& location, const QString& fileName)
{
    const QString path = AddBackslash(location) + fileName;
    return lineOf(location, fileName, PeekProjectFile(path), GetFileDateTime(path));
}

QStringList projectLines(const tsettingsdata& settings, const QString& location)
{
    QStringList lines;
    for (const QString& folder : settings.backuplocation) {
        // An empty location means all of them. The caption "All Locations" is not translated here,
        // so a caller must pass an empty string for it.
        if (!location.isEmpty() && folder != location)
            continue;
        if (IsObjectStorePath(folder)) {
            lines += storedProjectLines(folder);
            continue;
        }
        QStringList found;
        FindFiles(found, folder, QStringLiteral("*.hrp"), QString(), false, false, QChar(), false);
        for (const QString& entry : found) {
            const QFileInfo info(entry);
            // A folder named like a project file is no project.
            if (info.isFile())
                lines << projectLine(folder, info.fileName());
        }
    }
    return lines;
}

void sortLines(QStringList& lines, int column)
{
    if (lines.size() < 2)
        return;
    const bool byDate = column == Modified;
    const QString sep = ColumnText::defaultSeparator();
    // Keys are made once per line, not again in each comparison. Indices are sorted in place of
    // the lines: keys c, a, b give the order 1, 2, 0.
    QVector<SortKey> keys;
    keys.reserve(lines.size());
    for (const QString& line : lines)
        keys.append(MakeSortKey(ColumnText::GetColValue(line, column, sep), byDate));
    QVector<int> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = CompareSortKeys(keys.at(a), keys.at(b));
        // Newest first comes from turning the comparison round, not from reversing the result, so
        // lines with equal dates keep their earlier order, as equal texts do.
        return byDate ? c > 0 : c < 0;
    });
    QStringList sorted;
    sorted.reserve(lines.size());
    for (int i : order)
        sorted << lines.at(i);
    lines = sorted;
}

int openProjectLine(const QStringList& lines, const QString& projectFileName)
{
    const QString bare = QFileInfo(projectFileName).fileName();
    if (bare.isEmpty())
        return -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(bare))
            return i;
    }
    return -1;
}

QString pathOfLine(const QString& line)
{
    const QString sep = ColumnText::defaultSeparator();
    const QString location = ColumnText::GetColValue(line, Location, sep);
    if (IsObjectStorePath(location))
        return StorePath::join(location, ColumnText::GetColValue(line, Filename, sep));
    return AddBackslash(location) + ColumnText::GetColValue(line, Filename, sep);
}

// With no line picked the request stays as it was; `execute` is set only together with a file
// name.
bool pick(BrowseProjectRequest& request, const QString& line, Prompt& prompt)
{
    if (line.isEmpty()) {
        prompt.error(QStringLiteral("No project selected"));
        return false;
    }
    request.filename = pathOfLine(line);
    request.execute = true;
    return true;
}

} // namespace ProjectBrowser
