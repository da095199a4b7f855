/*
 * Steers a Python server process through a temporary folder: script.json tells it how to respond,
 * and requests.log holds what it received. The header and routes are kept in memory, and each
 * change rewrites the whole script, also while the server runs. The port comes from the first line
 * of the server's output, so start() must have succeeded before waitUntilLogged() or
 * clearRequests() can connect. Call waitUntilLogged() before reading the requests, or a late one
 * may be absent.
 */
#include "updateserver.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

#include <cstdio>

UpdateServer::UpdateServer()
    : m_header(QStringLiteral("VELLUMUPDATES"))
{
}

UpdateServer::~UpdateServer()
{
    // Closing its input lets the server end by itself; it is killed only if it still runs after
    // three seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool UpdateServer::start()
{
    // The script has to exist before the server is started with its path.
    writeScript();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter; another python3 may come first on PATH.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(VELLUM_SOURCE_DIR "/tests/support/updateserver.py"),
                     m_dir.filePath(QStringLiteral("script.json"))});
    if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(20000)) {
        qWarning("the update server did not start: %s", qPrintable(m_process.errorString()));
        return false;
    }
    // toInt() gives 0 for text that is no number, so any other first line counts as a failed
    // start.
    m_port = m_process.readLine().trimmed().toInt();
    return m_port > 0;
}

void UpdateServer::setHeader(const QString& header)
{
    m_header = header;
    writeScript();
}

void UpdateServer::route(const QString& request, const QJsonArray& actions)
{
    // A second route for the same request replaces the first.
    m_routes.insert(request, actions);
    writeScript();
}

void UpdateServer::clearRoutes()
{
    m_routes = QJsonObject();
    writeScript();
}

QJsonArray UpdateServer::step(const QJsonArray& action)
{
    // Not QJsonArray{action}: clang takes that for a copy of the action.
    QJsonArray route;
    // Appending keeps the action as one nested element: ["send", "x"] becomes [["send", "x"]], a
    // route of one step.
    route.append(action);
    return route;
}

QJsonArray UpdateServer::send(const QString& bytes)
{
    return step({QStringLiteral("send"), bytes});
}

QJsonArray UpdateServer::file(const QString& path)
{
    return step({QStringLiteral("file"), path});
}

void UpdateServer::writeScript()
{
    QFile script(m_dir.filePath(QStringLiteral("script.json")));
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("header"), m_header}, {QStringLiteral("routes"), m_routes}}).toJson();
    // Written beside and renamed, so the server never reads half a script.
    QFile next(script.fileName() + QStringLiteral(".new"));
    if (!next.open(QIODevice::WriteOnly) || next.write(text) != text.size())
        qWarning("cannot write the update server's script");
    next.close();
    // std::rename replaces an existing file in one step, while QFile::rename refuses to when the
    // target exists.
    if (std::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(script.fileName()).constData()))
        qWarning("cannot replace the update server's script");
}

void UpdateServer::clearRequests()
{
    // Without this wait, a request still on its way could be logged after the removal and show up
    // in the next check.
    waitUntilLogged();
    QFile::remove(m_dir.filePath(QStringLiteral("requests.log")));
}

void UpdateServer::waitUntilLogged()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    QByteArray reply;
    if (socket.waitForConnected(30000)) {
        // Three lines, like a real request, with the last two empty. The reply may come in pieces,
        // so it is gathered up to its first line end.
        socket.write("VELLUM-TEST-SETTLE\r\n\r\n\r\n");
        // Far longer than the server waits for an earlier connection's request.
        while (!reply.contains('\n') && socket.waitForReadyRead(90000))
            reply += socket.readAll();
    }
    if (!reply.startsWith("SETTLED"))
        qWarning("the update server did not settle: %s", qPrintable(socket.errorString()));
}

QList<QStringList> UpdateServer::requests() const
{
    QList<QStringList> all;
    QFile log(m_dir.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return all;
    while (!log.atEnd()) {
        // Each line of the log is one request, as a JSON array of its lines.
        const QJsonArray lines = QJsonDocument::fromJson(log.readLine()).array();
        QStringList request;
        for (const QJsonValue& line : lines)
            request << line.toString();
        all << request;
    }
    return all;
}

QStringList UpdateServer::requestNames() const
{
    QStringList names;
    for (const QStringList& request : requests()) {
        // Index 0 is the header line. value() gives an empty text for a line that is not there, so
        // a request cut short is still listed. "LIST\r" and "all\r" become "LIST all".
        QString command = request.value(1);
        QString argument = request.value(2);
        command.chop(command.endsWith(u'\r') ? 1 : 0);
        argument.chop(argument.endsWith(u'\r') ? 1 : 0);
        names << command + u' ' + argument;
    }
    return names;
}
