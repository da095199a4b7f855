#include "platform/stoppoints.h"

#include <QByteArray>

#include <atomic>

#include <csignal>

void StopPoint(const char* name)
{
    static const QByteArray wanted = qgetenv("VELLUM_TEST_STOP_AT");
    static std::atomic<bool> reached{false};
    if (wanted.isEmpty() || wanted != name || reached.exchange(true))
        return;
    // Stops every thread at once, the lock's refresher too: to the others
    // this copy looks like a machine whose lid was closed.
    ::raise(SIGSTOP);
}
