/*
 * Builds SFTP addresses and quote commands for libcurl and decides whether a server's host key is
 * accepted. setConnectOptions() registers onHostKey() together with the connection's hooks, so the
 * hooks must live as long as the handle is used. While connecting, the callback leaves the
 * fingerprint of a key that known_hosts did not confirm in seenKey, and untrustedKey() reads it
 * after a failure.
 */
#include "sftpprotocol.h"

#include "distribution/remotesession.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// Paths in quote lines: quotes and backslashes escaped.
QByteArray quotedPath(const QString& folder, const QString& name)
{
    QByteArray bytes = (folder.endsWith(u'/') ? folder : folder + u'/').toUtf8() + name.toUtf8();
    bytes.replace('\\', "\\\\");
    bytes.replace('"', "\\\"");
    return '"' + bytes + '"';
}

int onHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match, void* self)
{
    auto* hooks = static_cast<RemoteConnectionHooks*>(self);
    if (match == CURLKHMATCH_OK)
        return CURLKHSTAT_FINE;
    // A length of 0 marks the key as null-terminated base64 text instead of raw bytes.
    const QByteArray blob =
        found->len > 0 ? QByteArray(found->key, qsizetype(found->len)) : QByteArray::fromBase64(found->key);
    hooks->seenKey =
        QStringLiteral("SHA256:")
        + QString::fromLatin1(
            QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
    // With no stored trust the key is rejected, but seenKey stays for untrustedKey() to report.
    return !hooks->trust.isEmpty() && hooks->seenKey == hooks->trust ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

} // namespace

QString SftpProtocol::url(const QString& host, int port, const QString& directory, const QString& name) const
{
    QString url = QStringLiteral("sftp://") + UrlHost(host) + u':' + QString::number(port) + u'/';
    // "~/" makes the path start at the log-in folder: "a b/c" becomes "~/a%20b/c/".
    if (!directory.startsWith(u'/'))
        url += QStringLiteral("~/");
    for (const QString& part : directory.split(u'/', Qt::SkipEmptyParts))
        url += UrlPart(part) + u'/';
    return name.isEmpty() ? url : url + UrlPart(name);
}

void SftpProtocol::setConnectOptions(CURL* handle, const RemoteEndpoint&, RemoteConnectionHooks& hooks) const
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "sftp");
    curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS,
                     QDir::home().filePath(QStringLiteral(".ssh/known_hosts")).toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_SSH_KEYFUNCTION, &onHostKey);
    curl_easy_setopt(handle, CURLOPT_SSH_KEYDATA, &hooks);
}

QString SftpProtocol::untrustedKey(const RemoteEndpoint& endpoint, CURLcode, const RemoteConnectionHooks& hooks) const
{
    return !hooks.seenKey.isEmpty() && hooks.seenKey != endpoint.trust ? hooks.seenKey : QString();
}

QList<QByteArray> SftpProtocol::renameCommands(const QString& folder, const QString& from, const QString& to,
                                               bool replace) const
{
    QList<QByteArray> lines;
    // The "*" lets the rename go on when there is no old file to remove.
    if (replace)
        lines << "*rm " + quotedPath(folder, to);
    lines << "rename " + quotedPath(folder, from) + ' ' + quotedPath(folder, to);
    return lines;
}

QByteArray SftpProtocol::deleteCommand(const QString& folder, const QString& name) const
{
    return "*rm " + quotedPath(folder, name);
}
