#pragma once

// One connection to a remote destination, in the protocol its host names
// (remoteprotocol.h), kept for all the files sent there. Every call blocks
// until the server answered, a time-out ran out or the run was cancelled,
// so callers run it off the window's thread. Credentials travel only in the
// log-in, never in an address, a log line or an error text.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class RemoteProtocol;
struct tdestinationrecord;

struct RemoteEndpoint
{
    const RemoteProtocol* protocol = nullptr; // set by RemoteEndpointOf
    QString host;                             // without the protocol's prefix
    int port = 21;
    QString username;
    QString password;
    // The server key the person chose to trust ("sha256//..." for a TLS
    // public key, "SHA256:..." for an SSH host key); empty: the normal checks.
    QString trust;
};

// "ftps://host" and "sftp://host" choose the encrypted protocols; a host
// without a prefix is plain FTP. The pane's default port 21 becomes the
// protocol's own.
RemoteEndpoint RemoteEndpointOf(const tdestinationrecord& destination);

// Bounds on every wait, in seconds.
struct RemoteTimeouts
{
    int connect = 20;  // connection and greeting
    int accept = 20;   // an active-mode server connecting back
    int response = 30; // any reply on the control connection
    int stall = 60;    // a data transfer that moves nothing
};

class RemoteSession
{
public:
    RemoteSession(const RemoteEndpoint& endpoint, const RemoteTimeouts& timeouts);
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    // Checked at every block of a transfer and about every second of a
    // wait; once set, the call in hand ends as cancelled.
    void setCancelCheck(std::function<bool()> cancelled) { m_cancel = std::move(cancelled); }
    // The transfer in hand: bytes the server has taken, of its size.
    std::function<void(qint64 sent, qint64 size)> onProgress;

    // Connects and logs in.
    bool connect();
    // Makes `directory` ("/" separated; absolute when it begins with "/",
    // else below the log-in folder) the current one, creating what is
    // missing.
    bool changeDirectory(const QString& directory);
    // Uploads `size` bytes of `source` as `name` into the current folder:
    // under a temporary name first (TemporaryName), renamed when complete,
    // and removed when the upload failed or was cancelled, so a failure
    // never leaves part of a file under the real name. Servers that refuse
    // renaming get the file under its name directly.
    bool upload(QIODevice& source, qint64 size, const QString& name);
    // Removes what uploads of this program left in the current folder when
    // they were cut off (a server killed, a run stopped): names of this
    // process that are not in flight, of an ended process of this machine,
    // or, of another machine, unchanged on the server for an hour by the
    // server's own clock, compared with `fresh`, a file just uploaded here.
    // Returns the names removed.
    QStringList removeLeftovers(const QString& fresh);
    // The current folder as the server reports it.
    QString currentDirectory() const { return m_currentDirectory; }
    // Says goodbye and closes the connection.
    void quit();

    // Why the last call failed, from the library's result and the server's
    // last reply; never holds the password.
    QString errorText() const { return m_error; }
    // After a failure: the connection is gone, the server stopped
    // answering, or the run was cancelled; nothing more goes this way.
    bool lost() const { return m_lost; }
    bool cancelled() const { return m_cancel && m_cancel(); }
    // After a failed connect: the server's key when the server could not
    // be verified (its certificate or host key is unknown, or differs from
    // the trusted one); empty for every other failure.
    QString untrustedKey() const { return m_untrustedKey; }

    // A name the server could take as more than one name: empty, "." or
    // "..", a path, or control characters (a line break would end the
    // command it is sent in).
    static bool IsSafeRemoteName(const QString& name);
    // The name an upload of `name` travels under: hidden, marked as this
    // program's, naming this machine and process and a random part:
    // ".<name>.<machine>-<process>.<8 hex>.vellum.part".
    static QString TemporaryName(const QString& name);
    // The writer's tag of such a name; false for any other name.
    static bool ParseTemporaryName(const QString& file, QString& tag);

private:
    struct Curl;
    enum class Bound { Normal, Cleanup };
    bool perform(const QString& url, bool upload, Bound bound = Bound::Normal);
    bool quote(const QList<QByteArray>& commands, Bound bound = Bound::Normal);
    QString urlOf(const QString& directory, const QString& name = QString()) const;
    QString absolutePath(const QString& name) const;
    void fail(const QString& text);
    void removeFile(const QString& name);
    qint64 fileTime(const QString& name);

    RemoteEndpoint m_endpoint;
    RemoteTimeouts m_timeouts;
    std::unique_ptr<Curl> m_curl;
    std::function<bool()> m_cancel;
    QString m_entryPath;
    QString m_directory;
    QString m_currentDirectory;
    QString m_error;
    QString m_untrustedKey;
    int m_lastCode = 0;
    bool m_connected = false;
    bool m_renameRefused = false;
    bool m_lost = false;
};
