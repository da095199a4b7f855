/*
 * Turns object operations into signed HTTP requests over one libcurl handle per client. An
 * operation fills a Request, perform() runs performOnce() until it succeeds, fails for good or
 * runs out of attempts, and the callbacks in Transfer move bytes and headers between libcurl and
 * the Response, from which answerFailure() makes a result with its message. Conditional writes
 * have their own retry loop in put(). The handle and the last server time have no lock, so a
 * client serves one thread at a time, while time-outs and noted endpoints are shared by all
 * clients under mutexes.
 */
#include "s3client.h"

#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Guards g_timeouts, which applies to all clients of the process.
std::mutex g_timeoutsMutex;
S3Timeouts g_timeouts;

// Some stores (Ceph's gateway among them) compare If-Match with the bare
// ETag and refuse the quoted form the standard asks for; such an endpoint
// is noted here at its first refusal.
QMutex g_bareEtagMutex;
// Endpoints are added and not taken out again, so the lesson of one refused write holds for later
// clients too, until the process ends.
QSet<QString> g_bareEtagEndpoints;

bool wantsBareEtag(const QString& endpoint)
{
    QMutexLocker lock(&g_bareEtagMutex);
    return g_bareEtagEndpoints.contains(endpoint);
}

void noteBareEtag(const QString& endpoint)
{
    QMutexLocker lock(&g_bareEtagMutex);
    g_bareEtagEndpoints.insert(endpoint);
}

