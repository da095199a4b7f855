#pragma once

// The requests to end that the system sends a running program: a desktop
// logging out, a service manager stopping it, a terminal closing (on Linux
// SIGTERM and SIGHUP). Once watched, such a request no longer ends the
// program on the spot: `requested` is emitted from the event loop of the
// thread that started watching, so the program can end as a closed window
// does.

#include <QObject>

#include <memory>

class EndRequests : public QObject
{
    Q_OBJECT

public:
    // One watcher per process; the system's default returns when it is destroyed.
    static std::unique_ptr<EndRequests> create(QObject* parent = nullptr);
    ~EndRequests() override = default;

    // False when the requests cannot be watched (they then end the program as before).
    virtual bool start() = 0;

Q_SIGNALS:
    void requested();

protected:
    explicit EndRequests(QObject* parent)
        : QObject(parent)
    {
    }
};
