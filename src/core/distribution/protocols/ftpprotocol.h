#pragma once

// FTP as the destination record describes it: active data connections,
// binary transfers. "ftps://host" is FTP with explicit TLS, passive (the
// library version here sends active-mode TLS data unprotected), and a
// certificate the person accepted pinned by its public key.
// Test server: tests/distribution/ftpserver.py (FTP), ftpsserver.py (FTPS).

#include "distribution/remoteprotocol.h"

class FtpProtocol : public RemoteProtocol
{
public:
    QString prefix() const override { return QStringLiteral("ftp://"); }
    QString url(const QString& host, int port, const QString& directory, const QString& name) const override;
    void setConnectOptions(CURL* handle, const RemoteEndpoint& endpoint, RemoteConnectionHooks& hooks) const override;
    QString untrustedKey(const RemoteEndpoint& endpoint, CURLcode result,
                         const RemoteConnectionHooks& hooks) const override;
    QList<QByteArray> renameCommands(const QString& folder, const QString& from, const QString& to,
                                     bool replace) const override;
    QByteArray deleteCommand(const QString& folder, const QString& name) const override;
    QByteArray listCommand() const override;
    bool errorTextTrusted() const override { return false; }
};

class FtpsProtocol : public FtpProtocol
{
public:
    QString prefix() const override { return QStringLiteral("ftps://"); }
    void setConnectOptions(CURL* handle, const RemoteEndpoint& endpoint, RemoteConnectionHooks& hooks) const override;
    QString untrustedKey(const RemoteEndpoint& endpoint, CURLcode result,
                         const RemoteConnectionHooks& hooks) const override;
    bool errorTextTrusted() const override { return true; }
};