// Global initialisation must come before the first handle and must not run in two threads at once,
// hence the once flag.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// URI encoding as signature version 4 wants it: every byte but the
// unreserved ones as %XX, "/" kept only in the path.
QByteArray awsEncode(const QString& text, bool keepSlash)
{
    // The encoding works on UTF-8 bytes, not characters: "é" becomes "%C3%A9" and a space "%20".
    // Three output bytes for each input byte is the worst case reserved for.
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~';
        if (unreserved || (keepSlash && c == '/')) {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

// The header line that makes a PUT a copy inside the store. The slash between bucket and key is
// written as it is, and slashes within the key are kept, so key "a b/c" in bucket "data" gives
// "/data/a%20b/c".
QByteArray copySource(const QString& bucket, const QString& key)
{
    return "x-amz-copy-source: /" + awsEncode(bucket, false) + '/' + awsEncode(key, true);
}

// Failures of the connection that may pass. Others, such as a certificate that does not verify or
// a write callback that stopped the transfer, would end the same way again and are not retried.
bool retryableCurlError(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return true;
    default: return false;
    }
}

// Server trouble and throttling. Answers such as 403, 404 or 412 are decisions of the store that a
// repeat would not change.
bool retryableStatus(int status)
{
    return status == 500 || status == 502 || status == 503 || status == 504 || status == 429;
}

// Owns a libcurl header list. libcurl copies each line when it is added but does not copy the list
// for a transfer, so this object has to outlive curl_easy_perform().
class HeaderList
{
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(m_list); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    void add(const QByteArray& line) { m_list = curl_slist_append(m_list, line.constData()); }
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

} // namespace

// One operation as the public methods describe it, kept apart from libcurl so that it can be sent
// several times. body, source and sink are borrowed pointers: what they point to must stay alive
// until perform() returns.
struct S3Client::Request
{
    QByteArray method = "GET";
    QString bucket;
    QString key;
    QList<QPair<QString, QString>> query;
    QList<QByteArray> headers;
    // The body to send, if any; it stays the caller's. A source, when
    // given, gives its bytes instead.
    const char* body = nullptr;
    // Called with an offset, so a repeated attempt can ask for the same bytes again from the
    // start. It is used by PUT; a POST sends body.
    const Source* source = nullptr;
    // Negative means that no body was given, and is sent as length 0.
    qint64 bodySize = -1;
    // Where an answer body goes; without one it is collected (up to `cap`).
    const Sink* sink = nullptr;
    // 16 MiB, enough for listings and other XML answers; get() and getBytes() put the caller's
    // limit here.
    qint64 cap = qint64(16) << 20;
    // A transfer of data: bounded by the stall limit, not the request time-out.
    bool bulk = false;
    // For messages: "read", "write", "list", ...
    QString verb;
    QString shownObject; // when not the request's own object
};

// What came back from the last attempt. performOnce() clears the answer itself, but attempts and
// delivered run across attempts, so the caller sets them to 0 before the first one.
struct S3Client::Response
{
    // 0 until a status line has arrived, which answerFailure() takes as no answer at all.
    int status = 0;
    // Names are stored in lower case, so lookups must use lower case: "etag", "content-length".
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    bool tooLarge = false;
    // Set when the caller's sink returned false, to tell that stop from a failure of the network;
    // libcurl reports just a failed write.
    bool sinkStopped = false;
    qint64 delivered = 0; // bytes handed to a sink
    CURLcode curlCode = CURLE_OK;
    QString curlError;
    int attempts = 0;
};

// Gives a request without a body and with the short request time-out; callers add the query, the
// headers and the body, and set bulk for data.
S3Client::Request S3Client::requestFor(const char* method, const QString& bucket, const QString& key,
                                       const QString& verb)
{
    Request request;
    request.method = method;
    request.bucket = bucket;
    request.key = key;
    request.verb = verb;
    return request;
}

namespace {

// The state of one attempt that libcurl hands back to the static callbacks as their last argument.
// It holds pointers into the Request and the Response, so it must not outlive performOnce().
struct Transfer
{
    const char* body = nullptr;
    const S3Client::Source* source = nullptr;
    qint64 bodySize = 0;
    qint64 sent = 0;
    S3Client::Sink sink;
    const S3Client::Sink* userSink = nullptr;
    QByteArray* collected = nullptr;
    qint64 cap = 0;
    bool* tooLarge = nullptr;
    bool* sinkStopped = nullptr;
    qint64* delivered = nullptr;
    int* status = nullptr;
    QHash<QByteArray, QByteArray>* headers = nullptr;
    const CancelFlag* cancel = nullptr;

    // Hands libcurl the next piece of the body. sent is the position in the body; returning 0 ends
    // the upload, and a source that returns false aborts the transfer.
    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const qint64 n = qMin<qint64>(qint64(size * count), t->bodySize - t->sent);
        if (n <= 0)
            return 0;
        if (t->source) {
            if (!(*t->source)(t->sent, buffer, n))
                return CURL_READFUNC_ABORT;
        } else {
            std::memcpy(buffer, t->body + t->sent, size_t(n));
        }
        t->sent += n;
        return size_t(n);
    }

    // libcurl rewinds when it has to send a body again within one transfer, for example after a
    // kept connection turned out to be closed. Without this callback such an upload would fail;
    // setting sent is enough, as onRead() works from that position.
    static int onSeek(void* self, curl_off_t offset, int origin)
    {
        auto* t = static_cast<Transfer*>(self);
        if (origin != SEEK_SET || offset < 0 || offset > t->bodySize)
            return CURL_SEEKFUNC_FAIL;
        t->sent = offset;
        return CURL_SEEKFUNC_OK;
    }

    // Sends body bytes to the sink or collects them. Returning less than was given makes libcurl
    // stop with a write error, so the flag set before it is what tells the reason later.
    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // Error answers are always collected, whatever the caller wanted the body for.
        if (t->userSink && *t->status >= 200 && *t->status < 300) {
            if (!(*t->userSink)(data, qint64(n))) {
                *t->sinkStopped = true;
                return 0;
            }
            *t->delivered += qint64(n);
            return n;
        }
        // An error answer is small, whatever the request's own cap.
        const bool success = *t->status >= 200 && *t->status < 300;
        // With a cap of 10 bytes, a 200 answer of 11 bytes is refused, while a 403 with 300 bytes
        // of XML is still collected, so its error code can be read.
        if (t->collected->size() + qint64(n) > (success ? t->cap : qMax<qint64>(t->cap, 64 * 1024))) {
            *t->tooLarge = true;
            return 0;
        }
        t->collected->append(data, qsizetype(n));
        return n;
    }

    // Called once for each header line, before the body, so the status is known when onWrite() has
    // to choose between sink and collection.
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new answer (after "100 Continue" or a redirect) starts afresh.
            t->headers->clear();
            const QList<QByteArray> parts = line.split(' ');
            *t->status = parts.size() > 1 ? parts[1].toInt() : 0;
            return n;
        }
        const qsizetype colon = line.indexOf(':');
        // Split at the first colon, since values such as dates contain colons themselves.
        if (colon > 0)
            t->headers->insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        return n;
    }

    // libcurl calls this regularly, also while no data flows, so a stalled transfer can be
    // cancelled too. A result other than 0 ends it with CURLE_ABORTED_BY_CALLBACK.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(self);
        return (t->cancel && t->cancel->requested()) || CurrentWorkCancelled() ? 1 : 0;
    }
};

// "Sun, 03 Jan 2027 22:24:10 GMT", the date form of HTTP.
QDateTime httpDate(const QByteArray& text)
{
    // The C locale is used because day and month names are English in HTTP, whatever the language
    // of this machine.
    QDateTime time =
        QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!time.isValid())
        time = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    // 'GMT' is matched as plain text, so the parsed time counts as local until now. Setting the
    // zone keeps the digits and changes their meaning: 22:24:10 stays 22:24:10, but in UTC.
    time.setTimeZone(QTimeZone::utc());
    return time;
}

