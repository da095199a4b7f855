#pragma once

// Extracts the chosen entries of a revision archive on a thread of its
// own, a little ahead of their sending: the archive is opened once for many
// entries rather than once for each, and the next files are ready while
// the current one travels. Small entries are extracted in batches (one
// entry first, so the first upload starts at once, then more): into their
// files below a work folder, or, for an upload, into memory, which spares
// the file system a file made, written, read and deleted per entry. A
// large one is extracted alone: into its file, or, for an upload, handed
// to its reader piece by piece as it is inflated, so its upload neither
// waits for the whole entry nor copies it through a work file, and never
// more than one piece of it is in memory. The extraction never runs more
// than a bounded number of bytes beyond the entry being sent. An entry of
// a batch that failed is handed over as not extracted; the caller then
// extracts it alone and reports why.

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
        Memory // small entries taken with takeData(), large ones read through stream() and read()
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
    // Takes entry `index` to be read with read() when it is streamed; false
    // (and nothing taken) when it goes through a file.
    bool stream(int index);
    // Reads the next bytes of the streamed entry `index`: waits for some;
    // 0 at its end, -1 when its extraction failed or stopped. The last byte
    // is held back until the entry's check has passed, so that a reader
    // never reaches the end of a damaged entry.
    qint64 read(int index, char* data, qint64 maxSize);
    // Why the extraction of entry `index` failed after its file was taken
    // (the archive component's message); empty when it did not.
    QString failure(int index);

private:
    void work();
    bool extractBatch(int first, int last);
    bool extractBatchToMemory(int first, int last);
    bool extractStreamed(int index);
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
    QStringList m_failures;     // per streamed entry that failed
    int m_ended = 0;            // entries whose batch has ended
    int m_taken = 0;            // entries the caller has taken
    bool m_stop = false;
    // The piece of the streamed entry on offer to its reader, which copies
    // it straight from the extraction's buffer; the extraction waits until
    // it is taken. Each entry's last byte waits in m_held for its check.
    int m_offerIndex = -1;
    const char* m_offer = nullptr;
    qint64 m_offered = 0;
    QByteArray m_held;       // per streamed entry
    QVector<char> m_holding; // per streamed entry: its last byte is not read yet
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
