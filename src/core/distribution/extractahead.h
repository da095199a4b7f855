#pragma once

// Extracts the chosen entries of a revision archive into a work folder on
// a thread of its own, a little ahead of their sending: the archive is
// opened once for many entries rather than once for each, and the next
// files are ready while the current one travels. Entries are extracted
// in batches (one entry first, so the first upload starts at once, then
// more) and never more than a bounded number of bytes beyond the entry
// being sent. An entry of a batch that failed is handed over as not
// extracted; the caller then extracts it alone and reports why.

#include <QString>
#include <QStringList>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <thread>

class ExtractAhead
{
public:
    // `entries` are stored paths, `sizes` their sizes in the same order;
    // every file goes below `folder` at the entry's path.
    ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                 const QString& folder);
    // Stops after the batch in hand; what it extracted stays in `folder`.
    ~ExtractAhead();
    ExtractAhead(const ExtractAhead&) = delete;
    ExtractAhead& operator=(const ExtractAhead&) = delete;

    // Waits until entry `index` was extracted or its batch failed; the
    // extracted file, or an empty string. Call in order, one index after
    // the other; the file of the previous index must be done with.
    QString take(int index);

    // How far ahead the extraction may run, in bytes beyond the entry
    // being taken.
    static constexpr qint64 AheadBytes = qint64(64) << 20;
    // The most bytes one batch extracts, unless one entry is larger.
    static constexpr qint64 BatchBytes = qint64(16) << 20;
    static constexpr int BatchEntries = 256;

private:
    void work();
    QString pathOf(int index) const;

    QString m_archive;
    QStringList m_entries;
    QVector<qint64> m_sizes;
    QString m_folder;
    QVector<char> m_extracted; // per entry, once its batch has ended
    int m_ended = 0;           // entries whose batch has ended
    int m_taken = 0;           // entries the caller has taken
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