// Gathers an object's facts from an answer's headers. size is -1 when the store named none; in a
// ranged answer content-length is just the piece, so the total in content-range takes its place.
S3ObjectInfo infoFromHeaders(const QHash<QByteArray, QByteArray>& headers)
{
    S3ObjectInfo info;
    info.size = headers.contains("content-length") ? headers.value("content-length").toLongLong() : -1;
    if (headers.contains("content-range")) {
        // "bytes 0-9/1234": the whole object's size follows the "/".
        const QByteArray range = headers.value("content-range");
        const qsizetype slash = range.lastIndexOf('/');
        if (slash > 0 && range.mid(slash + 1) != "*")
            info.size = range.mid(slash + 1).toLongLong();
    }
    // Kept without quotes, as are the ETags returned by the writes, so that they can be compared
    // with each other directly.
    info.etag = S3BareEtag(QString::fromLatin1(headers.value("etag")));
    info.lastModified = httpDate(headers.value("last-modified"));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // "x-amz-meta-" has 11 characters, and what follows is the name. The value is decoded here
        // because metadataHeader() encoded it.
        if (it.key().startsWith("x-amz-meta-"))
            info.metadata.insert(QString::fromLatin1(it.key().mid(11)), QUrl::fromPercentEncoding(it.value()));
    }
    return info;
}

// Name "Host" with value "a b" becomes "x-amz-meta-host: a%20b". The name is not encoded, so it
// must be Latin-1 text, and it reads back in lower case.
QByteArray metadataHeader(const QString& name, const QString& value)
{
    // Values travel percent-encoded, so any text survives a header.
    return "x-amz-meta-" + name.toLower().toLatin1() + ": " + QUrl::toPercentEncoding(value);
}

} // namespace

S3Client::S3Client(const S3Config& config)
    : m_config(config)
{
    initCurl();
    m_curl = curl_easy_init();
}

S3Client::~S3Client()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

// Applies to all clients, from their next attempt on, since performOnce() fetches the values anew
// each time.
void S3Client::setTimeouts(const S3Timeouts& timeouts)
{
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    g_timeouts = timeouts;
}

// Returns a copy made under the lock, so one attempt works with a consistent set.
S3Timeouts S3Client::timeouts()
{
    std::lock_guard<std::mutex> lock(g_timeoutsMutex);
    return g_timeouts;
}

QString S3Client::displayPath(const QString& bucket, const QString& key)
{
    return QStringLiteral("s3://") + bucket + (key.isEmpty() ? QString() : u'/' + key);
}

QByteArray S3Client::urlFor(const QString& bucket, const QString& key,
                            const QList<QPair<QString, QString>>& query) const
{
    QByteArray url = m_config.endpoint.toUtf8();
    const QByteArray path = awsEncode(key, true);
    // A bucket name with a dot stays in the path, because a wildcard certificate covers just one
    // label in front of the host. Bucket "data" with key "a b/c" gives the path "/a%20b/c" when
    // the bucket is in the host name and "/data/a%20b/c" otherwise.
    if (m_config.virtualHosted && !bucket.contains(u'.')) {
        const qsizetype scheme = url.indexOf("://");
        url.insert(scheme < 0 ? 0 : scheme + 3, bucket.toUtf8() + '.');
        url += '/' + path;
    } else {
        url += '/' + awsEncode(bucket, false) + (key.isEmpty() ? QByteArray() : '/' + path);
    }
    // Sorted and every part with "=": the signature covers the query in
    // that form, and libcurl of this generation signs a bare "uploads" wrongly.
    QList<QPair<QByteArray, QByteArray>> parts;
    for (const auto& [name, value] : query)
        parts.append({awsEncode(name, false), awsEncode(value, false)});
    // Sorted after encoding, as the order is that of the encoded bytes. A listing of "p/" with
    // delimiter "/" ends up as "delimiter=%2F&list-type=2&prefix=p%2F".
    std::sort(parts.begin(), parts.end());
    for (qsizetype i = 0; i < parts.size(); ++i)
        url += (i == 0 ? '?' : '&') + parts[i].first + '=' + parts[i].second;
    return url;
}

// Waits before the next attempt and returns false when the work was cancelled meanwhile. The wait
// doubles with each attempt, up to the sixth doubling.
bool S3Client::pause(int attempt)
{
    const S3Timeouts t = timeouts();
    // With a retryPauseMs of 200, attempt 2 has a base of 800, and the wait is a random time from
    // 400 to 800 ms.
    const qint64 base = qint64(t.retryPauseMs) << qMin(attempt, 6);
    // Copies that failed together should not all come back at once.
    const qint64 total = base / 2 + qint64(QRandomGenerator::global()->bounded(quint32(base / 2 + 1)));
    // Slept in slices of 20 ms so that a cancel is noticed soon, not after the whole wait.
    for (qint64 slept = 0; slept < total; slept += 20) {
        if (cancelled())
            return false;
        QThread::msleep(20);
    }
    return !cancelled();
}

