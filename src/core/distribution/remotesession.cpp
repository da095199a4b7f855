/*
 * Uploads files to a remote folder over one libcurl handle, so a connection can serve many files.
 * connect() comes first, changeDirectory() picks the folder, upload() sends each file, and
 * removeLeftovers() needs a file just uploaded to compare times with. Requests run through
 * perform(), which records the outcome in m_lastCode, m_error and m_lost; once m_lost is set,
 * changeDirectory() and upload() refuse to work until connect() clears it. A file is sent under a
 * temporary name and then renamed, and the tag in that name later tells whether an abandoned one
 * may be deleted.
 */
#include "remotesession.h"

#include "common/textutils.h"
#include "distribution/remoteprotocol.h"
#include "model/projectrecords.h"
#include "platform/lockfiles.h"

#include <QDir>
#include <QIODevice>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <utility>

namespace {

// Global set-up must not run twice at once in every libcurl; call_once makes sessions created at
// the same moment wait for the first.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const QString kTemporarySuffix = QStringLiteral(".vellum.part");
// Another machine's upload writes at least once a minute or gives up; one
// that has not changed for this long by the server's clock is abandoned.
constexpr qint64 kForeignUploadAgeMs = 60 * 60 * 1000;
// A cancelled or failed upload's remains get this long to be removed.
constexpr long kCleanupMs = 2000;
// The most a folder listing may hold.
constexpr qsizetype kMaxListing = 16 * 1024 * 1024;

// Owns a list of commands for one request. libcurl keeps only the pointer it is given as an
// option, so an SList must outlive the perform, and the option must go back to null before the
// list is freed.
class SList
{
public:
    explicit SList(const QList<QByteArray>& lines)
    {
        for (const QByteArray& line : lines)
            m_list = curl_slist_append(m_list, line.constData());
    }
    ~SList() { curl_slist_free_all(m_list); }
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// The temporary names this process is writing now: a leftover of this
// process is any other.
std::mutex g_inFlightMutex;
QSet<QString>& inFlight()
{
    static QSet<QString> names;
    return names;
}

// Registers a temporary name from before its transfer until upload() returns, rename and clean-up
// included, so that removeLeftovers() in another session of this process leaves the file alone
// although the tag is its own.
class InFlight
{
public:
    explicit InFlight(const QString& name)
        : m_name(name)
    {
        std::lock_guard<std::mutex> lock(g_inFlightMutex);
        inFlight().insert(m_name);
    }
    ~InFlight()
    {
        std::lock_guard<std::mutex> lock(g_inFlightMutex);
        inFlight().remove(m_name);
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    static bool contains(const QString& name)
    {
        std::lock_guard<std::mutex> lock(g_inFlightMutex);
        return inFlight().contains(name);
    }

private:
    QString m_name;
};

// Results that end the session even if libcurl still holds a socket. Others, such as a refused
// quote command, can leave the connection usable for the next file.
bool connectionLost(CURLcode result)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSH: return true;
    default: return false;
    }
}

QString writerTag()
{
    QString tag = ProcessTag();
    // A tag is one part of a name on any server.
    for (QChar& c : tag) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'~')
            c = u'_';
    }
    return tag;
}

} // namespace

RemoteEndpoint RemoteEndpointOf(const tdestinationrecord& destination)
{
    RemoteEndpoint e;
    e.protocol = &RemoteProtocolOf(destination.host.trimmed(), e.host);
    while (e.host.endsWith(u'/'))
        e.host.chop(1);
    e.port = destination.port == 21 ? e.protocol->defaultPort() : destination.port;
    e.username = destination.username;
    e.password = destination.password;
    e.trust = destination.trust;
    return e;
}

