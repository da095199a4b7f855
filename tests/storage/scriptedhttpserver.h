#pragma once

// A stand-in for a misbehaving store on 127.0.0.1: each connection it
// accepts gets the next action of its script (an answer, a connection
// closed at once, or silence), so the client's retries and time-outs can be
// seen against real sockets. It serves on a thread of its own, so a client
// may block the test's thread meanwhile.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class ScriptedHttpServer
{
public:
    struct Action
    {
        enum Kind { Answer, Close, Silence } kind = Answer;
        int status = 200;
        QByteArray body;
        static Action answer(int status, const QByteArray& body = QByteArray()) { return {Answer, status, body}; }
        static Action close() { return {Close, 0, {}}; }
        static Action silence() { return {Silence, 0, {}}; }
    };

    // `readsBodies`: a request's body (Content-Length, after a "100
    // Continue" when it is expected) is read whole before the action.
    explicit ScriptedHttpServer(const QList<Action>& script, bool readsBodies = false)
        : m_script(script)
        , m_readsBodies(readsBodies)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~ScriptedHttpServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
        for (int fd : m_silent)
            ::close(fd);
    }

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    QByteArray endpoint() const { return "http://127.0.0.1:" + QByteArray::number(m_port); }

private:
    void serve()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0 || m_stop) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            const int index = m_connections++;
            const Action action = index < m_script.size() ? m_script[index] : m_script.last();
            if (action.kind == Action::Silence) {
                m_silent.append(fd); // held open, never answered
                continue;
            }
            readRequest(fd, m_readsBodies);
            if (action.kind == Action::Answer) {
                const QByteArray reply = "HTTP/1.1 " + QByteArray::number(action.status)
                    + " Scripted\r\nContent-Length: " + QByteArray::number(action.body.size())
                    + "\r\nConnection: close\r\nDate: Mon, 04 Jan 2027 10:00:00 GMT\r\n\r\n" + action.body;
                (void)!::write(fd, reply.constData(), size_t(reply.size()));
            }
            ::close(fd);
        }
    }

    // Up to the end of the headers; a small body is read with them or
    // ignored, unless the whole body is asked for.
    static void readRequest(int fd, bool wholeBody)
    {
        QByteArray seen;
        char buffer[4096];
        while (!seen.contains("\r\n\r\n")) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            seen.append(buffer, qsizetype(n));
        }
        if (!wholeBody)
            return;
        const qsizetype end = seen.indexOf("\r\n\r\n") + 4;
        const QByteArray head = seen.left(end).toLower();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        const qint64 length =
            at < 0 ? 0 : head.mid(at + 17, head.indexOf('\r', at + 2) - at - 17).trimmed().toLongLong();
        if (head.contains("\r\nexpect: 100-continue")) {
            const char go[] = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::write(fd, go, sizeof go - 1);
        }
        for (qint64 got = seen.size() - end; got < length;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            got += n;
        }
    }

    QList<Action> m_script;
    bool m_readsBodies = false;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    QList<int> m_silent;
    std::thread m_thread;
};
