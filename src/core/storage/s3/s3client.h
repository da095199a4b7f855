#pragma once

// The S3 protocol as this program speaks it, through libcurl, which signs
// every request itself (AWS signature version 4). One client holds one
// connection to the endpoint and is used by one thread at a time; parallel
// work takes one client per thread.
//
// Every request has its time-outs (connecting, a whole small request, a
// transfer that stalls) and is tried again, after a growing pause, when
// the connection fails or the server answers 5xx. A failure comes back as
// a result whose message names the object (and so the bucket) and what the
// server answered; no message, log line or file ever holds a key.

#include "common/cancelscope.h"
#include "storage/s3/s3config.h"
#include "storage/s3/s3xml.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

struct S3ObjectInfo
{
    qint64 size = -1;
    QString etag; // without quotes
    QDateTime lastModified;
    // x-amz-meta-* headers by their lower-case name after the prefix.
    QHash<QString, QString> metadata;
};

struct S3Result
{
    enum class Code { Ok, NotFound, PreconditionFailed, Failed, Cancelled };
    Code code = Code::Ok;
    int httpStatus = 0;
    QString serverCode;    // "AccessDenied", "NoSuchBucket", ...
    bool tooLarge = false; // the answer was longer than the caller takes
    // For the person: what was tried, on which object, and what came back.
    QString message;

    bool ok() const { return code == Code::Ok; }
    bool notFound() const { return code == Code::NotFound; }
    bool preconditionFailed() const { return code == Code::PreconditionFailed; }
};

// A write that happens only when the object is as this copy last saw it.
struct S3Condition
{
    enum class Kind { None, IfAbsent, IfMatch };
    Kind kind = Kind::None;
    QString etag;
    static S3Condition none() { return {}; }
    static S3Condition ifAbsent() { return {Kind::IfAbsent, QString()}; }
    static S3Condition ifMatch(const QString& etag) { return {Kind::IfMatch, etag}; }
};

struct S3Timeouts
{
    int connectMs = 10 * 1000;
    // A request without a large body (reads of small objects, lists, deletes).
    int requestMs = 30 * 1000;
    // A transfer that moves less than 1 KiB a second for this long is given up.
    int stallSeconds = 30;
    // The first pause before another attempt; each later one doubles.
    int retryPauseMs = 200;
};

class S3Client
{
public:
    using Metadata = QHash<QString, QString>;
    // Gets a body's bytes in order; false stops the transfer.
    using Sink = std::function<bool(const char* data, qint64 size)>;
    // Puts `size` bytes from `offset` of a body into `data`; false stops
    // the transfer (its caller knows why).
    using Source = std::function<bool(qint64 offset, char* data, qint64 size)>;

    explicit S3Client(const S3Config& config);
    ~S3Client();
    S3Client(const S3Client&) = delete;
    S3Client& operator=(const S3Client&) = delete;

    const S3Config& config() const { return m_config; }

    // Checked between attempts and during transfers; set from any thread.
    void setCancelFlag(const CancelFlag* cancel) { m_cancel = cancel; }
    // For what may not hold anything up (a notice at the end of a run): a
    // small request gives up after `requestMs`, after `attempts` tries.
    // 0 and 0 go back to the usual.
    void setPatience(int requestMs, int attempts)
    {
        m_patienceMs = requestMs;
        m_patienceAttempts = attempts;
    }

    S3Result head(const QString& bucket, const QString& key, S3ObjectInfo& info);
    // The whole object, refused when it is larger than `cap`.
    S3Result get(const QString& bucket, const QString& key, qint64 cap, QByteArray& data, S3ObjectInfo* info = nullptr);
    // `length` bytes from `offset` (fewer at the end of the object);
    // `info` gets the whole object's size and its ETag.
    S3Result getRange(const QString& bucket, const QString& key, qint64 offset, qint64 length, QByteArray& data,
                      S3ObjectInfo* info = nullptr);
    // The last `length` bytes (all of a smaller object), with `info` as above.
    S3Result getTail(const QString& bucket, const QString& key, qint64 length, QByteArray& data,
                     S3ObjectInfo* info = nullptr);
    // The whole object into `sink`, as it arrives.
    S3Result getInto(const QString& bucket, const QString& key, const Sink& sink, S3ObjectInfo* info = nullptr);

    S3Result put(const QString& bucket, const QString& key, const QByteArray& data,
                 const S3Condition& condition = S3Condition::none(), const Metadata& metadata = Metadata(),
                 QString* etag = nullptr);
    // A copy made by the server; the data does not travel.
    S3Result copy(const QString& bucket, const QString& fromKey, const QString& toKey, QString* etag = nullptr);
    S3Result remove(const QString& bucket, const QString& key);

    // Every object whose key begins with `prefix`; with a delimiter, the
    // keys below the next delimiter are summed up in `commonPrefixes`. The
    // store answers in pages of at most `pageSize` keys.
    S3Result list(const QString& bucket, const QString& prefix, const QString& delimiter,
                  QVector<S3ListedObject>& objects, QStringList* commonPrefixes = nullptr, int pageSize = 1000);

    S3Result createMultipart(const QString& bucket, const QString& key, const Metadata& metadata, QString& uploadId);
    // A part of `size` bytes read from `source` as it is sent, again from
    // the start for another attempt: it is never held in memory whole.
    S3Result uploadPart(const QString& bucket, const QString& key, const QString& uploadId, int partNumber,
                        const Source& source, qint64 size, QString& etag);
    // Part copies for objects a single copy cannot take (over 5 GiB).
    S3Result uploadPartCopy(const QString& bucket, const QString& key, const QString& uploadId, int partNumber,
                            const QString& fromKey, qint64 offset, qint64 length, QString& etag);
    S3Result completeMultipart(const QString& bucket, const QString& key, const QString& uploadId,
                               const QStringList& partEtags, QString* etag = nullptr);
    S3Result abortMultipart(const QString& bucket, const QString& key, const QString& uploadId);

    // The server's clock at its last answer (its Date header); invalid
    // before any answer. Ages of objects are measured against it, never
    // against this machine's clock.
    QDateTime serverTime() const { return m_serverTime; }

    // "s3://bucket/key"
    static QString displayPath(const QString& bucket, const QString& key);

    static void setTimeouts(const S3Timeouts& timeouts);
    static S3Timeouts timeouts();

private:
    struct Request;
    struct Response;
    static Request requestFor(const char* method, const QString& bucket, const QString& key, const QString& verb);
    S3Result perform(Request& request, Response& response);
    S3Result performOnce(Request& request, Response& response, bool& retry);
    S3Result answerFailure(const Request& request, const Response& response);
    S3Result getBytes(const QString& bucket, const QString& key, const QByteArray& range, qint64 length,
                      QByteArray& data, S3ObjectInfo* info);
    QByteArray urlFor(const QString& bucket, const QString& key, const QList<QPair<QString, QString>>& query) const;
    // Its own flag, or that of the long work this thread runs.
    bool cancelled() const { return (m_cancel && m_cancel->requested()) || CurrentWorkCancelled(); }
    bool pause(int attempt);

    S3Config m_config;
    void* m_curl = nullptr;
    const CancelFlag* m_cancel = nullptr;
    int m_patienceMs = 0;
    int m_patienceAttempts = 0;
    QDateTime m_serverTime;
};