// Turns a failed attempt into a result and a message for the user. The order of the checks
// matters: a cancel and an answer that is too large also show up as libcurl errors, so they must
// be recognised before the general "no answer" case.
S3Result S3Client::answerFailure(const Request& request, const Response& response)
{
    S3Result result;
    result.httpStatus = response.status;
    const QString object =
        request.shownObject.isEmpty() ? displayPath(request.bucket, request.key) : request.shownObject;
    const QString front = QStringLiteral("Cannot ") + request.verb + QStringLiteral(" \"") + object + u'"';
    if (response.curlCode == CURLE_ABORTED_BY_CALLBACK && cancelled()) {
        result.code = S3Result::Code::Cancelled;
        result.message = front + QStringLiteral(": cancelled.");
        return result;
    }
    if (response.tooLarge) {
        result.code = S3Result::Code::Failed;
        result.tooLarge = true;
        result.message = front + QStringLiteral(": it is larger than this program reads there.");
        return result;
    }
    // Without a status there is no answer to explain, and a transfer broken off after its status
    // line has an incomplete one, so both are reported with libcurl's own reason.
    if (response.status == 0 || (response.curlCode != CURLE_OK && !response.sinkStopped)) {
        result.code = S3Result::Code::Failed;
        const QString why = response.curlError.isEmpty() ? QString::fromUtf8(curl_easy_strerror(response.curlCode))
                                                         : response.curlError;
        result.message = front + QStringLiteral(": no answer from ") + m_config.endpoint + QStringLiteral(" (") + why
            + (response.attempts > 1 ? QStringLiteral("; %1 attempts)").arg(response.attempts) : QStringLiteral(")"))
            + u'.';
        return result;
    }
    QString code;
    QString message;
    ParseS3Error(response.body, code, message);
    result.serverCode = code;
    // A missing bucket is a 404 too and becomes NotFound like a missing object. Callers for whom
    // that differs, such as remove(), look at serverCode as well.
    if (response.status == 404) {
        result.code = S3Result::Code::NotFound;
    } else if (response.status == 412) {
        result.code = S3Result::Code::PreconditionFailed;
    } else {
        result.code = S3Result::Code::Failed;
    }
    QString answer = QString::number(response.status);
    if (!code.isEmpty())
        answer += u' ' + code;
    if (!message.isEmpty())
        answer += QStringLiteral(": ") + message;
    if (code == QLatin1String("NoSuchBucket")) {
        result.message = front + QStringLiteral(": there is no bucket \"") + request.bucket
            + QStringLiteral("\" (the store answered ") + answer + QStringLiteral(").");
        return result;
    }
    if (code == QLatin1String("RequestTimeTooSkewed"))
        answer += QStringLiteral(" (this machine's clock is far from the store's)");
    else if (code == QLatin1String("SignatureDoesNotMatch") || code == QLatin1String("InvalidAccessKeyId"))
        answer += QStringLiteral(" (check the keys from ") + m_config.keySource + u')';
    result.message = front + QStringLiteral(": the store answered ") + answer + u'.';
    return result;
}

