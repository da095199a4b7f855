/*
 * Runs one worker thread that extracts a list of archive entries in order, in growing batches,
 * while the caller takes the results by index. The two sides share two positions under m_mutex:
 * the caller moves m_taken forward, which gives the worker room, and the worker moves m_ended
 * forward, which releases a waiting caller. An entry whose batch failed still counts as ended,
 * with its m_extracted flag off, so the caller gets an empty result instead of waiting forever.
 */
#include "extractahead.h"

#include "common/zip/zipcomponent.h"
#include "common/zip/zipnames.h"

#include <QFile>
#include <QSet>

#include <utility>

ExtractAhead::ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                           const QString& folder, Delivery delivery, const Limits& limits)
    : m_archive(archive)
    , m_entries(entries)
    , m_sizes(sizes)
    , m_folder(folder)
    , m_delivery(delivery)
    , m_limits(limits)
    , m_alone(entries.size(), false)
    , m_extracted(entries.size(), 0)
    , m_data(entries.size())
{
    // A shorter list is filled up with zeros, so m_sizes.at() is in range for each entry index.
    m_sizes.resize(entries.size());
    // Entries left to the caller from the start: a path no extraction may
    // write, or one a second entry would write over (or, in memory, take
    // for its own).
    QSet<QString> paths;
    for (int i = 0; i < entries.size(); ++i) {
        QString path = pathOf(i);
        QString reason;
        // In memory no folder is needed, so the checked entry name itself serves to find
        // duplicates.
        if (m_delivery == Delivery::Memory && !SafeEntryPath(entries.at(i), path, reason))
            path.clear();
        m_alone[i] = path.isEmpty() || paths.contains(path);
        paths.insert(path);
    }
    // Started last, because the worker reads m_alone and m_sizes without the lock; neither changes
    // from here on.
    m_thread = std::thread([this] { work(); });
}

ExtractAhead::ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                           const QString& folder, Delivery delivery)
    : ExtractAhead(archive, entries, sizes, folder, delivery, Limits())
{
}

ExtractAhead::~ExtractAhead()
{
    {
        // Set under the lock, or the worker could test m_stop, miss the notification and sleep on
        // while join() waits.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

QString ExtractAhead::pathOf(int index) const
{
    QString relative;
    QString reason;
    return !m_folder.isEmpty() && SafeEntryPath(m_entries.at(index), relative, reason) && !relative.isEmpty()
        ? m_folder + QLatin1Char('/') + relative
        : QString();
}

QString ExtractAhead::take(int index)
{
    if (index < 0 || index >= m_entries.size() || m_delivery != Delivery::Files)
        return QString();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken = index;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_stop || m_ended > index; });
    // m_stop is also set when the worker has finished normally, so m_ended decides whether this
    // entry was reached.
    return m_ended > index && m_extracted.at(index) ? pathOf(index) : QString();
}

std::optional<QByteArray> ExtractAhead::takeData(int index)
{
    if (index < 0 || index >= m_entries.size() || m_delivery != Delivery::Memory || streamed(index))
        return std::nullopt;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken = index;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_stop || m_ended > index; });
    if (m_ended <= index || !m_extracted.at(index))
        return std::nullopt;
    return std::exchange(m_data[index], QByteArray());
}

bool ExtractAhead::large(int index) const
{
    // An entry left to the caller is not large whatever its size, so stream() refuses it too.
    return !m_alone.at(index) && m_sizes.at(index) > m_limits.batchBytes;
}

bool ExtractAhead::streamed(int index) const
{
    return m_delivery == Delivery::Memory && large(index);
}

bool ExtractAhead::stream(int index)
{
    if (index < 0 || index >= m_entries.size() || !streamed(index))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taken = index;
    m_changed.notify_all();
    return true;
}

void ExtractAhead::work()
{
    const int count = int(m_entries.size());
    // Bytes held for the entries before each one; one its reader takes from the archive holds none.
    QVector<qint64> before(count + 1, 0);
    // Running totals: sizes 10, 20 and 30 give 0, 10, 30, 60, so entries 1 and 2 together hold 60
    // - 10 = 50.
    for (int i = 0; i < count; ++i)
        before[i + 1] = before[i] + (streamed(i) ? 0 : qMax<qint64>(0, m_sizes.at(i)));

    int batchLimit = 1;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && m_ended < count) {
        // The entry the caller is waiting for is extracted even if it exceeds aheadBytes;
        // otherwise both sides would wait for each other.
        m_changed.wait(lock, [&] {
            return m_stop || m_ended == m_taken || before[m_ended + 1] - before[m_taken] <= m_limits.aheadBytes;
        });
        if (m_stop)
            break;
        const int first = m_ended;
        int last = first + 1;
        // With batchBytes at 16 MB and three entries of 6 MB, the batch ends after two, as 18 MB
        // would be too much.
        while (!large(first) && last < count && !large(last) && last - first < batchLimit
               && before[last + 1] - before[first] <= m_limits.batchBytes
               && before[last + 1] - before[m_taken] <= m_limits.aheadBytes)
            ++last;
        // The caller can go on taking entries meanwhile, and extractBatchToMemory() locks the same
        // mutex itself.
        lock.unlock();
        const bool extracted = !streamed(first)
            && (m_delivery == Delivery::Memory ? extractBatchToMemory(first, last) : extractBatch(first, last));
        lock.lock();
        for (int i = first; i < last; ++i)
            m_extracted[i] = extracted && !m_alone.at(i);
        m_ended = last;
        m_changed.notify_all();
        batchLimit = qMin(batchLimit * 2, m_limits.batchEntries);
    }
    m_stop = true;
    m_changed.notify_all();
}

bool ExtractAhead::extractBatch(int first, int last)
{
    QStringList names;
    for (int i = first; i < last; ++i) {
        if (!m_alone.at(i))
            names << m_entries.at(i);
    }
    if (names.isEmpty())
        return false;
    ZipComponent zip;
    zip.ZipFileName = m_archive;
    zip.FSpecNames = names;
    zip.ExtrBaseDir = m_folder;
    zip.ExtrOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::ForceDirs;
    if (zip.Extract() == ZipOk)
        return true;
    // What the batch wrote before it failed is not used: each of its
    // entries is extracted alone again, to tell which one failed.
    for (int i = first; i < last; ++i) {
        // A duplicate's path is that of an earlier entry, whose good file may still be waiting for
        // the caller, so it must stay.
        if (!m_alone.at(i))
            QFile::remove(pathOf(i));
    }
    return false;
}

bool ExtractAhead::extractBatchToMemory(int first, int last)
{
    QStringList names;
    QVector<int> indices;
    for (int i = first; i < last; ++i) {
        if (!m_alone.at(i)) {
            names << m_entries.at(i);
            indices << i;
        }
    }
    if (names.isEmpty())
        return false;
    QVector<QByteArray> data(names.size());
    ZipComponent zip;
    zip.ZipFileName = m_archive;
    zip.FSpecNames = names;
    const int result = zip.ExtractDataEach([&](int name, const char* bytes, qint64 size) {
        // `name` counts within the batch's names, not the whole list: for entries 4 to 6 with 5
        // left out, name 1 is entry 6.
        data[name].append(bytes, qsizetype(size));
        return true;
    });
    if (result != ZipOk)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (qsizetype k = 0; k < names.size(); ++k)
        m_data[indices.at(k)] = std::move(data[k]);
    return true;
}
