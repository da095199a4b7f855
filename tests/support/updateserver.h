#pragma once

// The scripted update server (updateserver.py) as a test fixture: started
// on a port of its own, its behaviour set per test by rewriting its script,
// the requests it received read back. Stopped with the fixture.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class UpdateServer
{
public:
    UpdateServer();
    ~UpdateServer();

    // False (with a warning) when the server did not come up.
    bool start();
    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

    // The header word the server accepts, and what it plays for a request
    // "COMMAND argument" (see updateserver.py for the actions).
    void setHeader(const QString& header);
    void route(const QString& request, const QJsonArray& actions);
    void clearRoutes();

    // Shorthands for the actions: a route of one step.
    static QJsonArray step(const QJsonArray& action);
    static QJsonArray send(const QString& bytes);
    static QJsonArray file(const QString& path);

    // Forgets the requests received so far, also those of connections the
    // server has accepted but not read yet.
    void clearRequests();
    // Returns once the server has logged the request of every connection
    // made so far (or seen it end without one). Only while no client in this
    // thread has a request to send: the server waits for it.
    void waitUntilLogged();
    // The requests received so far, each as its three raw lines (CR kept).
    QList<QStringList> requests() const;
    // "COMMAND argument" of each request.
    QStringList requestNames() const;

private:
    void writeScript();

    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonObject m_routes;
    QString m_header;
    int m_port = 0;
};
