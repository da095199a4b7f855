#pragma once

// Extracts the chosen entries of a revision archive into a work folder on
// a thread of its own, a little ahead of their sending: the archive is
// opened once for many entries rather than once for each, and the next
// files are ready while the current one travels. Small entries are
// extracted in batches (one entry first, so the first upload starts at
// once, then more); a large one is extracted alone and can be read while
// it is being written, so its upload need not wait for the whole file.
// The extraction never runs more than a bounded number of bytes beyond the
// entry being sent. An entry of a batch that failed is handed over as not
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
    struct Limits
    {
        // How far ahead the extraction may run, in bytes beyond the entry
        // being taken.
        qint64 aheadBytes = qint64(64) << 20;
        // The most bytes of one batch; an entry larger than this is
        // extracted alone, readable while it is written.
        qint64 batchBytes = qint64(16) << 20;
        int batchEntries = 256;
    };

    // `entries` are stored paths, `sizes` their sizes in the same order;
    // every file goes below `folder` at the entry's path (none without a
    // folder).
    ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                 const QString& folder, const Limits& limits);
    ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                 const QString& folder);
    // Stops after the batch in hand; what it extracted stays in `folder`.
    ~ExtractAhead();
    ExtractAhead(const ExtractAhead&) = delete;
    ExtractAhead& operator=(const ExtractAhead&) = delete;

    // Waits until entry `index` was extracted (`whole`) or its first bytes
    // were, or it failed; its file, or an empty string when it failed. Call
    // in order, one index after the other; the file of the previous index
    // must be done with.
    QString take(int index, bool whole);
    // How many bytes of entry `index`'s file from `position` on may be read:
    // waits until there are some or the file is complete (then 0 at its
    // end); -1 when its extraction failed. The last byte of an entry being
    // extracted is held back until its check has passed, so that a reader
    // never reaches the end of a damaged entry.
    qint64 readable(int index, qint64 position);
    // Why the extraction of entry `index` failed after its file was taken
    // (the archive component's message); empty when it did not.
    QString failure(int index);

private:
    void work();
    bool extractBatch(int first, int last, const QVector<bool>& alone);
    bool extractGrowing(int index);
    QString pathOf(int index) const;

    QString m_archive;
    QStringList m_entries;
    QVector<qint64> m_sizes;
    QString m_folder;
    Limits m_limits;
    QVector<char> m_extracted; // per entry, once its batch has ended
    QVector<qint64> m_written; // per entry extracted alone, bytes so far
    QStringList m_failures;    // per entry extracted alone that failed
    int m_ended = 0;           // entries whose batch has ended
    int m_taken = 0;           // entries the caller has taken
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