// The handle's callbacks and error buffer point into this object, so it must keep its address
// until quit() has freed the handle.
struct RemoteSession::Curl
{
    CURL* handle = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QList<QByteArray> replies;
    RemoteConnectionHooks hooks;
    QIODevice* source = nullptr;
    qint64 uploadSize = -1; // of the transfer in hand, whose progress is told
    RemoteSession* session = nullptr;
    bool cleanup = false;      // removing remains: a cancel does not stop it
    bool sourceFailed = false; // the upload's own source could not be read
    bool collecting = false;
    QByteArray body;

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        static_cast<Curl*>(self)->replies.append(QByteArray(data, qsizetype(size * count)).trimmed());
        return size * count;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* curl = static_cast<Curl*>(self);
        const size_t n = size * count;
        // Unwanted data is reported as taken, because a smaller count makes libcurl fail the
        // request. The size limit below uses that to stop a listing.
        if (!curl->collecting)
            return n;
        if (curl->body.size() + qsizetype(n) > kMaxListing)
            return 0;
        curl->body.append(data, qsizetype(n));
        return n;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        auto* curl = static_cast<Curl*>(self);
        if (!curl->source || curl->session->cancelled())
            return CURL_READFUNC_ABORT;
        const qint64 n = curl->source->read(buffer, qint64(size * count));
        // A count of 0 is the normal end of the source; only a negative one is a read failure,
        // which perform() keeps apart from a server failure.
        curl->sourceFailed = n < 0;
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }

    // Called for every block and about once a second while waiting.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
    {
        auto* curl = static_cast<Curl*>(self);
        // A non-zero return aborts the request, so a cancel also ends a wait in which no data
        // moves.
        if (!curl->cleanup && curl->session->cancelled())
            return 1;
        // What went out to the server, not what was read from the source.
        if (curl->uploadSize >= 0 && curl->session->onProgress)
            curl->session->onProgress(qMin<qint64>(sent, curl->uploadSize), curl->uploadSize);
        return 0;
    }
};

RemoteSession::RemoteSession(const RemoteEndpoint& endpoint, const RemoteTimeouts& timeouts)
    : m_endpoint(endpoint)
    , m_timeouts(timeouts)
    , m_curl(std::make_unique<Curl>())
{
    initCurl();
    // An empty host selects the fallback protocol, so the pointer can be used without a check from
    // here on.
    if (!m_endpoint.protocol) {
        QString host;
        m_endpoint.protocol = &RemoteProtocolOf(QString(), host);
    }
    m_curl->session = this;
}

RemoteSession::~RemoteSession()
{
    quit();
}

// Names go into paths and command lines, where a slash would lead to another folder and a line
// break could end the command early.
bool RemoteSession::IsSafeRemoteName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

QString RemoteSession::TemporaryName(const QString& name)
{
    // "a.txt" with the tag "pc-7" gives ".a.txt.pc-7.0000beef.vellum.part". The zeros matter:
    // ParseTemporaryName() takes a random part of exactly eight characters.
    return u'.' + name + u'.' + writerTag() + u'.'
        + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0') + kTemporarySuffix;
}

bool RemoteSession::ParseTemporaryName(const QString& file, QString& tag)
{
    if (!file.startsWith(u'.') || !file.endsWith(kTemporarySuffix))
        return false;
    const QString middle = file.mid(1, file.size() - 1 - kTemporarySuffix.size()); // name.tag.random
    // Searched from the end, since the file's own name may hold dots. In "a.txt.pc-7.0000beef"
    // randomAt is 10 and tagAt is 5, which leaves eight hex digits and the tag "pc-7".
    const qsizetype randomAt = middle.lastIndexOf(u'.');
    const qsizetype tagAt = randomAt > 0 ? middle.lastIndexOf(u'.', randomAt - 1) : -1;
    if (tagAt <= 0 || middle.size() - randomAt - 1 != 8)
        return false;
    bool hex = false;
    middle.mid(randomAt + 1).toUInt(&hex, 16);
    tag = middle.mid(tagAt + 1, randomAt - tagAt - 1);
    return hex && !tag.isEmpty();
}

