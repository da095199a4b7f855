/*
 * Uploads files to one FTP, FTPS or SFTP server through a libcurl handle that connect() creates
 * and quit() frees. RemoteEndpointOf() turns a destination record into the endpoint; connect()
 * then logs in, changeDirectory() chooses the folder, and upload() sends into it. Apart from the
 * TLS key probe, requests go through perform(), which leaves the server's replies, the error text
 * and m_lastCode for the caller to act on. When the server's key is not accepted, connect() fails
 * and keeps that key in m_untrustedKey. An upload goes to a temporary name first and is renamed
 * once complete.
 */
#include "remotesession.h"

#include "model/projectrecords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QIODevice>
#include <QList>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

// Global set-up of libcurl must happen once per process, before other calls to it; each session
// constructor comes through here, from whichever thread.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An empty result means either that the scheme is absent or that nothing follows it; the caller
// treats both as no match.
QString stripScheme(const QString& host, const QString& scheme)
{
    return host.startsWith(scheme, Qt::CaseInsensitive) ? host.mid(scheme.size()) : QString();
}

// Paths in FTP commands and SFTP quote lines: quotes and backslashes escaped.
QByteArray sftpQuoted(const QString& path)
{
    QByteArray bytes = path.toUtf8();
    // Backslashes go first, or the ones added for the quotes would be doubled again. For example,
    // a"b becomes "a\"b", with the outer quotes included.
    bytes.replace('\\', "\\\\");
    bytes.replace('"', "\\\"");
    return '"' + bytes + '"';
}

// Owns a libcurl string list. The library copies each line into the list but does not copy the
// list when it is set as an option, so an SList must outlive the request that uses it, and the
// option must be reset before it goes.
class SList
{
public:
    SList() = default;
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

} // namespace

RemoteEndpoint RemoteEndpointOf(const tdestinationrecord& destination)
{
    RemoteEndpoint e;
    e.host = destination.host.trimmed();
    if (const QString h = stripScheme(e.host, QStringLiteral("ftps://")); !h.isEmpty()) {
        e.protocol = RemoteProtocol::Ftps;
        e.host = h;
    } else if (const QString s = stripScheme(e.host, QStringLiteral("sftp://")); !s.isEmpty()) {
        e.protocol = RemoteProtocol::Sftp;
        e.host = s;
    } else if (const QString f = stripScheme(e.host, QStringLiteral("ftp://")); !f.isEmpty()) {
        e.host = f;
    }
    // Only trailing slashes are dropped. A path after the host stays in the name, and connect()
    // then refuses it because of the slash.
    while (e.host.endsWith(QLatin1Char('/')))
        e.host.chop(1);
    e.port = destination.port;
    // 21 is the FTP port, so with SFTP it is read as 22; any other number, such as 2222, is kept.
    if (e.protocol == RemoteProtocol::Sftp && e.port == 21)
        e.port = 22;
    e.username = destination.username;
    e.password = destination.password;
    e.trust = destination.trust;
    return e;
}

// Holds what the libcurl callbacks need. They are static functions that receive this object as
// their last argument, so it must stay at one address while the handle exists.
struct RemoteSession::Curl
{
    CURL* handle = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QList<QByteArray> replies;
    QIODevice* source = nullptr;
    // SSH host key check: what is trusted, and what the server showed.
    QString trust;
    QString seenKey;

