#include "ftpprotocol.h"

#include "distribution/remotesession.h"

QString FtpProtocol::url(const QString& host, int port, const QString& directory, const QString& name) const
{
    QString url = QStringLiteral("ftp://") + UrlHost(host) + u':' + QString::number(port) + u'/';
    // Paths are relative to the log-in folder unless they begin with an encoded "/".
    if (directory.startsWith(u'/'))
        url += QStringLiteral("%2F");
    for (const QString& part : directory.split(u'/', Qt::SkipEmptyParts))
        url += UrlPart(part) + u'/';
    return name.isEmpty() ? url : url + UrlPart(name);
}

void FtpProtocol::setConnectOptions(CURL* handle, const RemoteEndpoint&, RemoteConnectionHooks&) const
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    // Active data connections: the server connects back to the address of
    // the control connection.
    curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
}

QString FtpProtocol::untrustedKey(const RemoteEndpoint&, CURLcode, const RemoteConnectionHooks&) const
{
    return QString();
}

QList<QByteArray> FtpProtocol::renameCommands(const QString&, const QString& from, const QString& to,
                                              bool replace) const
{
    QList<QByteArray> lines;
    if (replace)
        lines << "*DELE " + to.toUtf8();
    lines << "RNFR " + from.toUtf8() << "RNTO " + to.toUtf8();
    return lines;
}

QByteArray FtpProtocol::deleteCommand(const QString&, const QString& name) const
{
    return "*DELE " + name.toUtf8();
}

QByteArray FtpProtocol::listCommand() const
{
    // Servers hide names that begin with "." unless asked with -a.
    return QByteArrayLiteral("NLST -a");
}

namespace {

// A second handshake without credentials, pinned to a key no server has:
// it fails before any log-in, and the library names the key the server
// presented.
QString probeTlsKey(const RemoteEndpoint& endpoint, const RemoteConnectionHooks& hooks)
{
    CURL* h = curl_easy_init();
    if (!h)
        return QString();
    struct Seen
    {
        QString key;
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
    const QByteArray address = FtpProtocol().url(endpoint.host, endpoint.port, QString(), QString()).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(hooks.connectTimeout));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(hooks.responseTimeout));
    // Only the library's own notes are read, for the key; nothing of it is logged.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Seen::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &seen);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    return seen.key;
}

} // namespace

void FtpsProtocol::setConnectOptions(CURL* handle, const RemoteEndpoint& endpoint, RemoteConnectionHooks&) const
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    // TLS 1.2: with 1.3 widely used servers (vsftpd) abort most uploads
    // with 426, reading the end of the data connection too early.
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_FTPPORT, nullptr);
    if (!endpoint.trust.isEmpty()) {
        // A certificate nobody vouches for, but the one the person
        // accepted: its public key is pinned instead.
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(handle, CURLOPT_PINNEDPUBLICKEY, endpoint.trust.toUtf8().constData());
    }
}

QString FtpsProtocol::untrustedKey(const RemoteEndpoint& endpoint, CURLcode result,
                                   const RemoteConnectionHooks& hooks) const
{
    if (result != CURLE_PEER_FAILED_VERIFICATION && result != CURLE_SSL_PINNEDPUBKEYNOTMATCH)
        return QString();
    return probeTlsKey(endpoint, hooks);
}
