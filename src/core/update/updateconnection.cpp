/*
 * Makes an asynchronous socket look blocking: wait runs a nested event loop until the socket
 * signals, the timer fires or cancel quits the loop. open has to succeed before exchange can send
 * a request, and exchange feeds the parser until it is no longer pending.
 */
#include "updateconnection.h"

#include "updateprotocol.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

UpdateConnection::UpdateConnection(QObject* parent)
    : QObject(parent)
{
}

UpdateConnection::~UpdateConnection()
{
    close();
}

bool UpdateConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool UpdateConnection::wait(int timeoutMs)
{
    if (m_cancelled)
        return false;
    QEventLoop loop;
    m_loop = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    connect(&timer, &QTimer::timeout, &loop, [&]() {
        timedOut = true;
        loop.quit();
    });
    connect(m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A deadline already past gives 0, so the timer fires as soon as the loop runs.
    timer.start(std::max(timeoutMs, 0));
    loop.exec(m_flags);
    if (m_cancelled) {
        m_error = Error::Cancelled;
        return false;
    }
    if (timedOut) {
        m_error = Error::TimedOut;
        return false;
    }
    return true;
}

bool UpdateConnection::open(const QString& host, quint16 port, int timeoutMs)
{
    close();
    m_cancelled = false;
    m_error = Error::None;
    m_socket = new QTcpSocket(this);
    m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    const QDeadlineTimer deadline(timeoutMs);
    // Each pass waits only for what is left of one deadline: of 10000 ms with 3000 spent, 7000
    // remain.
    while (m_socket->state() != QAbstractSocket::ConnectedState
           && m_socket->state() != QAbstractSocket::UnconnectedState) {
        if (!wait(int(deadline.remainingTime())))
            break;
    }
    if (isOpen())
        return true;
    // A time-out or cancel noted by wait is kept; Connect stands for the remaining failures.
    if (m_error == Error::None)
        m_error = Error::Connect;
    close();
    return false;
}

bool UpdateConnection::exchange(const QByteArray& request, UpdateReplyParser& parser, int timeoutMs)
{
    if (!isOpen()) {
        parser.finish();
        return false;
    }
    m_error = Error::None;
    m_socket->write(request);
    // The time-out covers each awaited line or data block, so it starts
    // over whenever the parser got further.
    QDeadlineTimer deadline(timeoutMs);
    qint64 progress = parser.progress();
    char buffer[64 * 1024];
    while (parser.result() == UpdateReplyParser::Result::Pending) {
        // Buffered bytes are read before the state is tested, so a reply is still parsed when the
        // server closes right after sending it.
        if (m_socket->bytesAvailable() > 0) {
            const qint64 n = m_socket->read(buffer, sizeof buffer);
            if (n > 0)
                parser.feed(buffer, qsizetype(n));
            // With 30000 ms allowed, a slow transfer may take far longer in total, as long as no
            // gap between steps reaches that limit. Bytes that do not advance the parser do not
            // extend the time.
            if (parser.progress() != progress) {
                progress = parser.progress();
                deadline.setRemainingTime(timeoutMs);
            }
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            parser.finish();
            break;
        }
        if (!wait(int(deadline.remainingTime())))
            break;
    }
    return parser.result() == UpdateReplyParser::Result::Done;
}

void UpdateConnection::close()
{
    if (!m_socket)
        return;
    m_socket->abort();
    // Deleted later: a wait of an outer caller may still hold signals of it.
    m_socket->deleteLater();
    m_socket = nullptr;
}

void UpdateConnection::cancel()
{
    // The flag must be set before the loop quits, since wait reads it on waking to tell a cancel
    // from socket news.
    m_cancelled = true;
    if (m_loop)
        m_loop->quit();
}