// Makes a single attempt and sets retry when another one could help; whether there is one is the
// caller's decision. The result is the attempt's final word if no other follows.
S3Result S3Client::performOnce(Request& request, Response& response, bool& retry)
{
    retry = false;
    CURL* curl = static_cast<CURL*>(m_curl);
    // Clears the options of the previous request but keeps the open connections, so the next
    // request to the same store can skip the handshake.
    curl_easy_reset(curl);
    response.status = 0;
    response.headers.clear();
    response.body.clear();
    response.tooLarge = false;
    response.sinkStopped = false;
    response.curlError.clear();

    S3Timeouts t = timeouts();
    // A client with its own patience replaces the shared limits. For bulk transfers just the
    // connect limit changes, as they are bounded by the stall time.
    if (m_patienceMs > 0) {
        t.requestMs = m_patienceMs;
        t.connectMs = qMin(t.connectMs, m_patienceMs);
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.body = request.body;
    transfer.source = request.source;
    transfer.bodySize = qMax<qint64>(0, request.bodySize);
    transfer.userSink = request.sink;
    transfer.collected = &response.body;
    transfer.cap = request.cap;
    transfer.tooLarge = &response.tooLarge;
    transfer.sinkStopped = &response.sinkStopped;
    transfer.delivered = &response.delivered;
    transfer.status = &response.status;
    transfer.headers = &response.headers;
    transfer.cancel = m_cancel;

    const QByteArray url = urlFor(request.bucket, request.key, request.query);
    // Names the signing scheme to libcurl as provider, region and service, for example
    // "aws:amz:us-east-1:s3"; libcurl then computes the signature itself.
    const QByteArray sigv4 = "aws:amz:" + m_config.region.toUtf8() + ":s3";
    const QByteArray user = m_config.accessKeyId.toUtf8();
    const QByteArray secret = m_config.secretAccessKey.toUtf8();
    HeaderList headers;
    // The body is left out of the signature. Otherwise a source would have to be read through once
    // for its hash before anything could be sent.
    headers.add("x-amz-content-sha256: UNSIGNED-PAYLOAD");
    // Temporary keys are accepted only together with their session token. It is added before the
    // transfer so that libcurl signs it with the other headers.
    if (!m_config.sessionToken.isEmpty())
        headers.add("x-amz-security-token: " + m_config.sessionToken.toUtf8());
    for (const QByteArray& header : request.headers)
        headers.add(header);

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, sigv4.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Clients run in several threads, and libcurl must not use signals for its time-outs there.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(t.connectMs));
    // libcurl of this generation signs a removed "Expect:" header as if it
    // were sent, so uploads keep "100-continue"; a store that never answers
    // it costs this much, not a second.
    curl_easy_setopt(curl, CURLOPT_EXPECT_100_TIMEOUT_MS, 300L);
    if (request.bulk) {
        // A transfer of data may take as long as it needs, but it is given up when it stays below
        // 1024 bytes a second for stallSeconds.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(t.stallSeconds));
    } else {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(t.requestMs));
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // The progress callback, and with it cancelling, works only while progress reporting is
    // switched on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    if (request.method == "HEAD") {
        // A HEAD answer names a length but has no body; without this libcurl would wait for one.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(transfer.bodySize));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, &transfer);
    } else if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.bodySize));
        // libcurl does not copy the body, so it must stay alive during the transfer. An empty
        // string stands for no body, because with a null pointer libcurl would ask the read
        // callback for it.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, transfer.bodySize > 0 ? request.body : "");
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    response.curlCode = curl_easy_perform(curl);
    ++response.attempts;
    if (response.curlCode != CURLE_OK)
        response.curlError = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(response.curlCode));
    // Taken from failed answers as well, since a refusal tells the store's time just as well as a
    // success.
    if (response.headers.contains("date"))
        m_serverTime = httpDate(response.headers.value("date"));

    // These ends are deliberate, so retry stays false, whatever code libcurl gave them.
    if (response.curlCode == CURLE_ABORTED_BY_CALLBACK || response.sinkStopped || response.tooLarge)
        return answerFailure(request, response);
    // A body already handed to a sink cannot be taken back: such a transfer is not tried again.
    const bool fresh = response.delivered == 0;
    if (response.curlCode != CURLE_OK) {
        retry = fresh && retryableCurlError(response.curlCode);
        return answerFailure(request, response);
    }
    if (response.status >= 200 && response.status < 300) {
        // A copy or a completed upload can fail after its 200 has been sent.
        QString code;
        QString message;
        // Such an answer is a 200 whose body is an error document. The status is changed to 500 so
        // that answerFailure() reports a failure and not a success.
        if (request.method == "PUT" || request.method == "POST") {
            if (!response.body.isEmpty() && ParseS3Error(response.body, code, message)) {
                response.status = 500;
                retry = true;
                return answerFailure(request, response);
            }
        }
        return S3Result();
    }
    retry = fresh && retryableStatus(response.status);
    return answerFailure(request, response);
}

// Repeats a request until it succeeds, meets a failure that is not worth repeating, or has used up
// its attempts. It must not be used for conditional writes, which put() handles itself.
S3Result S3Client::perform(Request& request, Response& response)
{
    response.attempts = 0;
    response.delivered = 0;
    // The constructor could not get a handle, so nothing can be sent.
    if (!m_curl) {
        S3Result result;
        result.code = S3Result::Code::Failed;
        result.message = QStringLiteral("Cannot ") + request.verb + QStringLiteral(": libcurl did not start.");
        return result;
    }
    for (int attempt = 0;; ++attempt) {
        // Checked before the first attempt too, so cancelled work sends nothing. The libcurl code
        // is set because answerFailure() recognises a cancel by it.
        if (cancelled()) {
            response.curlCode = CURLE_ABORTED_BY_CALLBACK;
            return answerFailure(request, response);
        }
        bool retry = false;
        S3Result result = performOnce(request, response, retry);
        // With 3 attempts the loop runs for attempt 0, 1 and 2 and then returns the last failure.
        // pause() stands last in the condition, so there is no wait when no attempt follows; a
        // cancel during the wait returns the failure already in hand.
        const int attempts = m_patienceAttempts > 0 ? m_patienceAttempts : m_config.maxAttempts;
        if (result.ok() || !retry || attempt + 1 >= attempts || !pause(attempt))
            return result;
    }
}

// A HEAD answer has no body, so a failure here carries a status but no error document to explain
// it.
S3Result S3Client::head(const QString& bucket, const QString& key, S3ObjectInfo& info)
{
    Request request = requestFor("HEAD", bucket, key, QStringLiteral("look up"));
    Response response;
    const S3Result result = perform(request, response);
    info = result.ok() ? infoFromHeaders(response.headers) : S3ObjectInfo();
    return result;
}

