#pragma once

// One connection to a remote destination: plain FTP as the destination
// record describes it (active data connections), FTP with explicit TLS
// ("ftps://host", passive), or SFTP ("sftp://host"). Every call blocks
// until the server answered or a time-out ran out, so callers run it off
// the window's thread. Credentials travel only in the log-in, never in an
// address, a log line or an error text.

#include <QString>

#include <memory>

class QIODevice;
struct tdestinationrecord;

enum class RemoteProtocol { Ftp, Ftps, Sftp };

struct RemoteEndpoint
{
    RemoteProtocol protocol = RemoteProtocol::Ftp;
    QString host; // without the scheme
    int port = 21;
    QString username;
    QString password;
    // The server key the person chose to trust ("sha256//..." for a TLS
    // public key, "SHA256:..." for an SSH host key); empty: the normal checks.
    QString trust;
};

// "ftps://host" and "sftp://host" choose the encrypted protocols; a host
// without a scheme is plain FTP. SFTP with the FTP default port 21 uses 22.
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

    // Connects and logs in.
    bool connect();
    // Makes `directory` ("/" separated; absolute when it begins with "/",
    // else below the log-in folder) the current one, creating what is
    // missing.
    bool changeDirectory(const QString& directory);
    // Uploads `size` bytes of `source` as `name` into the current folder:
    // under a temporary name first, renamed when complete, and removed
    // when the upload failed, so a failure never leaves part of a file
    // under the real name. Servers that refuse renaming get the file
    // under its name directly.
    bool upload(QIODevice& source, qint64 size, const QString& name);
    // The current folder as the server reports it.
    QString currentDirectory() const { return m_currentDirectory; }
    // Says goodbye and closes the connection.
    void quit();

    // Why the last call failed; never holds the password.
    QString errorText() const { return m_error; }
    // After a failed connect: the server's key when the server could not
    // be verified (its certificate or host key is unknown, or differs from
    // the trusted one); empty for every other failure.
    QString untrustedKey() const { return m_untrustedKey; }

    // A name the server could take as more than one name: empty, "." or
    // "..", a path, or control characters (a line break would end the
    // command it is sent in).
    static bool IsSafeRemoteName(const QString& name);

private:
    struct Curl;
    bool perform(const QString& url, bool upload);
    QString urlOf(const QString& directory, const QString& name = QString()) const;
    QString absolutePath(const QString& name) const;
    void fail(const QString& text);
    QString probeTlsKey();

    RemoteEndpoint m_endpoint;
    RemoteTimeouts m_timeouts;
    std::unique_ptr<Curl> m_curl;
    QString m_entryPath;
    QString m_directory;
    QString m_currentDirectory;
    QString m_error;
    QString m_untrustedKey;
    int m_lastCode = 0;
    bool m_connected = false;
    bool m_renameRefused = false;
};
