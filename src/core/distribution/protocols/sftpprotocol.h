#pragma once

// SFTP ("sftp://host"): password log-in, the server's host key checked
// against ~/.ssh/known_hosts or the key the person chose to trust. There is
// no current folder: every command names the whole path.
// Test server: tests/distribution/sftpserver.py.

#include "distribution/remoteprotocol.h"

class SftpProtocol : public RemoteProtocol
{
public:
    QString prefix() const override { return QStringLiteral("sftp://"); }
    int defaultPort() const override { return 22; }
    QString url(const QString& host, int port, const QString& directory, const QString& name) const override;
    void setConnectOptions(CURL* handle, const RemoteEndpoint& endpoint, RemoteConnectionHooks& hooks) const override;
    QString untrustedKey(const RemoteEndpoint& endpoint, CURLcode result,
                         const RemoteConnectionHooks& hooks) const override;
    bool hasCurrentFolder() const override { return false; }
    CURLoption folderCommandOption() const override { return CURLOPT_QUOTE; }
    QList<QByteArray> renameCommands(const QString& folder, const QString& from, const QString& to,
                                     bool replace) const override;
    QByteArray deleteCommand(const QString& folder, const QString& name) const override;
};