    // For FTP the library passes each server reply here, without a terminating zero. Returning
    // less than the full length would abort the transfer.
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        static_cast<Curl*>(self)->replies.append(QByteArray(data, qsizetype(size * count)).trimmed());
        return size * count;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        QIODevice* device = static_cast<Curl*>(self)->source;
        if (!device)
            return 0;
        const qint64 n = device->read(buffer, qint64(size * count));
        // 0 is the end of the data. A failed read aborts the transfer instead, so that a broken
        // source is not taken for a complete file.
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }

    // Accepts a key that the known-hosts file confirms, or else one whose fingerprint equals the
    // trusted one. The fingerprint is stored in seenKey either way in the second case, so
    // connect() can report it after a refusal.
    static int onSshKey(CURL*, const curl_khkey* known, const curl_khkey* found, curl_khmatch match, void* self)
    {
        Q_UNUSED(known)
        auto* curl = static_cast<Curl*>(self);
        if (match == CURLKHMATCH_OK)
            return CURLKHSTAT_FINE;
        // A length of 0 means the key is a base64 string; otherwise it is raw bytes. Both forms
        // must give the same hash.
        const QByteArray blob =
            found->len > 0 ? QByteArray(found->key, qsizetype(found->len)) : QByteArray::fromBase64(found->key);
        curl->seenKey =
            QStringLiteral("SHA256:")
            + QString::fromLatin1(
                QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
        // An empty trust value accepts nothing. The accepting result lets this connection go on
        // without adding the key to the known-hosts file.
        return !curl->trust.isEmpty() && curl->seenKey == curl->trust ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
    }
};

RemoteSession::RemoteSession(const RemoteEndpoint& endpoint, const RemoteTimeouts& timeouts)
    : m_endpoint(endpoint)
    , m_timeouts(timeouts)
    , m_curl(std::make_unique<Curl>())
{
    initCurl();
}

RemoteSession::~RemoteSession()
{
    quit();
}

// Names are put unquoted into FTP command lines, where a line break would end the command, and a
// slash or ".." would lead out of the chosen folder.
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

void RemoteSession::fail(const QString& text)
{
    m_error = text;
    // A server may echo what it was sent; the password never leaves here.
    if (!m_endpoint.password.isEmpty())
        m_error.replace(m_endpoint.password, QStringLiteral("********"));
}

// Builds the address of a folder, or of a file in it when `name` is given. The path "/pub/a b"
// becomes "/%2Fpub/a%20b/" for FTP and "/pub/a%20b/" for SFTP; a relative "pub" becomes "/pub/"
// and "/~/pub/".
QString RemoteSession::urlOf(const QString& directory, const QString& name) const
{
    const bool sftp = m_endpoint.protocol == RemoteProtocol::Sftp;
    QString host = m_endpoint.host;
    // A bare IPv6 address such as ::1 needs brackets, or its colons would run into the port that
    // follows.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString url = (sftp ? QStringLiteral("sftp://") : QStringLiteral("ftp://")) + host + QLatin1Char(':')
        + QString::number(m_endpoint.port) + QLatin1Char('/');
    const bool absolute = directory.startsWith(QLatin1Char('/'));
    if (absolute && !sftp)
        url +=
            QStringLiteral("%2F"); // FTP paths are relative to the log-in folder unless they begin with an encoded "/"
    if (!absolute && sftp)
        url += QStringLiteral("~/");
    const QStringList parts = directory.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each part is encoded by itself, so that the separating slashes survive while characters such
    // as # or ? stay part of the name.
    for (const QString& part : parts)
        url += QString::fromLatin1(QUrl::toPercentEncoding(part)) + QLatin1Char('/');
    if (!name.isEmpty())
        url += QString::fromLatin1(QUrl::toPercentEncoding(name));
    return url;
}