void RemoteSession::fail(const QString& text)
{
    m_error = EscapeControlCharacters(text);
    // A server may echo what it was sent; the password never leaves here.
    if (!m_endpoint.password.isEmpty())
        m_error.replace(m_endpoint.password, QStringLiteral("********"));
}

QString RemoteSession::urlOf(const QString& directory, const QString& name) const
{
    return m_endpoint.protocol->url(m_endpoint.host, m_endpoint.port, directory, name);
}

QString RemoteSession::absolutePath(const QString& name) const
{
    // With the entry path "/home/web", the folder "site/img" and the name "a.txt" give
    // "/home/web/site/img/a.txt". A folder that begins with "/" is taken as it is.
    QString dir = m_directory.startsWith(QLatin1Char('/')) ? m_directory : m_entryPath + QLatin1Char('/') + m_directory;
    dir = QDir::cleanPath(dir);
    return name.isEmpty() ? dir : (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')) + name;
}

// Runs one request. m_lastCode is set either way, m_error only on failure, and m_lost is raised
// here but not cleared by a later success.
bool RemoteSession::perform(const QString& url, bool upload, Bound bound)
{
    CURL* h = m_curl->handle;
    m_curl->replies.clear();
    m_curl->errorBuffer[0] = 0;
    m_curl->cleanup = bound == Bound::Cleanup;
    m_curl->sourceFailed = false;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_UPLOAD, upload ? 1L : 0L);
    // Without a body libcurl visits the folder or file and fetches nothing, which is enough for
    // changing folders, quote commands and file times.
    curl_easy_setopt(h, CURLOPT_NOBODY, upload || m_curl->collecting ? 0L : 1L);
    // Set on each call, so the short clean-up limit does not stay for the next transfer. 0 means
    // no total limit; the stall and response limits from connect() still apply.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_curl->cleanup ? kCleanupMs : 0L);
    const CURLcode result = curl_easy_perform(h);
    m_curl->cleanup = false;
    m_lastCode = int(result);
    if (result == CURLE_OK)
        return true;

    // A connection the server dropped cannot carry the next file, and a
    // server that let a wait run out will let the next one run out too. A
    // transfer our own source ended (a damaged entry) says nothing of the
    // server: the next file may take a new connection.
    if (!m_curl->sourceFailed) {
        curl_socket_t socket = CURL_SOCKET_BAD;
        curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &socket);
        // No active socket means libcurl has closed the connection, whatever the result was.
        m_lost = m_lost || cancelled() || connectionLost(result) || socket == CURL_SOCKET_BAD;
    }

    if (cancelled() && bound == Bound::Normal) {
        fail(QStringLiteral("Cancelled."));
        return false;
    }
    // The library's result, and what the server last answered when that
    // was a refusal (a full disk: "552 ..."); its own error text only where
    // it can be trusted to name the failure.
    QString reason = QString::fromUtf8(curl_easy_strerror(result));
    QByteArray refusal;
    // The last refusal wins: "226 Done" is passed over, "550 Denied" is kept.
    for (const QByteArray& reply : std::as_const(m_curl->replies)) {
        if (reply.size() >= 3 && (reply.at(0) == '4' || reply.at(0) == '5') && std::isdigit(uchar(reply.at(1)))
            && std::isdigit(uchar(reply.at(2))))
            refusal = reply;
    }
    if (!refusal.isEmpty())
        reason += QStringLiteral(" (the server said: ") + QString::fromUtf8(refusal) + u')';
    else if (m_endpoint.protocol->errorTextTrusted() && m_curl->errorBuffer[0])
        reason += QStringLiteral(" (") + QString::fromUtf8(m_curl->errorBuffer) + u')';
    fail(reason);
    return false;
}

