/*
 * Serves ranged reads of an object-store archive to the zip reader. Opening fetches the object's
 * tail, and knownOrNew() ties it to a shared record found by path and checked by ETag and size, so
 * sources opened on an unchanged object can use each other's blocks. A read is then answered from
 * the tail or from whole blocks; the first reader to want a block fetches it and others wait on a
 * condition variable. The list of records and each record's block table have their own mutexes,
 * and no request is made while either is held.
 */
#include "s3archivesource.h"

#include "common/zip/zipsource.h"
#include "storage/s3/s3client.h"
#include "storage/s3/s3config.h"
#include "storage/s3/s3path.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// The unit of fetching and sharing: one byte wanted outside the tail costs a whole block, and
// reads close to it then cost no request.
constexpr qint64 kBlock = qint64(2) << 20;
// The end record with the longest comment it can carry.
constexpr qint64 kTail = 65535 + 22;
// Per archive: at 2 MiB a block this is about 64 MiB, and with four archives kept about 256 MiB in
// all.
constexpr int kBlocksKept = 32;
constexpr int kArchivesKept = 4;

// Counts the reads asked of S3Client; attempts the client repeats by itself are not counted.
std::atomic<qint64> g_requests{0};

// One slot of the block table. It goes in empty before its fetch starts, and data and error are
// set under the archive's mutex before ready turns true, so a waiter does not see a half-filled
// block.
struct Block
{
    QByteArray data;
    bool ready = false;
    QString error; // not empty: the read failed
};

// What is known of one version of one archive, shared by its readers.
struct Archive
{
    QString path;
    QString bucket;
    QString key;
    QString etag;
    qint64 size = 0;
    qint64 tailStart = 0;
    QByteArray tail;

    // Guards blocks, used and the filling of the blocks. The fields above are set before the
    // archive is shared and stay as they are, so they are read without it.
    std::mutex mutex;
    std::condition_variable changed;
    QHash<qint64, std::shared_ptr<Block>> blocks;
    QList<qint64> used; // least recently used first
};

std::mutex g_archivesMutex;
QList<std::shared_ptr<Archive>>& archives()
{
    static QList<std::shared_ptr<Archive>> list;
    return list;
}

// The archive as this open found it: the one already known when its ETag
// and size are still the same, else a new one that takes its place.
std::shared_ptr<Archive> knownOrNew(const QString& path, const S3Path& where, const QString& etag, qint64 size,
                                    const QByteArray& tail)
{
    std::lock_guard<std::mutex> lock(g_archivesMutex);
    QList<std::shared_ptr<Archive>>& list = archives();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->path != path)
            continue;
        // Without an ETag a replaced object of the same size could not be told from the old one,
        // so nothing is reused then.
        if (!etag.isEmpty() && list[i]->etag == etag && list[i]->size == size) {
            std::shared_ptr<Archive> known = list[i];
            // The end of the list is for the most recently opened, as trimming takes from the
            // front.
            list.move(i, list.size() - 1);
            return known;
        }
        list.removeAt(i);
        break;
    }
    auto archive = std::make_shared<Archive>();
    archive->path = path;
    archive->bucket = where.bucket;
    archive->key = where.key;
    archive->etag = etag;
    archive->size = size;
    archive->tail = tail;
    archive->tailStart = size - tail.size();
    list.append(archive);
    // A dropped archive lives on in the sources that hold it; later opens just do not find it any
    // more.
    while (list.size() > kArchivesKept)
        list.removeFirst();
    return archive;
}

// One reader's view of an archive. The archive is shared, but the client and the error text are
// the source's own and have no lock, so each thread needs a source of its own.
class ObjectSource : public ZipSource
{
public:
    ObjectSource(std::shared_ptr<Archive> archive, std::unique_ptr<S3Client> client)
        : m_archive(std::move(archive))
        , m_client(std::move(client))
    {
    }

    qint64 size() const override { return m_archive->size; }
    QString errorString() const override { return m_error; }