// SFTP quote commands take full paths, so a relative folder is joined to the log-in folder. With
// the entry path "/home/u" and no folder, "a.txt" gives "/home/u/a.txt"; in the root folder no
// second slash is added.
QString RemoteSession::absolutePath(const QString& name) const
{
    QString dir = m_directory.startsWith(QLatin1Char('/')) ? m_directory : m_entryPath + QLatin1Char('/') + m_directory;
    dir = QDir::cleanPath(dir);
    return name.isEmpty() ? dir : (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')) + name;
}

// Runs one request on the shared handle, which lets libcurl reuse the open connection and its
// log-in. Without an upload nothing is transferred: the request only logs in, changes folder and
// runs the quote commands set on the handle.
bool RemoteSession::perform(const QString& url, bool upload)
{
    CURL* h = m_curl->handle;
    m_curl->replies.clear();
    // The library may fail without writing a message, and an old one would then be reported.
    m_curl->errorBuffer[0] = 0;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    // Both switches are set each time, because the handle keeps the options of the request before.
    curl_easy_setopt(h, CURLOPT_UPLOAD, upload ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, upload ? 0L : 1L);
    const CURLcode result = curl_easy_perform(h);
    // Kept because connect() and upload() choose their next step by the kind of failure.
    m_lastCode = int(result);
    if (result == CURLE_OK)
        return true;
    const QString reason =
        m_curl->errorBuffer[0] ? QString::fromUtf8(m_curl->errorBuffer) : QString::fromUtf8(curl_easy_strerror(result));
    fail(reason);
    return false;
}

bool RemoteSession::connect()
{
    quit();
    m_error.clear();
    m_untrustedKey.clear();
    // The host is pasted into the address unencoded, so characters such as / or @ that would
    // change its meaning are refused. Colons and brackets are let through for IPv6.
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
    m_curl->trust = m_endpoint.trust;
    m_curl->seenKey.clear();
    // Keeps the library from using signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_curl->errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Curl::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, m_curl.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Curl::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, m_curl.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_timeouts.connect));
    // This option counts in milliseconds, the neighbouring ones in seconds.
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(m_timeouts.accept) * 1000L);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeouts.response));
    // Less than one byte per second for the stall time ends the transfer. There is no limit on the
    // total time, so a large file may take as long as it keeps moving.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.stall));
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    // Without a user name, libcurl logs in to FTP as anonymous, and a password given alone is not
    // used. The temporary strings may be passed because the library copies them.
    if (!m_endpoint.username.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, m_endpoint.username.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_endpoint.password.toUtf8().constData());
    }
    switch (m_endpoint.protocol) {
    case RemoteProtocol::Ftp:
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        // Active data connections: the server connects back to the address
        // of the control connection.
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        break;
    case RemoteProtocol::Ftps:
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        // TLS is started on the ordinary FTP control connection, which is why the address scheme
        // stays "ftp". With this level a server that offers no TLS fails instead of getting the
        // log-in in clear text.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        // TLS 1.2: with 1.3 widely used servers (vsftpd) abort most uploads
        // with 426, reading the end of the data connection too early.
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        // Passive: active-mode TLS data connections are not protected by
        // every library version.
        curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
        if (!m_endpoint.trust.isEmpty()) {
            // A certificate nobody vouches for, but the one the person
            // accepted: its public key is pinned instead.
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, m_endpoint.trust.toUtf8().constData());
        }
        break;
    case RemoteProtocol::Sftp:
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "sftp");
        // Log-in is by password or by keyboard prompts; key files are not tried.
        curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS,
                         QDir::home().filePath(QStringLiteral(".ssh/known_hosts")).toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &Curl::onSshKey);
        curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, m_curl.get());
        break;
    }
    // A missing folder is created and entered again, so changeDirectory() also makes the folders
    // it is asked for.
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));

    m_directory.clear();
    // Requesting the log-in folder is what opens the connection and checks the credentials.
    if (!perform(urlOf(QString()), false)) {
        // seenKey is filled only when the known-hosts file did not confirm the key. If it equals
        // the trusted one, the failure had another cause, such as a wrong password, and no key is
        // reported.
        if (m_endpoint.protocol == RemoteProtocol::Sftp && !m_curl->seenKey.isEmpty()
            && m_curl->seenKey != m_endpoint.trust)
            m_untrustedKey = m_curl->seenKey;
        // The probe runs only after a failure about the certificate or the pinned key. It does not
        // touch m_error, so the first failure's text remains.
        if (m_endpoint.protocol == RemoteProtocol::Ftps
            && (m_lastCode == CURLE_PEER_FAILED_VERIFICATION || m_lastCode == CURLE_SSL_PINNEDPUBKEYNOTMATCH))
            m_untrustedKey = probeTlsKey();
        quit();
        return false;
    }
    char* entry = nullptr;
    curl_easy_getinfo(h, CURLINFO_FTP_ENTRY_PATH, &entry);
    // The string belongs to the handle, so it is copied here.
    m_entryPath = entry ? QString::fromUtf8(entry) : QString();
    m_currentDirectory = m_entryPath;
    m_connected = true;
    return true;
}