// Runs commands against the current folder without a transfer. The option is cleared afterwards,
// or the next request would run them again from a freed list.
bool RemoteSession::quote(const QList<QByteArray>& commands, Bound bound)
{
    const SList list(commands);
    const CURLoption option = m_endpoint.protocol->folderCommandOption();
    curl_easy_setopt(m_curl->handle, option, list.get());
    const bool ok = perform(urlOf(m_directory), false, bound);
    curl_easy_setopt(m_curl->handle, option, nullptr);
    return ok;
}

bool RemoteSession::connect()
{
    quit();
    m_error.clear();
    m_untrustedKey.clear();
    m_lost = false;
    // The host enters the address without percent-encoding, so a character such as "/" or "@"
    // could change what the address means.
    for (const QChar c : m_endpoint.host) {
        if (!(c.isLetterOrNumber() || QStringLiteral(".-_:[]").contains(c))) {
            fail(QStringLiteral("The host name \"") + m_endpoint.host + QStringLiteral("\" is not valid."));
            return false;
        }
    }
    if (m_endpoint.host.isEmpty()) {
        fail(QStringLiteral("No host name."));
        return false;
    }
    CURL* h = curl_easy_init();
    if (!h) {
        fail(QStringLiteral("The network library could not be started."));
        return false;
    }
    m_curl->handle = h;
    // Fresh hooks, so that a key seen in an earlier attempt is not reported for this one.
    m_curl->hooks = RemoteConnectionHooks();
    m_curl->hooks.trust = m_endpoint.trust;
    m_curl->hooks.connectTimeout = m_timeouts.connect;
    m_curl->hooks.responseTimeout = m_timeouts.response;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_curl->errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Curl::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, m_curl.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Curl::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, m_curl.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Curl::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, m_curl.get());
    // libcurl calls the progress function only when this is 0; cancelling during a wait depends on
    // it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Curl::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, m_curl.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_timeouts.connect));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(m_timeouts.accept) * 1000L);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeouts.response));
    // Less than one byte a second for the stall time ends a transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.stall));
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    if (!m_endpoint.username.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, m_endpoint.username.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_endpoint.password.toUtf8().constData());
    }
    // Comes after the common options, so that a protocol can replace them, and after the hooks
    // have the trusted key.
    m_endpoint.protocol->setConnectOptions(h, m_endpoint, m_curl->hooks);
    // Tries to enter a folder again even when making it was refused, as happens when another
    // connection has just made it.
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));

    m_directory.clear();
    if (!perform(urlOf(QString()), false)) {
        m_untrustedKey = m_endpoint.protocol->untrustedKey(m_endpoint, CURLcode(m_lastCode), m_curl->hooks);
        quit();
        return false;
    }
    char* entry = nullptr;
    // The text belongs to the handle, so it is copied. absolutePath() resolves relative folders
    // from it.
    curl_easy_getinfo(h, CURLINFO_FTP_ENTRY_PATH, &entry);
    m_entryPath = entry ? QString::fromUtf8(entry) : QString();
    m_currentDirectory = m_entryPath;
    m_connected = true;
    return true;
}

bool RemoteSession::changeDirectory(const QString& directory)
{
    if (!m_connected || m_lost) {
        fail(QStringLiteral("Not connected."));
        return false;
    }
    if (directory == m_directory && !m_currentDirectory.isEmpty())
        return true;
    if (!m_endpoint.protocol->hasCurrentFolder()) {
        // Missing folders are made by the upload.
        m_directory = directory;
        m_currentDirectory = absolutePath(QString());
        return true;
    }
    const SList pwd({QByteArray("PWD")});
    // PWD runs after libcurl has changed into the folder, so the reply names the folder as the
    // server sees it.
    curl_easy_setopt(m_curl->handle, CURLOPT_POSTQUOTE, pwd.get());
    const bool ok = perform(urlOf(directory), false);
    curl_easy_setopt(m_curl->handle, CURLOPT_POSTQUOTE, nullptr);
    if (!ok)
        return false;
    m_directory = directory;
    m_currentDirectory.clear();
    for (const QByteArray& reply : std::as_const(m_curl->replies)) {
        // 257 "<folder>" is the current directory; "" inside stands for ".
        if (!reply.startsWith("257"))
            continue;
        // 257 "/a""b" is read from the first quote to the last and gives /a"b.
        const qsizetype first = reply.indexOf('"');
        const qsizetype last = reply.lastIndexOf('"');
        if (first >= 0 && last > first)
            m_currentDirectory = QString::fromUtf8(reply.mid(first + 1, last - first - 1).replace("\"\"", "\""));
    }
    if (m_currentDirectory.isEmpty())
        m_currentDirectory = directory;
    return true;
}

