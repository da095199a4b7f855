/*
 * Carries SIGTERM and SIGHUP out of the signal handler into the Qt event loop. The handler writes
 * a byte into one end of a socket pair; a notifier on the other end wakes the loop, which emits
 * `requested`. The write end sits in a process-wide atomic that also marks a watcher as active, so
 * a second one cannot start.
 */
#include "platform/endrequests.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// Written by the signal handler, where nothing but write() is safe.
std::atomic<int> g_writeEnd{-1};

extern "C" void onEndSignal(int)
{
    // The handler may interrupt code that is about to read errno after a failed call.
    const int saved = errno;
    const char byte = 1;
    const int fd = g_writeEnd.load();
    if (fd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

class PosixEndRequests final : public EndRequests
{
public:
    explicit PosixEndRequests(QObject* parent)
        : EndRequests(parent)
    {
    }

    ~PosixEndRequests() override
    {
        if (m_started) {
            // The old handlers return before the descriptor is withdrawn and closed.
            for (std::size_t i = 0; i < std::size(kSignals); ++i)
                ::sigaction(kSignals[i], &m_previous[i], nullptr);
            g_writeEnd.store(-1);
        }
        for (int fd : m_pair) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool start() override
    {
        if (m_started)
            return true;
        if (g_writeEnd.load() >= 0)
            return false;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_pair) != 0)
            return false;
        m_notifier = new QSocketNotifier(m_pair[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this]() {
            char bytes[16];
            // Empties the socket, which ends the loop by being non-blocking; several signals
            // waiting together give one `requested`.
            while (::read(m_pair[1], bytes, sizeof bytes) > 0) {}
            Q_EMIT requested();
        });
        // Published before the handlers are installed, so even the first signal finds a descriptor
        // to write to.
        g_writeEnd.store(m_pair[0]);
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls carry on: the request is handled from the event loop.
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &action, &m_previous[i]);
        m_started = true;
        return true;
    }

private:
    int m_pair[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    // Filled by `start` in the order of `kSignals`.
    struct sigaction m_previous[std::size(kSignals)] = {};
    bool m_started = false;
};

} // namespace

std::unique_ptr<EndRequests> EndRequests::create(QObject* parent)
{
    return std::make_unique<PosixEndRequests>(parent);
}