QString RemoteSession::probeTlsKey()
{
    // A second handshake without credentials, pinned to a key no server
    // has: it fails before any log-in, and the library names the key the
    // server presented.
    CURL* h = curl_easy_init();
    if (!h)
        return QString();
    struct Seen
    {
        QString key;
        // The text comes without a terminating zero and may end in a line break. Only the part
        // from "sha256//" on is kept, which is the form the pinning option takes, so the result
        // can be stored as the endpoint's trust value.
        static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
        {
            if (type != CURLINFO_TEXT)
                return 0;
            const QByteArray text(data, qsizetype(size));
            const qsizetype at = text.indexOf("sha256//");
            if (at >= 0)
                static_cast<Seen*>(self)->key = QString::fromLatin1(text.mid(at).trimmed());
            return 0;
        }
    } seen;
    const QByteArray address = urlOf(QString()).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    // Certificate checks are off so that the handshake gets as far as the key comparison.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_timeouts.connect));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeouts.response));
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Seen::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &seen);
    // The debug function is called only in verbose mode.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    // The result is ignored because failure is expected; if no key was named, the returned string
    // is empty.
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    return seen.key;
}

bool RemoteSession::changeDirectory(const QString& directory)
{
    if (!m_connected) {
        fail(QStringLiteral("Not connected."));
        return false;
    }
    // Saves a request when the folder is already current. Right after connect() an empty
    // `directory` returns here if the server reported its log-in folder.
    if (directory == m_directory && !m_currentDirectory.isEmpty())
        return true;
    if (m_endpoint.protocol == RemoteProtocol::Sftp) {
        // SFTP has no current folder: missing folders are made by the upload.
        m_directory = directory;
        m_currentDirectory = absolutePath(QString());
        return true;
    }
    SList pwd({QByteArray("PWD")});
    // Runs after the folder change, so the reply names the new folder. The option is reset before
    // `pwd` is freed; otherwise later requests would use the freed list.
    curl_easy_setopt(m_curl->handle, CURLOPT_POSTQUOTE, pwd.get());
    const bool ok = perform(urlOf(directory), false);
    curl_easy_setopt(m_curl->handle, CURLOPT_POSTQUOTE, nullptr);
    if (!ok)
        return false;
    m_directory = directory;
    m_currentDirectory.clear();
    // Creating a folder is also answered with 257, so the last match wins: PWD runs after any
    // creation. The reply 257 "/a ""b""" gives /a "b".
    for (const QByteArray& reply : std::as_const(m_curl->replies)) {
        // 257 "<folder>" is the current directory; "" inside stands for ".
        if (!reply.startsWith("257"))
            continue;
        const qsizetype first = reply.indexOf('"');
        const qsizetype last = reply.lastIndexOf('"');
        if (first >= 0 && last > first)
            m_currentDirectory = QString::fromUtf8(reply.mid(first + 1, last - first - 1).replace("\"\"", "\""));
    }
    // Without a usable reply, the requested folder stands in for the current one.
    if (m_currentDirectory.isEmpty())
        m_currentDirectory = directory;
    return true;
}