// The result is ignored. perform() does not look at m_lost, so this is still tried after a cancel,
// and libcurl may open a new connection for it.
void RemoteSession::removeFile(const QString& name)
{
    // Keeps the error that led here.
    const QString keep = m_error;
    quote({m_endpoint.protocol->deleteCommand(absolutePath(QString()), name)}, Bound::Cleanup);
    m_error = keep;
}

// Tries up to three ways: send under a temporary name and rename; if only the rename is refused,
// delete the old file and rename; if that fails too, send straight to the final name. The first
// way leaves an existing file untouched until the new one has arrived whole.
bool RemoteSession::upload(QIODevice& source, qint64 size, const QString& name)
{
    if (!m_connected || m_lost) {
        fail(QStringLiteral("Not connected."));
        return false;
    }
    if (!IsSafeRemoteName(name)) {
        fail(QStringLiteral("The name \"") + name + QStringLiteral("\" cannot be used on a server."));
        return false;
    }
    const RemoteProtocol& protocol = *m_endpoint.protocol;
    CURL* h = m_curl->handle;
    const QString temporary = TemporaryName(name);
    const InFlight writing(temporary);
    const QString folder = absolutePath(QString());

    // Whether the last transfer began: a source that cannot be read again
    // from its start fails before anything was sent or replaced.
    bool began = false;
    const auto transfer = [&](const QString& as, const QList<QByteArray>& after) {
        // Every attempt sends the whole source again, so the source must be able to seek.
        began = source.seek(0);
        if (!began) {
            fail(source.errorString());
            return false;
        }
        const SList list(after);
        m_curl->source = &source;
        m_curl->uploadSize = size;
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, after.isEmpty() ? nullptr : list.get());
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        const bool ok = perform(urlOf(m_directory, as), true);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
        m_curl->source = nullptr;
        m_curl->uploadSize = -1;
        return ok;
    };
    // A server that stopped answering will not delete anything either.
    const auto removable = [&] { return m_lastCode != CURLE_OPERATION_TIMEDOUT; };

    if (!m_renameRefused) {
        if (transfer(temporary, protocol.renameCommands(folder, temporary, name, false)))
            return true;
        // A quote error is the one failure that means the data arrived and the rename did not
        // happen. After any other failure another way would not help, so only the remains are
        // removed.
        if (m_lastCode != CURLE_QUOTE_ERROR || cancelled()) {
            if (removable())
                removeFile(temporary);
            return false;
        }
        // The file arrived but the rename was refused: the server may keep
        // an existing file from being replaced, or not rename at all.
        if (quote(protocol.renameCommands(folder, temporary, name, true)))
            return true;
        removeFile(temporary);
        if (m_lost)
            return false;
        // Later uploads go straight to the final name and do not send each file twice. Neither
        // quit() nor connect() resets this.
        m_renameRefused = true;
    }
    if (transfer(name, {}))
        return true;
    // What is left under the final name is a partial file. If the source could not be rewound,
    // nothing was sent, and the file there may be an older whole one that must stay.
    if (began && removable())
        removeFile(name);
    return false;
}

