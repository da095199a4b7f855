#include "extractahead.h"

#include "common/zip/zipcomponent.h"
#include "common/zip/zipnames.h"

#include <QFile>
#include <QSet>

ExtractAhead::ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                           const QString& folder)
    : m_archive(archive)
    , m_entries(entries)
    , m_sizes(sizes)
    , m_folder(folder)
    , m_extracted(entries.size(), 0)
{
    m_sizes.resize(entries.size());
    m_thread = std::thread([this] { work(); });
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
    return SafeEntryPath(m_entries.at(index), relative, reason) && !relative.isEmpty()
        ? m_folder + QLatin1Char('/') + relative
        : QString();
}

QString ExtractAhead::take(int index)
{
    if (index < 0 || index >= m_entries.size())
        return QString();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken = index;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_stop || m_ended > index; });
    return m_ended > index && m_extracted.at(index) ? pathOf(index) : QString();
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

    ZipComponent zip;
    int batchLimit = 1;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && m_ended < count) {
        m_changed.wait(
            lock, [&] { return m_stop || m_ended == m_taken || before[m_ended + 1] - before[m_taken] <= AheadBytes; });
        if (m_stop)
            break;
        const int first = m_ended;
        int last = first + 1;
        while (last < count && last - first < batchLimit && before[last + 1] - before[first] <= BatchBytes
               && before[last + 1] - before[m_taken] <= AheadBytes)
            ++last;
        lock.unlock();

        QStringList names;
        for (int i = first; i < last; ++i) {
            if (!alone[i])
                names << m_entries.at(i);
        }
        bool extracted = false;
        if (!names.isEmpty()) {
            zip.ZipFileName = m_archive;
            zip.FSpecNames = names;
            zip.ExtrBaseDir = m_folder;
            zip.ExtrOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::ForceDirs;
            extracted = zip.Extract() == ZipOk;
            if (!extracted) {
                // What the batch wrote before it failed is not used: each of its
                // entries is extracted alone again, to tell which one failed.
                for (int i = first; i < last; ++i) {
                    if (!alone[i])
                        QFile::remove(pathOf(i));
                }
            }
        }

        lock.lock();
        for (int i = first; i < last; ++i)
            m_extracted[i] = extracted && !alone[i];
        m_ended = last;
        m_changed.notify_all();
        batchLimit = qMin(batchLimit * 2, BatchEntries);
    }
    m_stop = true;
    m_changed.notify_all();
}
