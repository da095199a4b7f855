/*
 * Lets one copy hold a named lock and receive the command lines of later starts over a local
 * socket. The holder calls SetInstance, Loaded and then Listen, in that order, because the lock
 * and the socket address both derive from the name. A later start uses the static functions: it
 * sends a serialized QStringList and waits for a one-byte answer.
 */
#include "processlimit.h"

#include "platform/singleinstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

// Nothing a start sends comes near this; a peer that does is not one.
constexpr qint64 kMaxMessage = 64 * 1024;
// Sent by the listener and checked by the sender, so both ends must use the same value.
constexpr char kTaken = 'k';

} // namespace

TOrb_processlimit::TOrb_processlimit(QObject* parent)
    : QObject(parent)
{
}

TOrb_processlimit::~TOrb_processlimit() = default;

void TOrb_processlimit::SetInstance(const QString& name)
{
    m_instance = name.isEmpty() ? QStringLiteral("SingleInstance") : name;
}

QString TOrb_processlimit::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_processlimit::Loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_lock = SingleInstanceLock::create();
    m_exists = !m_lock->tryAcquire(m_instance);
    // Emitted from inside this call, so slots have to be connected before Loaded runs.
    if (m_exists)
        Q_EMIT OnExists();
}

bool TOrb_processlimit::AnotherCopyRunning(const QString& instance)
{
    auto probe = SingleInstanceLock::create();
    const bool taken = !probe->tryAcquire(instance.isEmpty() ? QStringLiteral("SingleInstance") : instance);
    // A free lock was just taken by the probe itself and must be given back, or this process's own
    // Loaded would find it held.
    probe->release();
    return taken;
}

bool TOrb_processlimit::Listen()
{
    // Only the holder may go on, since removeServer below would otherwise take the address from a
    // running copy.
    if (!m_lock || !m_lock->isHeld())
        return false;
    const QString address = SingleInstanceLock::messageAddress(m_instance);
    if (address.isEmpty())
        return false;
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whoever holds the lock owns the address: a socket left by a copy that
    // crashed is stale.
    QLocalServer::removeServer(address);
    if (!m_server->listen(address))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->bytesAvailable() > kMaxMessage) {
                    peer->abort();
                    return;
                }
                QDataStream in(peer);
                // The list may arrive in pieces. A failed commit rewinds the socket's data, and
                // the next readyRead reads it again from the start.
                in.startTransaction();
                QStringList arguments;
                in >> arguments;
                if (!in.commitTransaction())
                    return; // the rest is still on its way
                // Answered before OnMessage, so slow slots do not use up the sender's timeout.
                peer->write(&kTaken, 1);
                peer->flush();
                peer->disconnectFromServer();
                Q_EMIT OnMessage(arguments);
            });
        }
    });
    return true;
}

bool TOrb_processlimit::SendToRunning(const QString& instance, const QStringList& arguments, int timeoutMs)
{
    const QString address =
        SingleInstanceLock::messageAddress(instance.isEmpty() ? QStringLiteral("SingleInstance") : instance);
    if (address.isEmpty())
        return false;
    // One deadline covers connecting, writing and waiting for the answer together.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running copy may have taken the lock a moment ago and not be
    // listening yet.
    for (;;) {
        socket.connectToServer(address);
        // At least 1 ms is passed, so even a timeout of 0 makes one attempt.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    // A peer that closes or answers with another byte counts as not having taken the arguments.
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}
