#include "s3spoolupload.h"

#include "platform/nativefile.h"
#include "storage/objectstore.h"
#include "storage/s3/s3path.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <unistd.h>

namespace {

constexpr qint64 kSmallestPart = qint64(5) << 20;
// A store takes at most 10,000 parts: larger archives take larger parts.
constexpr int kPartsBeforeGrowing = 2000;

bool readFully(int handle, qint64 offset, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(handle, data + done, size_t(size - done), off_t(offset + done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

S3SpoolUpload::S3SpoolUpload(std::shared_ptr<ObjectStore> store, const QString& target,
                             const S3Client::Metadata& metadata)
    : m_store(std::move(store))
    , m_target(target)
    , m_metadata(metadata)
{
    const S3Path where = ParseS3Path(target);
    m_bucket = where.bucket;
    m_key = where.key;
}

S3SpoolUpload::~S3SpoolUpload()
{
    abandon();
}

void S3SpoolUpload::setParts(qint64 partSize, int threads)
{
    m_partSize = qMax(kSmallestPart, partSize);
    m_threads = qMax(1, threads);
}

bool S3SpoolUpload::failWith(const QString& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error.isEmpty())
        m_error = error;
    m_wake.notify_all();
    return false;
}

void S3SpoolUpload::begin(int handle)
{
    m_begun = true;
    m_releaseSent = true;
    start(handle);
}

void S3SpoolUpload::start(int handle)
{
    m_handle = handle;
    ObjectStore::Client client = m_store->client();
    client->setCancelFlag(m_cancel);
    const S3Result started = client->createMultipart(m_bucket, m_key, m_metadata, m_uploadId);
    if (!started.ok()) {
        failWith(started.message);
        return;
    }
    for (int t = 0; t < m_threads; ++t)
        m_workers.emplace_back([this] { worker(); });
}

// Parts only ever cover settled bytes; the last one may be short, and is
// not merged into the one before it: at the end the two go up at once.
void S3SpoolUpload::enqueueUpTo(qint64 end, bool last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Told after every entry: mostly no whole part is there yet, and the
    // workers are not woken for nothing.
    const size_t queued = m_queue.size();
    for (;;) {
        const int number = int(m_partEtags.size()) + 1;
        const qint64 size = number > kPartsBeforeGrowing ? m_partSize * 8 : m_partSize;
        const qint64 remaining = end - m_queuedUpTo;
        if (remaining <= 0 || (remaining < size && !last))
            break;
        const qint64 take = qMin(size, remaining);
        m_queue.push_back({number, m_queuedUpTo, take});
        m_partEtags.append(QString());
        m_queuedUpTo += take;
        ++m_pending;
    }
    if (last)
        m_closed = true;
    if (last || m_queue.size() != queued)
        m_wake.notify_all();
}

void S3SpoolUpload::settled(qint64 offset)
{
    if (m_uploadId.isEmpty())
        return;
    enqueueUpTo(offset, false);
}

void S3SpoolUpload::worker()
{
    ObjectStore::Client client = m_store->client();
    client->setCancelFlag(m_cancel);
    for (;;) {
        Part part;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_closed || !m_error.isEmpty(); });
            if (!m_error.isEmpty() || m_queue.empty())
                return;
            part = m_queue.front();
            m_queue.erase(m_queue.begin());
        }
        // Straight from the spool into the transfer: no copy of the part
        // waits in memory, and another attempt reads it again.
        QString error;
        const S3Client::Source source = [this, &part, &error](qint64 at, char* data, qint64 size) {
            if (readFully(m_handle, part.offset + at, data, size))
                return true;
            error = QStringLiteral("Cannot read the archive being written: ") + QString::fromLocal8Bit(strerror(errno));
            return false;
        };
        QString etag;
        const S3Result sent = client->uploadPart(m_bucket, m_key, m_uploadId, part.number, source, part.size, etag);
        if (!sent.ok() && error.isEmpty())
            error = sent.message;
        // What is sent is read no more: the spool holds only what is not,
        // and removing it at the end frees little.
        if (error.isEmpty() && m_releaseSent)
            NativeReleaseRange(m_handle, part.offset, part.size);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!error.isEmpty() && m_error.isEmpty())
            m_error = error;
        if (error.isEmpty()) {
            m_partEtags[part.number - 1] = etag;
            m_sent += part.size;
        }
        --m_pending;
        m_wake.notify_all();
    }
}

void S3SpoolUpload::stopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_wake.notify_all();
    }
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
}

bool S3SpoolUpload::finish(qint64 size, QString& error)
{
    m_finishedSize = size;
    if (!m_uploadId.isEmpty())
        enqueueUpTo(size, true);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_pending > 0 && m_error.isEmpty()) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
            if (m_progress) {
                const qint64 sent = m_sent;
                lock.unlock();
                m_progress(sent, size);
                lock.lock();
            }
        }
    }
    stopWorkers();
    if (m_error.isEmpty() && m_cancel && m_cancel->requested())
        m_error = QStringLiteral("Cancelled.");
    if (!m_error.isEmpty()) {
        error = m_error;
        abandon();
        return false;
    }
    ObjectStore::Client client = m_store->client();
    const S3Result completed = client->completeMultipart(m_bucket, m_key, m_uploadId, m_partEtags, &m_etag);
    if (!completed.ok()) {
        error = completed.message;
        abandon();
        return false;
    }
    m_uploadId.clear();
    if (m_progress)
        m_progress(size, size);
    return true;
}

void S3SpoolUpload::abandon()
{
    stopWorkers();
    if (m_uploadId.isEmpty())
        return;
    // Parts a store keeps of an upload nobody completes cost space: let them go.
    ObjectStore::Client client = m_store->client();
    client->abortMultipart(m_bucket, m_key, m_uploadId);
    m_uploadId.clear();
}

bool S3SpoolUpload::uploadFile(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    m_begun = false;
    m_error.clear();
    m_partEtags.clear();
    m_queue.clear();
    m_queuedUpTo = m_sent = 0;
    m_pending = 0;
    m_closed = false;
    // A file sent as it is stays as it is.
    m_releaseSent = false;
    start(int(file.handle()));
    if (!m_error.isEmpty()) {
        error = m_error;
        return false;
    }
    return finish(size, error);
}
