#pragma once

// Blocking work (a transfer, an extraction) runs on a worker thread while
// the calling thread keeps handling its events, so a window stays painted
// and its progress bars move; the caller still reads like a plain call.
// The caller keeps its input off while it waits (a disabled window), since
// events, clicks included, are delivered during the wait.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

class OffThreadRunner
{
public:
    OffThreadRunner();
    ~OffThreadRunner();
    OffThreadRunner(const OffThreadRunner&) = delete;
    OffThreadRunner& operator=(const OffThreadRunner&) = delete;

    // Runs `work` on the runner's one worker thread and returns when it has
    // finished. Without an application object (no event loop to keep) the
    // work runs on the calling thread.
    void run(const std::function<void()>& work);

private:
    std::unique_ptr<QThreadPool> m_pool;
};

// Carries progress from a worker thread to the thread that created the
// relay. Only the latest report is kept: a fast transfer never floods the
// event queue, and what arrives is always current.
class ProgressRelay
{
public:
    using Handler = std::function<void(qint64 position, qint64 size)>;

    explicit ProgressRelay(Handler handler);
    ~ProgressRelay();
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    // Callable from any thread.
    void report(qint64 position, qint64 size);
    // Delivers what is still pending at once (on the owning thread).
    void flush();

private:
    void deliver();

    Handler m_handler;
    std::unique_ptr<QObject> m_context;
    // Position and size go together: one file's position never meets the
    // next file's size.
    std::mutex m_mutex;
    qint64 m_position = 0;
    qint64 m_size = 0;
    bool m_posted = false;
    bool m_pending = false;
};