// Reads a whole object into memory. An object larger than cap is a failure with tooLarge set, and
// data is left empty on any failure, not partly filled.
S3Result S3Client::get(const QString& bucket, const QString& key, qint64 cap, QByteArray& data, S3ObjectInfo* info)
{
    Request request = requestFor("GET", bucket, key, QStringLiteral("read"));
    request.cap = cap;
    request.bulk = true;
    Response response;
    const S3Result result = perform(request, response);
    data = result.ok() ? response.body : QByteArray();
    if (info)
        *info = result.ok() ? infoFromHeaders(response.headers) : S3ObjectInfo();
    return result;
}

S3Result S3Client::getRange(const QString& bucket, const QString& key, qint64 offset, qint64 length, QByteArray& data,
                            S3ObjectInfo* info)
{
    data.clear();
    // An empty range cannot be written as a header, so it succeeds without a request, and info is
    // left untouched.
    if (length <= 0)
        return S3Result();
    // Both ends of an HTTP range are included, hence the - 1: offset 2097152 with length 2097152
    // asks for "bytes=2097152-4194303".
    return getBytes(bucket, key, "bytes=" + QByteArray::number(offset) + '-' + QByteArray::number(offset + length - 1),
                    length, data, info);
}

S3Result S3Client::getTail(const QString& bucket, const QString& key, qint64 length, QByteArray& data,
                           S3ObjectInfo* info)
{
    data.clear();
    // "bytes=-65557" means the last 65557 bytes. An object shorter than that comes back whole, and
    // its full size is in info.
    return getBytes(bucket, key, "bytes=-" + QByteArray::number(length), length, data, info);
}

S3Result S3Client::getBytes(const QString& bucket, const QString& key, const QByteArray& range, qint64 length,
                            QByteArray& data, S3ObjectInfo* info)
{
    Request request = requestFor("GET", bucket, key, QStringLiteral("read"));
    request.headers << "Range: " + range;
    request.cap = length;
    request.bulk = true;
    Response response;
    S3Result result = perform(request, response);
    if (result.ok() && response.status == 200 && response.body.size() > length) {
        // A store that ignores the range sends everything; that is no answer to keep.
        result.code = S3Result::Code::Failed;
        result.message = QStringLiteral("Cannot read \"") + displayPath(bucket, key)
            + QStringLiteral("\": the store does not answer ranged reads.");
    }
    if (result.ok()) {
        data = response.body;
        if (info)
            *info = infoFromHeaders(response.headers);
    } else if (response.status == 416) {
        // A range past the end: nothing there.
        result = S3Result();
        if (info)
            *info = infoFromHeaders(response.headers);
    }
    return result;
}

// Streams the object to the sink without collecting it. Error answers do not reach the sink, and
// once it has taken some bytes the request is not repeated, so it never gets the start of the
// object twice.
S3Result S3Client::getInto(const QString& bucket, const QString& key, const Sink& sink, S3ObjectInfo* info)
{
    Request request = requestFor("GET", bucket, key, QStringLiteral("read"));
    request.sink = &sink;
    request.bulk = true;
    Response response;
    const S3Result result = perform(request, response);
    if (info)
        *info = result.ok() ? infoFromHeaders(response.headers) : S3ObjectInfo();
    return result;
}

// Writes an object, on a condition if one is given. The outer loop runs at most twice, first with
// the quoted form of If-Match and then with the bare one; the inner loop repeats conditional
// writes and looks at the object after each passing failure.
S3Result S3Client::put(const QString& bucket, const QString& key, const QByteArray& data, const S3Condition& condition,
                       const Metadata& metadata, QString* etag)
{
    const bool bare = wantsBareEtag(m_config.endpoint);
    for (int round = 0;; ++round) {
        Request request;
        request.method = "PUT";
        request.bucket = bucket;
        request.key = key;
        request.body = data.constData();
        request.bodySize = data.size();
        request.bulk = true;
        request.verb = QStringLiteral("write");
        for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
            request.headers << metadataHeader(it.key(), it.value());
        // False in the second round, so the continue below can be reached just once and the loop
        // ends.
        const bool quoted = !bare && round == 0;
        if (condition.kind == S3Condition::Kind::IfAbsent)
            request.headers << "If-None-Match: *";
        else if (condition.kind == S3Condition::Kind::IfMatch)
            request.headers << "If-Match: "
                    + (quoted ? '"' + condition.etag.toLatin1() + '"' : condition.etag.toLatin1());
        Response response;
        S3Result result;
        if (condition.kind == S3Condition::Kind::None) {
            result = perform(request, response);
        } else {
            // A conditional write is not tried again blindly: what the
            // object holds after a failed attempt tells whether another
            // copy won in between.
            for (int attempt = 0;; ++attempt) {
                bool retry = false;
                // perform() would do this, but the conditional path calls performOnce() directly.
                response.attempts = 0;
                response.delivered = 0;
                result = performOnce(request, response, retry);
                if (result.ok() || !retry)
                    break;
                // Ceph's gateway answers a write that lost the race with
                // 500; what the object holds now tells a lost race from a
                // passing failure.
                S3ObjectInfo now;
                // Uses the same handle but a Response of its own, so the failed write's result is
                // still there afterwards.
                const S3Result looked = head(bucket, key, now);
                // For a new object, finding one there means another copy was first. For a
                // replacement, the object must still carry the expected ETag: expecting "a1" and
                // finding "b2", or nothing, means the race is lost. If the look-up itself fails,
                // the race is not taken as lost and the failure counts as a passing one.
                const bool lost = condition.kind == S3Condition::Kind::IfAbsent
                    ? looked.ok()
                    : (looked.notFound() || (looked.ok() && now.etag != condition.etag));
                if (lost) {
                    // Callers go by the code to tell a conflict from a failure; the message still
                    // holds the store's own answer.
                    result.code = S3Result::Code::PreconditionFailed;
                    break;
                }
                if (!retry || attempt + 1 >= m_config.maxAttempts || !pause(attempt))
                    break;
            }
        }
        if (result.ok()) {
            if (etag)
                *etag = S3BareEtag(QString::fromLatin1(response.headers.value("etag")));
            return result;
        }
        // A store that compares quoted ETags wrongly gives the same 412 as a real conflict, so the
        // object is looked up before the second round is allowed.
        if (result.preconditionFailed() && condition.kind == S3Condition::Kind::IfMatch && quoted) {
            // Refused although the object still carries that ETag: the
            // store wants it without quotes.
            S3ObjectInfo now;
            if (head(bucket, key, now).ok() && now.etag == condition.etag) {
                noteBareEtag(m_config.endpoint);
                continue;
            }
        }
        return result;
    }
}