// Asks the server when a file was last changed, in seconds, without fetching it; -1 when the
// request fails or the time is not known.
qint64 RemoteSession::fileTime(const QString& name)
{
    curl_easy_setopt(m_curl->handle, CURLOPT_FILETIME, 1L);
    const bool ok = perform(urlOf(m_directory, name), false, Bound::Cleanup);
    curl_easy_setopt(m_curl->handle, CURLOPT_FILETIME, 0L);
    curl_off_t time = -1;
    if (ok)
        curl_easy_getinfo(m_curl->handle, CURLINFO_FILETIME_T, &time);
    return qint64(time);
}

// Deletes abandoned temporary files in the current folder and returns the names that are really
// gone. The file named by fresh supplies the server's present time, so it should have just been
// uploaded. Failures are not reported: m_error is put back as it was.
QStringList RemoteSession::removeLeftovers(const QString& fresh)
{
    QStringList removed;
    if (!m_connected || m_lost || cancelled())
        return removed;
    const QString keep = m_error;
    CURL* h = m_curl->handle;
    const QByteArray listing = m_endpoint.protocol->listCommand();
    m_curl->body.clear();
    // Makes perform() ask for a body and onWrite() keep it; it must be off again before the
    // deletes and time requests below.
    m_curl->collecting = true;
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    if (!listing.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, listing.constData());
    QString folderUrl = urlOf(m_directory);
    // libcurl lists a folder only when the address ends with a slash; otherwise it takes the last
    // part for a file.
    if (!folderUrl.endsWith(u'/'))
        folderUrl += u'/';
    bool listed = perform(folderUrl, false, Bound::Cleanup);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    // Some servers take "-a" for a name, and show every name anyway.
    if (!listed && !listing.isEmpty() && !m_lost) {
        m_curl->body.clear();
        listed = perform(folderUrl, false, Bound::Cleanup);
    }
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);
    m_curl->collecting = false;
    const QByteArray body = std::exchange(m_curl->body, QByteArray());
    if (!listed) {
        m_error = keep;
        return removed;
    }

    const QString ownTag = writerTag();
    qint64 freshTime = -2; // asked for once, when a foreign name needs it
    for (QByteArray line : body.split('\n')) {
        QString file = QString::fromUtf8(line.trimmed());
        // Some servers list names with their path; only the part after the last slash is a name.
        file = file.mid(file.lastIndexOf(u'/') + 1);
        QString tag;
        if (!ParseTemporaryName(file, tag) || !IsSafeRemoteName(file))
            continue;
        bool gone;
        if (tag == ownTag) {
            // This process knows its own uploads, so its tag on a name that is not in flight means
            // a leftover.
            gone = !InFlight::contains(file);
        } else if (TagIsThisMachine(tag)) {
            gone = TaggedWriterGone(tag, QString(), 0);
        } else {
            // Another machine's: only the server's own times can tell.
            if (freshTime == -2)
                freshTime = fileTime(fresh);
            const qint64 leftTime = freshTime >= 0 ? fileTime(file) : -1;
            // A fresh file at 10:00 and a leftover from 08:59 differ by 3660 seconds, or 3,660,000
            // ms, which is past the limit of 3,600,000. If either time is unknown the file stays.
            gone = freshTime >= 0 && leftTime >= 0 && (freshTime - leftTime) * 1000 >= kForeignUploadAgeMs;
        }
        // mid(1) drops the leading "*", so a refused delete makes quote() fail and the name is not
        // listed as removed.
        if (gone && quote({m_endpoint.protocol->deleteCommand(absolutePath(QString()), file).mid(1)}, Bound::Cleanup))
            removed << file;
        if (m_lost)
            break;
    }
    m_error = keep;
    return removed;
}

void RemoteSession::quit()
{
    // May be called repeatedly, and connect() does so before each attempt. m_error, m_untrustedKey
    // and m_lost stay, so a caller can still read why a connect failed.
    if (m_curl && m_curl->handle) {
        // Cleaning up says QUIT on a connection that is still open.
        curl_easy_cleanup(m_curl->handle);
        m_curl->handle = nullptr;
    }
    m_connected = false;
    m_directory.clear();
    m_currentDirectory.clear();
}
