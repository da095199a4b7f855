#pragma once

// What one protocol of a remote destination is to the upload: how a host
// chooses it, the address of a folder or file, what is set on the
// connection, and the commands that rename and delete after a transfer.
// A new protocol is one class like these (protocols/) and its loopback
// test server (tests/distribution/), listed in RemoteProtocols().

#include <QByteArray>
#include <QList>
#include <QString>

#include <curl/curl.h>

#include <functional>

struct RemoteEndpoint;

// What a protocol may look at and set on a connection besides the handle.
struct RemoteConnectionHooks
{
    QString trust; // the key the person chose to trust, as the endpoint has it
    int connectTimeout = 20;
    int responseTimeout = 30;
    // The key the server showed when it could not be verified; a protocol
    // that can tell fills it in while connecting.
    QString seenKey;
};

class RemoteProtocol
{
public:
    virtual ~RemoteProtocol() = default;

    // The host prefix that chooses it ("sftp://"); empty for the protocol
    // of a bare host.
    virtual QString prefix() const = 0;
    // A port of 21 (the pane's default) means this port.
    virtual int defaultPort() const { return 21; }

    // The address of `directory` ("/" separated; absolute when it begins
    // with "/", else below the log-in folder) and of `name` in it.
    virtual QString url(const QString& host, int port, const QString& directory, const QString& name) const = 0;
    // Everything the connection needs beyond the common time-outs and the
    // log-in: the library's protocol, TLS, how keys are checked.
    virtual void setConnectOptions(CURL* handle, const RemoteEndpoint& endpoint,
                                   RemoteConnectionHooks& hooks) const = 0;
    // After a failed connect: the server's key when that failure was the
    // key (unknown, or not the trusted one); empty otherwise.
    virtual QString untrustedKey(const RemoteEndpoint& endpoint, CURLcode result,
                                 const RemoteConnectionHooks& hooks) const = 0;

    // Whether the server keeps a current folder (changed into, reported
    // back); without one, every command names the whole path.
    virtual bool hasCurrentFolder() const { return true; }
    // The option that carries commands run with a request for a folder:
    // after it (FTP) or instead of a transfer (SFTP).
    virtual CURLoption folderCommandOption() const { return CURLOPT_POSTQUOTE; }
    // Commands that give `from` the name `to` in `folder` (its absolute
    // path), removing what has that name first when `replace`.
    virtual QList<QByteArray> renameCommands(const QString& folder, const QString& from, const QString& to,
                                             bool replace) const = 0;
    // Deletes `name` in `folder`. It begins with "*", the library's mark
    // for a command whose failure fails nothing else; without it, a
    // failure is reported.
    virtual QByteArray deleteCommand(const QString& folder, const QString& name) const = 0;
    // Whether the library's error text tells what happened. In active FTP
    // it keeps a harmless early note and drops the real failure.
    virtual bool errorTextTrusted() const { return true; }
    // The request that lists every name in a folder, hidden ones included;
    // empty when the library's own listing shows them.
    virtual QByteArray listCommand() const { return QByteArray(); }
};

// Every protocol, the one of a bare host last.
const QList<const RemoteProtocol*>& RemoteProtocols();
// The protocol a destination's host names, and the host without its prefix.
const RemoteProtocol& RemoteProtocolOf(const QString& host, QString& bareHost);

// Shared by the protocols: a host as it stands in an address ("[::1]").
QString UrlHost(const QString& host);
// A path part as it stands in an address.
QString UrlPart(const QString& part);