// Copies within one bucket on the store's side, so no object data passes through this machine.
S3Result S3Client::copy(const QString& bucket, const QString& fromKey, const QString& toKey, QString* etag)
{
    Request request = requestFor("PUT", bucket, toKey, QStringLiteral("copy"));
    request.body = "";
    request.bodySize = 0;
    request.headers << copySource(bucket, fromKey);
    request.shownObject = displayPath(bucket, fromKey) + QStringLiteral("\" to \"") + displayPath(bucket, toKey);
    request.bulk = true;
    Response response;
    const S3Result result = perform(request, response);
    // A copy returns the new ETag in its XML body, where a plain write has it in a header.
    if (result.ok() && etag)
        *etag = S3BareEtag(S3XmlElementText(response.body, QStringLiteral("ETag")));
    return result;
}

// Deleting can be repeated without harm. A missing bucket stays an error, as it points to a wrong
// location and not to finished work.
S3Result S3Client::remove(const QString& bucket, const QString& key)
{
    Request request = requestFor("DELETE", bucket, key, QStringLiteral("delete"));
    Response response;
    const S3Result result = perform(request, response);
    // Gone already is what was asked for.
    return result.notFound() && result.serverCode != QLatin1String("NoSuchBucket") ? S3Result() : result;
}

// Collects all pages of a listing. The lists are filled page by page, so after a failure they may
// hold the earlier pages and must not be taken as complete. With a delimiter, names that go on
// beyond it are returned as common prefixes instead of objects.
S3Result S3Client::list(const QString& bucket, const QString& prefix, const QString& delimiter,
                        QVector<S3ListedObject>& objects, QStringList* commonPrefixes, int pageSize)
{
    objects.clear();
    if (commonPrefixes)
        commonPrefixes->clear();
    QString token;
    for (;;) {
        Request request;
        request.bucket = bucket;
        request.verb = QStringLiteral("list");
        request.shownObject = displayPath(bucket, prefix);
        request.query << qMakePair(QStringLiteral("list-type"), QStringLiteral("2"))
                      << qMakePair(QStringLiteral("prefix"), prefix);
        if (!delimiter.isEmpty())
            request.query << qMakePair(QStringLiteral("delimiter"), delimiter);
        // 1000 is the page size a store uses when it is not told one.
        if (pageSize != 1000)
            request.query << qMakePair(QStringLiteral("max-keys"), QString::number(pageSize));
        if (!token.isEmpty())
            request.query << qMakePair(QStringLiteral("continuation-token"), token);
        Response response;
        S3Result result = perform(request, response);
        if (!result.ok())
            return result;
        S3ListPage page;
        if (!ParseS3ListPage(response.body, page)) {
            result.code = S3Result::Code::Failed;
            result.message = QStringLiteral("Cannot list \"") + displayPath(bucket, prefix)
                + QStringLiteral("\": the store's answer is not a listing.");
            return result;
        }
        objects += page.objects;
        if (commonPrefixes)
            *commonPrefixes += page.commonPrefixes;
        // A page that claims more but gives no token ends the listing too; asking again without a
        // token would fetch the first page for ever.
        if (!page.truncated || page.continuationToken.isEmpty())
            return result;
        token = page.continuationToken;
    }
}

