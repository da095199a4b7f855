#pragma once

// One TCP connection to the update server, driven on the calling thread:
// every wait runs a local event loop, so a window keeps painting and its
// Close button can cancel, and every wait is bounded by a time-out.

#include <QEventLoop>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class UpdateReplyParser;

class UpdateConnection : public QObject
{
    Q_OBJECT

public:
    enum class Error { None, Connect, TimedOut, Cancelled };

    explicit UpdateConnection(QObject* parent = nullptr);
    ~UpdateConnection() override;

    bool isOpen() const;
    // Connects over IPv4 within `timeoutMs`.
    bool open(const QString& host, quint16 port, int timeoutMs);
    // Sends the request and feeds the reply to `parser` until the parser is
    // done or failed, the connection ends, or no line or data block came
    // within `timeoutMs`. True when the parser finished without failure.
    bool exchange(const QByteArray& request, UpdateReplyParser& parser, int timeoutMs);
    // Closes at once; unread input is dropped.
    void close();

    // Ends the wait in progress (and every later one until the next open)
    // as cancelled; for event handlers that run during a wait.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    Error error() const { return m_error; }

    // User input during waits: a modal window lets its Close button work,
    // a silent check keeps clicks for afterwards.
    void setWaitFlags(QEventLoop::ProcessEventsFlags flags) { m_flags = flags; }
    QEventLoop::ProcessEventsFlags waitFlags() const { return m_flags; }

private:
    // Runs the event loop until the socket has news or `timeoutMs` passed;
    // false on the time-out or a cancel.
    bool wait(int timeoutMs);

    QTcpSocket* m_socket = nullptr;
    QPointer<QEventLoop> m_loop;
    QEventLoop::ProcessEventsFlags m_flags = QEventLoop::ExcludeUserInputEvents;
    Error m_error = Error::None;
    bool m_cancelled = false;
};
