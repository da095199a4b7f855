#pragma once

// A new archive sent to an object store while it is still being written:
// the archive goes into a local file (the spool), and as its first bytes
// settle, parts of it are uploaded by a few threads at once as one
// multipart upload to its final key. Finishing waits for the last parts and
// completes the upload; the object then appears whole, in one step, or not
// at all. An archive the writer put together without the tap (see
// common/zip/zipoutputtap.h) is sent from the spool afterwards.

#include "common/cancelflag.h"
#include "common/zip/zipoutputtap.h"
#include "storage/s3/s3client.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ObjectStore;

class S3SpoolUpload : public ZipOutputTap
{
public:
    // `target`: "s3://bucket/key"; `metadata` goes with the object.
    S3SpoolUpload(std::shared_ptr<ObjectStore> store, const QString& target, const S3Client::Metadata& metadata);
    ~S3SpoolUpload() override;

    void setCancelFlag(const CancelFlag* cancel) { m_cancel = cancel; }
    // Bytes sent so far and the archive's size once known (0 before), on
    // the thread that called finish() or uploadFile().
    void setProgress(std::function<void(qint64 sent, qint64 total)> progress) { m_progress = std::move(progress); }
    // Parts of this many bytes (at least 5 MiB, the store's smallest), sent
    // by this many threads; for tests and benchmarks.
    void setParts(qint64 partSize, int threads);

    void begin(int handle) override;
    void settled(qint64 offset) override;
    bool finish(qint64 size, QString& error) override;
    void abandon() override;
    bool keepsLocalCopy() const override { return false; }
    qint64 finishedSize() const override { return m_finishedSize; }

    // True once the writer went through the tap.
    bool begun() const { return m_begun; }
    // Sends the finished spool file when the writer did not use the tap.
    bool uploadFile(const QString& path, QString& error);
    // The uploaded object's ETag after finish() or uploadFile().
    QString etag() const { return m_etag; }

private:
    void start(int handle);
    void worker();
    void enqueueUpTo(qint64 end, bool last);
    void stopWorkers();
    bool failWith(const QString& error);

    std::shared_ptr<ObjectStore> m_store;
    QString m_target;
    QString m_bucket;
    QString m_key;
    S3Client::Metadata m_metadata;
    const CancelFlag* m_cancel = nullptr;
    std::function<void(qint64, qint64)> m_progress;
    // Small parts, many at once: the parts still on their way when the
    // archive is finished are what its upload adds to the compression.
    qint64 m_partSize = qint64(5) << 20;
    int m_threads = 8;

    bool m_begun = false;
    bool m_releaseSent = false; // the spool is the writer's, dropped at the end
    int m_handle = -1;
    QString m_uploadId;
    QString m_etag;
    qint64 m_finishedSize = -1;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Part
    {
        int number = 0; // from 1
        qint64 offset = 0;
        qint64 size = 0;
    };
    std::vector<Part> m_queue;
    qint64 m_queuedUpTo = 0;
    QStringList m_partEtags; // by part number - 1
    qint64 m_sent = 0;
    int m_pending = 0;
    bool m_closed = false; // no more parts will come
    QString m_error;
    std::vector<std::thread> m_workers;
};