// Sends `source` under a temporary name and renames it, so that readers on the server do not see a
// half-written file under the final name. If renaming is refused, the old file is deleted and the
// rename tried again; if that fails too, the file is sent directly under its final name.
bool RemoteSession::upload(QIODevice& source, qint64 size, const QString& name)
{
    if (!m_connected) {
        fail(QStringLiteral("Not connected."));
        return false;
    }
    if (!IsSafeRemoteName(name)) {
        fail(QStringLiteral("The name \"") + name + QStringLiteral("\" cannot be used on a server."));
        return false;
    }
    const bool sftp = m_endpoint.protocol == RemoteProtocol::Sftp;
    CURL* h = m_curl->handle;
    // The random number keeps the name apart from leftovers of other uploads; "a.zip" may become
    // ".a.zip.1f3c.part".
    const QString temporary = QLatin1Char('.') + name + QLatin1Char('.')
        + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");

    // Quote commands that run after the transfer, in the upload's folder.
    const auto rename = [&](bool replace) {
        QList<QByteArray> lines;
        if (sftp) {
            // The leading * tells libcurl to go on when the command fails, so a target that does
            // not exist is no error.
            if (replace)
                lines << "*rm " + sftpQuoted(absolutePath(name));
            lines << "rename " + sftpQuoted(absolutePath(temporary)) + ' ' + sftpQuoted(absolutePath(name));
        } else {
            if (replace)
                lines << "*DELE " + name.toUtf8();
            lines << "RNFR " + temporary.toUtf8() << "RNTO " + name.toUtf8();
        }
        return lines;
    };
    const auto quoteOnly = [&](const QList<QByteArray>& lines) {
        SList list(lines);
        // In FTP the commands use bare names and must run after the change of folder, which is
        // what POSTQUOTE does. SFTP lines carry full paths and do not depend on the folder.
        curl_easy_setopt(h, sftp ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, list.get());
        const bool ok = perform(urlOf(m_directory), false);
        curl_easy_setopt(h, sftp ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, nullptr);
        return ok;
    };
    // Deletes a file of the upload's folder, keeping the error that led here.
    const auto removeFile = [&](const QString& file) {
        const QString keep = m_error;
        const QByteArray command =
            sftp ? QByteArray("*rm ") + sftpQuoted(absolutePath(file)) : QByteArray("*DELE ") + file.toUtf8();
        quoteOnly({command});
        // Only the text is restored. m_lastCode now belongs to the deletion, so it has to be
        // tested before this is called.
        m_error = keep;
    };
    // Whether the last transfer began: a source that cannot be read again
    // from its start fails before anything was sent or replaced.
    bool began = false;
    const auto transfer = [&](const QString& as, const QList<QByteArray>& after) {
        // A second attempt needs the data from the beginning again.
        began = source.seek(0);
        if (!began) {
            fail(source.errorString());
            return false;
        }
        SList list(after);
        m_curl->source = &source;
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, after.isEmpty() ? nullptr : list.get());
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        const bool ok = perform(urlOf(m_directory, as), true);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
        // The device belongs to the caller and may be gone after this upload, so no pointer to it
        // is kept.
        m_curl->source = nullptr;
        return ok;
    };

    if (!m_renameRefused) {
        if (transfer(temporary, rename(false)))
            return true;
        // A quote error means that the data was sent and only the rename failed; any other code
        // means the transfer itself failed, and the temporary file is removed.
        if (m_lastCode != CURLE_QUOTE_ERROR) {
            // A server that stopped answering will not delete anything either.
            if (m_lastCode != CURLE_OPERATION_TIMEDOUT)
                removeFile(temporary);
            return false;
        }
        // The file arrived but the rename was refused: the server may keep
        // an existing file from being replaced, or not rename at all.
        if (quoteOnly(rename(true)))
            return true;
        removeFile(temporary);
        // Later uploads of this session go straight to the final name, also after a reconnect,
        // because neither connect() nor quit() resets the flag.
        m_renameRefused = true;
    }
    if (transfer(name, {}))
        return true;
    // If nothing was sent, a file of this name is an earlier one and must stay; a partly sent one
    // is removed.
    if (began && m_lastCode != CURLE_OPERATION_TIMEDOUT)
        removeFile(name);
    return false;
}

// May be called repeatedly and without a connection. The error text and the untrusted key are
// kept, because connect() calls this on failure before its caller has read them.
void RemoteSession::quit()
{
    if (m_curl && m_curl->handle) {
        // Cleaning up says QUIT on a connection that is still open.
        curl_easy_cleanup(m_curl->handle);
        m_curl->handle = nullptr;
    }
    m_connected = false;
    m_directory.clear();
    m_currentDirectory.clear();
}