// Starts an upload in parts and returns the id that the later calls need. Metadata must be given
// here, as completeMultipart() takes none. The upload has to be ended by completeMultipart() or
// abortMultipart(), since the store keeps its parts until then.
S3Result S3Client::createMultipart(const QString& bucket, const QString& key, const Metadata& metadata,
                                   QString& uploadId)
{
    Request request = requestFor("POST", bucket, key, QStringLiteral("start uploading"));
    // The empty value is written as "uploads=" by urlFor(), the form the signature needs.
    request.query << qMakePair(QStringLiteral("uploads"), QString());
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        request.headers << metadataHeader(it.key(), it.value());
    Response response;
    S3Result result = perform(request, response);
    uploadId = result.ok() ? S3XmlElementText(response.body, QStringLiteral("UploadId")) : QString();
    // Without an id no part could be sent and nothing could be aborted, so this success is turned
    // into a failure.
    if (result.ok() && uploadId.isEmpty()) {
        result.code = S3Result::Code::Failed;
        result.message = QStringLiteral("Cannot start uploading \"") + displayPath(bucket, key)
            + QStringLiteral("\": the store gave no upload id.");
    }
    return result;
}

// Sends one part. The ETag it returns must be kept for completeMultipart(). The source must be
// able to give any of its bytes again, because a failed attempt starts over at offset 0.
S3Result S3Client::uploadPart(const QString& bucket, const QString& key, const QString& uploadId, int partNumber,
                              const Source& source, qint64 size, QString& etag)
{
    Request request = requestFor("PUT", bucket, key, QStringLiteral("upload"));
    request.query << qMakePair(QStringLiteral("partNumber"), QString::number(partNumber))
                  << qMakePair(QStringLiteral("uploadId"), uploadId);
    request.source = &source;
    request.bodySize = size;
    request.bulk = true;
    Response response;
    const S3Result result = perform(request, response);
    etag = result.ok() ? S3BareEtag(QString::fromLatin1(response.headers.value("etag"))) : QString();
    return result;
}

// Fills a part from a piece of an object in the same bucket, without moving the data through this
// machine. length must be at least 1, as the end of the range is included: offset 5242880 with
// length 5242880 gives "bytes=5242880-10485759".
S3Result S3Client::uploadPartCopy(const QString& bucket, const QString& key, const QString& uploadId, int partNumber,
                                  const QString& fromKey, qint64 offset, qint64 length, QString& etag)
{
    Request request = requestFor("PUT", bucket, key, QStringLiteral("copy"));
    request.body = "";
    request.bodySize = 0;
    request.query << qMakePair(QStringLiteral("partNumber"), QString::number(partNumber))
                  << qMakePair(QStringLiteral("uploadId"), uploadId);
    request.headers << copySource(bucket, fromKey)
                    << "x-amz-copy-source-range: bytes=" + QByteArray::number(offset) + '-'
            + QByteArray::number(offset + length - 1);
    request.bulk = true;
    request.shownObject = displayPath(bucket, fromKey) + QStringLiteral("\" to \"") + displayPath(bucket, key);
    Response response;
    const S3Result result = perform(request, response);
    // Read from the XML body as in copy(), not from a header as in uploadPart().
    etag = result.ok() ? S3BareEtag(S3XmlElementText(response.body, QStringLiteral("ETag"))) : QString();
    return result;
}

S3Result S3Client::completeMultipart(const QString& bucket, const QString& key, const QString& uploadId,
                                     const QStringList& partEtags, QString* etag)
{
    // Kept in a variable because the request just points to its bytes until perform() returns.
    const QByteArray body = S3CompleteMultipartBody(partEtags);
    Request request = requestFor("POST", bucket, key, QStringLiteral("finish uploading"));
    request.query << qMakePair(QStringLiteral("uploadId"), uploadId);
    request.body = body.constData();
    request.bodySize = body.size();
    request.headers << "Content-Type: application/xml";
    request.bulk = true;
    Response response;
    // The store may send its 200 before the parts are joined; a failure that follows stands in the
    // body, and performOnce() finds it there.
    S3Result result = perform(request, response);
    if (result.ok() && etag) {
        *etag = S3BareEtag(S3XmlElementText(response.body, QStringLiteral("ETag")));
        // Ceph's gateway leaves the ETag of a completed upload empty.
        if (etag->isEmpty()) {
            // The upload is complete by now, so a failed look-up leaves the ETag empty and does
            // not change the result.
            S3ObjectInfo info;
            if (head(bucket, key, info).ok())
                *etag = info.etag;
        }
    }
    return result;
}

// Drops an upload and its parts. Unlike remove() it takes every 404 as done, also that of a
// missing bucket, since no parts can be left there.
S3Result S3Client::abortMultipart(const QString& bucket, const QString& key, const QString& uploadId)
{
    Request request = requestFor("DELETE", bucket, key, QStringLiteral("abort uploading"));
    request.query << qMakePair(QStringLiteral("uploadId"), uploadId);
    Response response;
    const S3Result result = perform(request, response);
    return result.notFound() ? S3Result() : result;
}
