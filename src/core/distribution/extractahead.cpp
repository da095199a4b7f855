#include "extractahead.h"

#include "common/zip/zipcomponent.h"
#include "common/zip/zipnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <limits>

ExtractAhead::ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                           const QString& folder, const Limits& limits)
    : m_archive(archive)
    , m_entries(entries)
    , m_sizes(sizes)
    , m_folder(folder)
    , m_limits(limits)
    , m_extracted(entries.size(), 0)
    , m_written(entries.size(), 0)
{
    m_sizes.resize(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_failures.append(QString());
    m_thread = std::thread([this] { work(); });
}

ExtractAhead::ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                           const QString& folder)
    : ExtractAhead(archive, entries, sizes, folder, Limits())
{
}

ExtractAhead::~ExtractAhead()
{
    {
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

QString ExtractAhead::take(int index, bool whole)
{
    if (index < 0 || index >= m_entries.size())
        return QString();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken = index;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_stop || m_ended > index || (!whole && m_written.at(index) > 0); });
    if (m_ended > index)
        return m_extracted.at(index) ? pathOf(index) : QString();
    return !whole && m_written.at(index) > 0 ? pathOf(index) : QString();
}

qint64 ExtractAhead::readable(int index, qint64 position)
{
    if (index < 0 || index >= m_entries.size())
        return -1;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stop || m_ended > index || m_written.at(index) - 1 > position; });
    if (m_ended > index) {
        if (!m_extracted.at(index))
            return -1;
        // Extracted in a batch, the file is whole; alone, it holds what was written.
        return m_written.at(index) > 0 ? qMax<qint64>(0, m_written.at(index) - position)
                                       : std::numeric_limits<qint64>::max();
    }
    return m_written.at(index) - 1 > position ? m_written.at(index) - 1 - position : -1;
}

QString ExtractAhead::failure(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures.value(index);
}

void ExtractAhead::work()
{
    const int count = int(m_entries.size());
    // Entries left to the caller from the start: a path no extraction may
    // write, or one a second entry would write over.
    QVector<bool> alone(count, false);
    QSet<QString> paths;
    for (int i = 0; i < count; ++i) {
        const QString path = pathOf(i);
        alone[i] = path.isEmpty() || paths.contains(path);
        paths.insert(path);
    }
    QVector<qint64> before(count + 1, 0); // bytes of the entries before each one
    for (int i = 0; i < count; ++i)
        before[i + 1] = before[i] + qMax<qint64>(0, m_sizes.at(i));
    const auto large = [&](int i) { return !alone[i] && m_sizes.at(i) > m_limits.batchBytes; };

    int batchLimit = 1;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && m_ended < count) {
        m_changed.wait(lock, [&] {
            return m_stop || m_ended == m_taken || before[m_ended + 1] - before[m_taken] <= m_limits.aheadBytes;
        });
        if (m_stop)
            break;
        const int first = m_ended;
        int last = first + 1;
        while (!large(first) && last < count && !large(last) && last - first < batchLimit
               && before[last + 1] - before[first] <= m_limits.batchBytes
               && before[last + 1] - before[m_taken] <= m_limits.aheadBytes)
            ++last;
        lock.unlock();
        const bool extracted = large(first) ? extractGrowing(first) : extractBatch(first, last, alone);
        lock.lock();
        for (int i = first; i < last; ++i)
            m_extracted[i] = extracted && !alone[i];
        m_ended = last;
        m_changed.notify_all();
        batchLimit = qMin(batchLimit * 2, m_limits.batchEntries);
    }
    m_stop = true;
    m_changed.notify_all();
}

bool ExtractAhead::extractBatch(int first, int last, const QVector<bool>& alone)
{
    QStringList names;
    for (int i = first; i < last; ++i) {
        if (!alone[i])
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
        if (!alone[i])
            QFile::remove(pathOf(i));
    }
    return false;
}

// The file is written as the data comes, so that it can be sent while it
// grows; its check comes at the end, and a failure then removes it.
bool ExtractAhead::extractGrowing(int index)
{
    const QString path = pathOf(index);
    QFile file(path);
    QString failure;
    if (!QDir().mkpath(QFileInfo(path).path())
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        failure = QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), file.errorString());
    } else {
        ZipComponent zip;
        zip.ZipFileName = m_archive;
        zip.FSpecNames = {m_entries.at(index)};
        bool writeFailed = false;
        const int result = zip.ExtractData([&](const char* data, qint64 size) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Nobody reads it any more.
                if (m_stop || m_taken > index)
                    return false;
            }
            if (file.write(data, size) != size) {
                writeFailed = true;
                return false;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_written[index] += size;
            }
            m_changed.notify_all();
            return true;
        });
        file.close();
        if (writeFailed)
            failure =
                QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), file.errorString());
        else if (result != ZipOk)
            failure = zip.ErrMessage();
    }
    if (failure.isEmpty())
        return true;
    QFile::remove(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures[index] = failure;
    return false;
}
