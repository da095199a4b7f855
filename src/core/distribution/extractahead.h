#pragma once

// Extracts the chosen entries of a revision archive on a thread of its
// own, a little ahead of their sending: the archive is opened once for many
// entries rather than once for each, and the next files are ready while
// the current one travels. Small entries are extracted in batches (one
// entry first, so the first upload starts at once, then more): into their
// files below a work folder, or, for an upload, into memory, which spares
// the file system a file made, written, read and deleted per entry. A
// large one is extracted alone into its file; an upload instead reads it
// from the archive itself as it sends it (ZipComponent::OpenEntry), and
// the extraction goes on with the small entries after it. The extraction
// never holds more than a bounded number of bytes beyond the entry being
// sent. An entry of a batch that failed is handed over as not extracted;
// the caller then extracts it alone and reports why.

#include <QString>
#include <QStringList>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <optional>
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

    enum class Delivery {
        Files, // every entry to its file, taken with take()
        Memory // small entries taken with takeData(), large ones left to stream()
    };

    // `entries` are stored paths, `sizes` their sizes in the same order;
    // with Files every file goes below `folder` at the entry's path (none
    // without a folder).
    ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                 const QString& folder, Delivery delivery, const Limits& limits);
    ExtractAhead(const QString& archive, const QStringList& entries, const QVector<qint64>& sizes,
                 const QString& folder, Delivery delivery = Delivery::Files);
    // Stops after the batch in hand; what it extracted stays in `folder`.
    ~ExtractAhead();
    ExtractAhead(const ExtractAhead&) = delete;
    ExtractAhead& operator=(const ExtractAhead&) = delete;

    // Waits until entry `index` was extracted or it failed; its file, or an
    // empty string when it failed or does not go through a file. Call
    // take(), takeData() or stream() in order, one index after the other;
    // the previous entry must be done with.
    QString take(int index);
    // The same for an entry extracted into memory: its bytes, checked, or
    // nothing when it failed or does not go through memory.
    std::optional<QByteArray> takeData(int index);
    // Takes entry `index` when the caller reads it from the archive itself
    // (a large entry for an upload); false, and nothing taken, otherwise.
    bool stream(int index);

private:
    void work();
    bool extractBatch(int first, int last);
    bool extractBatchToMemory(int first, int last);
    // Over the batch limit, so extracted alone.
    bool large(int index) const;
    bool streamed(int index) const;
    QString pathOf(int index) const;

    QString m_archive;
    QStringList m_entries;
    QVector<qint64> m_sizes;
    QString m_folder;
    Delivery m_delivery;
    Limits m_limits;
    QVector<bool> m_alone;      // per entry: left to the caller from the start
    QVector<char> m_extracted;  // per entry, once its batch has ended
    QVector<QByteArray> m_data; // per entry extracted into memory, until taken
    int m_ended = 0;            // entries whose batch has ended
    int m_taken = 0;            // entries the caller has taken
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
