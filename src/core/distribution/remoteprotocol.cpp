/*
 * Turns a destination's host text into a protocol object and a bare host, and encodes hosts and
 * path parts for the addresses those protocols build.
 */
#include "remoteprotocol.h"

#include "distribution/protocols/ftpprotocol.h"
#include "distribution/protocols/sftpprotocol.h"

#include <QUrl>

const QList<const RemoteProtocol*>& RemoteProtocols()
{
    static const FtpsProtocol ftps;
    static const SftpProtocol sftp;
    static const FtpProtocol ftp;
    static const QList<const RemoteProtocol*> all{&ftps, &sftp, &ftp};
    return all;
}

const RemoteProtocol& RemoteProtocolOf(const QString& host, QString& bareHost)
{
    const QList<const RemoteProtocol*>& all = RemoteProtocols();
    for (const RemoteProtocol* protocol : all) {
        const QString prefix = protocol->prefix();
        if (!prefix.isEmpty() && host.startsWith(prefix, Qt::CaseInsensitive) && host.size() > prefix.size()) {
            bareHost = host.mid(prefix.size());
            return *protocol;
        }
    }
    bareHost = host;
    return *all.constLast();
}

QString UrlHost(const QString& host)
{
    return host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
}

QString UrlPart(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}