    qint64 readAt(qint64 offset, void* data, qint64 length) override
    {
        const Archive& a = *m_archive;
        if (offset < 0 || length < 0)
            return -1;
        // Clips at the archive's end: with size 100, offset 90 and length 20 this gives 10, and an
        // offset at or past the end gives 0.
        length = qMax<qint64>(0, qMin(length, a.size - offset));
        char* out = static_cast<char*>(data);
        qint64 done = 0;
        while (done < length) {
            const qint64 at = offset + done;
            if (at >= a.tailStart) {
                // The tail reaches to the archive's end and length is already clipped, so all that
                // is left to copy lies in it.
                const qint64 n = length - done;
                std::memcpy(out + done, a.tail.constData() + (at - a.tailStart), size_t(n));
                return length;
            }
            // For example, at = 4500000 lies in block 2, which starts at 4194304, so within
            // becomes 305696.
            const qint64 index = at / kBlock;
            const std::shared_ptr<Block> block = blockAt(index);
            if (!block)
                return -1;
            const qint64 within = at - index * kBlock;
            const qint64 n = qMin(length - done, qint64(block->data.size()) - within);
            if (n <= 0) {
                m_error = QStringLiteral("the archive is shorter than it was");
                return -1;
            }
            std::memcpy(out + done, block->data.constData() + within, size_t(n));
            done += n;
        }
        return length;
    }

private:
    // Returns a filled block, or null with m_error set. Whoever inserts the slot fetches it, and
    // does so without the lock, so that readers of other blocks can go on meanwhile.
    std::shared_ptr<Block> blockAt(qint64 index)
    {
        Archive& a = *m_archive;
        std::shared_ptr<Block> block;
        bool fetch = false;
        {
            std::unique_lock<std::mutex> lock(a.mutex);
            block = a.blocks.value(index);
            if (!block) {
                block = std::make_shared<Block>();
                a.blocks.insert(index, block);
                fetch = true;
            } else {
                // Another reader fetches it: wait for that, not for a second copy.
                a.changed.wait(lock, [&block] { return block->ready; });
            }
            a.used.removeOne(index);
            a.used.append(index);
        }
        if (fetch) {
            QByteArray data;
            S3ObjectInfo info;
            const qint64 start = index * kBlock;
            // The last block ends where the tail starts, as the bytes after that are held already:
            // in an archive of 5000000 bytes tailStart is 4934443, so block 2 has 740139 bytes
            // instead of 2097152.
            const qint64 length = qMin(kBlock, a.tailStart - start);
            ++g_requests;
            const S3Result result = m_client->getRange(a.bucket, a.key, start, length, data, &info);
            QString error;
            if (!result.ok())
                error = result.message;
            else if (!a.etag.isEmpty() && !info.etag.isEmpty() && info.etag != a.etag)
                error = QStringLiteral("the archive was replaced while it was read; try again");
            else if (data.size() != length)
                error = QStringLiteral("the archive is shorter than it was");
            std::lock_guard<std::mutex> lock(a.mutex);
            block->data = error.isEmpty() ? data : QByteArray();
            block->error = error;
            block->ready = true;
            if (!error.isEmpty())
                a.blocks.remove(index); // the next reader tries again
            while (a.used.size() > kBlocksKept) {
                const qint64 oldest = a.used.takeFirst();
                const std::shared_ptr<Block> old = a.blocks.value(oldest);
                // A block still being fetched stays in the table. A removed one lives on while a
                // reader copies from it, through the shared pointer.
                if (old && old->ready)
                    a.blocks.remove(oldest);
            }
            a.changed.notify_all();
        }
        if (!block->error.isEmpty()) {
            m_error = block->error;
            return nullptr;
        }
        return block;
    }

    std::shared_ptr<Archive> m_archive;
    std::unique_ptr<S3Client> m_client;
    QString m_error;
};

std::unique_ptr<ZipSource> openObject(const QString& path, QString& error, bool& missing)
{
    missing = false;
    QString reason;
    const S3Path where = ParseS3Path(path, &reason);
    if (!where.valid()) {
        error = QStringLiteral("\"") + path + QStringLiteral("\" is no object on a store: ") + reason;
        return nullptr;
    }
    S3Config config;
    if (!ResolveS3Config(config, error))
        return nullptr;
    auto client = std::make_unique<S3Client>(config);
    QByteArray tail;
    S3ObjectInfo info;
    ++g_requests;
    const S3Result result = client->getTail(where.bucket, where.key, kTail, tail, &info);
    // A missing bucket is a place that cannot be reached, not a missing archive.
    if (result.notFound() && result.serverCode != QLatin1String("NoSuchBucket")) {
        missing = true;
        error = result.message;
        return nullptr;
    }
    if (!result.ok()) {
        error = result.message;
        return nullptr;
    }
    const qint64 size = info.size >= 0 ? info.size : tail.size();
    // A tail longer than the object would make tailStart negative and spoil the offsets computed
    // from it.
    if (tail.size() > size) {
        error = QStringLiteral("the store's answer is longer than the archive");
        return nullptr;
    }
    std::shared_ptr<Archive> archive = knownOrNew(path, where, info.etag, size, tail);
    return std::make_unique<ObjectSource>(std::move(archive), std::move(client));
}

} // namespace

void RegisterObjectStoreArchives()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterZipSourceScheme(QStringLiteral("s3://"), &openObject); });
}

qint64 ObjectStoreArchiveRequests()
{
    return g_requests.load();
}
